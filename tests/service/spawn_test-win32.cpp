#include "service/spawn.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/platform.h"
#include "tests/service/spawn_probe.h"
#include "tests/service/wait_until.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The stand-in program, copied to a path with blanks, "&" and Greek letters
// (an account name), notes how CreateProcessW started it.
TEST(SpawnTest, TheChildGetsItsPathAndArgumentsNoConsoleAndNullStreams) {
  test::TempDir dir;
  const fs::path program = test::place_spawn_probe(dir.path(), test::kGreekName + " a & b", "the program.exe");
  const fs::path noted = test::noted_by(program);

  spawn_detached(program, {"--background"});
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(noted); }, std::chrono::seconds(20)));
  const std::vector<std::string> lines = lines_of(test::read_text(noted));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "\"" + path_to_utf8(program) + "\" --background");
  EXPECT_EQ(lines[1], "no console");
  EXPECT_EQ(lines[2], "char char char") << "standard handles on the null device";
}

TEST(SpawnTest, AProgramThatCannotStartThrowsTheSystemsError) {
  test::TempDir dir;
  try {
    spawn_detached(dir.path() / "missing.exe", {"--background"});
    ADD_FAILURE() << "no error";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), ERROR_FILE_NOT_FOUND);
  }
}

}  // namespace
}  // namespace quillon
