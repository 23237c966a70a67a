/*
 * Fulfils the shared declaration with an empty body on POSIX systems.
 */
#include "window/keyboard_layout.h"

namespace quillon {

void activate_us_keyboard_layout() noexcept {}

}  // namespace quillon
