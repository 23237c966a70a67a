#pragma once
// Where the window's interpreter finds Tcl's and Tk's scripts.
#include <tcl.h>

namespace quillon {

// Before Tcl_Init: points the interpreter at the script libraries delivered
// beside the program, where the platform's Tcl would not find them by itself:
// on Windows, when the Tcl DLL in use is the one beside the program, "lib/tcl8.6"
// and "lib/tk8.6" in `APP_DIR`, even when missing, so that no other folder is
// tried. Elsewhere the installed Tcl and Tk find their own.
void set_script_libraries(Tcl_Interp* interp);

// After Tcl_Init, before Tk_Init: on Windows, limits the folders searched for
// scripts, packages and encodings to the "lib" folder of Tcl's library (the
// delivered one beside the program). Returns the Tcl status, with the reason
// in the interpreter's result when it failed.
int confine_script_search(Tcl_Interp* interp);

}  // namespace quillon
