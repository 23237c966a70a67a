#include <winsock2.h>
#include <ws2tcpip.h>

#include <system_error>

#include "core/instance_lock.h"

namespace quillon {

bool take_single_instance_lock() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("cannot start Windows sockets");
  SOCKET lock = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (lock == INVALID_SOCKET)
    throw std::system_error(WSAGetLastError(), std::system_category(), "cannot create the lock socket");
  // Not inherited by the service process the window starts.
  SetHandleInformation(reinterpret_cast<HANDLE>(lock), HANDLE_FLAG_INHERIT, 0);
  // Exclusive use, so that no other socket can share the port.
  BOOL exclusive = TRUE;
  setsockopt(lock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kInstanceLockPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(lock, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    closesocket(lock);
    return false;
  }
  return true;
}

}  // namespace quillon
