#pragma once
// The service's timetable: the interval between rounds, the weekday times of day
// that start a round early, and the time of the next round.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"

namespace quillon {

inline constexpr long long kMinIntervalSeconds = 900;
inline constexpr long long kDefaultIntervalSeconds = 3600;
// A longer interval is cut to one year: the time of the next round must stay a
// date that the clock functions can represent.
inline constexpr long long kMaxIntervalSeconds = 365LL * 24 * 3600;
// The wait between rounds goes in steps of this length.
inline constexpr long long kWaitStepSeconds = 10;
// The deferred-update pass runs after every this many steps of a wait.
inline constexpr long long kPendingPassSteps = 30;

inline constexpr std::string_view kDefaultTimesText = "16:01, 18:10, 23:59";

// Network/interval_seconds of `conf` read as a whole number of seconds: below 900
// counts as 900, beyond a year as a year; a missing or unreadable value as 3600.
long long interval_rule(const Config& conf) noexcept;

// The number of steps of a wait for `interval_seconds` (the rest of a step is dropped).
long long wait_steps(long long interval_seconds);

// The Unix time of the local date and time `interval_seconds` after `now`: the
// local wall clock is advanced, so a change to or from summer time in between
// moves the result by the size of that change. The fraction of `now` is kept.
double next_run_after(double now, long long interval_seconds);

// The Unix time at which the local wall clock shows `wall_seconds` (seconds since
// 1970-01-01 00:00 of a local date and time, counted as if it were UTC). A time
// that occurs twice gives the earlier one; a time that a change to summer time
// skips is read with the offset in force before the change.
long long unix_time_of_local(long long wall_seconds);

// The times of day in a text such as "16:01, 18:10": the pieces between commas
// without surrounding white space, empty pieces dropped. Nothing else is checked.
std::vector<std::string> split_times(std::string_view times_text);

// The times of Network/specific_times of `conf` (the default text when the key is
// missing); the default times when `conf` has no section "Network". Throws
// ConfigError on a value with a bad "%".
std::vector<std::string> target_times_from(const Config& conf);

struct ScheduledMinute {
  std::string time_text;       // "HH:MM"
  std::string run_identifier;  // "YYYY-MM-DD_HH:MM"
};

// The minute of `local` when it falls on Monday to Friday and its "HH:MM" is one
// of `targets` (exact text comparison); nullopt otherwise.
std::optional<ScheduledMinute> scheduled_minute_at(const std::tm& local, const std::vector<std::string>& targets);

}  // namespace quillon
