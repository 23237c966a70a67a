/*
 * Checks parse_http_date from both sides: one table of texts it must turn into Unix seconds, one
 * of texts it must refuse with nullopt. Both parameterised tests first put an EasternTime on the
 * stack, because a text without a usable zone is read as local time and would otherwise depend on
 * the machine. The expected value is not written into the table; utc_seconds works it out from the
 * row's calendar fields and offset with std::chrono, so it does not rest on the parser. TZ is
 * shared by the whole process, so the guard puts it back when the test body ends.
 */
#include "core/http_date.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/support/environment.h"

namespace quillon {
namespace {

// Local time in these tests is US Eastern (EST in winter, EDT in summer), given as a
// POSIX rule so that no time-zone database is needed.
class EasternTime {
 public:
  // The old value is copied into a string before TZ is overwritten, since the pointer from getenv
  // may not outlive a change of the environment. The rule means five hours west of UTC, with
  // summer time from the second Sunday in March to the first Sunday in November. tzset makes the C
  // library take up the new value.
  EasternTime() {
    const char* old = getenv("TZ");
    if (old != nullptr) old_ = old;
    test::set_env("TZ", "EST5EDT,M3.2.0,M11.1.0");
    tzset();
  }
  ~EasternTime() {
    // An empty old_ means that TZ was not set at all, which is different from TZ set to an empty
    // string, so the two are put back in different ways.
    if (old_)
      test::set_env("TZ", old_->c_str());
    else
      test::set_env("TZ", std::nullopt);
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

// Counted east of UTC and therefore negative, while the POSIX rule above counts west and writes
// the same zone as a positive 5.
constexpr int kEst = -5 * 3600;
constexpr int kEdt = -4 * 3600;

struct DateCase {
  // Becomes the last part of the test's name, so it must be unique in its table and hold only
  // letters, digits and underscores.
  const char* name;
  const char* text;
  int year, month, day, hour, minute, second;
  int offset;  // seconds east of UTC the text is read with
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.text; }

// The offset is subtracted because the fields are local to the zone. 10:00:00 with +0130 has
// offset 5400 and gives 08:30:00 UTC; 08:49:37 on 6 Nov 1994 gives 784111777 with offset 0 and
// 784129777 with kEst.
double utc_seconds(const DateCase& c) {
  using namespace std::chrono;
  // sys_days does not refuse a day past the end of its month but counts on into the next one, so a
  // mistyped row would yield a wrong expectation, not an error.
  const sys_seconds utc = sys_days{year{c.year} / c.month / c.day} + hours{c.hour} + minutes{c.minute} +
                          seconds{c.second};
  return static_cast<double>(utc.time_since_epoch().count() - c.offset);
}

class HttpDateParses : public ::testing::TestWithParam<DateCase> {};

TEST_P(HttpDateParses, ToUnixSeconds) {
  EasternTime eastern;
  const DateCase& c = GetParam();
  std::optional<double> seconds = parse_http_date(c.text);
  // Has to be an ASSERT: the next line dereferences the optional. Whole seconds of this size are
  // exact in a double, so plain equality is enough there.
  ASSERT_TRUE(seconds.has_value()) << c.text;
  EXPECT_EQ(*seconds, utc_seconds(c)) << c.text;
}

// A named zone fixes the offset whatever the season: EST in September is still five hours, not the
// four of local summer time. The 1969 row expects -31536000, so a negative result is a valid date
// and not a sign of failure.
INSTANTIATE_TEST_SUITE_P(
    Forms, HttpDateParses,
    ::testing::Values(
        DateCase{"rfc1123", "Sun, 06 Nov 1994 08:49:37 GMT", 1994, 11, 6, 8, 49, 37, 0},
        DateCase{"no_weekday", "06 Nov 1994 08:49:37 GMT", 1994, 11, 6, 8, 49, 37, 0},
        DateCase{"no_seconds", "Sun, 06 Nov 1994 08:49 GMT", 1994, 11, 6, 8, 49, 0, 0},
        DateCase{"one_digit_day_and_numeric_zone", "Sun, 6 Nov 1994 08:49:37 +0000", 1994, 11, 6, 8, 49, 37, 0},
        DateCase{"rfc850", "Sunday, 06-Nov-94 08:49:37 GMT", 1994, 11, 6, 8, 49, 37, 0},
        DateCase{"asctime", "Sun Nov  6 08:49:37 1994", 1994, 11, 6, 8, 49, 37, kEst},
        DateCase{"any_letter_case_and_full_month", "sUN, 06 NOVEMBER 1994 08:49:37 gmt", 1994, 11, 6, 8, 49, 37, 0},
        DateCase{"zone_ut", "Tue, 15 Sep 2026 10:00:00 UT", 2026, 9, 15, 10, 0, 0, 0},
        DateCase{"zone_utc", "Tue, 15 Sep 2026 10:00:00 UTC", 2026, 9, 15, 10, 0, 0, 0},
        DateCase{"zone_z", "Tue, 15 Sep 2026 10:00:00 Z", 2026, 9, 15, 10, 0, 0, 0},
        DateCase{"zone_plus_0130", "Tue, 15 Sep 2026 10:00:00 +0130", 2026, 9, 15, 10, 0, 0, 5400},
        DateCase{"zone_minus_0845", "Tue, 15 Sep 2026 10:00:00 -0845", 2026, 9, 15, 10, 0, 0, -31500},
        DateCase{"zone_est", "Tue, 15 Sep 2026 10:00:00 EST", 2026, 9, 15, 10, 0, 0, -5 * 3600},
        DateCase{"zone_edt", "Tue, 15 Sep 2026 10:00:00 EDT", 2026, 9, 15, 10, 0, 0, -4 * 3600},
        DateCase{"zone_cst", "Tue, 15 Sep 2026 10:00:00 CST", 2026, 9, 15, 10, 0, 0, -6 * 3600},
        DateCase{"zone_cdt", "Tue, 15 Sep 2026 10:00:00 CDT", 2026, 9, 15, 10, 0, 0, -5 * 3600},
        DateCase{"zone_mst", "Tue, 15 Sep 2026 10:00:00 MST", 2026, 9, 15, 10, 0, 0, -7 * 3600},
        DateCase{"zone_mdt_lower_case", "Tue, 15 Sep 2026 10:00:00 mdt", 2026, 9, 15, 10, 0, 0, -6 * 3600},
        DateCase{"zone_pst", "Tue, 15 Sep 2026 10:00:00 PST", 2026, 9, 15, 10, 0, 0, -8 * 3600},
        DateCase{"zone_pdt", "Tue, 15 Sep 2026 10:00:00 PDT", 2026, 9, 15, 10, 0, 0, -7 * 3600},
        DateCase{"zone_ast", "Tue, 15 Sep 2026 10:00:00 AST", 2026, 9, 15, 10, 0, 0, -4 * 3600},
        DateCase{"zone_adt", "Tue, 15 Sep 2026 10:00:00 ADT", 2026, 9, 15, 10, 0, 0, -3 * 3600},
        // Local time, with the daylight-saving rule of the date itself.
        DateCase{"local_summer", "Tue, 15 Sep 2026 10:00:00", 2026, 9, 15, 10, 0, 0, kEdt},
        DateCase{"local_winter", "Tue, 15 Dec 2026 10:00:00", 2026, 12, 15, 10, 0, 0, kEst},
        DateCase{"zone_minus_0000_is_local", "Tue, 15 Sep 2026 10:00:00 -0000", 2026, 9, 15, 10, 0, 0, kEdt},
        DateCase{"unknown_zone_is_local", "Tue, 15 Sep 2026 10:00:00 CET", 2026, 9, 15, 10, 0, 0, kEdt},
        DateCase{"asctime_summer", "Thu Jul  2 23:05:09 2026", 2026, 7, 2, 23, 5, 9, kEdt},
        // Two-digit years.
        DateCase{"year_69_is_1969", "01 Jan 69 00:00:00 GMT", 1969, 1, 1, 0, 0, 0, 0},
        DateCase{"year_99_is_1999", "31 Dec 99 23:59:59 GMT", 1999, 12, 31, 23, 59, 59, 0},
        DateCase{"year_00_is_2000", "01 Jan 00 00:00:00 GMT", 2000, 1, 1, 0, 0, 0, 0},
        DateCase{"year_68_is_2068", "Friday, 01-Dec-68 12:00:00 GMT", 2068, 12, 1, 12, 0, 0, 0},
        DateCase{"leap_day", "29 Feb 2024 12:00:00 GMT", 2024, 2, 29, 12, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  const char* text;
};

// PrintToString puts quotes round the text, which keeps the empty and the blank case visible in a
// failure message.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }

class HttpDateRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(HttpDateRefuses, ImpossibleOrMalformed) {
  // The same zone as for the accepted texts, so a refusal comes from the text and not from a
  // different local time.
  EasternTime eastern;
  EXPECT_EQ(parse_http_date(GetParam().text), std::nullopt) << GetParam().text;
}

// Several rows sit one step outside what the other table accepts: 29 Feb in 2023 instead of 2024,
// a year of three digits instead of two or four, an asctime text with a zone added. Second 60 is
// refused too, so a leap second does not parse.
INSTANTIATE_TEST_SUITE_P(
    Texts, HttpDateRefuses,
    ::testing::Values(
        RefusedCase{"empty", ""},
        RefusedCase{"blanks", "   "},
        RefusedCase{"word", "yesterday"},
        RefusedCase{"april_31", "Wed, 31 Apr 2026 10:00:00 GMT"},
        RefusedCase{"february_29_outside_leap_year", "29 Feb 2023 10:00:00 GMT"},
        RefusedCase{"hour_24", "Tue, 15 Sep 2026 24:00:00 GMT"},
        RefusedCase{"minute_60", "Tue, 15 Sep 2026 10:60:00 GMT"},
        RefusedCase{"second_60", "Tue, 15 Sep 2026 10:00:60 GMT"},
        RefusedCase{"day_0", "Tue, 00 Sep 2026 10:00:00 GMT"},
        RefusedCase{"unknown_month", "Tue, 15 Sem 2026 10:00:00 GMT"},
        RefusedCase{"no_time", "Tue, 15 Sep 2026 GMT"},
        RefusedCase{"no_year", "Tue, 15 Sep 10:00:00 GMT"},
        RefusedCase{"zone_with_colon", "Tue, 15 Sep 2026 10:00:00 +05:00"},
        RefusedCase{"zone_hour_25", "Tue, 15 Sep 2026 10:00:00 +2500"},
        RefusedCase{"text_after_zone", "Tue, 15 Sep 2026 10:00:00 GMT extra"},
        RefusedCase{"three_digit_year", "Tue, 15 Sep 226 10:00:00 GMT"},
        RefusedCase{"rfc850_malformed_year", "Tuesday, 15-Sep-26-1 10:00:00 GMT"},
        RefusedCase{"asctime_with_zone", "Thu Jul  2 23:05:09 2026 GMT"},
        RefusedCase{"unix_seconds", "1757930400"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillon
