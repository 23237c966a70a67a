// Linux: the third field of tcp_rmem and tcp_wmem is how far autotuning grows a buffer.
#include "tests/support/connection_buffers.h"

#include <cstddef>
#include <fstream>

namespace quillon::test {

namespace {

std::size_t largest_buffer(const char* sysctl_file) {
  std::ifstream in(sysctl_file);
  std::size_t smallest = 0, usual = 0, largest = 0;
  return in >> smallest >> usual >> largest ? largest : 0;
}

}  // namespace

std::size_t largest_tcp_buffers() {
  return largest_buffer("/proc/sys/net/ipv4/tcp_rmem") + largest_buffer("/proc/sys/net/ipv4/tcp_wmem");
}

}  // namespace quillon::test
