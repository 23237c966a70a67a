#include "service/schedule.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/platform.h"
#include "core/white_space.h"
#include "core/whole_number.h"

namespace quillon {
namespace {

constexpr long long kDaySeconds = 24 * 3600;

// A broken-down date and time as seconds since 1970-01-01 00:00, counted as UTC.
long long wall_seconds_of(const std::tm& t) {
  using namespace std::chrono;
  const sys_days day = year{t.tm_year + 1900} / month{static_cast<unsigned>(t.tm_mon + 1)} /
                       std::chrono::day{static_cast<unsigned>(t.tm_mday)};
  return day.time_since_epoch().count() * kDaySeconds + t.tm_hour * 3600LL + t.tm_min * 60LL + t.tm_sec;
}

// What the local wall clock shows at Unix time `unix_seconds`.
long long local_wall_seconds(long long unix_seconds) {
  return wall_seconds_of(local_tm(static_cast<std::time_t>(unix_seconds)));
}

std::string format_tm(const std::tm& t, const char* format) {
  char text[32];
  std::size_t length = std::strftime(text, sizeof text, format, &t);
  return std::string(text, length);
}

}  // namespace

long long interval_rule(const Config& conf) noexcept {
  std::optional<long long> seconds;
  try {
    seconds = parse_whole_number(conf.get("Network", "interval_seconds"));
  } catch (...) {
    // a missing section or key, or a bad "%": unreadable
  }
  if (!seconds) return kDefaultIntervalSeconds;
  return std::clamp(*seconds, kMinIntervalSeconds, kMaxIntervalSeconds);
}

long long wait_steps(long long interval_seconds) { return interval_seconds / kWaitStepSeconds; }

// mktime leaves the choice between the two readings of a repeated hour to the C
// library; this settles it: probe the offsets around the wanted wall time.
long long unix_time_of_local(long long wall) {
  const long long first_offset = local_wall_seconds(wall) - wall;
  const long long u1 = wall - first_offset;
  const long long t1 = local_wall_seconds(u1);
  long long second_offset;
  if (t1 == wall) {
    // One solution; a day earlier shows whether another offset gives an earlier one.
    const long long earlier = u1 - kDaySeconds;
    second_offset = local_wall_seconds(earlier) - earlier;
    if (second_offset == first_offset) return u1;
  } else {
    second_offset = t1 - u1;
  }
  const long long u2 = wall - second_offset;
  if (local_wall_seconds(u2) == wall) return u2;
  if (t1 == wall) return u1;
  // Neither offset reaches the wall time: it lies in the hour skipped by a change
  // to summer time, read with the offset before the change.
  return std::max(u1, u2);
}

double next_run_after(double now, long long interval_seconds) {
  const double whole = std::floor(now);
  const long long start = static_cast<long long>(whole);
  return static_cast<double>(unix_time_of_local(local_wall_seconds(start) + interval_seconds)) + (now - whole);
}

std::vector<std::string> split_times(std::string_view times_text) {
  std::vector<std::string> times;
  for (;;) {
    const std::size_t comma = times_text.find(',');
    std::string_view piece = trim_white_space(times_text.substr(0, comma));
    if (!piece.empty()) times.emplace_back(piece);
    if (comma == std::string_view::npos) return times;
    times_text.remove_prefix(comma + 1);
  }
}

std::vector<std::string> target_times_from(const Config& conf) {
  if (!conf.has_section("Network")) return split_times(kDefaultTimesText);
  return split_times(conf.get("Network", "specific_times", kDefaultTimesText));
}

std::optional<ScheduledMinute> scheduled_minute_at(const std::tm& local, const std::vector<std::string>& targets) {
  const bool weekday = local.tm_wday >= 1 && local.tm_wday <= 5;  // Monday to Friday
  if (!weekday) return std::nullopt;
  std::string time_text = format_tm(local, "%H:%M");
  if (std::find(targets.begin(), targets.end(), time_text) == targets.end()) return std::nullopt;
  std::string run_identifier = format_tm(local, "%Y-%m-%d") + "_" + time_text;
  return ScheduledMinute{std::move(time_text), std::move(run_identifier)};
}

}  // namespace quillon
