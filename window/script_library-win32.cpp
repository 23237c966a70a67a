#include "window/script_library.h"

#include <windows.h>

#include <system_error>

#include "core/globals.h"
#include "core/platform.h"

namespace quillon {
namespace {

// Tcl also searches folders relative to the folder above the program's: its
// DLL's "../lib/tcl8.6", the executable's "../lib" in auto_path (tclIndex and
// pkgIndex.tcl files, which it evaluates) and as a root of Tcl modules. With the
// program's folder at the root of a drive that is "C:\lib", where any local
// user may create files. Only the library's own "lib" folder stays.
constexpr const char* kConfineSearch = R"tcl(
set auto_path [list $tcl_library [file dirname $tcl_library]]
apply {{own} {
  foreach dir [tcl::tm::path list] {
    if {![string equal -nocase -length [string length $own/] $own/ [file normalize $dir]/]} {
      tcl::tm::path remove $dir
    }
  }
}} [file normalize [file dirname $tcl_library]]
encoding dirs [list [file join $tcl_library encoding]]
)tcl";

// Whether the Tcl DLL in use is the one delivered beside the program (the
// Windows loader looks there first); a run from a build folder uses the
// library prefix's, which finds the script library of its own installation.
bool runs_with_delivered_tcl() {
  HMODULE tcl = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&Tcl_Init), &tcl))
    return true;
  wchar_t name[MAX_PATH];
  const DWORD length = GetModuleFileNameW(tcl, name, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return true;
  std::error_code error;
  return std::filesystem::equivalent(std::filesystem::path(name).parent_path(), APP_DIR, error) || error;
}

}  // namespace

void set_script_libraries(Tcl_Interp* interp) {
  if (!runs_with_delivered_tcl()) return;
  // Tcl looks for its own library only in the folder above the program's, and
  // Tk honours tk_library before any search of its own.
  const std::filesystem::path lib = APP_DIR / "lib";
  Tcl_SetVar(interp, "tcl_library", path_to_utf8(lib / "tcl8.6").c_str(), TCL_GLOBAL_ONLY);
  Tcl_SetVar(interp, "tk_library", path_to_utf8(lib / "tk8.6").c_str(), TCL_GLOBAL_ONLY);
}

int confine_script_search(Tcl_Interp* interp) { return Tcl_Eval(interp, kConfineSearch); }

}  // namespace quillon
