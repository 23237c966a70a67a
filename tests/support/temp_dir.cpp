/*
 * Gives tests folders of their own and plain file access. TempDir creates a folder and removes it
 * with its content; TempHome points the home variables into such a folder, then sets the program's
 * data folder from them.
 */
#include "tests/support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/app_data_dir.h"
#include "core/globals.h"

namespace quillon::test {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

// A random name, made with create_directory, which refuses an existing one.
TempDir::TempDir(const std::filesystem::path& parent) {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "quillon-test-";
    for (int i = 0; i < 10; ++i) name += digits[generator() % 36];
    // False means that the name is taken, and another is tried; other failures throw at once.
    if (std::filesystem::create_directory(parent / name)) {
      path_ = parent / name;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder in " + parent.string());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken away access to the folder, and remove_all could not empty it then.
  // Errors are ignored, as a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

TempHome::TempHome(bool background) {
  for (const auto& [name, value] : home_variables(dir_.path())) env_.push_back(std::make_unique<ScopedEnv>(name, value));
  // Runs after the variables are set, and before PENDING_DIR is used.
  set_data_dir(get_app_data_dir("Quillon"), background);
  std::filesystem::create_directories(PENDING_DIR);
}

TempHome::~TempHome() = default;

std::string read_text(const std::filesystem::path& path) {
  // Binary mode keeps "\r\n" as written, so that line ends can be compared.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_text(const std::filesystem::path& path, std::string_view text) {
  // Existing content is dropped, and "\n" is written without conversion.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out << text;
}

}  // namespace quillon::test
