// Files on Windows: opened without sharing, so a file that another program holds
// open gives ERROR_SHARING_VIOLATION or ERROR_LOCK_VIOLATION instead of being replaced.
#include <windows.h>

#include <cstdint>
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

// Six letters and digits, different for each process, moment and attempt.
std::string random_suffix(unsigned attempt) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uint64_t x = (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^ GetTickCount64() ^
                    (static_cast<std::uint64_t>(attempt) * 0x9E3779B97F4A7C15ull);
  x ^= x >> 31;  // mixed so that neighbouring inputs give unrelated names
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  std::string suffix;
  for (std::size_t i = 0; i < kTemporarySuffixLength; ++i, x /= 62) suffix += kLetters[x % 62];
  return suffix;
}

// The cross-volume part of a move: CopyFileExW (content, times and attributes)
// into a new temporary file beside `to`, which then replaces `to`, so `to` is
// never seen half-copied; the source is deleted last.
void copy_then_delete(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::path temp;
  const std::string file_name = path_to_utf8(to.filename());
  for (unsigned attempt = 0;; ++attempt) {
    temp = to.parent_path() / path_from_utf8(temporary_name_for(file_name, random_suffix(attempt)));
    if (CopyFileExW(from.c_str(), temp.c_str(), nullptr, nullptr, nullptr, COPY_FILE_FAIL_IF_EXISTS)) break;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS) {
      if (attempt < 100) continue;
    } else {
      DeleteFileW(temp.c_str());  // what a failed copy may have left
    }
    fail(error, "cannot copy to", to);
  }
  if (!MoveFileExW(temp.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    fail(error, "cannot replace", to);
  }
  if (!DeleteFileW(from.c_str())) fail_last("cannot delete", from);
}

}  // namespace

NewFile::NewFile(const std::filesystem::path& path, ExistingEntry existing)
    : path_(path), handle_(reinterpret_cast<Handle>(INVALID_HANDLE_VALUE)) {
  refuse_if_held(path, "cannot write");
  if (existing == ExistingEntry::remove && !DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
    fail_last("cannot replace", path);
  // CREATE_NEW fails on any existing name, a link included; the flag keeps a
  // reparse point from being followed should one appear in between.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) fail_last("cannot write", path);
  handle_ = reinterpret_cast<Handle>(file);
}

NewFile::~NewFile() {
  if (as_handle(handle_) != INVALID_HANDLE_VALUE) CloseHandle(as_handle(handle_));
}

void NewFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(as_handle(handle_), bytes.data(), chunk, &written, nullptr)) fail_last("cannot write", path_);
    bytes.remove_prefix(written);
  }
}

void NewFile::close() {
  HANDLE file = as_handle(handle_);
  if (file == INVALID_HANDLE_VALUE) return;
  handle_ = reinterpret_cast<Handle>(INVALID_HANDLE_VALUE);
  if (!CloseHandle(file)) fail_last("cannot close", path_);
}

// Junctions, mount points and symbolic links are name surrogates: they stand for
// another entry. Other reparse points (a cloud placeholder, a deduplicated file)
// are the entry itself. One whose tag cannot be read counts as a link.
bool is_link(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  HANDLE entry = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (entry == INVALID_HANDLE_VALUE) return true;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  const bool read = GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &tag, sizeof tag);
  CloseHandle(entry);
  return !read || IsReparseTagNameSurrogate(tag.ReparseTag);
}

// A link or junction to a folder is a folder entry itself: RemoveDirectoryW removes
// the link and never what it points to.
void delete_file(const std::filesystem::path& path) {
  refuse_if_held(path, "cannot delete");
  if (DeleteFileW(path.c_str())) return;
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesW(path.c_str());
  const DWORD folder_link = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & folder_link) == folder_link) {
    if (RemoveDirectoryW(path.c_str())) return;
    fail_last("cannot delete", path);
  }
  fail(error, "cannot delete", path);
}

namespace {

// MoveFileExW answers ERROR_ACCESS_DENIED, not a sharing violation, when a file it
// would move or replace is open in another program. Asking for delete access to
// each tells that case apart from a real denial.
DWORD held_open_or(DWORD error, const std::filesystem::path& from, const std::filesystem::path& to) {
  if (error != ERROR_ACCESS_DENIED) return error;
  for (const std::filesystem::path* path : {&to, &from}) {
    HANDLE probe = CreateFileW(path->c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe != INVALID_HANDLE_VALUE)
      CloseHandle(probe);
    else if (GetLastError() == ERROR_SHARING_VIOLATION)
      return ERROR_SHARING_VIOLATION;
  }
  return error;
}

}  // namespace

void move_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  refuse_if_held(from, "cannot move");
  refuse_if_held(to, "cannot replace");
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
  const DWORD error = GetLastError();
  if (error != ERROR_NOT_SAME_DEVICE) fail(held_open_or(error, from, to), "cannot move " + path_to_utf8(from) + " to", to);
  copy_then_delete(from, to);
}

bool is_held_open_error(const std::error_code& error) {
  return error.category() == std::system_category() &&
         (error.value() == ERROR_SHARING_VIOLATION || error.value() == ERROR_LOCK_VIOLATION);
}

}  // namespace quillon
