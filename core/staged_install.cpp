#include "core/staged_install.h"

#include <system_error>
#include <utility>

#include "core/file_in_use.h"
#include "core/platform.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Makes `folder` a real folder of its own: a link or file there is deleted first.
void make_real_folder(const fs::path& folder) {
  std::error_code error;
  fs::file_status status = fs::symlink_status(folder, error);
  if (status.type() == fs::file_type::directory && !is_link(folder)) return;
  if (fs::exists(status)) delete_file(folder);
  fs::create_directories(folder.parent_path());
  if (!fs::create_directory(folder))
    throw fs::filesystem_error("cannot create the folder", folder, std::make_error_code(std::errc::file_exists));
}

}  // namespace

bool is_staging_folder_name(std::string_view clean_name) {
  return equal_ignoring_ascii_case(clean_name, kStagingFolderName);
}

void discard_staging_folder(const fs::path& folder) {
  std::error_code error;
  fs::file_status status = fs::symlink_status(folder, error);
  if (error || !fs::exists(status)) return;
  if (status.type() == fs::file_type::directory && !is_link(folder)) {
    remove_tree(folder, TreeRemoval::skip_failures);
    return;
  }
  try {
    delete_file(folder);
  } catch (const std::exception&) {
    // Stays; creating the folder anew then fails and says why.
  }
}

StagingFolder::StagingFolder(fs::path folder) : folder_(std::move(folder)) {
  discard_staging_folder(folder_);
  // create_directory reports an existing folder, a link to one included, by returning false.
  if (!fs::create_directory(folder_))
    throw fs::filesystem_error("cannot create the folder", folder_, std::make_error_code(std::errc::file_exists));
}

StagingFolder::~StagingFolder() { discard_staging_folder(folder_); }

StagedInstallResult install_staged(const fs::path& staging, const std::vector<std::string>& names,
                                   const fs::path& target_dir, const fs::path& pending_dir) {
  StagedInstallResult result;
  for (const std::string& name : names) {
    const fs::path file = path_from_utf8(name);
    const fs::path staged = staging / file;
    std::error_code error;
    // Two names that one case-insensitive volume holds as one file: already moved.
    if (!fs::exists(fs::symlink_status(staged, error))) continue;
    try {
      move_file(staged, target_dir / file);
      continue;
    } catch (const std::exception&) {
      // Deferred below, whatever the reason.
    }
    try {
      make_real_folder(pending_dir);
      move_file(staged, pending_dir / file);
      result.deferred.push_back(name);
    } catch (const std::exception& failure) {
      if (result.failure.empty()) result.failure = failure.what();
    }
  }
  return result;
}

}  // namespace quillon
