#pragma once
// The program's entry, shared by the platforms' main functions.

namespace quillon {

// The start-up, then the service or the window; ends the process with its
// exit status. The arguments are UTF-8.
[[noreturn]] void run_program(int argc, char** argv);

}  // namespace quillon
