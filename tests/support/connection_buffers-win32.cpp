// Windows keeps its buffer limits to itself: the floor applies.
#include "tests/support/connection_buffers.h"

#include <cstddef>

namespace quillon::test {

std::size_t largest_tcp_buffers() { return 0; }

}  // namespace quillon::test
