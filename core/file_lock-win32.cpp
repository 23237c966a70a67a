// The lock file on Windows: LockFileEx on the whole file.
#include <windows.h>

#include <string>
#include <system_error>

#include "core/file_lock.h"
#include "core/platform.h"

namespace quillon {
namespace {

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

FileLock::Handle FileLock::open_lock_file(const std::filesystem::path& path) {
  // Full sharing lets other holders open the file too, so that contention shows up in LockFileEx
  // and not here. OPEN_ALWAYS keeps an existing file.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "cannot open the lock file " + path_to_utf8(path));
  return reinterpret_cast<Handle>(file);
}

bool FileLock::lock(Handle handle, bool wait, const std::filesystem::path& path) {
  // The zeroed offset and the largest length cover every byte, even in an empty file. The handle
  // is not opened for overlapped work, so a waiting call blocks until the lock is granted.
  OVERLAPPED whole_file{};
  DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (LockFileEx(as_handle(handle), flags, 0, MAXDWORD, MAXDWORD, &whole_file)) return true;
  DWORD error = GetLastError();
  if (!wait && error == ERROR_LOCK_VIOLATION) return false;
  throw std::system_error(static_cast<int>(error), std::system_category(), "cannot lock " + path_to_utf8(path));
}

void FileLock::close(Handle handle) noexcept {
  OVERLAPPED whole_file{};
  // The range must equal the one locked. Unlocking before the close matters because Windows may
  // release a closed handle's locks with a delay.
  UnlockFileEx(as_handle(handle), 0, MAXDWORD, MAXDWORD, &whole_file);
  CloseHandle(as_handle(handle));
}

}  // namespace quillon
