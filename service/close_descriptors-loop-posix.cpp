// Systems without close_range (macOS): one call per descriptor number.
#include "service/close_descriptors.h"

namespace quillon {

void close_inherited_descriptors(int keep, int limit) noexcept { close_descriptors_one_by_one(keep, limit); }

}  // namespace quillon
