#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "service/service_files.h"
#include "tests/service/old_service_lock.h"

namespace quillon::test {

namespace fs = std::filesystem;

OldServiceLock::OldServiceLock() : file_(service_lock_file()) {
  const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + file_.string());
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    throw std::system_error(error, std::generic_category(), "cannot lock " + file_.string());
  }
  handle_ = fd;
}

OldServiceLock::~OldServiceLock() { release(); }

void OldServiceLock::release() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

// The process's open files, as /proc lists them.
bool OldServiceLock::opened_by(int pid) const {
  std::error_code error;
  const fs::path wanted = fs::canonical(file_, error);
  if (error) return false;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code ignored;
    if (fs::read_symlink(entry.path(), ignored) == wanted) return true;
  }
  return false;
}

}  // namespace quillon::test
