#include "tests/support/temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/app_data_dir.h"
#include "core/globals.h"

namespace quillon::test {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& parent) {
  std::string pattern = (parent / "quillon-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path other_volume_root() {
  struct stat here {}, there {};
  if (::stat(std::filesystem::temp_directory_path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
      here.st_dev == there.st_dev)
    return {};
  return "/dev/shm";
}

TempHome::TempHome(bool background) {
  const char* home = getenv("HOME");
  had_home_ = home != nullptr;
  if (home != nullptr) old_home_ = home;
  setenv("HOME", dir_.path().c_str(), 1);
  set_data_dir(get_app_data_dir("Quillon"), background);
  std::filesystem::create_directories(PENDING_DIR);
}

TempHome::~TempHome() {
  if (had_home_)
    setenv("HOME", old_home_.c_str(), 1);
  else
    unsetenv("HOME");
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out << text;
}

}  // namespace quillon::test
