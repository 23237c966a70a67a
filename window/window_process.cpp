#include "window/window_process.h"

#include <tcl.h>

#include "core/instance_lock.h"
#include "core/startup.h"
#include "texts/text_set.h"
#include "window/main_thread.h"
#include "window/qlnvell_app.h"
#include "window/tk.h"

namespace quillon {
namespace {

// Tcl's own "exit" ends the process the same way as the end of the event loop.
void exit_from_tcl(ClientData status) { exit_process(static_cast<int>(reinterpret_cast<intptr_t>(status))); }

// A hidden root window owning an information box with one OK button.
void show_already_running() {
  tk::call({"wm", "withdraw", "."});
  tk::message_box({".", "info", "ok", std::string(texts().notice_title), std::string(texts().already_running)});
  tk::call({"destroy", "."});
}

}  // namespace

int run_window_process(int, char** argv) {
  const bool locked = take_single_instance_lock();
  tk::start(argv[0]);
  Tcl_SetExitProc(exit_from_tcl);
  if (!locked) {
    show_already_running();
    return 0;
  }
  start_main_thread_queue();
  // The window lives until the process ends: worker threads may still hold it
  // when the event loop returns, so it is never destroyed.
  new QLNVellApp(tk::root());
  tk::run_event_loop();
  // The caller ends the process at once (exit_process), without waiting for
  // workers blocked in a request.
  stop_main_thread_queue();
  return 0;
}

}  // namespace quillon
