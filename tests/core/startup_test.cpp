// Start-up of the real program in a temporary home folder.
#include <gtest/gtest.h>

#include <string>

#include "core/platform.h"
#include "core/startup.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

using test::ProcessOptions;
using test::read_text;
using test::run_program;
using test::TempDir;
using test::write_text;

std::string default_config(const std::string& home) {
  return "[Network]\n"
         "interval_seconds = 3600\n"
         "timeout = 15\n"
         "specific_times = 16:01, 18:10, 23:59\n"
         "\n"
         "[Storage]\n"
         "default_data_dir = " + home + "/Data_Velmora\n"
         "\n"
         "[Cleaning]\n"
         "enabled = True\n"
         "protect_keywords = mssmart, ~msfl\n"
         "\n"
         "[Endpoints]\n"
         "url_zips_sub = https://quillon.example/data/historic/\n"
         "\n";
}

class StartupProcessTest : public ::testing::Test {
 protected:
  std::filesystem::path data_dir() const { return home_.path() / ".config" / "Quillon"; }
  test::ProcessResult run(std::vector<std::string> args) {
    ProcessOptions options;
    options.args = std::move(args);
    options.env["HOME"] = home_.path().string();
    options.env["DISPLAY"] = std::nullopt;  // a window process must not get as far as a window
    options.timeout = std::chrono::seconds(30);
    return run_program(test::edition_path("en"), options);
  }
  TempDir home_;
};

TEST_F(StartupProcessTest, ServiceStartUpCreatesTheDataFolderAndDefaults) {
  auto result = run({"--background"});
  EXPECT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_TRUE(std::filesystem::is_directory(data_dir() / "pending_updates"));
  EXPECT_TRUE(std::filesystem::exists(data_dir() / "bg_error_log.txt"));
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "error_log.txt"));
  EXPECT_EQ(read_text(data_dir() / "config.ini"), default_config(home_.path().string()));
}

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
    std::vector<char*> argv{const_cast<char*>("prog")};
    for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    EXPECT_EQ(has_background_flag(static_cast<int>(argv.size()), argv.data()), c.service)
        << ::testing::PrintToString(c.args);
  }
}

TEST_F(StartupProcessTest, WindowStartUpRunsBeforeTheWindowAndUsesItsOwnLog) {
  // No display: the toolkit cannot start, so the process ends with status 1
  // after the whole start-up has run.
  auto result = run({});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(std::filesystem::exists(data_dir() / "error_log.txt"));
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "bg_error_log.txt"));
  EXPECT_TRUE(std::filesystem::exists(data_dir() / "config.ini"));
  EXPECT_EQ(read_text(data_dir() / "error_log.txt"), "");
}

TEST_F(StartupProcessTest, UnusableSettingsFileEndsStartUpWithStatusOne) {
  const char* bad_files[] = {
      "",                                                        // empty: no Network section
      "[Storage]\ndefault_data_dir = /x\n",                      // no Network section
      "\xEF\xBB\xBF[Network]\ninterval_seconds = 3600\n",        // byte-order mark
      "[network]\ninterval_seconds = 3600\n",                    // section names are case-sensitive
      "[Network]\ninterval_seconds = 3600\ninterval_seconds = 1\n",  // duplicate key
  };
  for (const char* content : bad_files) {
    std::filesystem::create_directories(data_dir());
    write_text(data_dir() / "config.ini", content);
    auto result = run({"--background"});
    EXPECT_EQ(result.exit_status, 1) << content;
    EXPECT_FALSE(result.standard_error.empty()) << content;
    EXPECT_EQ(read_text(data_dir() / "config.ini"), content);
    EXPECT_EQ(read_text(data_dir() / "bg_error_log.txt"), "") << "start-up errors stay out of the log";
  }
}

TEST_F(StartupProcessTest, AHomeFolderNameThatIsNotUtf8EndsStartUpClearlyWithoutWritingTheFile) {
  // "café" in Latin-1: such a name in config.ini would make every later start refuse the file.
  const std::filesystem::path home = home_.path() / "caf\xE9";
  std::filesystem::create_directories(home);
  ProcessOptions options;
  options.args = {"--background"};
  options.env["HOME"] = home.string();
  options.timeout = std::chrono::seconds(30);
  const std::filesystem::path data = home / ".config" / "Quillon";
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    auto result = run_program(test::edition_path("en"), options);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.standard_error.find("not UTF-8"), std::string::npos) << result.standard_error;
    EXPECT_FALSE(std::filesystem::exists(data / "config.ini"));
    const std::string log = read_text(data / "bg_error_log.txt");
    EXPECT_NE(log.find(" | ERROR | "), std::string::npos) << log;
    EXPECT_NE(log.find("caf\\xE9"), std::string::npos) << log;
  }
}

TEST_F(StartupProcessTest, UnwritableDataFolderEndsStartUpWithStatusOne) {
  write_text(home_.path() / ".config", "a file where the folder should be");
  auto result = run({"--background"});
  EXPECT_EQ(result.exit_status, 1);
}

}  // namespace
}  // namespace quillon
