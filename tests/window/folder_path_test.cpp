// The textual normalisation of a chosen folder.
#include "window/folder_path.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Separators become backslashes and ".." is resolved on the text alone: in "C:/a//b/./c/../d" the
// "c" is cancelled, which leaves "C:\a\b\d". A ".." at a drive root vanishes, while one that leads
// a relative path stays.
TEST(FolderPathTest, WindowsRules) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:/Data/Sub", "C:\\Data\\Sub"}, {"C:/Data/", "C:\\Data"},   {"C:\\", "C:\\"},
      {"C:/", "C:\\"},                  {"", "."},                  {"C:/a//b/./c/../d", "C:\\a\\b\\d"},
      {"C:/..", "C:\\"},                {"..\\x", "..\\x"},         {"a/../..", ".."},
      {"//server/share/x/", "\\\\server\\share\\x"},                {"C:", "C:"},
      {"C:x/../y", "C:y"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(normalise_windows_path(path), expected) << path;
}

// Exactly two leading slashes are kept, but three shrink to one. A backslash is an ordinary
// character here, so "C:\Data\" comes back unchanged, trailing backslash included.
TEST(FolderPathTest, PosixRules) {
  const std::pair<const char*, const char*> cases[] = {
      {"/srv//data/./new/../set/", "/srv/data/set"}, {"", "."},   {"/", "/"},   {"///x", "/x"},
      {"//x", "//x"},                                {"/..", "/"}, {"../a", "../a"},
      {"a/b/../../..", ".."},                        {"./", "."},  {"C:\\Data\\", "C:\\Data\\"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(normalise_posix_path(path), expected) << path;
}

}  // namespace
}  // namespace quillon
