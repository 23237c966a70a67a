// Files on Linux and macOS: an open file never stops a replacement here, so only
// real conditions and the test marks fail.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "core/file_in_use.h"
#include "core/platform.h"

namespace quillon {
namespace {

// The generic category makes the errno value comparable with std::errc.
[[noreturn]] void fail(int error, const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(error, std::generic_category(), what + " " + path_to_utf8(path));
}

void refuse_if_held(const std::filesystem::path& path, const std::string& what) {
  if (held_open_for_tests(path)) fail(EBUSY, what, path);
}

void write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno, "cannot write", path);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Copies the content of `in` into `out` (both open) in pieces.
void copy_content(int in, int out, const std::filesystem::path& from, const std::filesystem::path& to) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno, "cannot read", from);
    }
    if (n == 0) return;
    write_all(out, std::string_view(buffer, static_cast<std::size_t>(n)), to);
  }
}

// The cross-volume part of a move: the content, permission bits and times go into
// a new temporary file beside `to`, which then replaces `to` by a rename, so `to`
// is never seen half-copied; the source is deleted last.
void copy_then_delete(const std::filesystem::path& from, const std::filesystem::path& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) fail(errno, "cannot read", from);
  std::string temp =
      (to.parent_path() / temporary_name_for(to.filename().string(), std::string(kTemporarySuffixLength, 'X'))).string();
  int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    int error = errno;
    ::close(in);
    fail(error, "cannot create a temporary file for", to);
  }
  try {
    struct stat source {};
    if (::fstat(in, &source) != 0) fail(errno, "cannot read", from);
    copy_content(in, out, from, to);
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    if (::futimens(out, times) != 0) fail(errno, "cannot set the times of", to);
    if (::fchmod(out, source.st_mode & 07777) != 0) fail(errno, "cannot set the permissions of", to);
    int closing = out;
    out = -1;
    if (::close(closing) != 0) fail(errno, "cannot write", to);
    if (::rename(temp.c_str(), to.c_str()) != 0) fail(errno, "cannot replace", to);
  } catch (...) {
    if (out >= 0) ::close(out);
    ::close(in);
    ::unlink(temp.c_str());
    throw;
  }
  ::close(in);
  if (::unlink(from.c_str()) != 0) fail(errno, "cannot delete", from);
}

}  // namespace

NewFile::NewFile(const std::filesystem::path& path, ExistingEntry existing) : path_(path), handle_(-1) {
  refuse_if_held(path, "cannot write");
  if (existing == ExistingEntry::remove && ::unlink(path.c_str()) != 0 && errno != ENOENT)
    fail(errno, "cannot replace", path);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) fail(errno, "cannot write", path);
  handle_ = fd;
}

NewFile::~NewFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

void NewFile::write(std::string_view bytes) { write_all(static_cast<int>(handle_), bytes, path_); }

void NewFile::close() {
  if (handle_ < 0) return;
  int fd = static_cast<int>(handle_);
  handle_ = -1;
  if (::close(fd) != 0) fail(errno, "cannot close", path_);
}

void delete_file(const std::filesystem::path& path) {
  refuse_if_held(path, "cannot delete");
  if (::unlink(path.c_str()) != 0) fail(errno, "cannot delete", path);
}

void move_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  refuse_if_held(from, "cannot move");
  refuse_if_held(to, "cannot replace");
  if (::rename(from.c_str(), to.c_str()) == 0) return;
  // EXDEV means that the paths are on different file systems, where rename cannot work; another
  // error ends the move with nothing copied.
  if (errno != EXDEV) fail(errno, "cannot move " + path_to_utf8(from) + " to", to);
  copy_then_delete(from, to);
}

bool is_link(const std::filesystem::path& path) {
  struct stat entry {};
  return ::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
}

bool is_held_open_error(const std::error_code& error) {
  return error == std::errc::device_or_resource_busy || error == std::errc::text_file_busy;
}

}  // namespace quillon
