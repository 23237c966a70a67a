#pragma once
// Temporary folders and process-wide paths for tests.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/environment.h"

namespace quillon::test {

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
 public:
  TempDir();
  // The same inside `parent`.
  explicit TempDir(const std::filesystem::path& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A temporary home folder (home_variables) with DATA_DIR and the other
// process-wide paths pointing into it (the "pending_updates" folder created);
// restores the variables afterwards.
class TempHome {
 public:
  explicit TempHome(bool background = false);
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  const std::filesystem::path& home() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

// A folder on another file system than the system's temporary folder (/dev/shm
// where it is one), for moves across volumes; empty when there is none.
std::filesystem::path other_volume_root();

std::string read_text(const std::filesystem::path& path);
void write_text(const std::filesystem::path& path, std::string_view text);

}  // namespace quillon::test
