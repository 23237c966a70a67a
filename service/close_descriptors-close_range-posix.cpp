// Systems with close_range (Linux 5.9 and later with glibc 2.34, FreeBSD): two
// system calls, however high the open-files limit, and also the descriptors above
// a limit that was lowered after they were opened.
#include <unistd.h>

#include "service/close_descriptors.h"

namespace quillon {

void close_inherited_descriptors(int keep, int limit) noexcept {
  const unsigned below = static_cast<unsigned>(keep) - 1;
  const unsigned above = static_cast<unsigned>(keep) + 1;
  if ((keep == 3 || ::close_range(3, below, 0) == 0) && ::close_range(above, ~0U, 0) == 0) return;
  close_descriptors_one_by_one(keep, limit);  // an older kernel, or the call is filtered
}

}  // namespace quillon
