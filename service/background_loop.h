#pragma once
// The service process's work: rounds of login re-check and synchronization pass
// while "run.flag" exists, with waits in 10-second steps between them.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "service/clock.h"
#include "service/service_lock.h"

namespace quillon {

// What the loop calls besides the state files: the clock and the network work,
// so that tests can stand in for them.
struct ServiceWork {
  ServiceClock* clock = nullptr;
  // The login re-check: true when the server rejects the stored login.
  std::function<bool(const std::string& user, const std::string& pwd)> login_rejected;
  // One synchronization pass.
  std::function<void(const std::string& user, const std::string& pwd, const std::vector<std::string>& sel,
                     const std::string& path)>
      run_pass;
  // The deferred-update pass.
  std::function<void()> pending_pass;
  // How long the service waits for the one-service lock.
  std::chrono::milliseconds lock_wait = kServiceLockWait;
};

// The real clock, the vendor's server and the passes of the core.
ServiceWork real_service_work();

// The service's whole life; returns when the service is to end: "run.flag" is
// missing, the server rejected the stored login, another service runs, or the
// lock file cannot be used (then logged, reported in "status.json", and the flag
// removed).
void background_loop(const ServiceWork& work);
// The same with real_service_work().
void background_loop();

}  // namespace quillon
