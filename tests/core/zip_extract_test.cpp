/*
 * Checks how archive members become files in one flat folder: which name each gets, what content
 * lands there and what remains after a failure. The fixture packs a list of members into a zip
 * inside a temporary folder, opens it and extracts into a subfolder, so tests compare the returned
 * names and the files on disk. Unreadable members reuse that fixture with one bad member between
 * two good ones. Files that are no archive are tested apart, since they already fail on opening.
 */
#include "core/zip_extract.h"

#include <gtest/gtest.h>

#include <ostream>

#include <set>
#include <string>
#include <vector>

#include "core/platform.h"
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
  const char* flat;
};

// GoogleTest finds this by argument lookup and prints the member name instead of the raw bytes of
// the struct.
void PrintTo(const FlatNameCase& c, std::ostream* os) { *os << c.member; }

class FlatMemberName : public ::testing::TestWithParam<FlatNameCase> {};

TEST_P(FlatMemberName, DropsFoldersAndDrive) { EXPECT_EQ(flat_member_name(GetParam().member), GetParam().flat); }

// Both separators count, also mixed: "a\b/x.csv" gives "x.csv". A letter and colon in front are
// dropped as a drive, while the digit in "1:x.csv" stays. A name with nothing after its folder or
// drive gives an empty string.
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
  fs::path archive(const std::vector<ZipMember>& members) {
    fs::path file = dir_.path() / "package.zip";
    write_text(file, test::zip_bytes(members));
    return file;
  }

  // Returns the names that extract_flat reports; the tests check these apart from the files on
  // disk.
  std::vector<std::string> extract(const std::vector<ZipMember>& members) {
    ZipArchive zip(archive(members));
    return extract_flat(zip, target_);
  }

  static std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    // With an error code, a folder that cannot be opened yields an empty set instead of an
    // exception.
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(folder, missing)) names.insert(entry.path().filename().string());
    return names;
  }

  // Has to stay declared before target_, whose initializer calls dir_.path().
  test::TempDir dir_;
  fs::path target_ = dir_.path() / "target";

  // The folder exists before the test body runs, because one test plants a link in it ahead of the
  // extraction.
  void SetUp() override { fs::create_directories(target_); }
};

TEST_F(ZipExtract, WritesMembersFlatInArchiveOrder) {
  auto members = test::members_named({"a/", "a/x.csv", "b/y.csv", "z.txt"});
  // "a/x.csv" and "c/x.csv" both flatten to "x.csv". The later content wins, yet the name is
  // reported once, at its first place; the folder entry "a/" is not reported at all.
  members.push_back({"c/x.csv", "later x"});
  EXPECT_EQ(extract(members), (std::vector<std::string>{"x.csv", "y.csv", "z.txt"}));
  EXPECT_EQ(read_text(target_ / "x.csv"), "later x");
  EXPECT_EQ(read_text(target_ / "y.csv"), "b/y.csv content");
  EXPECT_EQ(read_text(target_ / "z.txt"), "z.txt content");
  EXPECT_FALSE(fs::exists(target_ / "a"));
}

TEST_F(ZipExtract, ReadsNamesAsUtf8OrCodePage437) {
  // In code page 437 the bytes 84 94 81 E1 are ä ö ü ß, which the first expectation below spells
  // in UTF-8.
  ZipMember cp437{"\x84\x94\x81\xE1.csv", "cp437"};
  ZipMember utf8{"d\xC3\xA9j\xC3\xA0.csv", "utf8"};
  utf8.utf8_flag = true;
  // Without the flag, bytes that would be valid UTF-8 are still code page 437:
  // C3 A9 is U+251C U+2310, not U+00E9.
  ZipMember unflagged_utf8_bytes{"\xC3\xA9.csv", "unflagged"};
  extract({cp437, utf8, unflagged_utf8_bytes});
  EXPECT_EQ(read_text(target_ / path_from_utf8("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F.csv")), "cp437");
  EXPECT_EQ(read_text(target_ / path_from_utf8("d\xC3\xA9j\xC3\xA0.csv")), "utf8");
  EXPECT_EQ(read_text(target_ / path_from_utf8("\xE2\x94\x9C\xE2\x8C\x90.csv")), "unflagged");
  EXPECT_FALSE(fs::exists(target_ / path_from_utf8("\xC3\xA9.csv")));
}

// A name ends at its first NUL, as archive readers read it; one that is then
// empty, or a folder, is skipped. A blank stays a blank.
TEST_F(ZipExtract, NameEndsAtItsFirstNul) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL. A plain literal would be cut there while building
  // the test data, and the reader's own cut would go untested.
  ZipMember utf8{"b\xC3\xA9.csv\0x.txt"s, "b"};
  utf8.utf8_flag = true;
  const std::vector<ZipMember> members = {{"a.csv\0junk"s, "a"},
                                          utf8,
                                          {"\x84 c.csv\0\x84"s, "c"},  // code page 437
                                          {"\0empty.csv"s, "empty"},
                                          {"d/\0folder.csv"s, "folder"},
                                          {"e f.csv", "e"}};
  const std::vector<std::string> written = {"a.csv", "b\xC3\xA9.csv", "\xC3\xA4 c.csv", "e f.csv"};
  EXPECT_EQ(extract(members), written);
  std::set<std::string> files;
  // Expected names take the same path conversion as the names read from disk, so both sides use
  // the platform's narrow encoding.
  for (const std::string& name : written) files.insert(path_from_utf8(name).filename().string());
  EXPECT_EQ(names_in(target_), files);
  EXPECT_EQ(read_text(target_ / "a.csv"), "a");
  EXPECT_EQ(read_text(target_ / path_from_utf8("\xC3\xA4 c.csv")), "c");
}

TEST_F(ZipExtract, StreamsContentLargerThanOnePiece) {
  std::string big(300000, 'q');
  // Every seventh byte becomes a changing letter: index 0 gives a, 7 gives h, 28 gives c. Content
  // of a single repeated byte would hide pieces written in the wrong order.
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  ZipMember deflated{"deflated.csv", big};
  deflated.deflate = true;
  extract({{"big.csv", big}, deflated});
  EXPECT_EQ(read_text(target_ / "big.csv"), big);
  EXPECT_EQ(read_text(target_ / "deflated.csv"), big);
}

// A link planted at a member's name is replaced, never written through.
TEST_F(ZipExtract, ReplacesALinkAtAMembersName) {
  write_text(dir_.path() / "outside.csv", "outside");
  fs::create_symlink(dir_.path() / "outside.csv", target_ / "x.csv");
  extract(test::members_named({"x.csv"}));
  // Reading "x.csv" alone would also succeed through a link, so the link's absence and the
  // unchanged outside file are checked too.
  EXPECT_FALSE(fs::is_symlink(target_ / "x.csv"));
  EXPECT_EQ(read_text(target_ / "x.csv"), "x.csv content");
  EXPECT_EQ(read_text(dir_.path() / "outside.csv"), "outside");
}

// Members that cannot be read whole or named as a file: the extraction ends with
// the failure, earlier members stay, later ones are not extracted and nothing of
// the failed member is left.
struct UnreadableCase {
  const char* label;
  ZipMember member;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.label; }

// Takes only the parameter interface, because TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class UnreadableMember : public ZipExtract, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableMember, EndsTheExtraction) {
  ZipArchive zip(archive({{"before.csv", "before"}, GetParam().member, {"after.csv", "after"}}));
  EXPECT_ANY_THROW(extract_flat(zip, target_));
  // Comparing the whole set shows both that "after.csv" was not reached and that no partial file
  // under another name remains.
  EXPECT_EQ(names_in(target_), std::set<std::string>{"before.csv"});
  EXPECT_EQ(read_text(target_ / "before.csv"), "before");
}

// Changes its own copy and returns it, so a case can be written as one expression. The lambdas
// must capture nothing to convert to the function pointer.
ZipMember with(ZipMember m, void (*change)(ZipMember&)) {
  change(m);
  return m;
}

INSTANTIATE_TEST_SUITE_P(
    Members, UnreadableMember,
    ::testing::Values(
        UnreadableCase{"dot", {".", "x"}}, UnreadableCase{"dotdot", {"a/..", "x"}},
        UnreadableCase{"encrypted", with({"e.csv", "secret"}, [](ZipMember& m) { m.encrypted = true; })},
        UnreadableCase{"unknown_method", with({"m.csv", "data"}, [](ZipMember& m) { m.method = 97; })},
        UnreadableCase{"deflate64", with({"m.csv", "data"}, [](ZipMember& m) { m.method = 9; })},
        UnreadableCase{"damaged", with({"d.csv", "data"}, [](ZipMember& m) { m.wrong_crc = true; })},
        UnreadableCase{"damaged_deflated", with({"d.csv", std::string(200000, 'd')}, [](ZipMember& m) {
                         // A checksum covers the whole content, so the mismatch shows only after
                         // all 200000 bytes are unpacked.
                         m.deflate = true;
                         m.wrong_crc = true;
                       })}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ZipArchiveOpen, RefusesWhatIsNotAnArchive) {
  test::TempDir dir;
  std::string good = test::zip_bytes(test::members_named({"x.csv", "y.csv"}));
  // A zip without a comment ends in a 22-byte directory record, so cutting 30 bytes removes it and
  // leaves the member data in front without an index.
  const std::string texts[] = {"<html><body>401 Unauthorized</body></html>", good.substr(0, good.size() - 30), ""};
  for (const std::string& text : texts) {
    write_text(dir.path() / "p.zip", text);
    // The size in the message tells which text failed; the empty one shows 0.
    EXPECT_THROW(ZipArchive(dir.path() / "p.zip"), ZipError) << text.size();
  }
  EXPECT_THROW(ZipArchive(dir.path() / "missing.zip"), ZipError);
}

}  // namespace
}  // namespace quillon
