// Start-up of the real program in a temporary home folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/error_log.h"
#include "core/fatal_error.h"
#include "core/globals.h"
#include "core/platform.h"
#include "core/startup.h"
#include "tests/support/environment.h"
#include "tests/support/platform_facts.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

using test::ProcessOptions;
using test::read_text;
using test::run_program;
using test::TempDir;
using test::write_text;

std::string default_config(const std::filesystem::path& home) {
  return test::new_settings_file(home, "https://quillon.example");
}

class StartupProcessTest : public ::testing::Test {
 protected:
  std::filesystem::path data_dir() const { return test::data_dir_in(home_.path()); }
  ProcessOptions options(std::vector<std::string> args) const {
    ProcessOptions options;
    options.args = std::move(args);
    options.env = test::home_variables(home_.path());
    options.env["DISPLAY"] = std::nullopt;  // on X11 a window process must not get as far as a window
    options.timeout = std::chrono::seconds(30);
    return options;
  }
  test::ProcessResult run(std::vector<std::string> args) {
    return run_program(test::edition_path("en"), options(std::move(args)));
  }
  TempDir home_;
};

TEST_F(StartupProcessTest, ServiceStartUpCreatesTheDataFolderAndDefaults) {
  auto result = run({"--background"});
  EXPECT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_TRUE(std::filesystem::is_directory(data_dir() / "pending_updates"));
  EXPECT_TRUE(std::filesystem::exists(data_dir() / "bg_error_log.txt"));
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "error_log.txt"));
  EXPECT_EQ(read_text(data_dir() / "config.ini"), default_config(home_.path()));
}

// Starts no process: has_background_flag is called directly with a hand-made argument list.
TEST_F(StartupProcessTest, BackgroundFlagIsExactAndMayStandAnywhere) {
  struct Case {
    std::vector<std::string> args;
    bool service;
  };
  const Case cases[] = {
      {{"x", "--background"}, true},
      {{"--background", "--background"}, true},
      {{"--Background"}, false},
      {{"-background"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    // The first element stands for the program name. The other pointers refer to strings owned by
    // c.args, which outlive the call; the casts are there because argv holds non-const pointers.
    std::vector<char*> argv{const_cast<char*>("prog")};
    for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    EXPECT_EQ(has_background_flag(static_cast<int>(argv.size()), argv.data()), c.service)
        << ::testing::PrintToString(c.args);
  }
}

TEST_F(StartupProcessTest, WindowStartUpRunsBeforeTheWindowAndUsesItsOwnLog) {
  if (test::kWindowProcessEndsWithoutADisplay) {
    // No display: the toolkit cannot start, so the process ends with status 1
    // after the whole start-up has run.
    auto result = run({});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(read_text(data_dir() / "error_log.txt"), "");
  } else {
    // The window comes up once start-up has run; it is ended here once the
    // settings file, start-up's last step, is complete.
    test::ChildProcess window(test::edition_path("en"), options({}));
    const auto settings_complete = [&] {
      try {
        return read_text(data_dir() / "config.ini") == default_config(home_.path());
      } catch (const std::runtime_error&) {
        return false;  // not there yet
      }
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool complete = false;
    while (!complete && std::chrono::steady_clock::now() < deadline && !window.wait_for(std::chrono::milliseconds(100)))
      complete = settings_complete();
    EXPECT_TRUE(complete);
    EXPECT_EQ(window.wait_for(std::chrono::milliseconds(0)), std::nullopt) << "the window process ended";
    window.kill();
    EXPECT_THAT(read_text(data_dir() / "error_log.txt"), testing::Not(testing::HasSubstr(" | ERROR | ")));
  }
  EXPECT_TRUE(std::filesystem::exists(data_dir() / "error_log.txt"));
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "bg_error_log.txt"));
  EXPECT_TRUE(std::filesystem::exists(data_dir() / "config.ini"));
}

TEST_F(StartupProcessTest, UnusableSettingsFileEndsStartUpWithStatusOneAndTheServiceLogsWhy) {
  const char* bad_files[] = {
      "",                                                        // empty: no Network section
      "\xEF\xBB\xBF",                                             // only a byte-order mark: empty
      "[Storage]\ndefault_data_dir = /x\n",                      // no Network section
      "[network]\ninterval_seconds = 3600\n",                    // section names are case-sensitive
      "[Network]\ninterval_seconds = 3600\ninterval_seconds = 1\n",  // duplicate key
  };
  for (const char* content : bad_files) {
    SCOPED_TRACE(content);
    std::filesystem::create_directories(data_dir());
    write_text(data_dir() / "config.ini", content);
    std::filesystem::remove(data_dir() / "bg_error_log.txt");
    auto result = run({"--background"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(read_text(data_dir() / "config.ini"), content);
    // Started by the window, the service's standard error is the null device:
    // the reason is in its log too.
    const std::string reason = result.standard_error.substr(0, result.standard_error.find_first_of("\r\n"));
    EXPECT_THAT(reason, testing::StartsWith("Quillon Downloader: "));
    const std::string log = read_text(data_dir() / "bg_error_log.txt");
    EXPECT_THAT(log, testing::HasSubstr(" | ERROR | "));
    EXPECT_TRUE(log.ends_with(" | " + reason + std::string(test::kLineEnd))) << log;
  }
}

TEST_F(StartupProcessTest, SettingsFileSavedWithAByteOrderMarkIsReadAndRewrittenWithoutIt) {
  // Notepad saves UTF-8 with a byte-order mark.
  std::filesystem::create_directories(data_dir());
  const std::string marked = "\xEF\xBB\xBF" + default_config(home_.path());
  write_text(data_dir() / "config.ini", marked);
  auto result = run({"--background"});
  EXPECT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_EQ(read_text(data_dir() / "config.ini"), marked) << "a complete file is not rewritten";

  // Without the section "Endpoints", start-up adds it and writes the file, without the mark.
  write_text(data_dir() / "config.ini", "\xEF\xBB\xBF[Network]\r\ninterval_seconds = 600\r\n");
  result = run({"--background"});
  EXPECT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_EQ(read_text(data_dir() / "config.ini"),
            test::with_line_ends("[Network]\ninterval_seconds = 900\n\n"
                                 "[Endpoints]\nurl_zips_sub = https://quillon.example/data/historic/\n\n"));
}

TEST_F(StartupProcessTest, UnwritableDataFolderEndsStartUpWithStatusOne) {
  // A file where the data folder's parent folder belongs.
  std::filesystem::create_directories(data_dir().parent_path().parent_path());
  write_text(data_dir().parent_path(), "a file where the folder should be");
  auto result = run({"--background"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_THAT(result.standard_error, testing::StartsWith("Quillon Downloader: "));
}

// An error that ends the process, met in this process: the window process also
// shows it in a message box where it has no console (Windows); the service logs it.
class StartupFailureTest : public ::testing::Test {
 protected:
  StartupFailureTest() : old_app_path_(APP_PATH), old_app_dir_(APP_DIR) {
    set_fatal_error_box_for_tests(
        [this](const std::string& title, const std::string& text) { boxes_.emplace_back(title, text); });
  }
  ~StartupFailureTest() override {
    set_fatal_error_box_for_tests(nullptr);
    close_error_log();
    APP_PATH = old_app_path_;
    APP_DIR = old_app_dir_;
  }

  // Runs start-up and `work` with the command line `words`; returns the exit status
  // and keeps what went to standard error.
  int start(std::vector<std::string> words, const std::function<int(ProcessRole)>& work) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    const int status = start_and_run(static_cast<int>(words.size()), argv.data(), work);
    const std::string written = testing::internal::GetCapturedStderr();
    standard_error_ = written.substr(0, written.find_last_not_of("\r\n") + 1);
    return status;
  }
  static int never_reached(ProcessRole) {
    ADD_FAILURE() << "the work ran after a failed start-up";
    return 0;
  }
  static void break_the_settings_file() { write_text(CONFIG_FILE, "[Storage]\ndefault_data_dir = /x\n"); }

  test::TempHome home_;
  std::vector<std::pair<std::string, std::string>> boxes_;
  std::string standard_error_;

 private:
  std::filesystem::path old_app_path_;
  std::filesystem::path old_app_dir_;
};

TEST_F(StartupFailureTest, TheWindowProcessShowsWhatItWritesToStandardErrorInAMessageBoxOnWindows) {
  break_the_settings_file();  // no section "Network"
  EXPECT_EQ(start({"prog"}, never_reached), 1);
  EXPECT_THAT(standard_error_, testing::StartsWith("Quillon Downloader: quillon::ConfigError: "));
  EXPECT_THAT(standard_error_, testing::HasSubstr("Network"));
  if (test::kWindowShowsFatalErrors) {
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].first, "Quillon Downloader v3.0");
    EXPECT_EQ(boxes_[0].second, standard_error_);
  } else {
    EXPECT_TRUE(boxes_.empty());
  }
  EXPECT_EQ(read_text(DATA_DIR / "error_log.txt"), "");
}

TEST_F(StartupFailureTest, AnErrorEscapingTheWindowsWorkIsShownTheSameWay) {
  EXPECT_EQ(start({"prog"}, [](ProcessRole role) -> int {
              EXPECT_EQ(role, ProcessRole::window);
              throw std::runtime_error("no display");
            }),
            1);
  EXPECT_EQ(standard_error_, "Quillon Downloader: std::runtime_error: no display");
  EXPECT_EQ(boxes_.size(), test::kWindowShowsFatalErrors ? 1u : 0u);
  // A window that ends normally shows nothing.
  boxes_.clear();
  EXPECT_EQ(start({"prog"}, [](ProcessRole) { return 0; }), 0);
  EXPECT_EQ(standard_error_, "");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(StartupFailureTest, TheServiceShowsNoBoxAndLogsIt) {
  break_the_settings_file();
  EXPECT_EQ(start({"prog", "x", "--background"}, never_reached), 1);
  EXPECT_THAT(standard_error_, testing::StartsWith("Quillon Downloader: quillon::ConfigError: "));
  EXPECT_TRUE(boxes_.empty());
  close_error_log();
  const std::string log = read_text(DATA_DIR / "bg_error_log.txt");
  EXPECT_THAT(log, testing::HasSubstr(" | ERROR | "));
  EXPECT_TRUE(log.ends_with(" | " + standard_error_ + std::string(test::kLineEnd))) << log;
}

}  // namespace
}  // namespace quillon
