#pragma once
// X displays for tests that open real Tk windows.
#include <string>

namespace quillon::test {

// An Xvfb server of the test process's own, started on the first call: nothing
// else on it talks to the program under test, and Tk's `send` is allowed there.
// It ends with the test process, even when the test is killed, so a window
// process on it loses its display and ends too (a killed run leaves no window
// behind holding the single-instance port). Throws when Xvfb does not come up.
// Call it first from the main thread: the server is ended with the thread that started it.
const std::string& private_x_display();

// The display for Tk windows of the test process itself: $DISPLAY when set,
// else private_x_display(). DISPLAY is set in the environment either way.
const std::string& ensure_x_display();

}  // namespace quillon::test
