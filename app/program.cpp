// The program's entry: the start-up, then the service or the window.
#include "app/program.h"

#include <exception>
#include <iostream>

#include "core/error_log.h"
#include "core/startup.h"
#include "service/background_loop.h"
#include "window/window_process.h"

namespace quillon {

void run_program(int argc, char** argv) {
  int status = 0;
  try {
    if (run_startup(argc, argv) == ProcessRole::service) {
      background_loop();
    } else {
      status = run_window_process(argc, argv);
    }
  } catch (const std::exception&) {
    // An error escaping start-up or the main thread's work: standard error only.
    std::cerr << "Quillon Downloader: " << describe_current_exception() << std::endl;
    status = 1;
  } catch (...) {
    std::cerr << "Quillon Downloader: unknown error" << std::endl;
    status = 1;
  }
  exit_process(status);
}

}  // namespace quillon
