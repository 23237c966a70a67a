/*
 * Checks the scheduling rules as plain functions of a Config, a local time or a Unix time, with no
 * clock or sleeping involved. Settings are built in memory by network(), and tables of cases then
 * go through the interval, target-time, matching and next-run functions. Cases that depend on a
 * time zone hold a ScopedTimeZone first, because the conversions read the process-wide zone.
 */
#include "service/schedule.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/platform.h"
#include "tests/service/fake_clock.h"

namespace quillon {
namespace {

// Leaves out a key whose argument is nullopt, so that a missing key and an empty text are separate
// cases.
Config network(std::optional<std::string> interval, std::optional<std::string> times = std::nullopt) {
  Config conf;
  conf.add_section("Network");
  if (interval) conf.set("Network", "interval_seconds", *interval);
  if (times) conf.set("Network", "specific_times", *times);
  return conf;
}

TEST(IntervalRule, ReadsWholeSecondsWithTheLowerLimitAndTheYearBound) {
  struct Case {
    std::optional<std::string> value;
    long long seconds;
    long long steps;
  };
  // Whole numbers below 900 are raised to it, and those above kMaxIntervalSeconds are cut to it,
  // even with more digits than a long long can hold. Other text falls back to 3600, as a missing
  // key does. The steps are a tenth of the seconds, rounded down: 905 gives 90.
  const Case cases[] = {
      {"600", 900, 90},
      {"-5", 900, 90},
      {"905", 905, 90},
      {"3600", 3600, 360},
      {" +1000 ", 1000, 100},
      {"abc", 3600, 360},
      {"900.0", 3600, 360},
      {"", 3600, 360},
      {std::nullopt, 3600, 360},
      {"%(missing)s", 3600, 360},
      {"31536001", kMaxIntervalSeconds, 3153600},
      {"99999999999999999999999", kMaxIntervalSeconds, 3153600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("<missing>"));
    const long long seconds = interval_rule(network(c.value));
    EXPECT_EQ(seconds, c.seconds);
    EXPECT_EQ(wait_steps(seconds), c.steps);
  }
  EXPECT_EQ(interval_rule(Config()), 3600) << "no section Network";
}

TEST(TargetTimes, SplitsAtCommasAndDropsEmptyPieces) {
  EXPECT_EQ(split_times("16:01, 18:10, 23:59"), (std::vector<std::string>{"16:01", "18:10", "23:59"}));
  // A piece holding nothing but a tab counts as empty, so the end of this list adds no entry.
  EXPECT_EQ(split_times(" 9:00 ,, 10:00,\t"), (std::vector<std::string>{"9:00", "10:00"}));
  EXPECT_TRUE(split_times("").empty());
  EXPECT_EQ(target_times_from(network("3600", "07:30,08:00")), (std::vector<std::string>{"07:30", "08:00"}));
  const std::vector<std::string> defaults{"16:01", "18:10", "23:59"};
  EXPECT_EQ(target_times_from(network("3600")), defaults) << "key missing";
  EXPECT_EQ(target_times_from(Config()), defaults) << "no section Network";
}

// The trip through Unix time gives the tm of a real instant, weekday included. The caller must
// already hold the zone, or the text is read in another one.
std::tm local_at(const std::string& date_time) {
  return local_tm(static_cast<std::time_t>(test::local_unix(date_time)));
}

TEST(ScheduledMinute, MatchesTheConfiguredMinuteOnWeekdaysOnly) {
  test::ScopedTimeZone zone("Europe/Athens");
  const std::vector<std::string> targets{"16:01", "9:00", "09:30"};
  struct Case {
    const char* local;
    std::optional<std::string> identifier;
  };
  const Case cases[] = {
      {"2024-06-12 16:01:00", "2024-06-12_16:01"},                                               // Wednesday
      {"2024-06-12 16:01:59", "2024-06-12_16:01"}, {"2024-06-14 16:01:30", "2024-06-14_16:01"},  // Friday
      {"2024-06-10 09:30:10", "2024-06-10_09:30"},                                               // Monday
      {"2024-06-12 16:02:00", std::nullopt},       {"2024-06-12 16:00:59", std::nullopt},
      {"2024-06-12 09:00:00", std::nullopt},  // "9:00" never matches "09:00"
      {"2024-06-15 16:01:00", std::nullopt},  // Saturday
      {"2024-06-16 16:01:00", std::nullopt},  // Sunday
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local);
    std::optional<ScheduledMinute> minute = scheduled_minute_at(local_at(c.local), targets);
    // Leaves the test on a mismatch, so c.identifier has a value wherever it is dereferenced
    // below.
    ASSERT_EQ(minute.has_value(), c.identifier.has_value());
    if (minute) {
      EXPECT_EQ(minute->run_identifier, *c.identifier);
      // The date takes ten characters and the underscore one, so the time begins at position 11:
      // "2024-06-12_16:01" gives "16:01".
      EXPECT_EQ(minute->time_text, c.identifier->substr(11));
    }
  }
}

TEST(NextRun, MovesTheLocalClockSoThatSummerTimeChangesShowInTheResult) {
  struct Case {
    const char* zone;
    long long now;  // Unix seconds
    long long interval;
    long long expected_gap;
  };
  // The interval is added to the wall clock, and the gap is the real time that passes. 01:30 EST
  // plus 7200 reads 03:30 EDT, one real hour later; 00:30 EDT plus 7200 reads 02:30 EST, three
  // real hours later.
  const Case cases[] = {
      {"America/New_York", 1710052200, 7200, 3600},   // 01:30 EST, over the skipped hour
      {"America/New_York", 1710052200, 3600, 3600},   // lands in the skipped hour
      {"America/New_York", 1730608200, 7200, 10800},  // 00:30 EDT, over the repeated hour
      {"America/New_York", 1730608200, 3600, 3600},   // lands in the repeated hour: the earlier
      {"America/New_York", 1730611800, 1800, 5400},   // from the first 01:30 to 02:00 EST
      {"America/New_York", 1730615400, 3600, 3600},   // from the second 01:30
      {"Europe/Athens", 1711845000, 7200, 3600},      // 02:30 EET on the day of summer time
      {"Europe/Athens", 1711845000, 3600, 3600},
      {"Europe/Athens", 1729985400, 7200, 10800},  // 02:30 EEST on the day it ends
      {"Europe/Athens", 1729985400, 3600, 3600},
      {"Europe/Athens", 1718193600, 3600, 3600},  // no change in June
      {"Europe/Athens", 1718193600, kMaxIntervalSeconds, kMaxIntervalSeconds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.now) + " + " + std::to_string(c.interval));
    test::ScopedTimeZone zone(c.zone);
    EXPECT_DOUBLE_EQ(next_run_after(static_cast<double>(c.now), c.interval),
                     static_cast<double>(c.now + c.expected_gap));
  }
  test::ScopedTimeZone zone("Europe/Athens");
  EXPECT_DOUBLE_EQ(next_run_after(1718193600.25, 905), 1718194505.25) << "the fraction is kept";
}

}  // namespace
}  // namespace quillon
