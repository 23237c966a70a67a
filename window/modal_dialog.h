#pragma once
// The window's dialogs: modal top-level windows that stay above all others, and
// the Tcl commands of their buttons, which go away together with the dialog so
// that opening a dialog again and again leaves nothing behind.
#include <functional>
#include <string>
#include <string_view>

#include "window/tk.h"

namespace quillon {

// A new top-level window of `parent` with `title` and `geometry`, kept above
// other windows and holding the application's input grab.
tk::Widget open_modal_dialog(const tk::Widget& parent, std::string_view title, std::string_view geometry);

// A new Tcl command running `fn`; it is deleted once `dialog` has been destroyed.
std::string dialog_command(const tk::Widget& dialog, std::function<void()> fn);

}  // namespace quillon
