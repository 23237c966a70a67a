#include "service/service_control.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/error_log.h"
#include "core/globals.h"
#include "core/platform.h"
#include "core/state_files.h"
#include "service/autostart.h"
#include "service/service_files.h"
#include "tests/support/environment.h"
#include "tests/service/wait_until.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The window's side of start and stop, with a stand-in program at a path with
// blanks and "&" that records how it was started.
class ServiceControlTest : public ::testing::Test {
 protected:
  ServiceControlTest() {
    appdata_ = home_.home() / "AppData" / "Roaming";
    test::set_env("APPDATA", appdata_.c_str());
    const fs::path folder = home_.home() / "My Apps & Tools";
    fs::create_directories(folder);
    APP_PATH = folder / "Quillon Downloader";
    saw_ = DATA_DIR / "child-saw";
    test::write_text(APP_PATH, "#!/bin/sh\n{ printf '%s\\n' \"$0\" \"$#\" \"$@\"; cat '" + run_flag_file().string() +
                                   "'; } > '" + saw_.string() + ".tmp'\nmv '" + saw_.string() + ".tmp' '" +
                                   saw_.string() + "'\n");
    fs::permissions(APP_PATH, fs::perms::owner_all);
    attach_error_log(LOG_FILE);
  }
  ~ServiceControlTest() override {
    close_error_log();
    set_system_name_override(std::nullopt);
    test::set_env("APPDATA", std::nullopt);
    APP_PATH.clear();
  }

  void start(const std::function<void()>& save_creds = [] {}) {
    start_service(save_creds, [&](const std::string& line) { log_.push_back(line); });
  }
  void stop() {
    stop_service([&](const std::string& line) { log_.push_back(line); });
  }
  // What the started program recorded: its path, its argument count and arguments, the flag's content.
  std::string child_saw() {
    test::wait_until([&] { return fs::exists(saw_); }, std::chrono::seconds(10));
    return test::read_text(saw_);
  }
  std::string error_log() {
    close_error_log();
    std::string text = test::read_text(LOG_FILE);
    attach_error_log(LOG_FILE);
    return text;
  }

  test::TempHome home_;
  fs::path appdata_;
  fs::path saw_;
  std::vector<std::string> log_;
};

TEST_F(ServiceControlTest, StartWritesTheEntryTheFlagAndTheMarkerAndStopRemovesThem) {
  struct Case {
    std::string system;
    std::optional<fs::path> entry;
    std::string content;
  };
  const std::string app = APP_PATH.string();
  const Case cases[] = {
      {"Linux", home_.home() / ".config/autostart/quillon_vell.desktop",
       linux_desktop_content(service_command_text(app))},
      {"Darwin", home_.home() / "Library/LaunchAgents/com.quillon.vell.plist",
       macos_plist_content(service_exec_args(app))},
      {"Windows", appdata_ / "Microsoft/Windows/Start Menu/Programs/Startup/QuillonDownloader_v.3.bat",
       windows_batch_content(app)},
      {"FreeBSD", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    set_system_name_override(c.system);
    log_.clear();
    fs::remove(saw_);
    bool saved = false;
    start([&] {
      saved = true;
      EXPECT_FALSE(fs::exists(run_flag_file()));
      if (c.entry) {
        EXPECT_FALSE(fs::exists(*c.entry));
      }
    });
    EXPECT_TRUE(saved);
    EXPECT_EQ(log_, std::vector<std::string>{"Background service started successfully."});
    EXPECT_EQ(test::read_text(run_flag_file()), "active");
    EXPECT_EQ(test::read_text(service_pid_file()), "1");
    EXPECT_EQ(child_saw(), app + "\n1\n--background\nactive") << "the flag was there before the process";
    if (c.entry) {
      EXPECT_EQ(test::read_text(*c.entry), c.content);
      // A second start rewrites the entry whole.
      test::write_text(*c.entry, std::string(5000, 'x'));
      fs::remove(saw_);
      start();
      EXPECT_EQ(test::read_text(*c.entry), c.content);
      child_saw();  // the second program has done its work
    }
    test::write_text(status_file_path(), R"({"next_run": null, "last_msg": null})");
    log_.clear();
    stop();
    EXPECT_EQ(log_, std::vector<std::string>{"Background service terminated by user."});
    EXPECT_FALSE(fs::exists(run_flag_file()));
    EXPECT_FALSE(fs::exists(service_pid_file()));
    EXPECT_FALSE(fs::exists(status_file_path()));
    if (c.entry) {
      EXPECT_FALSE(fs::exists(*c.entry));
    }
  }
  EXPECT_EQ(error_log(), "");
}

TEST_F(ServiceControlTest, AFailingSaveEndsTheStartBeforeAnythingIsWritten) {
  set_system_name_override("Linux");
  EXPECT_THROW(start([] { throw std::runtime_error("disk full"); }), std::runtime_error);
  EXPECT_TRUE(log_.empty());
  EXPECT_FALSE(fs::exists(run_flag_file()));
  EXPECT_FALSE(fs::exists(service_pid_file()));
  EXPECT_FALSE(fs::exists(home_.home() / ".config/autostart"));
}

TEST_F(ServiceControlTest, AProcessThatCannotStartIsReportedAndTheFilesStay) {
  set_system_name_override("Linux");
  APP_PATH = home_.home() / "no such program";
  start();
  EXPECT_EQ(log_, std::vector<std::string>{"Process start error: cannot start " + APP_PATH.string() +
                                           ": No such file or directory"});
  EXPECT_EQ(test::read_text(run_flag_file()), "active");
  EXPECT_EQ(test::read_text(service_pid_file()), "1");
  EXPECT_TRUE(fs::exists(home_.home() / ".config/autostart/quillon_vell.desktop"));
}

TEST_F(ServiceControlTest, WithoutAppdataTheBatchFileFailsWithANoticeAndAWarning) {
  set_system_name_override("Windows");
  test::set_env("APPDATA", std::nullopt);
  start();
  EXPECT_EQ(log_, (std::vector<std::string>{"Notice: Failed to create .bat file.",
                                            "Background service started successfully."}));
  EXPECT_TRUE(fs::exists(run_flag_file()));
  EXPECT_EQ(child_saw(), APP_PATH.string() + "\n1\n--background\nactive");
  const std::string started_log = error_log();
  EXPECT_NE(started_log.find(" | WARNING | start_bg | Failed to write .bat to Startup."), std::string::npos)
      << started_log;
  log_.clear();
  stop();
  EXPECT_EQ(log_, std::vector<std::string>{"Background service terminated by user."});
  const std::string stopped_log = error_log();
  EXPECT_NE(stopped_log.find(" | WARNING | stop_bg | Failed to delete .bat from Startup."), std::string::npos)
      << stopped_log;
}

TEST_F(ServiceControlTest, AnEntryThatCannotBeWrittenIsReportedAndTheStartGoesOn) {
  struct Case {
    std::string system;
    fs::path blocked;  // a file where the entry's folder belongs
    std::string message;
  };
  const Case cases[] = {
      {"Linux", home_.home() / ".config/autostart", "Failed to register in autostart (Linux): "},
      {"Darwin", home_.home() / "Library/LaunchAgents", "Failed to register in autostart (macOS): "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    set_system_name_override(c.system);
    log_.clear();
    fs::create_directories(c.blocked.parent_path());
    test::write_text(c.blocked, "not a folder");
    fs::remove(saw_);
    start();
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_EQ(log_[0].rfind(c.message, 0), 0u) << log_[0];
    EXPECT_GT(log_[0].size(), c.message.size()) << "the error's text follows";
    EXPECT_EQ(log_[1], "Background service started successfully.");
    EXPECT_TRUE(fs::exists(run_flag_file()));
    child_saw();
  }
  EXPECT_EQ(error_log(), "");
}

TEST_F(ServiceControlTest, StopWithNothingToRemoveOnlyReports) {
  for (const char* system : {"Linux", "Darwin", "Windows"}) {
    SCOPED_TRACE(system);
    set_system_name_override(std::string(system));
    log_.clear();
    stop();
    EXPECT_EQ(log_, std::vector<std::string>{"Background service terminated by user."});
  }
  EXPECT_EQ(error_log(), "");
}

}  // namespace
}  // namespace quillon
