// Start-up of the real program with a home folder whose name is not UTF-8, which
// only POSIX systems can have (Windows keeps the environment in UTF-16).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

using test::read_text;

TEST(StartupHomeFolderTest, ANameThatIsNotUtf8EndsStartUpClearlyWithoutWritingTheFile) {
  // "café" in Latin-1: such a name in config.ini would make every later start refuse the file.
  test::TempDir dir;
  const std::filesystem::path home = dir.path() / "caf\xE9";
  std::filesystem::create_directories(home);
  test::ProcessOptions options;
  options.args = {"--background"};
  options.env["HOME"] = home.string();
  options.timeout = std::chrono::seconds(30);
  const std::filesystem::path data = home / ".config" / "Quillon";
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    auto result = test::run_program(test::edition_path("en"), options);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.standard_error.find("not UTF-8"), std::string::npos) << result.standard_error;
    EXPECT_FALSE(std::filesystem::exists(data / "config.ini"));
    const std::string log = read_text(data / "bg_error_log.txt");
    EXPECT_NE(log.find(" | ERROR | "), std::string::npos) << log;
    EXPECT_NE(log.find("caf\\xE9"), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace quillon
