// The lock file on Linux and macOS: flock, which conflicts between separate opens
// of the file, in one process as well as between processes.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/file_lock.h"

namespace quillon {

FileLock::Handle FileLock::open_lock_file(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open the lock file " + path.string());
  return fd;
}

bool FileLock::lock(Handle handle, bool wait, const std::filesystem::path& path) {
  for (;;) {
    if (::flock(static_cast<int>(handle), wait ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (!wait && errno == EWOULDBLOCK) return false;
    throw std::system_error(errno, std::generic_category(), "cannot lock " + path.string());
  }
}

void FileLock::close(Handle handle) noexcept { ::close(static_cast<int>(handle)); }

}  // namespace quillon
