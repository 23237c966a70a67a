#include "window/script_library.h"

namespace quillon {

void set_script_libraries(Tcl_Interp*) {}

int confine_script_search(Tcl_Interp*) { return TCL_OK; }

}  // namespace quillon
