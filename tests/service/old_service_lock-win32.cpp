#include <windows.h>

#include <string>
#include <system_error>

#include "core/platform.h"
#include "service/service_files.h"
#include "tests/service/old_service_lock.h"

namespace quillon::test {
namespace {

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& file) {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what + path_to_utf8(file));
}

}  // namespace

// The lock is taken through a handle that may only read, so that a handle that
// may write, as the service opens the file, shows through the sharing rules.
OldServiceLock::OldServiceLock() : file_(service_lock_file()) {
  HANDLE file = CreateFileW(file_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) fail("cannot open ", file_);
  OVERLAPPED whole_file{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole_file)) {
    CloseHandle(file);
    fail("cannot lock ", file_);
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

OldServiceLock::~OldServiceLock() { release(); }

void OldServiceLock::release() {
  if (handle_ == -1) return;
  OVERLAPPED whole_file{};
  UnlockFileEx(as_handle(handle_), 0, MAXDWORD, MAXDWORD, &whole_file);
  CloseHandle(as_handle(handle_));
  handle_ = -1;
}

// An open that refuses to share writing fails while another handle may write.
bool OldServiceLock::opened_by(int) const {
  HANDLE probe = CreateFileW(file_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace quillon::test
