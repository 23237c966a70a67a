#include "window/modal_dialog.h"

namespace quillon {

tk::Widget open_modal_dialog(const tk::Widget& parent, std::string_view title, std::string_view geometry) {
  tk::Widget top = tk::create("toplevel", parent);
  tk::call({"wm", "title", top.path(), std::string(title)});
  tk::call({"wm", "geometry", top.path(), std::string(geometry)});
  tk::call({"wm", "attributes", top.path(), "-topmost", "1"});
  tk::call({"grab", "set", top.path()});
  return top;
}

std::string dialog_command(const tk::Widget& dialog, std::function<void()> fn) {
  std::string name = tk::command(std::move(fn));
  // <Destroy> also reaches the dialog's binding for each of its children, hence the
  // test of %W. The deletion waits for idle time: the command may be the one that
  // destroys the dialog, and it must not be deleted while it runs.
  std::string script = tk::list({"if", "[string equal %W " + tk::list({dialog.path()}) + "]",
                                 tk::list({"after", "idle", tk::list({"rename", name, ""})})});
  tk::call({"bind", dialog.path(), "<Destroy>", "+" + script});
  return name;
}

}  // namespace quillon
