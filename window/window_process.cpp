#include "window/window_process.h"

#include <tcl.h>
#include <tk.h>

#include <stdexcept>
#include <string>

#include "core/instance_lock.h"
#include "texts/text_set.h"

namespace quillon {
namespace {

Tcl_Interp* create_tk_interpreter(const char* argv0) {
  Tcl_FindExecutable(argv0);  // sets the system encoding to UTF-8
  Tcl_Interp* interp = Tcl_CreateInterp();
  if (Tcl_Init(interp) != TCL_OK || Tk_Init(interp) != TCL_OK)
    throw std::runtime_error(std::string("cannot start Tk: ") + Tcl_GetStringResult(interp));
  return interp;
}

void eval(Tcl_Interp* interp, const char* script) {
  if (Tcl_Eval(interp, script) != TCL_OK) throw std::runtime_error(Tcl_GetStringResult(interp));
}

// A hidden root window owning an information box with one OK button.
void show_already_running(Tcl_Interp* interp) {
  eval(interp, "wm withdraw .");
  Tcl_Obj* command[] = {
      Tcl_NewStringObj("tk_messageBox", -1), Tcl_NewStringObj("-parent", -1), Tcl_NewStringObj(".", -1),
      Tcl_NewStringObj("-icon", -1),         Tcl_NewStringObj("info", -1),   Tcl_NewStringObj("-type", -1),
      Tcl_NewStringObj("ok", -1),            Tcl_NewStringObj("-title", -1),
      Tcl_NewStringObj(texts().notice_title.data(), static_cast<int>(texts().notice_title.size())),
      Tcl_NewStringObj("-message", -1),
      Tcl_NewStringObj(texts().already_running.data(), static_cast<int>(texts().already_running.size())),
  };
  const int count = sizeof command / sizeof command[0];
  for (Tcl_Obj* word : command) Tcl_IncrRefCount(word);
  int result = Tcl_EvalObjv(interp, count, command, 0);
  for (Tcl_Obj* word : command) Tcl_DecrRefCount(word);
  if (result != TCL_OK) throw std::runtime_error(Tcl_GetStringResult(interp));
  eval(interp, "destroy .");
}

}  // namespace

int run_window_process(int, char** argv) {
  const bool locked = take_single_instance_lock();
  Tcl_Interp* interp = create_tk_interpreter(argv[0]);
  if (!locked) {
    show_already_running(interp);
    return 0;
  }
  eval(interp, "wm title . {Quillon Downloader v3.0}");
  Tk_MainLoop();
  return 0;
}

}  // namespace quillon
