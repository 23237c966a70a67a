#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/instance_lock.h"

namespace quillon {

bool take_single_instance_lock() {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot create the lock socket");
  // Close-on-exec keeps the lock out of the service process the window starts. Set
  // apart from the socket call, which takes no such flag on macOS; start-up runs on
  // one thread, so no other thread can start a process in between.
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kInstanceLockPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return false;
  }
  return true;  // the descriptor stays open for the life of the process
}

}  // namespace quillon
