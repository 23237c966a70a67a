#pragma once
// The keyboard layout of the window process.

namespace quillon {

// On Windows, makes US English ("00000409") the active keyboard layout of the
// process; elsewhere nothing. The result is not checked and nothing fails.
void activate_us_keyboard_layout() noexcept;

}  // namespace quillon
