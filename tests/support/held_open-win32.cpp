#include <windows.h>

#include <mutex>
#include <stdexcept>
#include <vector>

#include "core/file_in_use.h"
#include "tests/support/held_open.h"

namespace quillon::test {
namespace {

std::mutex handles_mutex;
std::vector<HANDLE>& handles() {
  static std::vector<HANDLE> open;
  return open;
}

}  // namespace

void hold_open(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return mark_held_open_for_tests(path);
  // Others may read it (the tests check its content), as with a program that
  // opens a file to work on it; writing, deleting and renaming are refused.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold open " + path.string());
  std::lock_guard lock(handles_mutex);
  handles().push_back(file);
}

void release_held() {
  clear_held_open_for_tests();
  std::lock_guard lock(handles_mutex);
  for (HANDLE file : handles()) CloseHandle(file);
  handles().clear();
}

}  // namespace quillon::test
