#pragma once
// X input methods and the windows that take no typed text.

struct Tk_Window_;  // a Tk_Window is a pointer to it (tk.h)

namespace quillon::tk {

// Tk on X11 gives every window that meets an event an input context of its own,
// and Xlib walks all of them for each event and each destroy: with thousands of
// rows the window freezes. For a widget that never takes typed text this marks
// the window as already served, so Tk makes none for it. Elsewhere nothing.
void skip_input_context(Tk_Window_* window) noexcept;

}  // namespace quillon::tk
