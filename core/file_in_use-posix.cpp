// Files on Linux and macOS: an open file never stops a replacement here, so only
// real conditions and the test marks fail.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// The cross-volume part of a move: content and permission bits, then the times.
void copy_then_delete(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat source {};
  // The status is read before the copy, because reading the source can change its access time.
  if (::stat(from.c_str(), &source) != 0) fail(errno, "cannot read", from);
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  if (error) fail(error.value(), "cannot copy to", to);
  // utimensat takes the access time first, then the modification time. They are set after the
  // copy, which would otherwise overwrite them.
  const struct timespec times[2] = {source.st_atim, source.st_mtim};
  if (::utimensat(AT_FDCWD, to.c_str(), times, 0) != 0) fail(errno, "cannot set the times of", to);
  // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes
  // 0644.
  if (::chmod(to.c_str(), source.st_mode & 07777) != 0) fail(errno, "cannot set the permissions of", to);
  // Deleted last, so that a failure in a step above leaves the source in place.
  if (::unlink(from.c_str()) != 0) fail(errno, "cannot delete", from);
}

}  // namespace

ReplacementFile::ReplacementFile(const std::filesystem::path& path) : path_(path), handle_(-1) {
  // Checked before the open, since O_TRUNC empties an existing file at once.
  refuse_if_held(path, "cannot write");
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail(errno, "cannot write", path);
  handle_ = fd;
}

ReplacementFile::~ReplacementFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

// A call may take fewer bytes than offered: of 10 bytes with 4 written, the loop offers the other
// 6. An interrupted call is repeated with nothing removed.
void ReplacementFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno, "cannot write", path_);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void ReplacementFile::close() {
  if (handle_ < 0) return;
  int fd = static_cast<int>(handle_);
  // Cleared before the call, so that the destructor does not close the same number again when this
  // throws.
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

}  // namespace quillon
