// Files on Windows: opened without sharing, so a file that another program holds
// open gives ERROR_SHARING_VIOLATION or ERROR_LOCK_VIOLATION instead of being replaced.
#include <windows.h>

#include <string>
#include <system_error>

#include "core/file_in_use.h"
#include "core/platform.h"

namespace quillon {
namespace {

// The system category holds Windows error codes, so a caller finds the GetLastError value
// unchanged in code().value().
[[noreturn]] void fail(DWORD error, const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(static_cast<int>(error), std::system_category(), what + " " + path_to_utf8(path));
}

[[noreturn]] void fail_last(const std::string& what, const std::filesystem::path& path) {
  fail(GetLastError(), what, path);
}

// A marked path gives the error that Windows gives for a file really held open, so callers see the
// same code in both cases.
void refuse_if_held(const std::filesystem::path& path, const std::string& what) {
  if (held_open_for_tests(path)) fail(ERROR_SHARING_VIOLATION, what, path);
}

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

ReplacementFile::ReplacementFile(const std::filesystem::path& path)
    : path_(path), handle_(reinterpret_cast<Handle>(INVALID_HANDLE_VALUE)) {
  refuse_if_held(path, "cannot write");
  // Share mode 0 makes the open fail while another program has the file open for reading or
  // writing, and keeps others from opening it so until this handle is closed. CREATE_ALWAYS
  // empties an existing file.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) fail_last("cannot write", path);
  handle_ = reinterpret_cast<Handle>(file);
}

ReplacementFile::~ReplacementFile() {
  if (as_handle(handle_) != INVALID_HANDLE_VALUE) CloseHandle(as_handle(handle_));
}

void ReplacementFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit length, so larger input goes out in pieces of at most 1 GiB: 2.5
    // GiB is offered as 1, 1 and 0.5 GiB.
    DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(as_handle(handle_), bytes.data(), chunk, &written, nullptr)) fail_last("cannot write", path_);
    bytes.remove_prefix(written);
  }
}

void ReplacementFile::close() {
  HANDLE file = as_handle(handle_);
  if (file == INVALID_HANDLE_VALUE) return;
  // Forgotten before CloseHandle, so that a throw below does not lead the destructor to close it a
  // second time.
  handle_ = reinterpret_cast<Handle>(INVALID_HANDLE_VALUE);
  if (!CloseHandle(file)) fail_last("cannot close", path_);
}

void delete_file(const std::filesystem::path& path) {
  refuse_if_held(path, "cannot delete");
  if (!DeleteFileW(path.c_str())) fail_last("cannot delete", path);
}

// MOVEFILE_COPY_ALLOWED does the cross-volume copy (content, times and attributes)
// and deletes the source.
void move_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  refuse_if_held(from, "cannot move");
  refuse_if_held(to, "cannot replace");
  // Without MOVEFILE_REPLACE_EXISTING an existing file at the target would make the call fail.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
    fail_last("cannot move " + path_to_utf8(from) + " to", to);
}

}  // namespace quillon
