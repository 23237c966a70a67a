// The window's log: the error log at once, the log pane on the main thread.
#include <ctime>

#include "core/error_log.h"
#include "core/platform.h"
#include "window/main_thread.h"
#include "window/qlnvell_app.h"

namespace quillon {

void QLNVellApp::update_log(const std::string& message) {
  log_info(message);
  post_to_main_thread([this, message] { _log(message); });
}

void QLNVellApp::_log(const std::string& message) {
  const std::tm now = local_tm(std::time(nullptr));
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &now);
  log_area.configure({{"-state", "normal"}});  // a disabled text ignores insert
  log_area.invoke_subcommand("insert", {"end", "[" + std::string(stamp) + "] " + message + "\n"});
  log_area.invoke_subcommand("see", {"end"});
  log_area.configure({{"-state", "disabled"}});
}

}  // namespace quillon
