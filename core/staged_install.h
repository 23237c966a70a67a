#pragma once
// Installing a package's new files only once all of them have been extracted:
// they are first written into a staging folder on the package folder's volume,
// then renamed into the package folder.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The staging folder's name inside the data folder. No package is given a folder
// of this name (is_staging_folder_name).
inline constexpr std::string_view kStagingFolderName = ".quillon-staging";

// True when a package folder of this name would be the staging folder, in any
// letter case (case-insensitive file systems).
bool is_staging_folder_name(std::string_view clean_name);

// Removes whatever a killed pass left at `folder` (a link or junction itself, never
// what it points to). Never throws; what cannot be removed stays.
void discard_staging_folder(const std::filesystem::path& folder);

// A staging folder of this pass: leftovers removed and the folder created anew, so
// nothing planted there is used; removed with its contents when destroyed.
class StagingFolder {
 public:
  // Throws std::system_error or std::filesystem::filesystem_error when the folder
  // cannot be created.
  explicit StagingFolder(std::filesystem::path folder);
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  const std::filesystem::path& path() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// What install_staged did with the staged files.
struct StagedInstallResult {
  std::vector<std::string> deferred;  // moved into the pending folder, in that order
  std::string failure;                // empty, or why a file went into neither folder
};

// Renames each staged file `names` from `staging` into `target_dir`, replacing the
// file there. A file that cannot be moved there for any reason (held open by
// another program, access denied, a folder in its place, a full disk) goes into
// `pending_dir` instead (created when needed, a link there replaced by a folder),
// and the others still go in. A file that cannot be moved into either folder stays
// in `staging`; the first such failure is reported. Never throws for one file.
StagedInstallResult install_staged(const std::filesystem::path& staging, const std::vector<std::string>& names,
                                   const std::filesystem::path& target_dir, const std::filesystem::path& pending_dir);

}  // namespace quillon
