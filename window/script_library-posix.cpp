#include "window/script_library.h"

namespace quillon {

std::optional<std::filesystem::path> delivered_tcl_library() { return std::nullopt; }

}  // namespace quillon
