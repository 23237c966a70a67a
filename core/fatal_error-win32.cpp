// Windows: the editions are GUI programs without a console, so standard error
// reaches nobody and the window process shows the error in a message box.
#include <windows.h>

#include "core/fatal_error.h"
#include "core/platform.h"

namespace quillon {

void show_fatal_error_box(const std::string& title, const std::string& text, const FatalErrorBox& override_box) {
  if (override_box) {
    override_box(title, text);
    return;
  }
  MessageBoxW(nullptr, path_from_utf8(text).wstring().c_str(), path_from_utf8(title).wstring().c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace quillon
