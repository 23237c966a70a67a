// The program's entry: the start-up, then the service or the window.
#include "app/program.h"

#include "core/startup.h"
#include "service/background_loop.h"
#include "window/window_process.h"

namespace quillon {

void run_program(int argc, char** argv) {
  exit_process(start_and_run(argc, argv, [&](ProcessRole role) {
    if (role == ProcessRole::service) {
      background_loop();
      return 0;
    }
    return run_window_process(argc, argv);
  }));
}

}  // namespace quillon
