// The package table's texts: server times, installed times and names.
#include "window/table_text.h"

#include <gtest/gtest.h>

#include "tests/window/window_fixture.h"

namespace quillon::test {
namespace {

// Day, month and hour may have one digit, but the year needs four and nothing may stand before or
// after the text. The date must also exist in the calendar: 29/02 is accepted for 2024, a leap
// year, and refused for 2023.
TEST(TableTextTest, ServerTimesAreReadOnlyInTheirWholeForm) {
  struct Case {
    const char* text;
    bool reads;
  };
  const Case cases[] = {
      {"05/03/2024 14:30", true},  {"5/3/2024 9:05", true},      {"05/03/2024 \t 14:30", true},
      {"29/02/2024 00:00", true},  {"29/02/2023 00:00", false},  {"31/04/2024 10:00", false},
      {"05/03/2024 24:00", false}, {"05/03/2024 14:60", false},  {"05/03/24 14:30", false},
      {"05/03/2024 14:30:00", false}, {" 05/03/2024 14:30", false}, {"05/03/2024 14:30 ", false},
      {"05/03/202414:30", false},  {"2024-03-05 14:30", false},  {"", false},
      {"00/03/2024 14:30", false}, {"05/13/2024 14:30", false},  {"005/03/2024 14:30", false},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_server_time(c.text).has_value(), c.reads) << c.text;
}

TEST(TableTextTest, TimesShowInTheLocalZone) {
  const ScopedTimeZone zone("QLN-1");
  const Json server_time = "05/03/2024 14:30";
  EXPECT_EQ(server_time_text(&server_time, "Unknown"), "05/03/2024  15:30");
  // A value that is not a text is shown as its JSON form, while an empty text or a null pointer
  // gives the fallback.
  const Json number = 5;
  EXPECT_EQ(server_time_text(&number, "Unknown"), "5");
  const Json empty = "";
  EXPECT_EQ(server_time_text(&empty, "Unknown"), "Unknown");
  EXPECT_EQ(server_time_text(nullptr, "Unknown"), "Unknown");
  // The sort key reads the same text as a local wall-clock time.
  const auto wall = parse_server_time("05/03/2024 14:30");
  ASSERT_TRUE(wall);
  // One wall-clock reading gives two instants. Taken as local time in a zone one hour ahead, 14:30
  // is 13:30 UTC, hence 3600 seconds less.
  EXPECT_EQ(utc_to_unix(*wall), 1709649000);
  EXPECT_EQ(local_to_unix(*wall), 1709649000 - 3600);
}

// Fractions are rounded down, not towards zero, so -0.5 becomes -1. Digits inside a text are not
// converted, and 1e300 is refused because it lies far beyond the range.
TEST(TableTextTest, InstalledTimesTakeNumbersInTheCalendarsRange) {
  EXPECT_EQ(unix_seconds(Json(1700000000.9)), 1700000000);
  EXPECT_EQ(unix_seconds(Json(-0.5)), -1);
  EXPECT_EQ(unix_seconds(Json("1700000000")), std::nullopt);
  EXPECT_EQ(unix_seconds(Json(1e300)), std::nullopt);
  EXPECT_EQ(unix_seconds(Json::array({1})), std::nullopt);
}

// Containers count by their size, not their content: an array holding 0 is present. The text "0"
// is present too, unlike the number 0.
TEST(TableTextTest, EmptyValuesCountAsAbsent) {
  for (const Json& value : {Json(nullptr), Json(false), Json(0), Json(0.0), Json(""), Json::array(), Json::object()})
    EXPECT_FALSE(json_truthy(value)) << value.dump();
  for (const Json& value : {Json(true), Json(1), Json(-0.5), Json("0"), Json::array({0}), Json({{"a", 0}})})
    EXPECT_TRUE(json_truthy(value)) << value.dump();
}

// The shown name loses endings, repeatedly: "mix.zip.ZIP" becomes "mix". The logged name also
// loses the part from the middle, so "a.zip.txt" is logged as "a.txt". Mixed case such as ".Zip"
// is kept by both.
TEST(TableTextTest, DisplayAndLogNames) {
  struct Case {
    const char* name;
    const char* shown;
    const char* logged;
  };
  const Case cases[] = {
      {"DATA.ZIP", "DATA", "DATA"},      {"a.zip", "a", "a"},          {"a.zip.zip", "a", "a"},
      {"x.Zip", "x.Zip", "x.Zip"},       {"a.zip.txt", "a.zip.txt", "a.txt"}, {"zip", "zip", "zip"},
      {"mix.zip.ZIP", "mix", "mix"},     {".zip", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display_name(c.name), c.shown) << c.name;
    EXPECT_EQ(log_name(c.name), c.logged) << c.name;
  }
}

}  // namespace
}  // namespace quillon::test
