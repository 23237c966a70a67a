#pragma once
// The rules by which the settings dialog turns its three entries into the
// values of section "Network".
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// The text to store as interval_seconds: a whole number raised to at least 900,
// in plain decimal of any length; nullopt (keep the stored value) when the text
// is no whole number.
std::optional<std::string> interval_setting(std::string_view text);

// The text to store as timeout: a whole number clamped to 10..120; nullopt as above.
std::optional<std::string> timeout_setting(std::string_view text);

enum class TimesProblem {
  none,
  too_close,                // two neighbouring times less than 15 minutes apart
  too_close_over_midnight,  // the last and the first time of the day
  bad_format                // a piece that is not "hour:minute" within 0..23 and 0..59
};

struct TimesSetting {
  TimesProblem problem = TimesProblem::none;
  std::string value;  // with no problem: the text to store as specific_times
};

// The times of day as typed, comma-separated: each stored as HH:MM in input
// order, joined with ", ", empty pieces dropped. A format problem anywhere is
// reported before the spacing is looked at.
TimesSetting times_setting(std::string_view text);

}  // namespace quillon
