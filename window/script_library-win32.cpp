#include "window/script_library.h"

#include <system_error>

#include "core/globals.h"

namespace quillon {

std::optional<std::filesystem::path> delivered_tcl_library() {
  const std::filesystem::path library = APP_DIR / "lib" / "tcl8.6";
  std::error_code error;
  if (!std::filesystem::is_regular_file(library / "init.tcl", error)) return std::nullopt;
  return library;
}

}  // namespace quillon
