/*
 * Cuts a date's text into words and consumes them from left to right, filling one set of
 * civil-time fields. The order of the words decides the form: a month name first means asctime, a
 * dash in the first word means a date in one word, and otherwise day, month and year are three
 * words. Each reader reports failure at once, but ranges such as days per month are checked only
 * when every word is used. A known offset then selects UTC conversion, and a missing one selects
 * local time.
 */
#include "core/http_date.h"

#include "core/civil_time.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace quillon {
namespace {

// No library at hand reads all of these forms with local time for a date without
// a zone, so the grammar is written out here.

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// An empty text is refused too, so a missing part, as in "08::37", fails here.
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Checks nothing itself: callers pass text that all_digits has accepted, at most four digits long,
// so the value cannot overflow.
int to_int(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// 1-12 for an English month name, abbreviated or full; 0 otherwise.
int month_number(std::string_view word) {
  static constexpr std::array<const char*, 12> kMonths = {"january", "february", "march",     "april",
                                                          "may",     "june",     "july",      "august",
                                                          "september", "october", "november", "december"};
  std::string name = lower(word);
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    std::string_view full = kMonths[i];
    // For "Nov" the match comes at index 10 and gives 11, which leaves 0 free to mean no month.
    if (name == full || name == full.substr(0, 3)) return static_cast<int>(i) + 1;
  }
  return 0;
}

bool is_day_name(std::string_view word) {
  static constexpr std::array<const char*, 7> kDays = {"monday", "tuesday", "wednesday", "thursday",
                                                       "friday", "saturday", "sunday"};
  std::string name = lower(word);
  for (std::string_view full : kDays)
    if (name == full || name == full.substr(0, 3)) return true;
  return false;
}

// The words are views into the given text, which must outlive them. Commas separate just like
// blanks, so "Sun, 06" and "Sun,06" both give "Sun" and "06".
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    auto separator = [&](std::size_t k) { return std::isspace(static_cast<unsigned char>(text[k])) || text[k] == ','; };
    while (i < text.size() && separator(i)) ++i;
    std::size_t start = i;
    while (i < text.size() && !separator(i)) ++i;
    // Separators at the end of the text leave nothing to take. Skipping that empty word lets
    // zone_offset read the first character of a word without a check.
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

using Fields = CivilTime;

// "hh:mm" or "hh:mm:ss".
bool read_time(std::string_view word, Fields& f) {
  std::array<int, 3> parts{};
  int count = 0;
  while (true) {
    std::size_t colon = word.find(':');
    std::string_view part = word.substr(0, colon);
    // The count is tested before the store below, so a fourth part is refused instead of being
    // written past the array.
    if (count == 3 || !all_digits(part) || part.size() > 2) return false;
    parts[count++] = to_int(part);
    if (colon == std::string_view::npos) break;
    word.remove_prefix(colon + 1);
  }
  if (count < 2) return false;
  f.hour = parts[0];
  f.minute = parts[1];
  // Stays 0 from the array's initialization when the text has no seconds.
  f.second = parts[2];
  return true;
}

// Two digits by the 69/68 rule, four digits as written; other lengths are refused.
bool read_year(std::string_view word, Fields& f) {
  if (!all_digits(word)) return false;
  if (word.size() == 2) {
    int yy = to_int(word);
    f.year = yy >= 69 ? 1900 + yy : 2000 + yy;
    return true;
  }
  if (word.size() != 4) return false;
  f.year = to_int(word);
  return true;
}

bool read_day(std::string_view word, Fields& f) {
  if (!all_digits(word) || word.size() > 2) return false;
  f.day = to_int(word);
  return true;
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Times need no lower bound, because they are read from digits alone and cannot be negative. The
// month is checked before it serves as an index into the table.
bool fields_valid(const Fields& f) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (f.year < 1 || f.year > 9999 || f.month < 1 || f.month > 12) return false;
  int days = kDays[f.month - 1] + (f.month == 2 && is_leap(f.year) ? 1 : 0);
  return f.day >= 1 && f.day <= days && f.hour <= 23 && f.minute <= 59 && f.second <= 59;
}

// The zone's offset east of UTC in seconds; nullopt for local time. Sets `bad` for
// a word that is neither a name nor a four-digit offset.
std::optional<int> zone_offset(std::string_view word, bool& bad) {
  // "+0530" gives 5 * 3600 + 30 * 60 = 19800. A sign with any other length falls through to the
  // letter check and is marked bad there.
  if ((word[0] == '+' || word[0] == '-') && word.size() == 5 && all_digits(word.substr(1))) {
    int hours = to_int(word.substr(1, 2));
    int minutes = to_int(word.substr(3, 2));
    if (hours > 23 || minutes > 59) {
      bad = true;
      return std::nullopt;
    }
    int offset = hours * 3600 + minutes * 60;
    if (word[0] == '-') {
      // "+0000" does not come this way: it returns 0, which is UTC.
      if (offset == 0) return std::nullopt;  // "-0000": the time is local
      offset = -offset;
    }
    return offset;
  }
  for (char c : word)
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      bad = true;
      return std::nullopt;
    }
  struct Named {
    const char* name;
    int hours;
  };
  static constexpr std::array<Named, 14> kZones = {{{"ut", 0},   {"utc", 0},  {"gmt", 0},  {"z", 0},
                                                    {"est", -5}, {"edt", -4}, {"cst", -6}, {"cdt", -5},
                                                    {"mst", -7}, {"mdt", -6}, {"pst", -8}, {"pdt", -7},
                                                    {"ast", -4}, {"adt", -3}}};
  std::string name = lower(word);
  for (const Named& zone : kZones)
    if (name == zone.name) return zone.hours * 3600;
  return std::nullopt;  // another zone name: local time
}

}  // namespace

std::optional<double> parse_http_date(std::string_view text) {
  std::vector<std::string_view> words = split_words(text);
  std::size_t at = 0;
  // The day name is skipped without being compared with the date.
  if (at < words.size() && is_day_name(words[at])) ++at;

  Fields f;
  auto remaining = [&] { return words.size() - at; };
  // The count is tested first, so the word is known to exist when it is read.
  if (remaining() >= 3 && month_number(words[at]) != 0) {
    // asctime: month day time year, no zone
    if (remaining() != 4) return std::nullopt;
    f.month = month_number(words[at]);
    if (!read_day(words[at + 1], f) || !read_time(words[at + 2], f) || !read_year(words[at + 3], f))
      return std::nullopt;
    at += 4;
  } else {
    std::vector<std::string_view> date;
    if (at < words.size() && words[at].find('-') != std::string_view::npos) {
      // RFC 850: day-month-year in one word
      std::string_view word = words[at++];
      std::size_t first = word.find('-');
      std::size_t second = word.find('-', first + 1);
      // Exactly two dashes are required; "06-Nov" and "06-Nov-94-1" are both refused.
      if (second == std::string_view::npos || word.find('-', second + 1) != std::string_view::npos)
        return std::nullopt;
      date = {word.substr(0, first), word.substr(first + 1, second - first - 1), word.substr(second + 1)};
    } else {
      if (remaining() < 3) return std::nullopt;
      date = {words[at], words[at + 1], words[at + 2]};
      at += 3;
    }
    f.month = month_number(date[1]);
    if (f.month == 0 || !read_day(date[0], f) || !read_year(date[2], f)) return std::nullopt;
    // A date without a time is refused.
    if (at >= words.size() || !read_time(words[at++], f)) return std::nullopt;
  }

  std::optional<int> offset;
  if (at < words.size()) {
    bool bad = false;
    offset = zone_offset(words[at++], bad);
    if (bad) return std::nullopt;
  }
  // Words left over after the zone make the whole text invalid. The ranges must hold before either
  // conversion below sees the fields.
  if (at != words.size() || !fields_valid(f)) return std::nullopt;
  if (!offset) {
    auto local = local_to_unix(f);
    if (!local) return std::nullopt;
    return static_cast<double>(*local);
  }
  // An offset east of UTC is subtracted: 08:49:37 with "+0100" is 07:49:37 UTC.
  return static_cast<double>(utc_to_unix(f) - *offset);
}

}  // namespace quillon
