#include "tests/support/connection_buffers.h"

#include <algorithm>

namespace quillon::test {

std::size_t loopback_bytes_in_flight() {
  constexpr std::size_t kFloor = std::size_t{32} << 20;
  constexpr std::size_t kWriteAndClientBuffer = std::size_t{1} << 20;
  return std::max(kFloor, largest_tcp_buffers() + kWriteAndClientBuffer);
}

}  // namespace quillon::test
