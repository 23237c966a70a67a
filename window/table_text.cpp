/*
 * Converts between the values received for packages and the texts shown in the table. A server
 * time is parsed strictly, taken as UTC and printed in the local zone; text that does not parse is
 * passed through instead of being dropped. JSON values are first tested for whether they count as
 * given, and numbers are checked against the calendar's range before they become a time. The
 * functions keep no state, and unreadable input is answered with a fallback text or nullopt.
 */
#include "window/table_text.h"

#include <chrono>
#include <cmath>

#include "core/platform.h"

namespace quillon {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Blank, tab, line feed, vertical tab, form feed and carriage return, whatever the locale.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads `min` to `max` digits at `pos`.
std::optional<int> read_number(std::string_view text, std::size_t& pos, std::size_t min, std::size_t max) {
  // Stops after `max` digits even if more follow, so the caller's next expectation fails: in
  // "123/..." the day is read as 12 and then "3" stands where "/" is due. When too few digits are
  // found, pos has already moved, which is harmless because the callers then give up.
  std::size_t count = 0;
  int value = 0;
  while (pos < text.size() && count < max && is_digit(text[pos])) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++count;
  }
  if (count < min) return std::nullopt;
  return value;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

std::string remove_all(std::string text, std::string_view piece) {
  // The search goes on at the place of the cut and never looks back, so a piece formed by the cut
  // that starts earlier remains: ".z.zipip" becomes ".zip".
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at))
    text.erase(at, piece.size());
  return text;
}

}  // namespace

std::optional<CivilTime> parse_server_time(std::string_view text) {
  std::size_t pos = 0;
  const auto day = read_number(text, pos, 1, 2);
  if (!day || !expect(text, pos, '/')) return std::nullopt;
  const auto month = read_number(text, pos, 1, 2);
  if (!month || !expect(text, pos, '/')) return std::nullopt;
  const auto year = read_number(text, pos, 4, 4);
  if (!year) return std::nullopt;
  // At least one white space character must separate date and time; the position is kept to tell
  // whether the loop moved.
  const std::size_t blanks = pos;
  while (pos < text.size() && is_space(text[pos])) ++pos;
  if (pos == blanks) return std::nullopt;
  const auto hour = read_number(text, pos, 1, 2);
  if (!hour || !expect(text, pos, ':')) return std::nullopt;
  const auto minute = read_number(text, pos, 1, 2);
  // Anything after the minute, even a trailing blank, makes the text unreadable.
  if (!minute || pos != text.size()) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(*month),
                                         std::chrono::day(*day)};
  // date.ok() checks the day against month and leap year: 29/02/2024 passes, 29/02/2023 does not.
  // Hour 24 is refused.
  if (*year < 1 || !date.ok() || *hour > 23 || *minute > 59) return std::nullopt;
  return CivilTime{*year, *month, *day, *hour, *minute, 0};
}

std::string table_time_text(std::time_t when) {
  const std::tm local = local_tm(when);
  char text[64];
  std::strftime(text, sizeof text, "%d/%m/%Y  %H:%M", &local);
  return text;
}

std::string server_time_text(const Json* value, std::string_view unknown) {
  // The null pointer is tested first, since it stands for a missing value and must not be
  // dereferenced.
  if (value == nullptr || !json_truthy(*value)) return std::string(unknown);
  // A given value that is no text, such as a number, is shown as its JSON text.
  if (!value->is_string()) return to_json_text(*value);
  const std::string text = value->get<std::string>();
  const auto time = parse_server_time(text);
  return time ? table_time_text(utc_to_unix(*time)) : text;
}

std::optional<std::time_t> unix_seconds(const Json& value) {
  double seconds = 0;
  if (value.is_boolean()) {
    seconds = value.get<bool>() ? 1 : 0;
  } else if (value.is_number()) {
    seconds = value.get<double>();
  } else {
    return std::nullopt;
  }
  // Years 1 to 9999, the range of the calendar that the table shows.
  if (!std::isfinite(seconds) || seconds < -62135596800.0 || seconds >= 253402300800.0) return std::nullopt;
  // Rounds down, also before 1970: -0.5 becomes -1, where a plain cast would give 0. The range
  // test above has to come first, because converting a double that does not fit is undefined.
  return static_cast<std::time_t>(std::floor(seconds));
}

bool json_truthy(const Json& value) {
  if (value.is_null()) return false;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  // Empty lists and objects are caught by empty(), an empty text by the comparison with "". The
  // text "0" counts as given.
  if (value.is_string() || value.is_array() || value.is_object()) return !value.empty() && value != "";
  return true;
}

std::string display_name(std::string_view name) {
  // A shorter name cannot hold the ending, and size() - 4 would wrap around.
  if (name.size() < 4) return std::string(name);
  std::string ending(name.substr(name.size() - 4));
  for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ending == ".zip" ? log_name(name) : std::string(name);
}

std::string log_name(std::string_view name) { return remove_all(remove_all(std::string(name), ".zip"), ".ZIP"); }

}  // namespace quillon
