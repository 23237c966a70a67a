/*
 * Exercises creating, deleting and moving files, and removing whole trees, under conditions that
 * make them fail: a file held open, a folder in the way, a read-only folder, a link at the target,
 * a second file system and a full disk. The pattern is to set up the obstacle, expect
 * std::system_error, then read the folder back to show that nothing was lost. The fixtures share
 * one temporary folder per test and the path held.csv in it, and they release held files before
 * that folder goes away. The last groups cover the naming rule for temporary files, which the
 * clean-up of leftovers depends on.
 */
#include "core/file_in_use.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>

#include "tests/core/without_root.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/held_open.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::other_volume_root;
using test::write_text;

class FileInUse : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so no file is still held when dir_ goes away, even if a
  // test ended early.
  void TearDown() override { test::release_held(); }
  test::TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in order of
  // declaration.
  fs::path file_ = dir_.path() / "held.csv";
};

TEST_F(FileInUse, HeldFileCannotBeReplacedDeletedOrMoved) {
  write_text(file_, "old");
  write_text(dir_.path() / "other.csv", "other");
  test::hold_open(dir_.path() / "." / "held.csv");  // any spelling of the path
  // The extra parentheses keep the comma inside the braces from splitting the macro's argument in
  // two.
  EXPECT_THROW((NewFile{file_, ExistingEntry::remove}), std::system_error);
  EXPECT_THROW(delete_file(file_), std::system_error);
  EXPECT_THROW(move_file(file_, dir_.path() / "moved.csv"), std::system_error);
  // Here the held file is the target rather than the source. The two reads that follow show that a
  // refused move loses neither file.
  EXPECT_THROW(move_file(dir_.path() / "other.csv", file_), std::system_error);
  EXPECT_EQ(read_text(file_), "old");
  EXPECT_EQ(read_text(dir_.path() / "other.csv"), "other");

  // The same replacement succeeds once the file is released, which shows that the hold alone
  // caused the failures above.
  test::release_held();
  NewFile out(file_, ExistingEntry::remove);
  out.write("new");
  out.close();
  EXPECT_EQ(read_text(file_), "new");
}

TEST_F(FileInUse, FolderInPlaceOfTheFileIsRefused) {
  fs::create_directories(file_);
  EXPECT_THROW((NewFile{file_, ExistingEntry::remove}), std::system_error);
  EXPECT_THROW(delete_file(file_), std::system_error);
  EXPECT_TRUE(fs::is_directory(file_));
}

TEST_F(FileInUse, ReadOnlyFolderRefusesNewAndDeletedFiles) {
  write_text(file_, "old");
  // Permission bits do not bind root, so the refusals can only be observed inside
  // run_without_root.
  test::run_without_root(dir_.path(), [&] {
    // Read and execute still allow listing the folder and reaching its files; without write, no
    // entry can be added or removed.
    fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(NewFile{dir_.path() / "new.csv"}, std::system_error);
    EXPECT_THROW(delete_file(file_), std::system_error);
    // Write permission comes back before the test ends, since the folder's entries could not be
    // removed without it.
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
  // The parent folder "no" does not exist. The move must fail rather than create it, and must
  // leave the source where it was.
  EXPECT_THROW(move_file(dir_.path() / "b", dir_.path() / "no" / "b"), std::system_error);
  EXPECT_TRUE(fs::exists(dir_.path() / "b"));
}

// A new file is created only where nothing is, or after deleting what is there:
// a link at its name is never written through.
TEST_F(FileInUse, NewFileNeverWritesThroughALink) {
  write_text(dir_.path() / "outside.csv", "outside");
  fs::create_symlink(dir_.path() / "outside.csv", file_);
  EXPECT_THROW(NewFile{file_}, std::system_error);
  {
    // Removing the existing entry deletes the link itself, so the new content goes to a regular
    // file and outside.csv keeps its own.
    NewFile out(file_, ExistingEntry::remove);
    out.write("new");
    out.close();
  }
  EXPECT_FALSE(fs::is_symlink(file_));
  EXPECT_EQ(read_text(file_), "new");
  EXPECT_EQ(read_text(dir_.path() / "outside.csv"), "outside");
  EXPECT_THROW(NewFile{file_}, std::system_error) << "an existing file is refused too";
  EXPECT_EQ(read_text(file_), "new");
}

// A file on another file system than the test's folder.
class AcrossVolumes : public FileInUse {
 protected:
  void SetUp() override {
    // A skip in SetUp also skips the test body, so tests of this fixture can rely on other_dir_
    // and other_ being set.
    if (other_volume_root().empty()) GTEST_SKIP() << "no second file system";
    other_dir_.emplace(other_volume_root());
    other_ = other_dir_->path() / "moved.csv";
  }
  // A set makes the comparison independent of the order in which the folder is listed; a leftover
  // temporary file would show up as a second name.
  std::set<std::string> names_here() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) names.insert(entry.path().filename().string());
    return names;
  }
  // Optional because the folder can only be created once a second file system is known to exist.
  std::optional<test::TempDir> other_dir_;
  fs::path other_;
};

// A move between two file systems copies the content, times and permission bits,
// then deletes the source.
TEST_F(AcrossVolumes, MoveCopiesThenDeletes) {
  fs::path other = other_;
  write_text(other, "across");
  fs::permissions(other, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // 50 hours back is far from the time of the test run, so a copy that merely received the current
  // time would fail the check.
  auto when = fs::last_write_time(other) - std::chrono::hours(50);
  fs::last_write_time(other, when);
  move_file(other, file_);
  EXPECT_FALSE(fs::exists(other));
  EXPECT_EQ(read_text(file_), "across");
  EXPECT_EQ(fs::last_write_time(file_), when);
  EXPECT_EQ(fs::status(file_).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(names_here(), std::set<std::string>{"held.csv"}) << "no temporary file is left";
}

// A copy that fails midway (the disk fills up) leaves the target as it was, no
// temporary file beside it, and the source in place.
TEST_F(AcrossVolumes, FailedCopyKeepsTheTarget) {
  const std::string content(3 << 20, 'n');
  // The source is written before the limit below is set, because writing 3 MiB would itself break
  // a limit of 2 MiB. The copy therefore gets well under way before it fails.
  write_text(other_, content);
  write_text(file_, "old");
  {
    test::FileSizeLimit full_disk(2 << 20);
    EXPECT_THROW(move_file(other_, file_), std::system_error);
  }
  EXPECT_EQ(read_text(file_), "old");
  EXPECT_EQ(names_here(), std::set<std::string>{"held.csv"});
  EXPECT_EQ(read_text(other_), content);
}

// A link at the target is replaced by the copy, not written through.
TEST_F(AcrossVolumes, MoveReplacesALinkAtTheTarget) {
  write_text(other_, "across");
  write_text(dir_.path() / "outside.csv", "outside");
  fs::create_symlink(dir_.path() / "outside.csv", file_);
  move_file(other_, file_);
  EXPECT_FALSE(fs::is_symlink(file_));
  EXPECT_EQ(read_text(file_), "across");
  EXPECT_EQ(read_text(dir_.path() / "outside.csv"), "outside");
}

// This program's temporary names are told apart strictly, so that a user's own
// file is never taken for one.
struct TemporaryNameCase {
  const char* label;
  std::string name;
  bool temporary;
};

// GoogleTest finds this overload through the parameter's namespace and shows the label in its
// messages instead of the raw bytes of the struct.
void PrintTo(const TemporaryNameCase& c, std::ostream* os) { *os << c.label; }

class TemporaryName : public ::testing::TestWithParam<TemporaryNameCase> {};

TEST_P(TemporaryName, IsRecognisedStrictly) { EXPECT_EQ(is_temporary_name(GetParam().name), GetParam().temporary); }

// A recognised name is a dot, the file name, ".quillon-" and exactly six letters or digits, such
// as ".x.csv.quillon-52RH6b". The refused cases each break a part of that form. The labels also
// become test names, so they must be unique and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, TemporaryName,
    ::testing::Values(TemporaryNameCase{"made_here", temporary_name_for("MSSMART_data.dat", "52RH6b"), true},
                      TemporaryNameCase{"template", temporary_name_for("x.csv", "XXXXXX"), true},
                      TemporaryNameCase{"non_ascii_name", temporary_name_for("données.csv", "a0B9z1"), true},
                      TemporaryNameCase{"not_hidden", "MSSMART_data.dat.quillon-52RH6b", false},
                      TemporaryNameCase{"suffix_too_short", ".x.csv.quillon-52RH6", false},
                      TemporaryNameCase{"suffix_too_long", ".x.csv.quillon-52RH6bb", false},
                      TemporaryNameCase{"suffix_not_alphanumeric", ".x.csv.quillon-52RH_b", false},
                      TemporaryNameCase{"more_after_the_suffix", ".x.csv.quillon-52RH6b.csv", false},
                      TemporaryNameCase{"no_file_name", ".quillon-52RH6b", false},
                      TemporaryNameCase{"other_programs_pattern", ".x.csv.52RH6b", false},
                      TemporaryNameCase{"plain", "x.csv", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FileInUse, TemporaryLeftoversAreDeletedAndOtherEntriesKept) {
  write_text(dir_.path() / temporary_name_for("x.csv", "Ab12Z9"), "half copied");
  write_text(dir_.path() / "x.csv", "kept");
  // A folder with a temporary name has to survive: only files are taken for leftovers.
  fs::create_directories(dir_.path() / temporary_name_for("sub", "Ab12Z9"));
  remove_temporary_leftovers(dir_.path());
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_.path())) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"x.csv", ".sub.quillon-Ab12Z9"}));
  // A folder that does not exist counts as having no leftovers and is no error.
  EXPECT_NO_THROW(remove_temporary_leftovers(dir_.path() / "missing"));
}

// Builds a tree with files at three levels and a link that leads out of it. The inherited TearDown
// still releases whatever a test holds open.
class RemoveTree : public FileInUse {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "sub" / "deeper");
    for (const char* name : {"a.csv", "sub/b.csv", "sub/deeper/c.csv", "z.csv"}) write_text(root_ / name, name);
    // The link is made before its target exists, which is allowed for symbolic links; the next
    // line creates the folder it points to.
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
  // Following root/link would have deleted this file, which lies outside the removed tree.
  EXPECT_EQ(read_text(outside_ / "keep.csv"), "outside");
}

TEST_F(RemoveTree, SkipModeRemovesAllButTheHeldFile) {
  test::hold_open(root_ / "sub" / "b.csv");
  // The held file also keeps its parent folders in place, yet the call returns normally. Its
  // neighbours must be gone whichever order the tree is walked in.
  remove_tree(root_, TreeRemoval::skip_failures);
  EXPECT_TRUE(fs::exists(root_ / "sub" / "b.csv"));
  EXPECT_FALSE(fs::exists(root_ / "a.csv"));
  EXPECT_FALSE(fs::exists(root_ / "z.csv"));
  EXPECT_FALSE(fs::exists(root_ / "sub" / "deeper"));
}

TEST_F(RemoveTree, StopModeThrowsAtTheHeldFile) {
  test::hold_open(root_ / "sub" / "b.csv");
  // Only the held file and the root are checked afterwards, because what else is deleted before
  // the failure depends on the order of the walk.
  EXPECT_THROW(remove_tree(root_, TreeRemoval::stop_at_first_failure), std::system_error);
  EXPECT_TRUE(fs::exists(root_ / "sub" / "b.csv"));
  EXPECT_TRUE(fs::exists(root_));
  EXPECT_THROW(remove_tree(dir_.path() / "missing", TreeRemoval::stop_at_first_failure), std::system_error);
  // An empty path is an error in stop mode and is silently passed over in skip mode.
  EXPECT_THROW(remove_tree("", TreeRemoval::stop_at_first_failure), std::system_error);
  EXPECT_NO_THROW(remove_tree("", TreeRemoval::skip_failures));
}

}  // namespace
}  // namespace quillon
