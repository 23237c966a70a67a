#include "window/settings_rules.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/white_space.h"
#include "core/whole_number.h"

namespace quillon {
namespace {

// These limits are seconds for the interval, while the day length and the gap further down are
// minutes.
constexpr long long kMinimumInterval = 900;
constexpr long long kMinimumTimeout = 10;
constexpr long long kMaximumTimeout = 120;
constexpr int kMinutesPerDay = 1440;
constexpr int kMinimumGap = 15;

std::optional<long long> whole_number(std::string_view text) {
  return parse_whole_number(trim_white_space(text));
}

// Minutes after midnight of "hour:minute", and its HH:MM form; nullopt when malformed.
std::optional<std::pair<int, std::string>> parse_time_of_day(std::string_view piece) {
  // Exactly one colon is required, so "16:01:30" is refused. Blanks around either number are
  // accepted, because whole_number trims them: "7 : 5" gives 7 * 60 + 5 = 425 and "07:05".
  std::size_t colon = piece.find(':');
  if (colon == std::string_view::npos || piece.find(':', colon + 1) != std::string_view::npos)
    return std::nullopt;
  auto hour = whole_number(piece.substr(0, colon));
  auto minute = whole_number(piece.substr(colon + 1));
  if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) return std::nullopt;
  // Five characters and the terminating zero; the range test above guarantees that neither number
  // needs more than two digits.
  char text[6];
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(*hour), static_cast<int>(*minute));
  return std::pair{static_cast<int>(*hour * 60 + *minute), std::string(text)};
}

}  // namespace

std::optional<std::string> interval_setting(std::string_view text) {
  // Kept as decimal text, so that a number of any size is stored as typed.
  std::optional<std::string> value = normal_whole_number(trim_white_space(text));
  if (!value) return std::nullopt;
  const std::string minimum = std::to_string(kMinimumInterval);
  return whole_number_less(*value, minimum) ? minimum : *value;
}

std::optional<std::string> timeout_setting(std::string_view text) {
  auto value = whole_number(text);
  if (!value) return std::nullopt;
  // "5" becomes "10" and "500" becomes "120".
  return std::to_string(std::clamp(*value, kMinimumTimeout, kMaximumTimeout));
}

// Builds two results in one pass: the normalised text in typed order, and the minutes, which alone
// are sorted for the spacing test. An empty text is no problem and yields an empty value.
TimesSetting times_setting(std::string_view text) {
  std::vector<int> minutes_list;
  std::string valid_time_strings;
  std::string_view rest = trim_white_space(text);
  while (!rest.empty()) {
    std::size_t comma = rest.find(',');
    std::string_view piece = trim_white_space(rest.substr(0, comma));
    // Without a further comma the rest must be emptied explicitly: npos + 1 wraps to 0, and the
    // same text would be read again without end.
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    if (piece.empty()) continue;
    auto time = parse_time_of_day(piece);
    if (!time) return {TimesProblem::bad_format, {}};
    minutes_list.push_back(time->first);
    if (!valid_time_strings.empty()) valid_time_strings += ", ";
    valid_time_strings += time->second;
  }
  // The guard keeps front() and back() away from an empty list.
  if (minutes_list.size() > 1) {
    std::sort(minutes_list.begin(), minutes_list.end());
    // After sorting, only neighbours need comparing. A time given twice has gap 0 and is refused;
    // a gap of exactly 15 passes.
    for (std::size_t i = 1; i < minutes_list.size(); ++i)
      if (minutes_list[i] - minutes_list[i - 1] < kMinimumGap) return {TimesProblem::too_close, {}};
    // The gap across midnight: for "23:55, 0:05" the list is 5 and 1435, and 5 + 1440 - 1435 = 10,
    // which is too close.
    if (minutes_list.front() + kMinutesPerDay - minutes_list.back() < kMinimumGap)
      return {TimesProblem::too_close_over_midnight, {}};
  }
  return {TimesProblem::none, std::move(valid_time_strings)};
}

}  // namespace quillon
