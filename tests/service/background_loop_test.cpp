#include "service/background_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/build_config.h"
#include "core/credentials.h"
#include "core/error_log.h"
#include "core/globals.h"
#include "core/state_files.h"
#include "service/service_files.h"
#include "service/service_lock.h"
#include "tests/service/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// What one call of run_pass received, with the fake time at which it came.
struct Pass {
  double at;
  std::string user, pwd, path;
  std::vector<std::string> sel;
  std::optional<Json> status;  // "status.json" as the pass found it
};

// The loop in a temporary data folder, with a fake clock and stand-ins for the
// login check and the passes.
class LoopTest : public ::testing::Test {
 protected:
  // The default state is a one-hour interval, no fixed times and a present flag; a test that needs
  // something else overwrites it before run().
  LoopTest() {
    write_config("3600", "");
    test::write_text(run_flag_file(), "active");
  }
  // CONF is global, so it is reset to keep one test's settings out of the next.
  ~LoopTest() override { CONF = Config(); }

  // "config.ini" with these two values, as the settings dialog would save them.
  void save_config(const std::string& interval, const std::string& times) {
    // Only the file changes and CONF keeps its values, which lets a test save settings while the
    // loop is running.
    test::write_text(CONFIG_FILE, "[Network]\ninterval_seconds = " + interval + "\ntimeout = 15\nspecific_times = " +
                                      times + "\n\n[Storage]\ndefault_data_dir = " + default_folder() +
                                      "\n\n[Cleaning]\nenabled = True\nprotect_keywords = mssmart\n\n");
  }
  // The same, loaded into CONF as start-up would.
  void write_config(const std::string& interval, const std::string& times) {
    save_config(interval, times);
    // Starts from an empty Config so that nothing from an earlier case of a table test remains.
    CONF = Config();
    CONF.read_file(CONFIG_FILE);
  }
  std::string default_folder() const { return (home_.home() / "Data_Velmora").string(); }

  void store_login(const std::string& user, const std::string& pwd) {
    // The fields are stored as u, p, path, sel and clean, as the rejected-login test reads them
    // back.
    write_credentials({user, pwd, "/data/mine", {"a.zip", "b.zip"}, false});
  }

  // Runs the loop until it returns; the flag is removed during pass number `stop_at_pass`.
  void run(std::size_t stop_at_pass) {
    ServiceWork work;
    work.clock = &clock_;
    work.login_rejected = [&](const std::string& user, const std::string& pwd) {
      checks_.push_back(user + ":" + pwd);
      return reject_;
    };
    work.run_pass = [&, stop_at_pass](const std::string& user, const std::string& pwd,
                                      const std::vector<std::string>& sel, const std::string& path) {
      // The pass is recorded before its action runs, so a pass whose action throws still counts,
      // but the flag removal below is then skipped.
      passes_.push_back({clock_.now(), user, pwd, path, sel, read_state_file(status_file_path())});
      if (pass_action_) pass_action_();
      // The count covers everything in passes_, so a test that calls run() repeatedly must clear
      // the list first or the loop stops too early.
      if (passes_.size() >= stop_at_pass) fs::remove(run_flag_file());
    };
    work.pending_pass = [&] { pending_.push_back(clock_.now()); };
    // Keeps the test with an already held service lock short.
    work.lock_wait = std::chrono::milliseconds(100);
    background_loop(work);
  }

  // The window's stop and start: the flag and the status file removed, the new
  // selection saved, the flag written again. The new flag's last-write time is
  // seconds later than the old one's, as a real start is (the fake clock's seconds
  // pass at once).
  static void stop_and_start_again(const std::vector<std::string>& new_sel) {
    const fs::file_time_type before = fs::last_write_time(run_flag_file());
    fs::remove(run_flag_file());
    fs::remove(status_file_path());
    write_credentials({"bob", "pw", "/data/mine", new_sel, false});
    test::write_text(run_flag_file(), "active");
    fs::last_write_time(run_flag_file(), before + std::chrono::seconds(5));
  }

  // Seconds between the starts of successive passes: n passes give n - 1 gaps, and fewer than two
  // give an empty list.
  std::vector<double> pass_gaps() const {
    std::vector<double> gaps;
    for (std::size_t i = 1; i < passes_.size(); ++i) gaps.push_back(passes_[i].at - passes_[i - 1].at);
    return gaps;
  }

  // The whole expected content of the status file; comparing with it also rules out additional
  // keys.
  static Json status(double next_run, const std::string& message) {
    Json value = Json::object();
    value["next_run"] = next_run;
    value["last_msg"] = message;
    return value;
  }

  test::TempHome home_{true};
  // Must stay above clock_, whose initial value is computed from local time in this zone.
  test::ScopedTimeZone zone_{"America/New_York"};
  test::FakeClock clock_{test::local_unix("2024-06-12 12:00:00")};
  bool reject_ = false;
  // Runs inside each pass, after it is recorded; empty means that the pass does nothing.
  std::function<void()> pass_action_;
  std::vector<std::string> checks_;
  std::vector<Pass> passes_;
  std::vector<double> pending_;
};

TEST_F(LoopTest, WithoutTheRunFlagItEndsAfterTheStartDelayWritingNothing) {
  fs::remove(run_flag_file());
  store_login("bob", "pw");
  const auto before = std::vector<fs::path>(fs::directory_iterator(DATA_DIR), fs::directory_iterator());
  run(1);
  // The single sleep is the start delay; the flag is looked at only after it.
  EXPECT_EQ(clock_.sleeps(), 1);
  EXPECT_TRUE(checks_.empty());
  EXPECT_TRUE(passes_.empty());
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(DATA_DIR), fs::directory_iterator()), before);
}

TEST_F(LoopTest, ASecondServiceEndsWithoutTouchingAnyFile) {
  store_login("bob", "pw");
  // Taken before the folder is listed, so a file made by taking the lock is already in the first
  // listing. The variable holds the lock until the test ends.
  std::optional<FileLock> first = take_service_lock();
  ASSERT_TRUE(first);
  const auto before = std::vector<fs::path>(fs::directory_iterator(DATA_DIR), fs::directory_iterator());
  run(1);
  EXPECT_TRUE(checks_.empty());
  EXPECT_TRUE(passes_.empty());
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(DATA_DIR), fs::directory_iterator()), before);
  // The flag belongs to the service that is running, so the one that gives up must leave it.
  EXPECT_TRUE(fs::exists(run_flag_file()));
}

// A lock file that cannot be opened: the reason reaches the error log and the
// status file, and the flag goes, so that the window shows no service.
TEST_F(LoopTest, ALockFileThatCannotBeOpenedIsReportedAndTheFlagRemoved) {
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a folder", [] { fs::create_directories(service_lock_file() / "inside"); }},
      {"a read-only file",
       [] {
         test::write_text(service_lock_file(), "");
         fs::permissions(service_lock_file(), fs::perms::owner_read);
       }},
  };
  store_login("bob", "pw");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    if (fs::is_regular_file(service_lock_file()) && std::ofstream(service_lock_file(), std::ios::app)) {
      std::cout << "this process may open a read-only file (root): " << c.what << " cannot be made here\n";
    } else {
      test::write_text(run_flag_file(), "active");
      attach_error_log(LOG_FILE);
      run(1);
      close_error_log();
      EXPECT_TRUE(checks_.empty());
      EXPECT_TRUE(passes_.empty());
      EXPECT_FALSE(fs::exists(run_flag_file()));
      const std::optional<Json> status = read_state_file(status_file_path());
      ASSERT_TRUE(status);
      EXPECT_EQ((*status)["next_run"], clock_.now());
      const std::string message = (*status)["last_msg"].get<std::string>();
      EXPECT_TRUE(message.starts_with("The service could not start: cannot open the lock file ")) << message;
      EXPECT_NE(message.find("service.lock"), std::string::npos) << message;
      const std::string log = test::read_text(LOG_FILE);
      EXPECT_NE(log.find(" | ERROR | background_loop | " + message), std::string::npos) << log;
    }
    fs::permissions(service_lock_file(), fs::perms::owner_all);
    fs::remove_all(service_lock_file());
  }
}

// 600 and -5 are raised to the minimum of 900. 905 holds 90 whole ten-second steps, so the wait is
// 900. Text that is not a whole number, such as "abc", "900.0" or nothing, falls back to 3600.
TEST_F(LoopTest, WaitsTheIntervalInTenSecondSteps) {
  struct Case {
    std::string interval;
    double wait;
  };
  for (const Case& c : {Case{"600", 900}, Case{"-5", 900}, Case{"905", 900}, Case{"3600", 3600}, Case{"abc", 3600},
                        Case{"900.0", 3600}, Case{"", 3600}}) {
    SCOPED_TRACE(c.interval);
    passes_.clear();
    write_config(c.interval, "");
    // The previous case's run removed the flag, so each case has to write it again.
    test::write_text(run_flag_file(), "active");
    store_login("bob", "pw");
    run(2);
    EXPECT_EQ(pass_gaps(), std::vector<double>{c.wait});
  }
}

TEST_F(LoopTest, AServiceStoppedAndStartedAgainBeforeItEndedRunsARoundAtOnce) {
  struct Case {
    const char* name;
    bool during_the_pass;  // else 190 s into the wait after the first round
    double gap;            // from the first pass to the one after the start
  };
  for (const Case& c : {Case{"during the wait", false, 190}, Case{"during the pass", true, 0}}) {
    SCOPED_TRACE(c.name);
    passes_.clear();
    test::write_text(run_flag_file(), "active");
    store_login("bob", "pw");
    pass_action_ = [&] {
      if (c.during_the_pass && passes_.size() == 1) stop_and_start_again({"new.zip"});
    };
    clock_.after_sleep = [&](double now) {
      if (!c.during_the_pass && passes_.size() == 1 && now == passes_[0].at + 190) stop_and_start_again({"new.zip"});
    };
    run(3);
    clock_.after_sleep = nullptr;
    ASSERT_EQ(passes_.size(), 3u);
    // The round after the start reads the selection that the start saved, and
    // sets the schedule anew: the round after it comes a full interval later.
    EXPECT_EQ(pass_gaps(), (std::vector<double>{c.gap, 3600}));
    EXPECT_EQ(passes_[1].sel, std::vector<std::string>{"new.zip"});
    ASSERT_TRUE(passes_[2].status);
    EXPECT_EQ((*passes_[2].status)["next_run"], passes_[1].at + 3600);
  }
}

// A wait of 900 seconds has 90 steps, so the deferred pass comes after steps 30, 60 and 90, at
// 300, 600 and 900 seconds. The third pass removes the flag, so no further wait adds entries.
TEST_F(LoopTest, RunsTheDeferredUpdatePassAfterEveryThirtiethStepOfEachWait) {
  write_config("900", "");
  store_login("bob", "pw");
  run(3);
  ASSERT_EQ(passes_.size(), 3u);
  const double a = passes_[0].at, b = passes_[1].at;
  EXPECT_EQ(pending_, (std::vector<double>{a + 300, a + 600, a + 900, b + 300, b + 600, b + 900}));
}

// The first round is at 15:58:03 and steps are ten seconds, so 16:01:03 is the first step inside
// the configured minute: a gap of 180. The step at 16:01:13 starts no second round. An interval of
// 90000 is an hour longer than a day, so Thursday's 16:01 comes first after 86400 seconds, while
// after Friday the Saturday time is passed over and the full 90000 elapse. "9:00" never matches,
// as the time needs its leading zero.
TEST_F(LoopTest, AConfiguredTimeOnAWeekdayStartsARoundOnceForItsMinute) {
  struct Case {
    const char* name;
    const char* start;  // the loop starts 3 s later
    const char* times;
    const char* interval;
    std::vector<double> gaps;
  };
  const Case cases[] = {
      {"Wednesday", "2024-06-12 15:58:00", "16:01", "3600", {180, 3600}},
      {"Saturday", "2024-06-15 15:58:00", "16:01", "3600", {3600, 3600}},
      {"again on Thursday", "2024-06-12 15:58:00", "16:01", "90000", {180, 86400}},
      {"not on Saturday after Friday", "2024-06-14 15:58:00", "16:01", "90000", {180, 90000}},
      {"no leading zero", "2024-06-12 08:58:00", "9:00", "3600", {3600, 3600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    passes_.clear();
    clock_.set(test::local_unix(c.start));
    write_config(c.interval, c.times);
    test::write_text(run_flag_file(), "active");
    store_login("bob", "pw");
    run(3);
    EXPECT_EQ(pass_gaps(), c.gaps);
  }
}

TEST_F(LoopTest, TheScheduledCheckIsAnnouncedInTheStatusFile) {
  clock_.set(test::local_unix("2024-06-12 15:58:00"));
  write_config("3600", "18:10, 16:01");
  store_login("bob", "pw");
  run(2);
  ASSERT_EQ(passes_.size(), 2u);
  // The message names the entry that matched, not the first in the list, and next_run is the
  // moment of the check itself.
  EXPECT_EQ(passes_[1].status, status(passes_[1].at, "Scheduled routine check (16:01)..."));
}

TEST_F(LoopTest, AfterARoundTheStatusFileHoldsTheNextRunAndKeepsTheLastMessage) {
  // Over the change to summer time: 01:00 EST + 2 h is 03:00 EDT, one hour later.
  clock_.set(test::local_unix("2024-03-10 00:59:57"));
  write_config("7200", "");
  store_login("bob", "pw");
  pass_action_ = [] { set_status_message("Synchronization completed."); };
  run(1);
  ASSERT_EQ(passes_.size(), 1u);
  // The interval is added on the local wall clock, so 7200 configured seconds become 3600 real
  // ones here. The flag is already gone when the pass returns, yet the next run is still written.
  EXPECT_EQ(read_state_file(status_file_path()), status(passes_[0].at + 3600, "Synchronization completed."));
}

// The value does not fit into 64 bits and must neither wrap nor fall back to 3600; the result is
// 365 days of 86400 seconds.
TEST_F(LoopTest, AHugeIntervalIsBoundedToAYear) {
  write_config("99999999999999999999", "");
  store_login("bob", "pw");
  pass_action_ = [] { set_status_message("done"); };
  run(1);
  ASSERT_EQ(passes_.size(), 1u);
  EXPECT_EQ(read_state_file(status_file_path()), status(passes_[0].at + 365 * 86400.0, "done"));
}

TEST_F(LoopTest, AStoredLoginIsCheckedAndSynchronized) {
  store_login("bob", "pw");
  run(1);
  EXPECT_EQ(checks_, std::vector<std::string>{"bob:pw"});
  ASSERT_EQ(passes_.size(), 1u);
  EXPECT_EQ(passes_[0].user, "bob");
  EXPECT_EQ(passes_[0].pwd, "pw");
  EXPECT_EQ(passes_[0].path, "/data/mine");
  EXPECT_EQ(passes_[0].sel, (std::vector<std::string>{"a.zip", "b.zip"}));
  // Three seconds after the clock's start, which is the start delay.
  EXPECT_DOUBLE_EQ(passes_[0].at, test::local_unix("2024-06-12 12:00:03"));
}

// No pass runs in these cases, so the pass count in run() cannot end the loop and the clock hook
// removes the flag instead. The loop still waits the full interval after the notice, as next_run
// shows.
TEST_F(LoopTest, WithoutAUsableLoginEveryRoundWritesTheNoticeAndSendsNothing) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
  };
  const Case cases[] = {
      {"no creds.dat", [] {}},
      {"another machine's file",
       [&] {
         const std::string prefix = machine_prefix();
         // The file is written under a different machine prefix and the real one is put back, so
         // the loop cannot read the login.
         set_machine_prefix_for_tests("ZZZZ");
         store_login("bob", "pw");
         set_machine_prefix_for_tests(prefix);
       }},
      {"empty password", [&] { store_login("bob", ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(credentials_file());
    // Removes the notice of the case before, so that the one found must come from this round.
    fs::remove(status_file_path());
    test::write_text(run_flag_file(), "active");
    c.prepare();
    std::optional<Json> first_round_status;
    // Stop during the first wait, after a look at the file the round left.
    const int start_sleeps = clock_.sleeps() + 1;
    clock_.after_sleep = [&](double) {
      if (clock_.sleeps() == start_sleeps) return;  // the start delay
      if (!first_round_status) first_round_status = read_state_file(status_file_path());
      fs::remove(run_flag_file());
    };
    const double round_at = clock_.now() + 3;
    run(1);
    // The hook refers to variables of this loop body, so it must not outlive them.
    clock_.after_sleep = nullptr;
    EXPECT_TRUE(checks_.empty());
    EXPECT_TRUE(passes_.empty());
    EXPECT_EQ(first_round_status,
              status(round_at + 3600, "No login credentials saved. Please log in from the application window."));
  }
}

// The rejection empties only the user and password; the folder, the selection and the cleaning
// choice stay for the next login. next_run is the time of the rejection, since no further round is
// planned.
TEST_F(LoopTest, ARejectedLoginStopsTheServiceAndBlanksTheStoredLogin) {
  store_login("bob", "pw");
  reject_ = true;
  run(1);
  EXPECT_EQ(checks_, std::vector<std::string>{"bob:pw"});
  EXPECT_TRUE(passes_.empty());
  EXPECT_EQ(clock_.sleeps(), 1) << "no wait after the stop block";
  EXPECT_EQ(read_state_file(status_file_path()),
            status(test::local_unix("2024-06-12 12:00:03"), "Login credentials changed! Download stopped."));
  EXPECT_FALSE(fs::exists(run_flag_file()));
  std::optional<Json> stored = read_credentials_object(get_hardware_fernet());
  ASSERT_TRUE(stored);
  EXPECT_EQ(to_json_text(*stored),
            R"({"u": "", "p": "", "path": "/data/mine", "sel": ["a.zip", "b.zip"], "clean": false})");
}

// The stop block writes the status, removes the flag and then blanks the login, in that order. A
// failure at either of the first two steps leaves the login as it was.
TEST_F(LoopTest, AStopBlockStepThatFailsSkipsTheStepsAfterItAndTheServiceStillEnds) {
  struct Case {
    const char* name;
    fs::path blocked;  // a folder where the step's file belongs
    bool status_written;
  };
  const Case cases[] = {
      {"status.json not written", status_file_path(), false},
      {"run.flag not removed", run_flag_file(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case may have left a folder under this name, which a plain remove could not
    // delete while it has content.
    fs::remove_all(status_file_path());
    fs::remove_all(run_flag_file());
    test::write_text(run_flag_file(), "active");
    if (c.blocked == run_flag_file()) fs::remove(run_flag_file());
    // The inner folder keeps the blocked one from being empty, so it can neither be replaced by a
    // file nor be removed. A folder named like the flag still counts as a present flag, so the
    // loop starts its round.
    fs::create_directories(c.blocked / "inside");
    store_login("bob", "pw");
    reject_ = true;
    const int sleeps_before = clock_.sleeps();
    run(1);
    EXPECT_TRUE(passes_.empty());
    EXPECT_EQ(clock_.sleeps() - sleeps_before, 1) << "no wait after the stop block";
    // True in both cases: either the removal was never reached, or it failed on the folder.
    EXPECT_TRUE(fs::exists(run_flag_file()));
    EXPECT_EQ(read_state_file(status_file_path()).has_value(), c.status_written);
    std::optional<Json> stored = read_credentials_object(get_hardware_fernet());
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["u"], "bob") << "the stored login stays";
    EXPECT_EQ((*stored)["p"], "pw");
  }
}

TEST_F(LoopTest, SettingsSavedDuringARoundReachTheWaitsInTheirOrder) {
  // A Wednesday; the first round runs at 12:00:03.
  write_config("7200", "");
  store_login("bob", "pw");
  pass_action_ = [&] {
    // Saves to the file without touching CONF, so the loop has to pick the new values up by
    // itself.
    if (passes_.size() == 1) save_config("900", "13:30");
  };
  run(3);
  // The wait after the first round keeps the old interval but already has the new time
  // of day (13:30:03); the one after the second round has the new interval.
  EXPECT_EQ(pass_gaps(), (std::vector<double>{5400, 900}));
}

TEST_F(LoopTest, AFailedRoundIsLoggedAndTheNextComesAfterTheFullWait) {
  write_config("900", "");
  store_login("bob", "pw");
  attach_error_log(LOG_FILE);
  pass_action_ = [&] {
    // Thrown in the first pass only, before run() reaches its flag check, so the loop goes on to
    // the second pass, which ends it.
    if (passes_.size() == 1) throw std::runtime_error("pass broke");
  };
  run(2);
  // Closed before reading so that the log text is complete.
  close_error_log();
  EXPECT_EQ(pass_gaps(), std::vector<double>{900});
  const std::string log = test::read_text(LOG_FILE);
  EXPECT_NE(log.find(" | ERROR | background_loop | Error running background loop."), std::string::npos) << log;
  EXPECT_NE(log.find("pass broke"), std::string::npos) << log;
}

TEST_F(LoopTest, ARemovedFlagEndsTheWaitWithinOneStepAndNothingIsWrittenAgain) {
  store_login("bob", "pw");
  int sleeps_after_stop = -1;
  clock_.after_sleep = [&](double) {
    // Counts before the check below, so the sleep in which the stop happens is not included and
    // zero means that the loop slept no more.
    if (sleeps_after_stop >= 0) ++sleeps_after_stop;
    // One start delay and 19 of the 360 steps of the first wait, so the stop falls well inside it.
    if (clock_.sleeps() == 20) {  // a stop: flag and status file removed
      fs::remove(run_flag_file());
      fs::remove(status_file_path());
      sleeps_after_stop = 0;
    }
  };
  // The limit of 100 passes is out of reach here; the hook ends the loop.
  run(100);
  EXPECT_EQ(passes_.size(), 1u);
  EXPECT_EQ(sleeps_after_stop, 0);
  EXPECT_FALSE(fs::exists(status_file_path()));
}

}  // namespace
}  // namespace quillon
