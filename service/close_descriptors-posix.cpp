#include <unistd.h>

#include "service/close_descriptors.h"

namespace quillon {

void close_descriptors_one_by_one(int keep, int limit) noexcept {
  for (int fd = 3; fd < limit; ++fd)
    if (fd != keep) ::close(fd);
}

}  // namespace quillon
