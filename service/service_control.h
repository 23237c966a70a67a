#pragma once
// Starting and stopping the service from the window (its start_bg and stop_bg).
// Both run on the window's main thread and report through the window's log.
#include <functional>
#include <string>

namespace quillon {

// In this order: `save_creds` (an exception from it passes out at once, with
// nothing else done); the autostart entry of this system (a failure is reported
// and the start goes on); "run.flag" with "active", on the disk before the
// service exists; the service process (APP_PATH --background), detached; then
// "service.pid" with "1", after a failed start too; "Background service started
// successfully." when the process was started, else "Process start error: ...".
void start_service(const std::function<void()>& save_creds, const std::function<void(const std::string&)>& update_log);

// Removes "run.flag", "service.pid", "status.json" and the autostart entry, in
// this order and each only when it exists, then logs "Background service
// terminated by user.". The service notices the missing flag within about ten
// seconds, or when a pass under way has ended; nothing is signalled.
void stop_service(const std::function<void(const std::string&)>& update_log);

}  // namespace quillon
