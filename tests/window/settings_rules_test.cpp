// The settings dialog's rules for the interval, the time-out and the times of day.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "window/settings_rules.h"

namespace quillon {
namespace {

// A row feeds one typed text to both rules, so it pins two ranges at once. The interval is raised
// to at least 900, while the time-out is held between 10 and 120. Typing "5" therefore gives "900"
// and "10", and "500" gives "900" and "120".
struct NumberCase {
  const char* name;
  std::string typed;
  std::optional<std::string> interval;  // nullopt: the stored value is kept
  std::optional<std::string> timeout;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NumberCase. PrintToString quotes and escapes the text, which keeps the tab and line feed of
// "\t45\n" visible in a failure message.
void PrintTo(const NumberCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.typed); }

class NumberSettingTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberSettingTest, StoresTheNumberWithinItsLimits) {
  // Comparing optionals checks both outcomes in one line: nullopt equals only nullopt, so a
  // rejected text must not come back as a clamped number.
  EXPECT_EQ(interval_setting(GetParam().typed), GetParam().interval) << "'" << GetParam().typed << "'";
  EXPECT_EQ(timeout_setting(GetParam().typed), GetParam().timeout) << "'" << GetParam().typed << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberSettingTest,
    ::testing::Values(NumberCase{"Typed3600", "3600", "3600", "120"}, NumberCase{"Typed899", "899", "900", "120"},
                      NumberCase{"Typed900", "900", "900", "120"}, NumberCase{"Minus5", "-5", "900", "10"},
                      NumberCase{"LeadingZero", "0950", "950", "120"}, NumberCase{"Plus1000", "+1000", "1000", "120"},
                      NumberCase{"Typed5", "5", "900", "10"}, NumberCase{"Typed10", "10", "900", "10"},
                      NumberCase{"Typed120", "120", "900", "120"}, NumberCase{"Typed500", "500", "900", "120"},
                      NumberCase{"BlanksAround", " 30 ", "900", "30"},
                      NumberCase{"TabAndLineFeedAround", "\t45\n", "900", "45"},
                      NumberCase{"Letters", "abc", std::nullopt, std::nullopt},
                      NumberCase{"Decimal", "900.5", std::nullopt, std::nullopt},
                      NumberCase{"Empty", "", std::nullopt, std::nullopt},
                      NumberCase{"BlankInside", "1 000", std::nullopt, std::nullopt},
                      NumberCase{"OnlyMinus", "-", std::nullopt, std::nullopt},
                      // Beyond any machine integer: the decimal text is kept, not a limit.
                      NumberCase{"Huge", "99999999999999999999", "99999999999999999999", "120"},
                      NumberCase{"HugeWithSignAndZeros", " +000123456789012345678901234567890 ",
                                 "123456789012345678901234567890", "120"},
                      NumberCase{"HugeNegative", "-99999999999999999999", "900", "10"},
                      NumberCase{"ManyZerosBelow900", "0000000000000000000000899", "900", "120"},
                      NumberCase{"NegativeZeroWithManyZeros", "-0000000000000000000000", "900", "10"},
                      NumberCase{"Zero", "0", "900", "10"},
                      NumberCase{"Typed901", "000901", "901", "120"},
                      NumberCase{"NoBreakSpaceAround", "\u00A01200\u00A0", "1200", "120"}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows that expect a problem leave the last field empty, and the test does not compare it for
// them.
struct TimesCase {
  const char* name;
  std::string typed;
  TimesProblem problem;
  std::string stored;  // with no problem
};
void PrintTo(const TimesCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.typed); }

// A separate fixture is needed because TestWithParam is bound to one parameter type.
class TimesSettingTest : public ::testing::TestWithParam<TimesCase> {};

// One text yields one problem, even if several apply, so the rows also fix which check wins. After
// a problem the content of value is left open here.
TEST_P(TimesSettingTest, StoresValidTimesOrNamesTheProblem) {
  TimesSetting result = times_setting(GetParam().typed);
  EXPECT_EQ(result.problem, GetParam().problem) << "'" << GetParam().typed << "'";
  if (GetParam().problem == TimesProblem::none) {
    EXPECT_EQ(result.value, GetParam().stored);
  }
}

// Gaps are measured between times in sorted order, though the stored text keeps the typed order.
// "16:10, 08:00, 16:01" has typed gaps of 490 and 481 minutes, yet fails because 16:01 and 16:10
// are 9 apart. Over midnight the last and first times are compared: 23:50 to 00:01 is 10 + 1 = 11
// minutes. In "00:00, 12:00, 12:05, 23:50" both kinds of gap are too small, 5 and 10 minutes, and
// the plain neighbours are the ones reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimesSettingTest,
    ::testing::Values(
        TimesCase{"ThreeTimes", "16:01, 18:10, 23:59", TimesProblem::none, "16:01, 18:10, 23:59"},
        // zero-padded, input order kept
        TimesCase{"ZeroPadded", "9:5", TimesProblem::none, "09:05"},
        TimesCase{"InputOrderKept", "18:10, 16:01", TimesProblem::none, "18:10, 16:01"},
        TimesCase{"BlanksAndPlusSign", " 7 : 30 ,+8:0", TimesProblem::none, "07:30, 08:00"},
        // empty pieces dropped; nothing at all stores an empty value
        TimesCase{"EmptyPieceDropped", "16:01,, 18:10", TimesProblem::none, "16:01, 18:10"},
        TimesCase{"OnlyCommasAndBlanks", " , ,, ", TimesProblem::none, ""},
        TimesCase{"Empty", "", TimesProblem::none, ""},
        TimesCase{"OnlyBlanks", "   ", TimesProblem::none, ""},
        // a single time is always accepted
        TimesCase{"SingleMidnight", "00:00", TimesProblem::none, "00:00"},
        TimesCase{"SingleLastMinute", "23:59", TimesProblem::none, "23:59"},
        // spacing of neighbours, exactly 15 minutes allowed
        TimesCase{"NineMinutesApart", "16:01, 16:10", TimesProblem::too_close, ""},
        TimesCase{"FifteenMinutesApart", "16:01, 16:16", TimesProblem::none, "16:01, 16:16"},
        TimesCase{"SameTimeTwice", "12:00, 12:00", TimesProblem::too_close, ""},
        TimesCase{"TooCloseOutOfOrder", "16:10, 08:00, 16:01", TimesProblem::too_close, ""},
        // across midnight
        TimesCase{"ElevenMinutesOverMidnight", "23:50, 00:01", TimesProblem::too_close_over_midnight, ""},
        TimesCase{"FifteenMinutesOverMidnight", "00:00, 23:45", TimesProblem::none, "00:00, 23:45"},
        TimesCase{"FourteenMinutesOverMidnight", "00:00, 23:46", TimesProblem::too_close_over_midnight, ""},
        // neighbours are tested before the midnight pair
        TimesCase{"NeighboursBeforeMidnightPair", "00:00, 12:00, 12:05, 23:50", TimesProblem::too_close, ""},
        // malformed pieces
        TimesCase{"Hour24", "24:00", TimesProblem::bad_format, ""},
        TimesCase{"NoColon", "12", TimesProblem::bad_format, ""},
        TimesCase{"Seconds", "12:30:00", TimesProblem::bad_format, ""},
        TimesCase{"Letters", "ab:cd", TimesProblem::bad_format, ""},
        TimesCase{"Minute60", "12:60", TimesProblem::bad_format, ""},
        TimesCase{"NegativeHour", "-1:00", TimesProblem::bad_format, ""},
        TimesCase{"NoMinutes", "12:", TimesProblem::bad_format, ""},
        TimesCase{"DecimalHour", "1.5:00", TimesProblem::bad_format, ""},
        // a malformed piece wins over a spacing problem elsewhere
        TimesCase{"BadFormatBeforeSpacing", "16:01, 16:02, 25:00", TimesProblem::bad_format, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillon
