/*
 * Checks replacing, deleting and moving files, and removing whole trees, when a file is held open,
 * a folder stands in the way or permissions are lacking. POSIX lets a process replace or delete an
 * open file, so the held state is simulated by marking a path, and the operations throw
 * std::system_error for it. The mark outlives a single call and is cleared after each test. Most
 * tests also check that a refused operation left the files as they were.
 */
#include "core/file_in_use.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/core/without_root.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::write_text;

class FileInUse : public ::testing::Test {
 protected:
  void TearDown() override { clear_held_open_for_tests(); }
  test::TempDir dir_;
  // Built from dir_, so it must stay declared after it; members are initialised in order of
  // declaration.
  fs::path file_ = dir_.path() / "held.csv";
};

TEST_F(FileInUse, HeldFileCannotBeReplacedDeletedOrMoved) {
  write_text(file_, "old");
  write_text(dir_.path() / "other.csv", "other");
  mark_held_open_for_tests(dir_.path() / "." / "held.csv");  // any spelling of the path
  // The braces matter: with round brackets this statement would declare a variable called file_
  // instead of opening the fixture's file.
  EXPECT_THROW(ReplacementFile{file_}, std::system_error);
  EXPECT_THROW(delete_file(file_), std::system_error);
  // A move is refused for a held source and, on the next line, for a held target.
  EXPECT_THROW(move_file(file_, dir_.path() / "moved.csv"), std::system_error);
  EXPECT_THROW(move_file(dir_.path() / "other.csv", file_), std::system_error);
  EXPECT_EQ(read_text(file_), "old");
  EXPECT_EQ(read_text(dir_.path() / "other.csv"), "other");

  // The same replacement now succeeds, which shows that the mark alone caused the refusals.
  clear_held_open_for_tests();
  ReplacementFile out(file_);
  out.write("new");
  out.close();
  EXPECT_EQ(read_text(file_), "new");
}

TEST_F(FileInUse, FolderInPlaceOfTheFileIsRefused) {
  fs::create_directories(file_);
  EXPECT_THROW(ReplacementFile{file_}, std::system_error);
  // The folder is empty, so a plain filesystem remove would delete it; delete_file must refuse it
  // all the same.
  EXPECT_THROW(delete_file(file_), std::system_error);
  EXPECT_TRUE(fs::is_directory(file_));
}

TEST_F(FileInUse, ReadOnlyFolderRefusesNewAndDeletedFiles) {
  write_text(file_, "old");
  // Root ignores permission bits, so the refusals can only be seen without root rights.
  test::run_without_root(dir_.path(), [&] {
    // Creating and deleting entries needs write permission on the folder, whatever the permissions
    // of the file itself.
    fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(ReplacementFile{dir_.path() / "new.csv"}, std::system_error);
    EXPECT_THROW(delete_file(file_), std::system_error);
    fs::permissions(dir_.path(), fs::perms::owner_all);
    EXPECT_EQ(read_text(file_), "old");
    EXPECT_FALSE(fs::exists(dir_.path() / "new.csv"));
  });
}

TEST_F(FileInUse, MoveReplacesButDoesNotCreateTheFolder) {
  write_text(dir_.path() / "a", "new");
  write_text(dir_.path() / "b", "old");
  move_file(dir_.path() / "a", dir_.path() / "b");
  EXPECT_EQ(read_text(dir_.path() / "b"), "new");
  EXPECT_FALSE(fs::exists(dir_.path() / "a"));
  // The target folder "no" is missing: the move must throw and leave the source in place.
  EXPECT_THROW(move_file(dir_.path() / "b", dir_.path() / "no" / "b"), std::system_error);
  EXPECT_TRUE(fs::exists(dir_.path() / "b"));
}

// A move between two file systems copies the content, times and permission bits,
// then deletes the source. Runs where /dev/shm is another file system.
TEST_F(FileInUse, MoveAcrossVolumesCopiesThenDeletes) {
  struct stat here {}, there {};
  // A rename can't cross devices, so differing device numbers are what force the copying path.
  if (::stat(dir_.path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system";
  // The process id keeps parallel test runs from sharing one file in /dev/shm.
  fs::path other = fs::path("/dev/shm") / ("quillon-move-" + std::to_string(::getpid()));
  write_text(other, "across");
  fs::permissions(other, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Fifty hours back, so a copy that merely got the current time would be noticed. It is set after
  // the write, which would change it again.
  auto when = fs::last_write_time(other) - std::chrono::hours(50);
  fs::last_write_time(other, when);
  move_file(other, file_);
  EXPECT_FALSE(fs::exists(other));
  EXPECT_EQ(read_text(file_), "across");
  EXPECT_EQ(fs::last_write_time(file_), when);
  EXPECT_EQ(fs::status(file_).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

class RemoveTree : public FileInUse {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "sub" / "deeper");
    for (const char* name : {"a.csv", "sub/b.csv", "sub/deeper/c.csv", "z.csv"}) write_text(root_ / name, name);
    // The link is made before its target exists, which a symbolic link allows. It points out of
    // the tree, so following it would delete keep.csv.
    fs::create_symlink(outside_, root_ / "link");
    fs::create_directories(outside_);
    write_text(outside_ / "keep.csv", "outside");
  }
  fs::path root_ = dir_.path() / "root";
  fs::path outside_ = dir_.path() / "outside";
};

TEST_F(RemoveTree, RemovesEverythingWithoutFollowingLinks) {
  remove_tree(root_, TreeRemoval::stop_at_first_failure);
  EXPECT_FALSE(fs::exists(root_));
  EXPECT_EQ(read_text(outside_ / "keep.csv"), "outside");
}

TEST_F(RemoveTree, SkipModeRemovesAllButTheHeldFile) {
  mark_held_open_for_tests(root_ / "sub" / "b.csv");
  remove_tree(root_, TreeRemoval::skip_failures);
  // The held file also keeps its parents "sub" and the root alive, while its siblings and the
  // folder "deeper" still go.
  EXPECT_TRUE(fs::exists(root_ / "sub" / "b.csv"));
  EXPECT_FALSE(fs::exists(root_ / "a.csv"));
  EXPECT_FALSE(fs::exists(root_ / "z.csv"));
  EXPECT_FALSE(fs::exists(root_ / "sub" / "deeper"));
}

TEST_F(RemoveTree, StopModeThrowsAtTheHeldFile) {
  mark_held_open_for_tests(root_ / "sub" / "b.csv");
  EXPECT_THROW(remove_tree(root_, TreeRemoval::stop_at_first_failure), std::system_error);
  // Only the held file and the root are checked: folder order is unspecified, so what was deleted
  // before the stop can vary.
  EXPECT_TRUE(fs::exists(root_ / "sub" / "b.csv"));
  EXPECT_TRUE(fs::exists(root_));
  EXPECT_THROW(remove_tree(dir_.path() / "missing", TreeRemoval::stop_at_first_failure), std::system_error);
  EXPECT_THROW(remove_tree("", TreeRemoval::stop_at_first_failure), std::system_error);
  // An empty path is an error in stop mode, but skip mode swallows it.
  EXPECT_NO_THROW(remove_tree("", TreeRemoval::skip_failures));
}

}  // namespace
}  // namespace quillon
