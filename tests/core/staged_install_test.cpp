/*
 * Checks how install_staged brings staged files into a package folder, and how StagingFolder
 * prepares and clears the place where they are staged. The fixture stages x.csv, y.csv and z.csv,
 * of which only x.csv has an old copy in the target. A file that cannot go in is expected in the
 * pending folder and in `deferred`; if it cannot go there either, it stays staged and `failure`
 * names it. Most tests block one step, run the install and then look for each file's content in
 * the folder where it should have ended up.
 */
#include "core/staged_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>

#include "core/file_in_use.h"
#include "tests/core/without_root.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/held_open.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::write_text;
using Names = std::vector<std::string>;

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  // With the error code a folder that does not exist gives an empty set instead of an exception,
  // so an empty result alone does not prove that the folder is there.
  std::error_code missing;
  for (const auto& entry : fs::directory_iterator(folder, missing)) names.insert(entry.path().filename().string());
  return names;
}

class StagedInstall : public ::testing::Test {
 protected:
  // pending_ is deliberately not created here: the tests check that it appears only when a file is
  // deferred.
  void SetUp() override {
    fs::create_directories(staging_);
    fs::create_directories(target_);
    for (const char* name : {"x.csv", "y.csv", "z.csv"}) write_text(staging_ / name, std::string("new ") + name);
    write_text(target_ / "x.csv", "old x.csv");
    write_text(dir_.path() / "outside.csv", "outside");
  }
  void TearDown() override { test::release_held(); }

  StagedInstallResult install() { return install_staged(staging_, {"x.csv", "y.csv", "z.csv"}, target_, pending_); }

  // Must stay ahead of the three paths, which are initialised from it in the order of declaration.
  test::TempDir dir_;
  fs::path staging_ = dir_.path() / "staging";
  fs::path target_ = dir_.path() / "target";
  fs::path pending_ = dir_.path() / "pending";
};

TEST_F(StagedInstall, RenamesEveryFileIntoThePackageFolder) {
  const StagedInstallResult result = install();
  EXPECT_TRUE(result.deferred.empty());
  EXPECT_EQ(result.failure, "");
  EXPECT_EQ(names_in(target_), (std::set<std::string>{"x.csv", "y.csv", "z.csv"}));
  EXPECT_EQ(read_text(target_ / "x.csv"), "new x.csv");
  EXPECT_TRUE(names_in(staging_).empty());
  // Without a deferred file not even an empty pending folder is left behind.
  EXPECT_FALSE(fs::exists(pending_));
}

TEST_F(StagedInstall, DefersAHeldFileAndGoesOn) {
  // Only the first of the three files is blocked, so z.csv shows that the install goes on after a
  // failure.
  test::hold_open(target_ / "x.csv");
  EXPECT_EQ(install().deferred, Names{"x.csv"});
  EXPECT_EQ(read_text(target_ / "x.csv"), "old x.csv");
  EXPECT_EQ(read_text(pending_ / "x.csv"), "new x.csv");
  EXPECT_EQ(read_text(target_ / "z.csv"), "new z.csv");
}

// The package's pending folder is this program's own: a link there is replaced by
// a folder, so the deferred file never lands where the link points.
TEST_F(StagedInstall, DefersIntoARealFolderWhereALinkWasPlanted) {
  fs::path outside = dir_.path() / "elsewhere";
  fs::create_directories(outside);
  fs::create_symlink(outside, pending_);
  test::hold_open(target_ / "x.csv");
  EXPECT_EQ(install().deferred, Names{"x.csv"});
  // Needed along with the next two checks: reading pending_ / "x.csv" would also succeed through
  // the link.
  EXPECT_FALSE(fs::is_symlink(pending_));
  EXPECT_EQ(read_text(pending_ / "x.csv"), "new x.csv");
  EXPECT_TRUE(names_in(outside).empty());
}

// A file that cannot be moved into the package folder for any reason goes into
// the pending folder, and the others still go in.
struct FailureCase {
  const char* label;
  void (*arrange)(const fs::path& target);
  // Set where the obstacle is a permission bit, which root is not bound by; such a case runs
  // through run_without_root.
  bool needs_permissions;
  Names deferred;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class StagedInstallFailure : public StagedInstall, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StagedInstallFailure, DefersTheFileAndGoesOn) {
  auto check = [&] {
    GetParam().arrange(target_);
    const StagedInstallResult result = install();
    // Write access comes back right after the install, before any check can fail, so the folder
    // can be cleaned up afterwards.
    fs::permissions(target_, fs::perms::owner_all);
    EXPECT_EQ(result.deferred, GetParam().deferred);
    EXPECT_EQ(result.failure, "");
    for (const char* name : {"x.csv", "y.csv", "z.csv"}) {
      const bool deferred = std::count(result.deferred.begin(), result.deferred.end(), name) != 0;
      // Each file must be in exactly the folder that the result claims for it, with its new
      // content.
      EXPECT_EQ(read_text((deferred ? pending_ : target_) / name), std::string("new ") + name);
    }
    EXPECT_TRUE(names_in(staging_).empty());
  };
  if (GetParam().needs_permissions)
    test::run_without_root(dir_.path(), check);
  else
    check();
}

// In the first case y.csv is a folder with something in it, which a rename cannot replace. In the
// second the folder can be read but not changed, so even x.csv, which already exists there, cannot
// be replaced and all three are deferred.
INSTANTIATE_TEST_SUITE_P(
    Cases, StagedInstallFailure,
    ::testing::Values(
        FailureCase{"folder_in_place",
                    [](const fs::path& target) { fs::create_directories(target / "y.csv" / "inner"); }, false,
                    Names{"y.csv"}},
        FailureCase{"read_only_package_folder",
                    [](const fs::path& target) {
                      fs::permissions(target, fs::perms::owner_read | fs::perms::owner_exec);
                    },
                    true, Names{"x.csv", "y.csv", "z.csv"}}),
    [](const auto& info) { return std::string(info.param.label); });

// A package folder on another volume that fills up during a copy: that file is
// deferred, the target keeps its old content and no temporary file stays there.
TEST_F(StagedInstall, DefersAFileThatDoesNotFitAcrossVolumes) {
  if (test::other_volume_root().empty()) GTEST_SKIP() << "no second file system";
  test::TempDir other(test::other_volume_root());
  const fs::path target = other.path();
  write_text(target / "y.csv", "old y.csv");
  // Only y.csv, with 3 MiB, exceeds the 2 MiB limit; the other two are a few bytes long and can be
  // copied across.
  write_text(staging_ / "y.csv", std::string(3 << 20, 'y'));
  StagedInstallResult result;
  {
    test::FileSizeLimit full_disk(2 << 20);
    result = install_staged(staging_, {"x.csv", "y.csv", "z.csv"}, target, pending_);
  }
  EXPECT_EQ(result.deferred, Names{"y.csv"});
  EXPECT_EQ(read_text(target / "y.csv"), "old y.csv");
  // pending_ lies beside the staging folder under dir_, so the file can be renamed into it, which
  // the limit on file size does not hinder.
  EXPECT_EQ(read_text(pending_ / "y.csv"), std::string(3 << 20, 'y'));
  // The exact set of names would show a half-written temporary file.
  EXPECT_EQ(names_in(target), (std::set<std::string>{"x.csv", "y.csv", "z.csv"}));
}

// A file that fits in neither folder stays staged and is reported; the others
// still go in.
TEST_F(StagedInstall, AFileThatCannotBeDeferredEitherIsReportedAfterTheOthers) {
  test::hold_open(target_ / "y.csv");
  // Blocks the second way out for y.csv as well, while x.csv is held only in the target and can
  // still be deferred.
  test::hold_open(pending_ / "y.csv");
  test::hold_open(target_ / "x.csv");
  const StagedInstallResult result = install();
  EXPECT_EQ(result.deferred, Names{"x.csv"});
  // Looks just for the name, so the wording of the message may change. The staged copy checked
  // below is then the only one with the new content.
  EXPECT_NE(result.failure.find("y.csv"), std::string::npos) << result.failure;
  EXPECT_EQ(read_text(pending_ / "x.csv"), "new x.csv");
  EXPECT_EQ(read_text(target_ / "z.csv"), "new z.csv");
  EXPECT_EQ(read_text(staging_ / "y.csv"), "new y.csv");
}

// Whatever a killed pass left at the staging folder's place, a link included, is
// removed without touching what a link points to; the folder is made anew.
TEST(StagingFolder, StartsEmptyAndIsRemovedAfterwards) {
  test::TempDir dir;
  fs::path outside = dir.path() / "outside";
  fs::create_directories(outside);
  write_text(outside / "keep.csv", "outside");
  fs::path place = dir.path() / std::string(kStagingFolderName);
  // The three turns leave a link to a folder, a plain file, and a folder that itself holds a file
  // and a link. Each turn must end with nothing at `place`, otherwise the next leftover could not
  // be created.
  for (int leftover = 0; leftover < 3; ++leftover) {
    if (leftover == 0) fs::create_symlink(outside, place);
    if (leftover == 1) write_text(place, "a file");
    if (leftover == 2) {
      fs::create_directories(place / "sub");
      write_text(place / "sub" / "old.csv", "old");
      fs::create_symlink(outside / "keep.csv", place / "x.csv");
    }
    {
      StagingFolder staging(place);
      // symlink_status looks at the entry itself, so a link to a folder would not pass for a
      // folder.
      EXPECT_EQ(fs::symlink_status(staging.path()).type(), fs::file_type::directory) << leftover;
      EXPECT_TRUE(names_in(place).empty()) << leftover;
      // Leaves something behind on purpose: the destructor at the end of this block has to remove
      // a folder that is not empty.
      write_text(place / "x.csv", "staged");
    }
    // Going through symlink_status also catches a link that points nowhere, which a plain exists
    // would report as absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(place))) << leftover;
    EXPECT_EQ(names_in(outside), std::set<std::string>{"keep.csv"});
    EXPECT_EQ(read_text(outside / "keep.csv"), "outside");
  }
}

}  // namespace
}  // namespace quillon
