#pragma once
// Where Tcl's script library is for the window's interpreter.
#include <filesystem>
#include <optional>

namespace quillon {

// The Tcl script library delivered beside the program, when the platform's Tcl
// cannot find it by itself: on Windows "lib/tcl8.6" in `APP_DIR` (Tcl looks
// only in the folder above the program's); elsewhere the installed Tcl is used
// and the result is nullopt. Also nullopt when that folder has no "init.tcl".
std::optional<std::filesystem::path> delivered_tcl_library();

}  // namespace quillon
