/*
 * Writes and reads whole files through POSIX descriptors, turning a failed open, read, write,
 * flush or rename into a std::system_error built from errno. A replacement goes into a temporary
 * file beside the target, is flushed and closed, and only then renamed over it, so the new name
 * never points at unflushed content. The durable write truncates the target itself and therefore
 * lacks that protection.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "core/atomic_file.h"

namespace quillon {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

void write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
  // write may accept fewer bytes than asked, so the view shrinks by what was taken until it is
  // empty; a call interrupted by a signal is repeated.
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", path);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename itself has happened; this only hastens it to disk
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void write_file_atomic(const std::filesystem::path& path, std::string_view bytes, FileAccess access) {
  // The template sits in the target's own folder because rename cannot cross file systems;
  // mkostemp overwrites the X's in place, so temp then holds the real name.
  std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) fail("cannot create a temporary file for", path);
  try {
    // mkostemp creates the file 0600; ordinary files get the usual umask-based mode.
    if (access == FileAccess::normal) {
      // umask can only be read by setting it, so it is put back at once; a mask of 022 gives mode
      // 0644.
      mode_t mask = ::umask(0);
      ::umask(mask);
      ::fchmod(fd, 0666 & ~mask);
    }
    write_all(fd, bytes, path);
    if (::fsync(fd) != 0) fail("cannot flush", path);
    if (::close(fd) != 0) {
      // Marks the descriptor as gone, so the handler below does not close it a second time.
      fd = -1;
      fail("cannot close", path);
    }
    fd = -1;
    if (::rename(temp.c_str(), path.c_str()) != 0) fail("cannot replace", path);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  sync_folder(path.parent_path());
}

void write_file_durable(const std::filesystem::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail("cannot open", path);
  try {
    write_all(fd, bytes, path);
    if (::fsync(fd) != 0) fail("cannot flush", path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  // Outside the try block, since its handler would close the descriptor again.
  if (::close(fd) != 0) fail("cannot close", path);
}

std::string read_file_bytes(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot open", path);
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      // close may change errno, and fail reports the read error from it.
      errno = saved;
      fail("cannot read", path);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

}  // namespace quillon
