/*
 * Loads the US English layout and, through KLF_ACTIVATE, switches to it in the same call.
 */
#include <windows.h>

#include "window/keyboard_layout.h"

namespace quillon {

void activate_us_keyboard_layout() noexcept { LoadKeyboardLayoutW(L"00000409", KLF_ACTIVATE); }

}  // namespace quillon
