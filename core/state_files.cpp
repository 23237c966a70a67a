/*
 * Reads and replaces the JSON state files in the data folder. Reading goes through
 * read_state_file, which turns a failure into nullopt, and writing through write_state_file, which
 * lets failures out as exceptions. The status file has its own reader that tells a missing file
 * from an unreadable one, because its two setters read the file, change one member and write both
 * back.
 */
#include "core/state_files.h"

#include "core/atomic_file.h"
#include "core/globals.h"
#include "core/platform.h"

namespace quillon {
namespace {

Json object_or_empty(std::optional<Json> value) {
  if (value && value->is_object()) return std::move(*value);
  return Json::object();
}

Json member_or_null(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? Json(nullptr) : *it;
}

}  // namespace

std::filesystem::path status_file_path() { return DATA_DIR / "status.json"; }
std::filesystem::path records_file_path() { return DATA_DIR / "download_records.json"; }

std::optional<Json> read_state_file(const std::filesystem::path& path) {
  try {
    return parse_json_text(read_file_bytes(path));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void write_state_file(const std::filesystem::path& path, const Json& value) {
  write_file_atomic(path, to_json_text(value));
}

StatusFileRead read_status_file() {
  std::error_code error;
  // A missing file leaves `error` clear. When the check itself fails, the code goes on to the
  // read, so a file that cannot be looked at ends as unreadable unless the read succeeds, and is
  // not mistaken for a missing one.
  if (!std::filesystem::exists(status_file_path(), error) && !error) return {};
  std::optional<Json> value = read_state_file(status_file_path());
  if (!value || !value->is_object()) return {StatusFileState::unreadable, {}};
  return {StatusFileState::read, {member_or_null(*value, "next_run"), member_or_null(*value, "last_msg")}};
}

void write_status_file(const StatusFile& status) {
  Json value = Json::object();
  value["next_run"] = status.next_run;
  value["last_msg"] = status.last_msg;
  write_state_file(status_file_path(), value);
}

bool set_status_message(std::string_view message) {
  try {
    StatusFileRead current = read_status_file();
    // Only the unreadable state stops the write. A missing file passes with both members null, so
    // next_run is then written as null.
    if (current.state == StatusFileState::unreadable) return false;
    write_status_file({current.content.next_run, Json(std::string(message))});
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool set_status_next_run(const Json& next_run) {
  try {
    StatusFileRead current = read_status_file();
    if (current.state == StatusFileState::unreadable) return false;
    write_status_file({next_run, current.content.last_msg});
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Missing and damaged files both come back as an empty object here, so the caller cannot tell them
// apart as it can with the status file.
Json read_download_records() { return object_or_empty(read_state_file(records_file_path())); }
void write_download_records(const Json& records) { write_state_file(records_file_path(), records); }

Json read_pending_extracts() { return object_or_empty(read_state_file(PENDING_FILE)); }
void write_pending_extracts(const Json& pending) { write_state_file(PENDING_FILE, pending); }

Json make_pending_entry(const std::filesystem::path& target_dir, const std::filesystem::path& pending_dir,
                        const Json& files) {
  Json entry = Json::object();
  // Paths are stored as UTF-8 text, so path_from_utf8 is the way back when an entry is read.
  entry["target_dir"] = path_to_utf8(target_dir);
  entry["pending_dir"] = path_to_utf8(pending_dir);
  entry["files"] = files;
  return entry;
}

}  // namespace quillon
