/*
 * Writes and reads whole files through Win32 handles, reporting failures as std::system_error from
 * GetLastError. Both writers share one path: open_for_write creates the handle and
 * write_all_and_flush fills, flushes and closes it. The atomic writer aims that path at a
 * temporary file and then moves it over the target, while the durable writer aims it at the target
 * directly.
 */
#include <windows.h>

#include <string>
#include <system_error>

#include "core/atomic_file.h"

namespace quillon {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                          what + " " + path.string());
}

HANDLE open_for_write(const std::filesystem::path& path, DWORD disposition) {
  // Share mode 0 keeps others from opening the file while it is being written.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) fail("cannot open", path);
  return file;
}

// Takes over the handle: it is closed on success and before each throw, so callers must not use it
// afterwards.
void write_all_and_flush(HANDLE file, std::string_view bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit length, so larger data goes out in pieces of at most 1 GiB; 2.5 GiB
    // needs at least three calls.
    DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
      CloseHandle(file);
      fail("cannot write", path);
    }
    bytes.remove_prefix(written);
  }
  if (!FlushFileBuffers(file)) {
    CloseHandle(file);
    fail("cannot flush", path);
  }
  CloseHandle(file);
}

}  // namespace

// The user's profile folder is private to the user on Windows, so owner_only needs no extra ACL.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes, FileAccess) {
  std::filesystem::path temp = path;
  temp += L".tmp";
  // The handle must be closed before the move, because its share mode would block the rename.
  // CREATE_ALWAYS overwrites a leftover temporary file.
  write_all_and_flush(open_for_write(temp, CREATE_ALWAYS), bytes, temp);
  if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temp.c_str());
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
