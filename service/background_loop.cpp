#include "service/background_loop.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/credentials.h"
#include "core/error_log.h"
#include "core/globals.h"
#include "core/platform.h"
#include "core/state_files.h"
#include "service/run_flag_watch.h"
#include "service/schedule.h"
#include "service/service_files.h"
#include "texts/text_set.h"

namespace quillon {
namespace {

using std::chrono::seconds;

constexpr seconds kStartDelay{3};

// A whole rewrite of "status.json"; a failure is ignored.
void replace_status(double next_run, std::string message) noexcept {
  try {
    write_status_file({Json(next_run), Json(std::move(message))});
  } catch (...) {
  }
}

// After a rejected login. The first failure skips the steps after it; the
// service ends in every case.
void run_stop_block(const Fernet& hw_fernet, double now) noexcept {
  try {
    write_status_file({Json(now), Json(std::string(texts().login_changed_stopped))});
    if (run_flag_exists()) std::filesystem::remove(run_flag_file());
    blank_credentials_login(hw_fernet);
  } catch (...) {
  }
}

// The lock file cannot be opened or locked (a folder at its name, a file the
// user may not open): no service can run until that is mended. The reason goes
// to the error log and the status file, and the flag goes, so that the window
// no longer shows a service.
void end_without_lock(double now, const std::exception& error) noexcept {
  try {
    const std::string message = std::string(texts().service_lock_failed) + error.what();
    log_error_exc(message, LogSite::named("background_loop"));
    replace_status(now, message);
    std::error_code ignored;
    std::filesystem::remove(run_flag_file(), ignored);
  } catch (...) {
  }
}

enum class RoundEnd { go_on, service_ends };

// One round: the stored login, its re-check, the pass. Errors pass out.
RoundEnd run_round(const ServiceWork& work, long long interval) {
  const Fernet hw_fernet = get_hardware_fernet();
  const CredentialsRecord login = read_credentials_for_round(hw_fernet);
  if (!login.u.empty() && !login.p.empty()) {
    if (work.login_rejected(login.u, login.p)) {
      run_stop_block(hw_fernet, work.clock->now());
      return RoundEnd::service_ends;
    }
    work.run_pass(login.u, login.p, login.sel, login.path);
  } else {
    replace_status(work.clock->now() + static_cast<double>(interval), std::string(texts().no_login_stored));
  }
  return RoundEnd::go_on;
}

// The configured times of day after the re-read of "config.ini" into CONF.
std::vector<std::string> reread_target_times() {
  try {
    CONF.read_file(CONFIG_FILE);
    return target_times_from(CONF);
  } catch (...) {
    return split_times(kDefaultTimesText);
  }
}

enum class WaitEnd { next_round, service_ends };

WaitEnd wait_for_next_round(const ServiceWork& work, RunFlagWatch& flag, long long safe_interval,
                            const std::vector<std::string>& target_times, std::string& last_scheduled_run) {
  const long long steps = wait_steps(safe_interval);
  for (long long i = 0; i < steps; ++i) {
    switch (flag.look()) {
      case RunFlagSeen::missing: return WaitEnd::service_ends;
      // Stopped and started again while this service was still running (the new
      // one gave way to it): the round comes at once, as after a fresh start.
      case RunFlagSeen::renewed: return WaitEnd::next_round;
      case RunFlagSeen::same: break;
    }
    work.clock->sleep(seconds(kWaitStepSeconds));
    if ((i + 1) % kPendingPassSteps == 0) {
      try {
        work.pending_pass();
      } catch (...) {
      }
    }
    const double now = work.clock->now();
    std::optional<ScheduledMinute> minute = scheduled_minute_at(local_tm(static_cast<std::time_t>(now)), target_times);
    if (minute && minute->run_identifier != last_scheduled_run) {
      last_scheduled_run = minute->run_identifier;
      replace_status(now, std::string(texts().scheduled_check_prefix) + minute->time_text + ")...");
      break;
    }
  }
  return WaitEnd::next_round;
}

}  // namespace

void background_loop(const ServiceWork& work) {
  work.clock->sleep(kStartDelay);
  const long long interval = interval_rule(CONF);
  std::string last_scheduled_run;
  // A service started without the flag ends here, having touched nothing.
  RunFlagWatch flag;
  if (flag.look() == RunFlagSeen::missing) return;
  // One service at a time: a second one ends without touching any file.
  std::optional<FileLock> lock;
  try {
    lock = take_service_lock(work.lock_wait);
  } catch (const std::exception& error) {
    end_without_lock(work.clock->now(), error);
    return;
  }
  if (!lock) return;

  while (flag.look() != RunFlagSeen::missing) {
    try {
      if (run_round(work, interval) == RoundEnd::service_ends) return;
    } catch (...) {
      log_error_exc(texts().error_background_loop);
    }
    // The settings in memory, from before this round's re-read.
    const long long safe_interval = interval_rule(CONF);
    set_status_next_run(Json(next_run_after(work.clock->now(), safe_interval)));
    const std::vector<std::string> target_times = reread_target_times();
    if (wait_for_next_round(work, flag, safe_interval, target_times, last_scheduled_run) == WaitEnd::service_ends)
      return;
  }
}

}  // namespace quillon
