// The service's real work: the system clock, the vendor's server, the passes.
#include <optional>

#include "core/download_cycle.h"
#include "core/pending_files.h"
#include "core/vendor_api.h"
#include "service/background_loop.h"

namespace quillon {
namespace {

// A request that fails counts as accepted, and is not reported.
bool service_login_rejected(const std::string& user, const std::string& pwd) {
  std::optional<HttpResponse> reply;
  try {
    reply = request_login_check(user, pwd);
  } catch (const std::exception&) {
  }
  return login_rejected_for_service(reply);
}

}  // namespace

ServiceWork real_service_work() {
  ServiceWork work;
  work.clock = &real_clock();
  work.login_rejected = service_login_rejected;
  work.run_pass = [](const std::string& user, const std::string& pwd, const std::vector<std::string>& sel,
                     const std::string& path) { run_download_cycle(user, pwd, sel, path); };
  work.pending_pass = process_pending_files;
  return work;
}

void background_loop() { background_loop(real_service_work()); }

}  // namespace quillon
