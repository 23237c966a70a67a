#include "window/input_context.h"

#include <tk.h>

#ifdef TK_USE_INPUT_METHODS  // X11: Tk keeps an input context per window
#include <tkInt.h>

namespace quillon::tk {

void skip_input_context(Tk_Window window) noexcept {
  auto* tk_window = reinterpret_cast<TkWindow*>(window);
  // Tk asks for a context once per window and generation of the input method.
  tk_window->flags |= TK_CHECKED_IC;
  tk_window->ximGeneration = tk_window->dispPtr->ximGeneration;
}

}  // namespace quillon::tk

#else  // Aqua: no input contexts of Tk's own

namespace quillon::tk {

void skip_input_context(Tk_Window_*) noexcept {}

}  // namespace quillon::tk

#endif
