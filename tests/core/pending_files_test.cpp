/*
 * Exercises process_pending_files, which tries to move deferred files from their pending folders
 * into the package folders and keeps in PENDING_FILE what still has to wait. A test lays out
 * folders with defer, writes the entries with write_pending, may block some targets with
 * hold_open, then runs the function and looks at both the files and the bytes of PENDING_FILE. The
 * prefixes "old " and "new " in the contents tell which copy sits in a place. Blocking is undone
 * by release_held, within a test or in TearDown.
 */
#include "core/pending_files.h"

#include <gtest/gtest.h>

#include <ostream>

#include "core/file_in_use.h"
#include "core/globals.h"
#include "core/state_files.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/held_open.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::write_text;

class PendingFiles : public ::testing::Test {
 public:
  // Public because the arrange functions of NoChangeCase are not members of the fixture and call
  // it from outside.
  fs::path target(const std::string& clean, const std::string& name) { return home_.home() / "data" / clean / name; }

 protected:
  // Runs after a failed ASSERT as well and before home_ is destroyed, so no file is still held
  // when the temporary home goes away.
  void TearDown() override { test::release_held(); }

  // A package folder "<data>/<clean>" with its deferred files under PENDING_DIR.
  Json defer(const std::string& clean, const std::vector<std::string>& files, bool make_target = true) {
    fs::path target = home_.home() / "data" / clean;
    fs::path pending = PENDING_DIR / clean;
    if (make_target) fs::create_directories(target);
    fs::create_directories(pending);
    for (const std::string& name : files) {
      write_text(pending / name, "new " + name);
      if (make_target) write_text(target / name, "old " + name);
    }
    // The entry comes from make_pending_entry and not from a literal, so the tests follow its
    // format. The files must be listed in the order in which the entry is to name them.
    return make_pending_entry(target, pending, files);
  }

  // Written with extra blanks, so a rewrite shows in the bytes.
  void write_pending(const Json& pending) { write_text(PENDING_FILE, pending.dump(1)); }

  test::TempHome home_;
};

TEST_F(PendingFiles, MovesWhatItCanAndKeepsTheHeldName) {
  write_pending(Json{{"a.zip", defer("a", {"x.csv", "y.csv", "z.csv"})}, {"b.zip", defer("b", {"w.csv"})}});
  // Holds the middle one of three names, so the run has to go on past a failure within the same
  // entry and then to the next entry.
  test::hold_open(target("a", "y.csv"));
  process_pending_files();
  EXPECT_EQ(read_text(target("a", "x.csv")), "new x.csv");
  EXPECT_EQ(read_text(target("a", "y.csv")), "old y.csv");
  EXPECT_EQ(read_text(target("a", "z.csv")), "new z.csv");
  EXPECT_EQ(read_text(target("b", "w.csv")), "new w.csv");
  EXPECT_FALSE(fs::exists(PENDING_DIR / "b"));
  EXPECT_TRUE(fs::exists(PENDING_DIR / "a" / "y.csv"));
  // Appending "" leaves a trailing separator, which parent_path takes off again; the result is
  // spelled like the folder in defer, and the text comparison below needs that. Only y.csv is left
  // of a.zip, and b.zip is gone altogether.
  Json expected{{"a.zip", make_pending_entry(target("a", "").parent_path(), PENDING_DIR / "a", {"y.csv"})}};
  EXPECT_EQ(read_text(PENDING_FILE), to_json_text(expected));

  // With the file released, a second run finishes the entry from what the first one wrote. An
  // empty object remains in the file, which is not deleted.
  test::release_held();
  process_pending_files();
  EXPECT_EQ(read_text(target("a", "y.csv")), "new y.csv");
  EXPECT_EQ(read_text(PENDING_FILE), "{}");
  EXPECT_FALSE(fs::exists(PENDING_DIR / "a"));
}

// Runs in which nothing is moved and no entry ends leave the file as it was.
struct NoChangeCase {
  const char* label;
  // A plain function pointer, so the lambdas in the table cannot capture anything; they get the
  // fixture and the entries as arguments.
  void (*arrange)(PendingFiles&, Json&);
};

void PrintTo(const NoChangeCase& c, std::ostream* os) { *os << c.label; }

// PendingFiles already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in Test a second time.
class PendingFilesUnchanged : public PendingFiles, public ::testing::WithParamInterface<NoChangeCase> {};

TEST_P(PendingFilesUnchanged, FileIsNotRewritten) {
  Json pending{{"a.zip", defer("a", {"x.csv", "y.csv"})}};
  // Has to come before write_pending, so that a change made to the entries would reach the file.
  GetParam().arrange(*this, pending);
  write_pending(pending);
  const std::string before = read_text(PENDING_FILE);
  process_pending_files();
  // Bytes are compared because the indented form differs from the writer's compact one: even a
  // rewrite with the same content would fail here.
  EXPECT_EQ(read_text(PENDING_FILE), before);
  EXPECT_TRUE(fs::exists(PENDING_DIR / "a" / "y.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PendingFilesUnchanged,
    ::testing::Values(
        NoChangeCase{"all_held",
                     [](PendingFiles& t, Json&) {
                       test::hold_open(t.target("a", "x.csv"));
                       test::hold_open(t.target("a", "y.csv"));
                     }},
        NoChangeCase{"gone_name_beside_held",
                     [](PendingFiles& t, Json&) {
                       // The missing name has nothing left to move, but the held one keeps the
                       // entry alive, so the list stays as it was and still names both.
                       fs::remove(PENDING_DIR / "a" / "x.csv");
                       test::hold_open(t.target("a", "y.csv"));
                     }},
        NoChangeCase{"folder_in_place_of_the_files",
                     [](PendingFiles& t, Json&) {
                       for (const char* name : {"x.csv", "y.csv"}) {
                         // A regular file cannot take the place of a folder, so both moves fail
                         // without any file being held.
                         fs::remove(t.target("a", name));
                         fs::create_directories(t.target("a", name));
                       }
                     }},
        NoChangeCase{"package_folder_gone", [](PendingFiles& t, Json&) { fs::remove_all(t.target("a", "x.csv").parent_path()); }},
        // Replaced by a link since the pass: nothing is written through it.
        NoChangeCase{"package_folder_became_a_link",
                     [](PendingFiles& t, Json&) {
                       const fs::path folder = t.target("a", "x.csv").parent_path();
                       // The real folder lives on under another name and the link leads to it, so
                       // following the link would succeed and empty the pending folder. The test
                       // would notice that by y.csv.
                       fs::rename(folder, folder.parent_path() / "elsewhere");
                       fs::create_directory_symlink(folder.parent_path() / "elsewhere", folder);
                     }}),
    [](const auto& info) { return std::string(info.param.label); });

// A deferred file on another volume than its package folder is copied; a copy
// that fails midway (the disk fills up) leaves the old file whole and the file
// waiting for the next run.
TEST_F(PendingFiles, FailedCopyFromAnotherVolumeKeepsTheOldFile) {
  if (test::other_volume_root().empty()) GTEST_SKIP() << "no second file system";
  // Stands in for the folder under PENDING_DIR. A rename does not work between file systems, so
  // the content has to be copied.
  test::TempDir pending(test::other_volume_root());
  // 3 << 20 is 3,145,728 bytes against a limit of 2,097,152 below, so the copy breaks off after
  // part of the data has been written.
  const std::string content(3 << 20, 'n');
  write_text(pending.path() / "x.csv", content);
  fs::create_directories(target("a", ""));
  write_text(target("a", "x.csv"), "old x.csv");
  write_pending(Json{{"a.zip", make_pending_entry(target("a", "").parent_path(), pending.path(), {"x.csv"})}});
  const std::string before = read_text(PENDING_FILE);
  {
    // Limited to its own block: the second run further down must be free to copy the whole file.
    test::FileSizeLimit full_disk(2 << 20);
    process_pending_files();
  }
  EXPECT_EQ(read_text(target("a", "x.csv")), "old x.csv");
  EXPECT_EQ(std::distance(fs::directory_iterator(target("a", "").parent_path()), fs::directory_iterator()), 1)
      << "no temporary file is left";
  EXPECT_EQ(read_text(PENDING_FILE), before);

  process_pending_files();
  EXPECT_EQ(read_text(target("a", "x.csv")), content);
  EXPECT_EQ(read_text(PENDING_FILE), "{}");
}

TEST_F(PendingFiles, NameListedTwiceMovesOnce) {
  Json entry = defer("a", {"x.csv"});
  // By the second mention the file has already been moved. That must not count as a file still
  // waiting, or the entry would never end.
  entry["files"] = {"x.csv", "x.csv"};
  write_pending(Json{{"a.zip", entry}});
  process_pending_files();
  EXPECT_EQ(read_text(target("a", "x.csv")), "new x.csv");
  EXPECT_EQ(read_text(PENDING_FILE), "{}");
}

TEST_F(PendingFiles, EntryWithoutFilesEndsAtOnce) {
  Json entry = defer("a", {});
  // One entry lacks the key and the other has an empty list; both must end. The stray file shows
  // that the pending folder is removed even with something unlisted in it.
  entry.erase("files");
  write_text(PENDING_DIR / "a" / "stray.csv", "stray");
  write_pending(Json{{"a.zip", entry}, {"b.zip", defer("b", {})}});
  process_pending_files();
  EXPECT_FALSE(fs::exists(PENDING_DIR / "a"));
  EXPECT_FALSE(fs::exists(PENDING_DIR / "b"));
  EXPECT_EQ(read_text(PENDING_FILE), "{}");
}

TEST_F(PendingFiles, NothingToDoWithoutAUsableFile) {
  process_pending_files();
  EXPECT_FALSE(fs::exists(PENDING_FILE));
  // Empty, cut-off or empty-valued texts all count as nothing to do: no exception, and the text
  // stays as it is, even where it is not valid JSON.
  for (const char* text : {"", "{\"a.zip\": ", "{}", "[]", "null", "false", "0", "\"\""}) {
    write_text(PENDING_FILE, text);
    EXPECT_NO_THROW(process_pending_files()) << text;
    EXPECT_EQ(read_text(PENDING_FILE), text);
  }
}

// A malformed entry stops the run with a failure; moves made before it stay done
// and the file is not rewritten.
TEST_F(PendingFiles, MalformedEntryStopsTheRun) {
  const Json bad_entries[] = {Json("not an object"), Json{{"target_dir", "/x"}, {"files", {"q.csv"}}},
                              Json{{"pending_dir", "/x"}, {"files", {"q.csv"}}}};
  for (const Json& bad : bad_entries) {
    // The bad entry stands between two good ones, and the order of insertion decides which is
    // reached first: a.zip is moved, c.zip is not. Each turn calls defer again, which resets the
    // old and new contents.
    Json pending{{"a.zip", defer("a", {"x.csv"})}, {"bad.zip", bad}, {"c.zip", defer("c", {"y.csv"})}};
    write_pending(pending);
    const std::string before = read_text(PENDING_FILE);
    EXPECT_ANY_THROW(process_pending_files()) << bad;
    EXPECT_EQ(read_text(target("a", "x.csv")), "new x.csv");
    EXPECT_EQ(read_text(target("c", "y.csv")), "old y.csv");
    EXPECT_EQ(read_text(PENDING_FILE), before);
  }
  // Valid JSON that is neither an object nor an empty value is an error, unlike "[]", "false" and
  // the empty string in the test before.
  for (const char* text : {"[1]", "true", "\"text\""}) {
    write_text(PENDING_FILE, text);
    EXPECT_ANY_THROW(process_pending_files()) << text;
  }
}

}  // namespace
}  // namespace quillon
