// Linux and macOS: a terminal or the desktop session's log shows standard error.
#include "core/fatal_error.h"

namespace quillon {

void show_fatal_error_box(const std::string&, const std::string&, const FatalErrorBox&) {}

}  // namespace quillon
