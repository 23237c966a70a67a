#include "core/error_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/platform.h"
#include "tests/support/platform_facts.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

using test::kLineEnd;
using test::read_text;
using test::TempDir;
using test::write_text;

class ErrorLogTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The attached log and the system name outlive a test object, so both are reset here;
    // otherwise the next test would inherit them.
    close_error_log();
    set_system_name_override(std::nullopt);
  }
  std::filesystem::path file() const { return dir_.path() / "error_log.txt"; }
  std::filesystem::path backup() const { return dir_.path() / "error_log.txt.1"; }
  TempDir dir_;
};

// Passes no LogSite, so the logger has to take the name from the call itself. Renaming this
// function breaks the layout test.
void background_loop_like_caller() { log_error("Error running background loop."); }

TEST_F(ErrorLogTest, FileExistsAsSoonAsAttached) {
  attach_error_log(file());
  EXPECT_TRUE(std::filesystem::exists(file()));
  EXPECT_EQ(std::filesystem::file_size(file()), 0u);
}

TEST_F(ErrorLogTest, LineLayoutNamesTheCallingFunction) {
  attach_error_log(file());
  background_loop_like_caller();
  log_info("héllo", LogSite::named("update_log"));
  const std::string text = read_text(file());
  // Each record ends with the platform's line end, matched as it is.
  const std::regex layout(
      R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d \| ERROR \| background_loop_like_caller \| Error running background loop\.)" +
      std::string(kLineEnd) + R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d \| INFO \| update_log \| héllo)" +
      std::string(kLineEnd));
  EXPECT_TRUE(std::regex_match(text, layout)) << text;
}

TEST_F(ErrorLogTest, WindowsLinesEndWithCrLf) {
  set_system_name_override("Windows");
  attach_error_log(file());
  log_warning("w");
  // TestBody is the method that the TEST_F macro wraps around this code, so it is the calling
  // function here.
  EXPECT_TRUE(read_text(file()).ends_with(" | WARNING | TestBody | w\r\n"));
}

TEST_F(ErrorLogTest, RecordWithErrorIsFollowedByItsKindAndText) {
  attach_error_log(file());
  try {
    throw std::runtime_error("disk on fire");
  } catch (...) {
    log_error_exc("Critical error in download cycle (run_download_cycle).");
  }
  const std::string text = read_text(file());
  EXPECT_NE(text.find(test::with_line_ends(
                "| Critical error in download cycle (run_download_cycle).\nstd::runtime_error: disk on fire\n")),
            std::string::npos)
      << text;
}

TEST_F(ErrorLogTest, InfoAndAboveOnly) {
  attach_error_log(file());
  log_record(LogLevel::debug, "quiet", LogSite::named("f"), false);
  EXPECT_EQ(read_text(file()), "");
}

// The record of a call from this function: "dd/mm/YYYY HH:MM:SS | INFO | f | " + message + line end.
std::string record_of(const std::string& message) {
  return "01/01/2026 00:00:00 | INFO | f | " + message + std::string(kLineEnd);
}

TEST_F(ErrorLogTest, RotatesWhenTheRecordWouldReachTheLimit) {
  // The new record has 44 bytes: 33 of prefix, 10 of message and the line end. With kLogMaxBytes -
  // 6 already there, the sum passes the limit by 38, so the full file replaces the old backup and
  // the record starts a new file.
  write_text(file(), std::string(kLogMaxBytes - 6, 'x'));
  write_text(backup(), "old backup");
  attach_error_log(file());
  log_info("0123456789", LogSite::named("f"));
  EXPECT_EQ(std::filesystem::file_size(backup()), kLogMaxBytes - 6);
  EXPECT_EQ(read_text(file()).size(), record_of("0123456789").size());
}

TEST_F(ErrorLogTest, AFailedRotationKeepsAppendingAndTriesAgainAtTheNextRecord) {
  const std::string earlier = std::string(kLogMaxBytes - 6, 'x') + "\n";
  write_text(file(), earlier);
  // A backup name that cannot be removed or replaced, even by root: a folder that is not empty.
  std::filesystem::create_directories(backup() / "inside");
  attach_error_log(file());
  log_info("0123456789", LogSite::named("f"));
  log_info("second", LogSite::named("f"));
  const std::string kept = read_text(file());
  ASSERT_TRUE(kept.starts_with(earlier));
  const std::regex added(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d \| INFO \| f \| 0123456789)" + std::string(kLineEnd) +
                         R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d \| INFO \| f \| second)" + std::string(kLineEnd));
  EXPECT_TRUE(std::regex_match(kept.substr(earlier.size()), added)) << kept.substr(earlier.size());

  // Once the obstacle is gone, the next record rotates everything kept so far.
  std::filesystem::remove_all(backup());
  log_info("third", LogSite::named("f"));
  EXPECT_EQ(read_text(backup()), kept);
  EXPECT_EQ(read_text(file()).size(), record_of("third").size());
}

TEST_F(ErrorLogTest, DoesNotRotateJustBelowTheLimit) {
  const std::string record = record_of("m");
  // The record has 35 bytes, so the file starts at the limit minus 36 and ends at the limit minus
  // 1, the largest size that stays.
  write_text(file(), std::string(kLogMaxBytes - record.size() - 1, 'x'));
  attach_error_log(file());
  log_info("m", LogSite::named("f"));
  EXPECT_FALSE(std::filesystem::exists(backup()));
  EXPECT_EQ(std::filesystem::file_size(file()), kLogMaxBytes - 1);
  // The next record reaches the limit and rotates.
  log_info("m", LogSite::named("f"));
  EXPECT_TRUE(std::filesystem::exists(backup()));
  EXPECT_EQ(read_text(file()).size(), record.size());
}

TEST_F(ErrorLogTest, AnEmptyFileIsNeverRotated) {
  attach_error_log(file());
  // The record alone is over the limit, yet rotating an empty file would gain nothing, so it is
  // written whole.
  const std::string huge(kLogMaxBytes + 10, 'y');
  log_info(huge, LogSite::named("f"));
  EXPECT_FALSE(std::filesystem::exists(backup()));
  EXPECT_GT(std::filesystem::file_size(file()), kLogMaxBytes);
  // The following record rotates the oversized file away.
  log_info("next", LogSite::named("f"));
  EXPECT_TRUE(std::filesystem::exists(backup()));
}

TEST_F(ErrorLogTest, RecordsFromManyThreadsStayWhole) {
  attach_error_log(file());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) log_info("thread " + std::to_string(t), LogSite::named("worker"));
    });
  for (auto& thread : threads) thread.join();
  const std::string text = read_text(file());
  const std::regex line(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d \| INFO \| worker \| thread [0-3])");
  size_t lines = 0;
  for (size_t start = 0, end; (end = text.find(kLineEnd, start)) != std::string::npos;
       start = end + kLineEnd.size(), ++lines)
    EXPECT_TRUE(std::regex_match(text.substr(start, end - start), line));
  EXPECT_EQ(lines, 800u);
}

struct SignatureCase {
  const char* signature;
  const char* name;
};

TEST(FunctionNameFromSignature, KeepsThePlainName) {
  // Return types, scopes and parameters must go. A lambda gives the name of the function around
  // it, so that the log names something a reader can find.
  const SignatureCase cases[] = {
      {"void quillon::background_loop()", "background_loop"},
      {"void quillon::QLNVellApp::update_log(const std::string&)", "update_log"},
      {"quillon::run_download_cycle(const string&, const string&)::<lambda(const string&)>", "run_download_cycle"},
      {"quillon::HttpResponse quillon::safe_request(quillon::HttpRequest)", "safe_request"},
      {"int main(int, char**)", "main"},
  };
  for (const auto& c : cases) EXPECT_EQ(function_name_from_signature(c.signature), c.name) << c.signature;
}

}  // namespace
}  // namespace quillon
