#include <windows.h>

#include <atomic>
#include <string>
#include <system_error>

#include "core/atomic_file.h"
#include "core/platform.h"

namespace quillon {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                          what + " " + path_to_utf8(path));
}

// Closing the handle must not replace the error being reported.
[[noreturn]] void close_and_fail(HANDLE file, const std::string& what, const std::filesystem::path& path) {
  DWORD error = GetLastError();
  CloseHandle(file);
  SetLastError(error);
  fail(what, path);
}

HANDLE open_for_write(const std::filesystem::path& path, DWORD disposition) {
  // Share mode 0 keeps others from opening the file while it is being written.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) fail("cannot open", path);
  return file;
}

void write_all_and_flush(HANDLE file, std::string_view bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) close_and_fail(file, "cannot write", path);
    bytes.remove_prefix(written);
  }
  if (!FlushFileBuffers(file)) close_and_fail(file, "cannot flush", path);
  CloseHandle(file);
}

// A new temporary file beside `path`, named after it, the process and a counter, so
// that overlapping replacements of one file (by threads or processes) never share
// one. CREATE_NEW skips a name left behind by a process that was killed.
HANDLE create_temporary(const std::filesystem::path& path, std::filesystem::path& temp) {
  static std::atomic<unsigned long> counter{0};
  for (;;) {
    temp = path.parent_path() / (L"." + path.filename().wstring() + L"." + std::to_wstring(GetCurrentProcessId()) +
                                 L"-" + std::to_wstring(++counter) + L".tmp");
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      SetLastError(error);
      fail("cannot create a temporary file for", path);
    }
  }
}

}  // namespace

// The user's profile folder is private to the user on Windows, so owner_only needs no extra ACL.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes, FileAccess) {
  std::filesystem::path temp;
  HANDLE file = create_temporary(path, temp);
  try {
    write_all_and_flush(file, bytes, temp);
  } catch (...) {
    DeleteFileW(temp.c_str());
    throw;
  }
  // Another replacement of the same file, or a reader that did not allow deletion,
  // holds the old file for a moment: Windows then denies access, so try again.
  bool replaced = false;
  for (int attempt = 0; attempt < 200 && !replaced; ++attempt) {
    replaced = MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced && GetLastError() != ERROR_ACCESS_DENIED && GetLastError() != ERROR_SHARING_VIOLATION) break;
    if (!replaced) Sleep(10);
  }
  if (!replaced) {
    DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    SetLastError(error);
    fail("cannot replace", path);
  }
}

void write_file_durable(const std::filesystem::path& path, std::string_view bytes) {
  write_all_and_flush(open_for_write(path, CREATE_ALWAYS), bytes, path);
}

std::string read_file_bytes(const std::filesystem::path& path) {
  // Sharing delete access as well lets another process rename or replace the file while it is
  // being read.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) fail("cannot open", path);
  std::string content;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      CloseHandle(file);
      fail("cannot read", path);
    }
    // A successful read of zero bytes marks the end of the file.
    if (got == 0) break;
    content.append(buffer, got);
  }
  CloseHandle(file);
  return content;
}

}  // namespace quillon
