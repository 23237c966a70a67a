#pragma once

namespace quillon {

// The window process after start-up: the single-instance lock, the window and
// the toolkit's event loop. Returns the exit status.
int run_window_process(int argc, char** argv);

}  // namespace quillon
