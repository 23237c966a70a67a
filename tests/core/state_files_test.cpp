/*
 * Checks how the status, download records and pending entries are read from and written to disk,
 * with each test in a fresh temporary home. Readers have to cope with missing and half-written
 * files, and the tests set those up by writing raw text past the normal writers. Status updates
 * change one member and keep the other, while a file they cannot understand is left untouched.
 * Results are compared as exact text, so member order and number form matter.
 */
#include "core/state_files.h"

#include <gtest/gtest.h>

#include <ostream>

#include "core/globals.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::write_text;

class StateFiles : public ::testing::Test {
 protected:
  test::TempHome home_;
};

// What the two keeping writers make of each kind of existing status file.
struct StatusCase {
  const char* label;
  const char* before;  // nullptr: no file
  const char* after_message;
  const char* after_next_run;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.label; }

class StatusKeepingWrites : public StateFiles, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusKeepingWrites, KeepTheOtherMember) {
  const StatusCase& c = GetParam();
  for (bool message : {true, false}) {
    // Restores the starting content, since the round before may have rewritten the file.
    // fs::remove does not fail when the file is already gone.
    if (c.before) write_text(status_file_path(), c.before);
    else fs::remove(status_file_path());
    bool written = message ? set_status_message("Downloading a") : set_status_next_run(1700000000.5);
    const char* expected = message ? c.after_message : c.after_next_run;
    // The return value must say whether the file was written. A missing file counts as empty text
    // here, so "missing" expects true, while the row "empty", whose text stays empty, expects
    // false.
    EXPECT_EQ(written, std::string(expected) != (c.before ? c.before : ""));
    EXPECT_EQ(read_text(status_file_path()), expected) << (message ? "message" : "next_run");
  }
}

// A member that was absent is written as null. The last three rows hold text that is not a JSON
// object, so both writers have to leave those bytes alone.
INSTANTIATE_TEST_SUITE_P(
    Files, StatusKeepingWrites,
    ::testing::Values(
        StatusCase{"missing", nullptr, R"({"next_run": null, "last_msg": "Downloading a"})",
                   R"({"next_run": 1700000000.5, "last_msg": null})"},
        StatusCase{"both_members", R"({"next_run": 1700000100.0, "last_msg": "Sync"})",
                   R"({"next_run": 1700000100.0, "last_msg": "Downloading a"})",
                   R"({"next_run": 1700000000.5, "last_msg": "Sync"})"},
        StatusCase{"member_missing", R"({"last_msg": "x"})", R"({"next_run": null, "last_msg": "Downloading a"})",
                   R"({"next_run": 1700000000.5, "last_msg": "x"})"},
        StatusCase{"half_written", R"({"next_run": 17000)", R"({"next_run": 17000)", R"({"next_run": 17000)"},
        StatusCase{"not_an_object", "[1, 2]", "[1, 2]", "[1, 2]"},
        StatusCase{"empty", "", "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// A new home has no status file, which must be reported differently from one that exists but
// cannot be parsed.
TEST_F(StateFiles, StatusReadTellsMissingUnreadableAndRead) {
  EXPECT_EQ(read_status_file().state, StatusFileState::missing);
  write_text(status_file_path(), "{\"next_run\": ");
  EXPECT_EQ(read_status_file().state, StatusFileState::unreadable);
  // The integer 0 has to come back as 0, neither null nor 0.0. The bytes CE B1 are U+03B1: escaped
  // in the file, UTF-8 again after reading.
  write_status_file({Json(0), Json("\xCE\xB1")});
  EXPECT_EQ(read_text(status_file_path()), R"({"next_run": 0, "last_msg": "\u03b1"})");
  StatusFileRead read = read_status_file();
  ASSERT_EQ(read.state, StatusFileState::read);
  EXPECT_EQ(read.content.next_run, Json(0));
  EXPECT_EQ(read.content.last_msg, Json("\xCE\xB1"));
}

// Broken JSON, an array and null each give an empty object, so callers get an object in all these
// cases and no exception.
TEST_F(StateFiles, RecordsAndPendingReadAsEmptyWhenUnusable) {
  for (const char* text : {"", "{\"a.zip\": 1", "[\"a.zip\"]", "null"}) {
    write_text(records_file_path(), text);
    write_text(PENDING_FILE, text);
    EXPECT_EQ(read_download_records(), Json::object()) << text;
    EXPECT_EQ(read_pending_extracts(), Json::object()) << text;
  }
  fs::remove(records_file_path());
  EXPECT_EQ(read_download_records(), Json::object());
}

// A changed value keeps its place and a new name goes to the end: a.zip stays second with its new
// time, and m.zip follows it.
TEST_F(StateFiles, RecordsKeepTheirOrder) {
  write_text(records_file_path(), R"({"z.zip": 1700000000.0, "a.zip": 1600000000.25})");
  Json records = read_download_records();
  records["a.zip"] = 1700000001.0;
  records["m.zip"] = 5.0;
  write_download_records(records);
  EXPECT_EQ(read_text(records_file_path()), R"({"z.zip": 1700000000.0, "a.zip": 1700000001.0, "m.zip": 5.0})");
}

// A state file is replaced by a rename, never rewritten in place: a reader holding
// the old file (here a second link to it) still sees it whole.
TEST_F(StateFiles, WritesReplaceTheFileWhole) {
  struct Writer {
    fs::path path;
    void (*write)();
  };
  const Writer writers[] = {
      {status_file_path(), [] { write_status_file({Json(1.5), Json("new")}); }},
      {records_file_path(), [] { write_download_records(Json{{"a.zip", 2.0}}); }},
      {PENDING_FILE, [] { write_pending_extracts(Json::object()); }},
  };
  for (const Writer& writer : writers) {
    write_text(writer.path, "old content");
    fs::path old_link = writer.path.string() + ".old";
    // Both names now refer to the same file on disk. Writing in place would change what is read
    // through either name, whereas a rename moves just the first name to a new file.
    fs::create_hard_link(writer.path, old_link);
    writer.write();
    EXPECT_EQ(read_text(old_link), "old content") << writer.path;
    // Guards against a writer that does nothing, which would pass the check on the old link.
    EXPECT_NE(read_text(writer.path), "old content");
  }
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(DATA_DIR)) files += entry.is_regular_file() ? 1 : 0;
  // Three state files and their three ".old" links make six; a leftover temporary file would raise
  // the count.
  EXPECT_EQ(files, 6u) << "no temporary file is left behind";
}

// The list of files is stored as given, with the repeated name kept; making sense of repeats is
// left to the code that processes the entry.
TEST_F(StateFiles, PendingEntryHasItsMembersInOrder) {
  Json entry = make_pending_entry("/d/a", "/p/a", Json::array({"x.csv", "x.csv"}));
  EXPECT_EQ(to_json_text(entry), R"({"target_dir": "/d/a", "pending_dir": "/p/a", "files": ["x.csv", "x.csv"]})");
}

}  // namespace
}  // namespace quillon
