#include "core/atomic_file.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A tick's save and the save after an accepted login may overlap: every one of
// them must succeed, the file always holds one whole version and no temporary
// file is left behind.
TEST(AtomicFile, OverlappingReplacementsOfOneFileAllSucceed) {
  test::TempDir dir;
  const fs::path file = dir.path() / "creds.dat";
  constexpr int kThreads = 4;
  constexpr int kSaves = 50;
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kSaves; ++i) {
        try {
          write_file_atomic(file, std::string(1000, static_cast<char>('a' + t)), FileAccess::owner_only);
        } catch (const std::exception& error) {
          failures[t] = error.what();
          return;
        }
      }
    });
  }
  for (auto& writer : writers) writer.join();
  for (const auto& failure : failures) EXPECT_EQ(failure, "");
  const std::string content = read_file_bytes(file);
  ASSERT_EQ(content.size(), 1000u);
  EXPECT_EQ(content, std::string(1000, content[0]));
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"creds.dat"});
}

TEST(AtomicFile, ReplacementReplacesTheWholeContent) {
  test::TempDir dir;
  const fs::path file = dir.path() / "config.ini";
  write_file_atomic(file, "a much longer first version\r\n");
  write_file_atomic(file, "short");
  EXPECT_EQ(read_file_bytes(file), "short");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"config.ini"});
}

// A folder where the file should be: the replacement fails, the folder stays as
// it was and the temporary file is removed.
TEST(AtomicFile, FailedReplacementLeavesNoTemporaryFile) {
  test::TempDir dir;
  const fs::path file = dir.path() / "status.json";
  fs::create_directories(file / "inside");
  EXPECT_THROW(write_file_atomic(file, "{}"), std::system_error);
  EXPECT_TRUE(fs::is_directory(file / "inside"));
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"status.json"});
}

}  // namespace
}  // namespace quillon
