#include "window/input_context.h"

namespace quillon::tk {

// Windows gives input to the focused window only: nothing to skip.
void skip_input_context(Tk_Window_*) noexcept {}

}  // namespace quillon::tk
