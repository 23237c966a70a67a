#include "core/pending_files.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "core/file_in_use.h"
#include "core/globals.h"
#include "core/platform.h"
#include "core/state_files.h"

namespace quillon {
namespace {

// Null, false, zero, "", [] and {}: nothing to do.
bool is_empty_value(const Json& value) {
  if (value.is_null()) return true;
  if (value.is_boolean()) return !value.get<bool>();
  if (value.is_number()) return value.get<double>() == 0.0;
  if (value.is_string()) return value.get_ref<const std::string&>().empty();
  return value.empty();
}

// Called for each file, so an entry with an empty list is never rejected for lacking folders.
std::filesystem::path folder_of(const Json& entry, const char* key, const std::string& zip_name) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_string())
    throw std::runtime_error("pending entry " + zip_name + " has no " + key);
  return path_from_utf8(it->get<std::string>());
}

// Moves one deferred file into place; false when it has to wait. The move itself
// replaces the old file, so a move that fails leaves it whole.
bool move_into_place(const std::filesystem::path& src, const std::filesystem::path& dst) {
  try {
    move_file(src, dst);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void process_pending_files() {
  std::error_code error;
  if (!std::filesystem::exists(PENDING_FILE, error)) return;
  std::optional<Json> read = read_state_file(PENDING_FILE);
  if (!read || is_empty_value(*read)) return;
  Json& pending_data = *read;
  if (!pending_data.is_object()) throw std::runtime_error("pending_extracts.json does not hold an object");

  bool changed = false;
  std::vector<std::string> zip_names;
  for (const auto& item : pending_data.items()) zip_names.push_back(item.key());

  for (const std::string& zip_name : zip_names) {
    Json& data = pending_data[zip_name];
    if (!data.is_object()) throw std::runtime_error("pending entry " + zip_name + " is not an object");
    Json files = data.contains("files") ? data["files"] : Json::array();
    if (!files.is_array()) throw std::runtime_error("pending entry " + zip_name + " has no list of files");

    Json remaining_files = Json::array();
    for (const Json& filename : files) {
      if (!filename.is_string()) throw std::runtime_error("pending entry " + zip_name + " lists a non-name");
      std::filesystem::path name = path_from_utf8(filename.get<std::string>());
      std::filesystem::path src = folder_of(data, "pending_dir", zip_name) / name;
      const std::filesystem::path target_dir = folder_of(data, "target_dir", zip_name);
      if (!std::filesystem::exists(src, error)) continue;  // gone: neither moved nor kept
      // A package folder that has become a link is never written through: the file waits.
      if (!is_link(target_dir) && move_into_place(src, target_dir / name))
        changed = true;
      else
        remaining_files.push_back(filename);
    }

    if (!remaining_files.empty()) {
      data["files"] = remaining_files;
      continue;
    }
    std::filesystem::path pending_dir;
    if (auto it = data.find("pending_dir"); it != data.end() && it->is_string())
      pending_dir = path_from_utf8(it->get<std::string>());
    pending_data.erase(zip_name);
    changed = true;
    try {
      remove_tree(pending_dir, TreeRemoval::stop_at_first_failure);
    } catch (const std::exception&) {
      // What was not removed stays under the pending folder without an entry.
    }
  }

  if (!changed) return;
  try {
    write_pending_extracts(pending_data);
  } catch (const std::exception&) {
    // The moves stay done; their names are dropped at the next run, their sources gone.
  }
}

}  // namespace quillon
