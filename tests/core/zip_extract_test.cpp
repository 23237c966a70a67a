/*
 * Builds small archives, extracts them into temporary folders and checks which file ends up where.
 * A member goes into the target folder under its name without folders; if that fails, it is
 * written to the pending folder and its name is returned as deferred. If the second attempt fails
 * too, the extraction ends with an exception. Files marked as held open are remembered outside the
 * fixture, so TearDown clears the marks before the next test.
 */
#include "core/zip_extract.h"

#include <gtest/gtest.h>

#include <ostream>

#include <set>

#include "core/file_in_use.h"
#include "tests/core/without_root.h"
#include "tests/support/zip_maker.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::write_text;
using test::ZipMember;

struct FlatNameCase {
  const char* label;
  const char* member;
  // Empty when the entry names no file, as for "dir/" and "C:".
  const char* flat;
};

void PrintTo(const FlatNameCase& c, std::ostream* os) { *os << c.member; }

class FlatMemberName : public ::testing::TestWithParam<FlatNameCase> {};

TEST_P(FlatMemberName, DropsFoldersAndDrive) { EXPECT_EQ(flat_member_name(GetParam().member), GetParam().flat); }

// In "c:/data/x.csv" everything up to the last separator goes, whether slash or backslash, and in
// "C:x.csv" the drive goes. A drive is a letter before the colon, so "1:x.csv" keeps its digit.
INSTANTIATE_TEST_SUITE_P(Names, FlatMemberName,
                         ::testing::Values(FlatNameCase{"plain", "x.csv", "x.csv"},
                                           FlatNameCase{"slash_folders", "a/b/x.csv", "x.csv"},
                                           FlatNameCase{"backslash_folders", "a\\b\\x.csv", "x.csv"},
                                           FlatNameCase{"mixed_separators", "a\\b/x.csv", "x.csv"},
                                           FlatNameCase{"drive", "C:x.csv", "x.csv"},
                                           FlatNameCase{"drive_and_folder", "c:/data/x.csv", "x.csv"},
                                           FlatNameCase{"digit_before_colon_kept", "1:x.csv", "1:x.csv"},
                                           FlatNameCase{"folder_entry", "dir/", ""},
                                           FlatNameCase{"only_drive", "C:", ""},
                                           FlatNameCase{"parent_folder", "../x.csv", "x.csv"}),
                         [](const auto& info) { return std::string(info.param.label); });

class ZipExtract : public ::testing::Test {
 protected:
  void TearDown() override { clear_held_open_for_tests(); }

  // The file name is fixed, so a second call within one test replaces the first archive.
  fs::path archive(const std::vector<ZipMember>& members) {
    fs::path file = dir_.path() / "package.zip";
    write_text(file, test::zip_bytes(members));
    return file;
  }

  // Returns the names of the deferred members; an empty list means that none had to go to the
  // pending folder.
  std::vector<std::string> extract(const std::vector<ZipMember>& members) {
    ZipArchive zip(archive(members));
    return extract_flat(zip, target_, pending_);
  }

  static std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    // With an error code the iterator does not throw for a missing folder but starts at its end,
    // so a pending folder that was never created gives an empty set.
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(folder, missing)) names.insert(entry.path().filename().string());
    return names;
  }

  // Must stay ahead of target_ and pending_, whose initial values are built from its path.
  test::TempDir dir_;
  fs::path target_ = dir_.path() / "target";
  fs::path pending_ = dir_.path() / "pending";

  // Only the target is created. The pending folder is left to extract_flat, so its absence after a
  // run shows that nothing was deferred.
  void SetUp() override { fs::create_directories(target_); }
};

TEST_F(ZipExtract, WritesMembersFlatInArchiveOrder) {
  // a/x.csv and c/x.csv both become x.csv: the later one wins, and this does not count as a
  // failure to write. The folder entry "a/" leaves nothing behind.
  auto members = test::members_named({"a/", "a/x.csv", "b/y.csv", "z.txt"});
  members.push_back({"c/x.csv", "later x"});
  EXPECT_TRUE(extract(members).empty());
  EXPECT_EQ(read_text(target_ / "x.csv"), "later x");
  EXPECT_EQ(read_text(target_ / "y.csv"), "b/y.csv content");
  EXPECT_EQ(read_text(target_ / "z.txt"), "z.txt content");
  EXPECT_FALSE(fs::exists(target_ / "a"));
  EXPECT_FALSE(fs::exists(pending_));
}

TEST_F(ZipExtract, ReadsNamesAsUtf8OrCodePage437) {
  // In code page 437 the bytes 84 94 81 E1 are a, o and u with umlaut and sharp s, so the name on
  // disk is their UTF-8 form, two bytes for each.
  ZipMember cp437{"\x84\x94\x81\xE1.csv", "cp437"};
  ZipMember utf8{"d\xC3\xA9j\xC3\xA0.csv", "utf8"};
  utf8.utf8_flag = true;
  // Without the flag, bytes that would be valid UTF-8 are still code page 437:
  // C3 A9 is U+251C U+2310, not U+00E9.
  ZipMember unflagged_utf8_bytes{"\xC3\xA9.csv", "unflagged"};
  extract({cp437, utf8, unflagged_utf8_bytes});
  EXPECT_EQ(read_text(target_ / "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F.csv"), "cp437");
  EXPECT_EQ(read_text(target_ / "d\xC3\xA9j\xC3\xA0.csv"), "utf8");
  EXPECT_EQ(read_text(target_ / "\xE2\x94\x9C\xE2\x8C\x90.csv"), "unflagged");
  EXPECT_FALSE(fs::exists(target_ / "\xC3\xA9.csv"));
}

TEST_F(ZipExtract, StreamsContentLargerThanOnePiece) {
  std::string big(300000, 'q');
  // Changes every seventh byte to a varying letter, so that swapped or repeated pieces show up,
  // which a run of a single letter would hide.
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  extract({{"big.csv", big}});
  EXPECT_EQ(read_text(target_ / "big.csv"), big);
}

TEST_F(ZipExtract, DefersMemberThatCannotBeWrittenAndKeepsGoing) {
  write_text(target_ / "x.csv", "old");
  // Two different obstacles lead to the same result: x.csv counts as held open, and a folder
  // occupies the place of y.csv. The deferred names come back in archive order, and z.csv after
  // them still reaches the target.
  mark_held_open_for_tests(target_ / "x.csv");
  fs::create_directories(target_ / "y.csv");  // a folder where the file belongs
  std::vector<std::string> deferred = extract(test::members_named({"x.csv", "y.csv", "z.csv"}));
  EXPECT_EQ(deferred, (std::vector<std::string>{"x.csv", "y.csv"}));
  EXPECT_EQ(read_text(target_ / "x.csv"), "old");
  EXPECT_EQ(read_text(pending_ / "x.csv"), "x.csv content");
  EXPECT_EQ(read_text(pending_ / "y.csv"), "y.csv content");
  EXPECT_EQ(read_text(target_ / "z.csv"), "z.csv content");
}

TEST_F(ZipExtract, DefersIntoReadOnlyFolderFailure) {
  test::run_without_root(dir_.path(), [&] {
    // Without write permission the folder can be listed and entered, but no file can be created in
    // it. Root would succeed all the same, hence run_without_root.
    fs::permissions(target_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(extract(test::members_named({"x.csv"})), std::vector<std::string>{"x.csv"});
    fs::permissions(target_, fs::perms::owner_all);
    EXPECT_EQ(read_text(pending_ / "x.csv"), "x.csv content");
    EXPECT_TRUE(names_in(target_).empty());
  });
}

// There is no rollback: x.csv, written before the failure, stays. y.csv fails in both folders, and
// z.csv after it is not tried.
TEST_F(ZipExtract, SecondFailureEndsExtraction) {
  mark_held_open_for_tests(target_ / "y.csv");
  mark_held_open_for_tests(pending_ / "y.csv");
  ZipArchive zip(archive(test::members_named({"x.csv", "y.csv", "z.csv"})));
  EXPECT_THROW(extract_flat(zip, target_, pending_), std::system_error);
  EXPECT_TRUE(fs::exists(target_ / "x.csv"));
  EXPECT_FALSE(fs::exists(target_ / "z.csv"));
}

// Members that no folder can take: both attempts fail, earlier members stay, later
// ones are not extracted, and a file of that name is left as it was.
struct UnwritableCase {
  const char* label;
  ZipMember member;
  // nullptr for "." and "..", which always name folders, so no file of that name could be
  // installed.
  const char* installed;  // the file of that name already in the folder, if any
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.label; }

// ZipExtract already derives from Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class UnwritableMember : public ZipExtract, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableMember, EndsTheExtraction) {
  std::set<std::string> expected{"before.csv"};
  if (const char* installed = GetParam().installed) {
    write_text(target_ / installed, "installed");
    expected.insert(installed);
  }
  ZipArchive zip(archive({{"before.csv", "before"}, GetParam().member, {"after.csv", "after"}}));
  EXPECT_ANY_THROW(extract_flat(zip, target_, pending_));
  // The whole set of names is compared, so the missing after.csv also shows that the extraction
  // stopped at the bad member.
  EXPECT_EQ(names_in(target_), expected) << "no part file is left behind";
  EXPECT_EQ(read_text(target_ / "before.csv"), "before");
  if (const char* installed = GetParam().installed) {
    EXPECT_EQ(read_text(target_ / installed), "installed");
  }
  EXPECT_TRUE(names_in(pending_).empty());
}

// Works on a copy and returns it, so a table row can change one property within an expression. The
// lambdas capture nothing and so convert to the plain function pointer.
ZipMember with(ZipMember m, void (*change)(ZipMember&)) {
  change(m);
  return m;
}

// "a/.." becomes ".." once its folder is dropped. A wrong checksum shows only after the content
// has been read, so the "damaged" case also proves that the installed d.csv is not replaced before
// the member is verified.
INSTANTIATE_TEST_SUITE_P(
    Members, UnwritableMember,
    ::testing::Values(
        UnwritableCase{"dot", {".", "x"}, nullptr}, UnwritableCase{"dotdot", {"a/..", "x"}, nullptr},
        UnwritableCase{"encrypted", with({"e.csv", "secret"}, [](ZipMember& m) { m.encrypted = true; }), "e.csv"},
        UnwritableCase{"unsupported_method", with({"m.csv", "data"}, [](ZipMember& m) { m.method = 97; }), "m.csv"},
        UnwritableCase{"damaged", with({"d.csv", "data"}, [](ZipMember& m) { m.wrong_crc = true; }), "d.csv"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ZipArchiveOpen, RefusesWhatIsNotAnArchive) {
  test::TempDir dir;
  std::string good = test::zip_bytes(test::members_named({"x.csv", "y.csv"}));
  // A zip archive is opened through the record at its end, which is at least 22 bytes long.
  // Cutting off 30 bytes destroys it while the members' data at the front remains. The HTML text
  // stands for an error page saved under the archive's name.
  const std::string texts[] = {"<html><body>401 Unauthorized</body></html>", good.substr(0, good.size() - 30), ""};
  for (const std::string& text : texts) {
    write_text(dir.path() / "p.zip", text);
    EXPECT_THROW(ZipArchive(dir.path() / "p.zip"), ZipError) << text.size();
  }
  EXPECT_THROW(ZipArchive(dir.path() / "missing.zip"), ZipError);
}

}  // namespace
}  // namespace quillon
