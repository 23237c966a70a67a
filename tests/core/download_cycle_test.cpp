#include "core/download_cycle.h"

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <map>
#include <set>

#include "core/error_log.h"
#include "core/file_in_use.h"
#include "core/globals.h"
#include "core/http_client.h"
#include "core/pending_files.h"
#include "core/platform.h"
#include "core/staged_install.h"
#include "core/state_files.h"
#include "tests/support/connection_buffers.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/held_open.h"
#include "tests/support/zip_maker.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_texts.h"
#include "tests/support/vendor_server_fixture.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::write_text;
using vendor_server::Api;
using vendor_server::CannedReply;
using vendor_server::PackageFault;
using Messages = std::vector<std::string>;

constexpr std::time_t kT1 = 1700000000;  // the first publication of a package
constexpr std::time_t kT2 = 1700003600;  // a later one

const std::string kStart = "Starting file synchronization check...";
const std::string kNoneFound = "No selected files found to check on the server.";
const std::string kNotFound = "File not found. Updating addresses from the server...";
const std::string kCompleted = "Synchronization completed.";
const std::string kUpToDate = "All selected files are already up to date.";

vendor_server::ServerOptions alice_account() {
  vendor_server::ServerOptions options;
  options.accounts = {{"alice", "secret"}};
  return options;
}

double unix_now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class DownloadCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    CONF = Config();
    CONF.add_section("Network");
    CONF.set("Network", "timeout", "15");
    CONF.add_section("Cleaning");
    CONF.set("Cleaning", "enabled", "True");
    CONF.set("Cleaning", "protect_keywords", "mssmart, ~msfl");
    CONF.add_section("Endpoints");
    CONF.set("Endpoints", "url_zips_sub", server_->package_base_url());
  }
  void TearDown() override {
    test::release_held();
    CONF = Config();
  }

  // Publishes package `name` holding `members` ("folder/name" -> content).
  void publish(const std::string& name, const std::vector<test::ZipMember>& members, std::time_t modified = kT1) {
    server_.add_package(name, test::zip_bytes(members), modified);
  }
  // The content of a member is its own path followed by " content", so a file's text tells which
  // member it came from. A name ending in "/" is a folder entry.
  void publish_named(const std::string& name, const std::vector<std::string>& members, std::time_t modified = kT1) {
    publish(name, test::members_named(members), modified);
  }

  // Passing a sink keeps the messages out of the status file; tests of that file call
  // run_download_cycle directly.
  Messages run(const std::vector<std::string>& selected) {
    Messages messages;
    run_download_cycle("alice", "secret", selected, data_.string(),
                       [&messages](const std::string& m) { messages.push_back(m); });
    return messages;
  }

  // The server's log spans all passes of a test, in order, so counts taken after a second run()
  // include the first unless clear_requests() was called in between.
  std::vector<std::string> requests(const std::string& method) {
    std::vector<std::string> paths;
    for (const auto& request : server_->requests())
      if (request.method == method) paths.push_back(request.path);
    return paths;
  }

  std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(path_to_utf8(entry.path().filename()));
    return names;
  }

  test::TempHome home_;
  test::LocalVendorServer server_{alice_account()};
  // Built from home_, which must therefore be declared first. The folder is not created here:
  // NothingToCheck relies on its absence to show that a pass without work leaves it alone.
  fs::path data_ = home_.home() / "data";
};

TEST_F(DownloadCycle, InstallsAPackageFlatAndRecordsItsTime) {
  // The folder parts of member names are dropped, so a/x.csv and b/y.csv land side by side in
  // data/a, a folder named after the archive. The recorded time is the server's kT1, not the time
  // of the download.
  publish_named("a.zip", {"a/", "a/x.csv", "b/y.csv"});
  EXPECT_EQ(run({"a.zip"}), (Messages{kStart, "Downloading a", "Successfully updated: a", kCompleted}));
  EXPECT_EQ(names_in(data_ / "a"), (std::set<std::string>{"x.csv", "y.csv"}));
  EXPECT_EQ(read_text(data_ / "a" / "x.csv"), "a/x.csv content");
  EXPECT_FALSE(fs::exists(data_ / "a.zip"));
  EXPECT_EQ(read_text(records_file_path()), R"({"a.zip": 1700000000.0})");
  // The pending file is written even with nothing deferred, as an empty object.
  EXPECT_EQ(read_text(PENDING_FILE), "{}");
  EXPECT_FALSE(fs::exists(status_file_path())) << "a message sink was given";
  for (const auto& request : server_->requests()) {
    if (request.method == "POST") continue;
    // The Basic value is the Base64 form of the user name, a colon and the password given by
    // run(). API posts are left out of this check.
    EXPECT_EQ(request.header("Authorization"), "Basic YWxpY2U6c2VjcmV0") << request.method;
  }
}

// The server's list offers nothing to check: two messages, no other file written,
// the data folder not created, no package probed.
struct NothingCase {
  const char* label;
  std::vector<std::string> selected;
  // nullopt leaves the server's own list in place, which offers a.zip.
  std::optional<CannedReply> package_list;
};

void PrintTo(const NothingCase& c, std::ostream* os) { *os << c.label; }

class NothingToCheck : public DownloadCycle, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(NothingToCheck, ReportsNoSelectedFiles) {
  publish_named("a.zip", {"x.csv"});
  server_->set_api_reply(Api::package_list, GetParam().package_list);
  EXPECT_EQ(run(GetParam().selected), (Messages{kStart, kNoneFound}));
  EXPECT_FALSE(fs::exists(data_));
  EXPECT_FALSE(fs::exists(records_file_path()));
  EXPECT_FALSE(fs::exists(PENDING_FILE));
  EXPECT_TRUE(requests("HEAD").empty());
  // The list is requested even for an empty selection, and it is the only post.
  EXPECT_EQ(requests("POST"), std::vector<std::string>{"/api/get_files.php"});
}

const char kListed[] = R"({"status": "success", "files": {"a.zip": "14/11/2023 22:13"}})";

// none_ticked shows that names are matched case-sensitively. status_500 and status_error carry a
// list that names a.zip, so only the reported status rejects it. In names_not_plain each name is
// both selected and listed, so matching alone would accept it and a check for plain names has to
// drop it.
INSTANTIATE_TEST_SUITE_P(
    Cases, NothingToCheck,
    ::testing::Values(
        NothingCase{"none_ticked", {"b.zip", "A.ZIP"}, std::nullopt},
        NothingCase{"empty_selection", {}, std::nullopt},
        NothingCase{"status_500", {"a.zip"}, CannedReply{500, kListed}},
        NothingCase{"status_error", {"a.zip"}, CannedReply{200, R"({"status": "error", "message": "x", "files": {"a.zip": ""}})"}},
        NothingCase{"no_files_member", {"a.zip"}, CannedReply{200, R"({"status": "success"})"}},
        NothingCase{"names_not_plain",
                    {"../a.zip", "b/a.zip", "b\\a.zip", "c:a.zip", ".", "..", ""},
                    CannedReply{200, R"({"status": "success", "files": {"../a.zip": "", "b/a.zip": "", "b\\a.zip": "",
                                        "c:a.zip": "", ".": "", "..": "", "": ""}})"}}),
    [](const auto& info) { return std::string(info.param.label); });

// Only a recorded time equal to the server's skips the package.
struct RecordCase {
  const char* label;
  // Raw file text, so that a row can also hold damaged JSON.
  const char* records;
  bool downloads;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.label; }

class RecordedTime : public DownloadCycle, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordedTime, DecidesTheDownload) {
  publish_named("a.zip", {"x.csv"});
  write_text(records_file_path(), GetParam().records);
  Messages messages = run({"a.zip"});
  EXPECT_EQ(messages.back(), GetParam().downloads ? kCompleted : kUpToDate);
  EXPECT_EQ(requests("GET").size(), GetParam().downloads ? 1u : 0u);
  // A skipped package must leave the file as it was, so a record of 1700000000.5 is not replaced
  // by the server's time.
  if (!GetParam().downloads) {
    EXPECT_EQ(read_text(records_file_path()), GetParam().records);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordedTime,
                         ::testing::Values(RecordCase{"equal", R"({"a.zip": 1700000000.0})", false},
                                           RecordCase{"later", R"({"a.zip": 1700000000.5})", true},
                                           RecordCase{"far_future", R"({"a.zip": 4102444800.0})", true},
                                           RecordCase{"one_second_older", R"({"a.zip": 1699999999.0})", true},
                                           RecordCase{"other_package", R"({"b.zip": 1800000000.0})", true},
                                           RecordCase{"damaged_file", R"({"a.zip": 17)", true}),
                         [](const auto& info) { return std::string(info.param.label); });

// A server time far in the future, once recorded, does not hold back the next
// real publication.
TEST_F(DownloadCycle, AFutureServerTimeDoesNotFreezeThePackage) {
  publish("a.zip", {{"x.csv", "v1"}});
  server_->override_last_modified("a.zip", "Fri, 01 Jan 2100 00:00:00 GMT");
  run({"a.zip"});
  EXPECT_EQ(read_text(records_file_path()), R"({"a.zip": 4102444800.0})");
  publish("a.zip", {{"x.csv", "v2"}}, kT2);
  server_->override_last_modified("a.zip", "Tue, 14 Nov 2023 23:13:20 GMT");
  EXPECT_EQ(run({"a.zip"}).back(), kCompleted);
  EXPECT_EQ(read_text(data_ / "a" / "x.csv"), "v2");
  EXPECT_EQ(read_text(records_file_path()), R"({"a.zip": 1700003600.0})");
  EXPECT_EQ(run({"a.zip"}).back(), kUpToDate);
}

TEST_F(DownloadCycle, NewRecordsAreAppendedAndOldOnesKept) {
  publish_named("a.zip", {"x.csv"}, kT2);
  // gone.zip is not on the server and still keeps its entry. a.zip is updated in its old position
  // and c.zip goes to the end.
  write_text(records_file_path(), R"({"gone.zip": 5.0, "a.zip": 1700000000.0, "b.zip": 7.0})");
  publish_named("c.zip", {"y.csv"}, kT2);
  run({"a.zip", "c.zip"});
  EXPECT_EQ(read_text(records_file_path()),
            R"({"gone.zip": 5.0, "a.zip": 1700003600.0, "b.zip": 7.0, "c.zip": 1700003600.0})");
}

TEST_F(DownloadCycle, WithoutLastModifiedDownloadsAtEveryPass) {
  publish_named("a.zip", {"x.csv"});
  server_->override_last_modified("a.zip", "");
  // Without a server time the current time is recorded, so the value can only be bounded by clock
  // readings taken before and after. That record does not make the second pass skip the package,
  // hence two GET requests.
  const double before = unix_now();
  run({"a.zip"});
  EXPECT_EQ(run({"a.zip"}).back(), kCompleted);
  EXPECT_EQ(requests("GET").size(), 2u);
  double recorded = read_download_records()["a.zip"].get<double>();
  EXPECT_GE(recorded, before);
  EXPECT_LE(recorded, unix_now());
}

TEST_F(DownloadCycle, NotFoundRefreshesTheBaseUrlForTheRestOfThePass) {
  publish_named("a.zip", {"x.csv"});
  publish_named("b.zip", {"y.csv"});
  // The old base URL lacks its final "/": it is joined to the name as it stands.
  CONF.set("Endpoints", "url_zips_sub", server_->url("/data/historic"));
  // Packages are now served from a new path while CONF still holds the old address, so the first
  // HEAD misses and triggers the refresh.
  server_->set_base_path("/moved/");
  EXPECT_EQ(run({"a.zip", "b.zip"}), (Messages{kStart, kNotFound, "Downloading a", "Successfully updated: a",
                                               "Downloading b", "Successfully updated: b", kCompleted}));
  // "/data/historic" plus "a.zip" gives the first path. The refreshed address then serves both
  // packages, so b.zip is never tried at the old one.
  EXPECT_EQ(requests("HEAD"), (std::vector<std::string>{"/data/historica.zip", "/moved/a.zip", "/moved/b.zip"}));
  // The new address is kept in memory and also saved to the configuration file, where a later
  // start can find it.
  EXPECT_EQ(CONF.get("Endpoints", "url_zips_sub"), server_->url("/moved/"));
  EXPECT_NE(read_text(CONFIG_FILE).find(server_->url("/moved/")), std::string::npos);
}

TEST_F(DownloadCycle, NotFoundWithoutRefreshFailsExtractionAndSaysSoLast) {
  publish_named("a.zip", {"x.csv"});
  server_->set_base_path("/moved/");
  // The refresh fails too, so CONF keeps the old address. The pass still tries the download, and
  // extraction is the step that reports what arrived as unusable.
  server_->set_api_reply(Api::endpoints, CannedReply{500, R"({"status": "error"})"});
  Messages messages = run({"a.zip"});
  // There is no closing message: when the only package fails, the pass claims neither completion
  // nor that all is up to date.
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[1], kNotFound);
  EXPECT_EQ(messages[2], "Downloading a");
  EXPECT_EQ(messages[3].rfind("Error extracting a.zip: ", 0), 0u) << messages[3];
  EXPECT_TRUE(fs::exists(data_ / "a.zip")) << "the archive stays";
  EXPECT_FALSE(fs::exists(data_ / "a"));
  EXPECT_FALSE(fs::exists(records_file_path()));
}

// P7: what survives the cleaning of a package folder.
struct CleaningCase {
  const char* label;
  const char* enabled;
  const char* keywords;
  // Entries expected in data/a after the pass, including x.csv, which the new package brings back
  // in each case.
  std::set<std::string> survivors;
};

void PrintTo(const CleaningCase& c, std::ostream* os) { *os << c.label; }

class Cleaning : public DownloadCycle, public ::testing::WithParamInterface<CleaningCase> {};

TEST_P(Cleaning, KeepsProtectedEntries) {
  CONF.set("Cleaning", "enabled", GetParam().enabled);
  CONF.set("Cleaning", "protect_keywords", GetParam().keywords);
  fs::create_directories(data_ / "a" / "sub");
  // The upper and mixed case names check that keywords match without regard to case. sub is not
  // empty, so removing it has to take its content along.
  for (const char* name : {"MSSMART.dat", "Notes~MsFl.txt", "old.csv", "x.csv", "sub/inner.csv"})
    write_text(data_ / "a" / name, "before");
  // Lies beside the package folder, where cleaning must not reach.
  write_text(data_ / "outside.txt", "outside");
  publish_named("a.zip", {"pkg/x.csv"});
  EXPECT_EQ(run({"a.zip"}).back(), kCompleted);
  EXPECT_EQ(names_in(data_ / "a"), GetParam().survivors);
  EXPECT_EQ(read_text(data_ / "a" / "x.csv"), "pkg/x.csv content");
  EXPECT_EQ(read_text(data_ / "outside.txt"), "outside");
}

// Keywords are split at commas and matched anywhere in a name. "mssmart, " leaves an empty second
// keyword, which is contained in any name, so everything is protected; an empty setting acts the
// same way. With cleaning off, old.csv and sub stay although no keyword covers them.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cleaning,
    ::testing::Values(CleaningCase{"default_keywords", "True", "mssmart, ~msfl", {"MSSMART.dat", "Notes~MsFl.txt", "x.csv"}},
                      CleaningCase{"stray_comma", "yes", "mssmart, ", {"MSSMART.dat", "Notes~MsFl.txt", "old.csv", "x.csv", "sub"}},
                      CleaningCase{"empty_keywords", "on", "", {"MSSMART.dat", "Notes~MsFl.txt", "old.csv", "x.csv", "sub"}},
                      CleaningCase{"disabled", "off", "mssmart", {"MSSMART.dat", "Notes~MsFl.txt", "old.csv", "x.csv", "sub"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DownloadCycle, KeywordsProtectInEveryScriptCaseAndNormalForm) {
  CONF.set("Cleaning", "protect_keywords", "données, αρχείο, STRASSE, data, se\u0301rie");
  const std::string decomposed = "donne\u0301es-2.csv";  // "e" and a combining acute accent
  const std::string plain_then_accent = "DATA\u0301.csv";   // "data" as stored, "datá" once composed
  const std::set<std::string> protected_names = {"DONNÉES.txt", "ΑΡΧΕΊΟ.txt", decomposed, "Straße.txt",
                                                 plain_then_accent, "SÉRIE.csv"};
  fs::create_directories(data_ / "a");
  for (const std::string& name : protected_names) write_text(data_ / "a" / path_from_utf8(name), "before");
  for (const char* name : {"Δεδομένα.txt", "DONNEES.txt", "datá.csv", "other.txt"})  // deleted
    write_text(data_ / "a" / path_from_utf8(name), "before");
  publish_named("a.zip", {"pkg/x.csv"});
  EXPECT_EQ(run({"a.zip"}).back(), kCompleted);
  std::set<std::string> survivors = protected_names;
  survivors.insert("x.csv");
  EXPECT_EQ(names_in(data_ / "a"), survivors);
}

class Deferral : public DownloadCycle {
 protected:
  // Installs a.zip, then publishes a new version while x.csv is held open.
  Messages install_then_update_while_held() {
    publish("a.zip", {{"x.csv", "v1"}, {"y.csv", "v1"}});
    run({"a.zip"});
    publish("a.zip", {{"x.csv", "v2"}, {"y.csv", "v2"}}, kT2);
    test::hold_open(data_ / "a" / "x.csv");
    Messages messages = run({"a.zip"});
    test::release_held();
    return messages;
  }
};

TEST_F(Deferral, HeldFileGoesToPendingAndMovesLater) {
  EXPECT_EQ(install_then_update_while_held(),
            (Messages{kStart, "Downloading a", "Unable to delete 'x.csv': File is in use.",
                      "Successfully downloaded a (1 pending files).", kCompleted}));
  // The held x.csv stays at v1 while its v2 waits under PENDING_DIR; y.csv, which was free, is
  // updated at once.
  EXPECT_EQ(read_text(data_ / "a" / "x.csv"), "v1");
  EXPECT_EQ(read_text(data_ / "a" / "y.csv"), "v2");
  EXPECT_EQ(read_text(PENDING_DIR / "a" / "x.csv"), "v2");
  Json expected{{"a.zip", make_pending_entry(data_ / "a", PENDING_DIR / "a", Json::array({"x.csv"}))}};
  EXPECT_EQ(read_text(PENDING_FILE), to_json_text(expected));
  // The new time is recorded despite the deferral, so a later pass would not fetch this version
  // again. Bringing in the waiting file is left to process_pending_files().
  EXPECT_EQ(read_text(records_file_path()), R"({"a.zip": 1700003600.0})");

  process_pending_files();
  EXPECT_EQ(read_text(data_ / "a" / "x.csv"), "v2");
  EXPECT_FALSE(fs::exists(PENDING_DIR / "a"));
  EXPECT_EQ(read_text(PENDING_FILE), "{}");
}

TEST_F(Deferral, RedownloadDropsTheOldDeferral) {
  install_then_update_while_held();
  // Sixty seconds past the recorded kT2, so the package counts as newer. The waiting v2 has to be
  // dropped, or a later process_pending_files() could put it over the v3 installed here.
  publish("a.zip", {{"x.csv", "v3"}}, kT2 + 60);
  EXPECT_EQ(run({"a.zip"}).back(), kCompleted);
  EXPECT_FALSE(fs::exists(PENDING_DIR / "a"));
  EXPECT_EQ(read_text(PENDING_FILE), "{}");
  EXPECT_EQ(read_text(data_ / "a" / "x.csv"), "v3");
}

// A package that fails to extract does not stop the others and gets no record.
TEST_F(DownloadCycle, ExtractionFailureGoesOnWithTheNextPackage) {
  publish_named("a.zip", {"x.csv", "..", "z.csv"});
  publish_named("b.zip", {"y.csv"});
  Messages messages = run({"a.zip", "b.zip"});
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(messages[2].rfind("Error extracting a.zip: ", 0), 0u) << messages[2];
  EXPECT_EQ(Messages(messages.begin() + 3, messages.end()),
            (Messages{"Downloading b", "Successfully updated: b", kCompleted}));
  EXPECT_FALSE(fs::exists(data_ / "a")) << "nothing of an archive that fails is installed";
  EXPECT_TRUE(fs::exists(data_ / "a.zip"));
  EXPECT_EQ(read_text(records_file_path()), R"({"b.zip": 1700000000.0})");
  EXPECT_EQ(read_text(PENDING_FILE), "{}");
}

// Every file and folder in `folder` with its content ("<folder>" for a folder).
std::map<std::string, std::string> contents_of(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder))
    contents[entry.path().filename().string()] = entry.is_directory() ? "<folder>" : read_text(entry.path());
  return contents;
}

// A member that cannot be read whole (or a disk that fills up while it is written)
// leaves the installed package exactly as it was, and nothing in pending_updates.
struct DamageCase {
  const char* label;
  test::ZipMember member;
  std::uint64_t file_size_limit;  // 0: none
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.label; }

class DamagedMember : public DownloadCycle, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedMember, LeavesTheInstalledPackageAsItWas) {
  publish("a.zip", {{"x.csv", "v1"}, {"y.csv", "v1"}});
  run({"a.zip"});
  write_text(data_ / "a" / "notes.txt", "the user's own file");
  const auto installed = contents_of(data_ / "a");
  publish("a.zip", {{"x.csv", "v2"}, GetParam().member, {"z.csv", "v2"}}, kT2);

  Messages messages;
  {
    std::optional<test::FileSizeLimit> full_disk;
    if (GetParam().file_size_limit != 0) full_disk.emplace(GetParam().file_size_limit);
    messages = run({"a.zip"});
  }
  EXPECT_EQ(messages.back().rfind("Error extracting a.zip: ", 0), 0u) << messages.back();
  EXPECT_EQ(contents_of(data_ / "a"), installed);
  EXPECT_FALSE(fs::exists(PENDING_DIR / "a"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(data_ / std::string(kStagingFolderName))));
  EXPECT_TRUE(fs::exists(data_ / "a.zip"));
  EXPECT_EQ(read_text(records_file_path()), R"({"a.zip": 1700000000.0})");
}

test::ZipMember changed(test::ZipMember m, void (*change)(test::ZipMember&)) {
  change(m);
  return m;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedMember,
    ::testing::Values(
        DamageCase{"crc_error", changed({"y.csv", "v2"}, [](test::ZipMember& m) { m.wrong_crc = true; }), 0},
        DamageCase{"encrypted", changed({"y.csv", "v2"}, [](test::ZipMember& m) { m.encrypted = true; }), 0},
        DamageCase{"deflate64", changed({"y.csv", "v2"}, [](test::ZipMember& m) { m.method = 9; }), 0},
        DamageCase{"name_dotdot", {"b/..", "v2"}, 0},
        DamageCase{"disk_full", changed({"y.csv", std::string(3 << 20, 'y')}, [](test::ZipMember& m) { m.deflate = true; }),
                   1 << 20}),
    [](const auto& info) { return std::string(info.param.label); });

// A folder of a member's name that cleaning keeps is found before the package
// folder is touched, and ends the package's extraction there.
struct KeptFolderCase {
  const char* label;
  const char* enabled;
  const char* folder;
};

void PrintTo(const KeptFolderCase& c, std::ostream* os) { *os << c.label; }

class KeptFolder : public DownloadCycle, public ::testing::WithParamInterface<KeptFolderCase> {};

TEST_P(KeptFolder, EndsThePackageInsteadOfDeferring) {
  CONF.set("Cleaning", "enabled", GetParam().enabled);
  publish("a.zip", {{"x.csv", "v1"}});
  run({"a.zip"});
  fs::create_directories(data_ / "a" / GetParam().folder);
  write_text(data_ / "a" / GetParam().folder / "inner.txt", "kept");
  const auto installed = contents_of(data_ / "a");
  publish("a.zip", {{"x.csv", "v2"}, {GetParam().folder, "v2"}}, kT2);
  Messages messages = run({"a.zip"});
  EXPECT_EQ(messages.back().rfind("Error extracting a.zip: ", 0), 0u) << messages.back();
  EXPECT_FALSE(fs::exists(PENDING_DIR / "a"));
  EXPECT_EQ(contents_of(data_ / "a"), installed);
  EXPECT_EQ(read_text(data_ / "a" / GetParam().folder / "inner.txt"), "kept");
  EXPECT_EQ(read_text(records_file_path()), R"({"a.zip": 1700000000.0})");
}

INSTANTIATE_TEST_SUITE_P(Cases, KeptFolder,
                         ::testing::Values(KeptFolderCase{"protected_name", "True", "MSSMART.csv"},
                                           KeptFolderCase{"cleaning_disabled", "False", "y.csv"}),
                         [](const auto& info) { return std::string(info.param.label); });

// Once cleaning has begun, a file that cannot be moved into the package folder,
// for whatever reason, is deferred and the others still go in.
struct UnmovableCase {
  const char* label;
  void (*arrange)(const fs::path& package_folder);
};

void PrintTo(const UnmovableCase& c, std::ostream* os) { *os << c.label; }

class UnmovableFile : public DownloadCycle, public ::testing::WithParamInterface<UnmovableCase> {};

TEST_P(UnmovableFile, IsDeferredAndTheOthersGoIn) {
  publish("a.zip", {{"x.csv", "v1"}, {"y.csv", "v1"}, {"z.csv", "v1"}});
  run({"a.zip"});
  GetParam().arrange(data_ / "a");
  publish("a.zip", {{"x.csv", "v2"}, {"y.csv", "v2"}, {"z.csv", "v2"}}, kT2);
  Messages messages = run({"a.zip"});
  test::release_held();
  EXPECT_EQ(messages.back(), kCompleted);
  EXPECT_EQ(read_text(records_file_path()), R"({"a.zip": 1700003600.0})");
  Json deferred = Json::array();
  for (const char* name : {"x.csv", "y.csv", "z.csv"}) {
    const bool in_place = fs::is_regular_file(data_ / "a" / name) && read_text(data_ / "a" / name) == "v2";
    if (!in_place) {
      EXPECT_EQ(read_text(PENDING_DIR / "a" / name), "v2") << name;
      deferred.push_back(name);
    }
  }
  const Json pending = read_pending_extracts();
  if (deferred.empty()) {
    EXPECT_EQ(pending, Json::object());
  } else {
    EXPECT_EQ(pending, (Json{{"a.zip", make_pending_entry(data_ / "a", PENDING_DIR / "a", deferred)}}));
    EXPECT_EQ(messages[messages.size() - 2], "Successfully downloaded a (" + std::to_string(deferred.size()) + " pending files).");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnmovableFile,
    ::testing::Values(
        // A folder where a file belongs, which cleaning cannot remove because a file in
        // it is held open.
        UnmovableCase{"folder_that_cleaning_cannot_remove",
                      [](const fs::path& folder) {
                        fs::remove(folder / "y.csv");
                        fs::create_directories(folder / "y.csv");
                        write_text(folder / "y.csv" / "inner.txt", "held");
                        test::hold_open(folder / "y.csv" / "inner.txt");
                      }},
        // Windows denies replacing a read-only file (access denied, not a sharing
        // violation); elsewhere it is replaced.
        UnmovableCase{"read_only_file",
                      [](const fs::path& folder) {
                        fs::permissions(folder / "y.csv", fs::perms::owner_read | fs::perms::group_read |
                                                              fs::perms::others_read);
                      }}),
    [](const auto& info) { return std::string(info.param.label); });

// A file that goes into neither folder: the others still go in, what was deferred
// is listed, and the package gets no record, so the next pass installs it again.
TEST_F(DownloadCycle, AFileThatCannotBeDeferredEitherLeavesThePackageForTheNextPass) {
  publish("a.zip", {{"x.csv", "v1"}, {"y.csv", "v1"}, {"z.csv", "v1"}});
  run({"a.zip"});
  publish("a.zip", {{"x.csv", "v2"}, {"y.csv", "v2"}, {"z.csv", "v2"}}, kT2);
  test::hold_open(data_ / "a" / "x.csv");
  test::hold_open(data_ / "a" / "y.csv");
  test::hold_open(PENDING_DIR / "a" / "y.csv");
  Messages messages = run({"a.zip"});
  test::release_held();
  EXPECT_EQ(messages.back().rfind("Error extracting a.zip: ", 0), 0u) << messages.back();
  EXPECT_NE(messages.back().find("y.csv"), std::string::npos) << messages.back();
  EXPECT_EQ(read_text(data_ / "a" / "z.csv"), "v2");
  EXPECT_EQ(read_text(PENDING_DIR / "a" / "x.csv"), "v2");
  EXPECT_EQ(read_text(PENDING_FILE),
            to_json_text(Json{{"a.zip", make_pending_entry(data_ / "a", PENDING_DIR / "a", Json::array({"x.csv"}))}}));
  EXPECT_EQ(read_text(records_file_path()), R"({"a.zip": 1700000000.0})");
  EXPECT_TRUE(fs::exists(data_ / "a.zip"));

  EXPECT_EQ(run({"a.zip"}).back(), kCompleted);
  for (const char* name : {"x.csv", "y.csv", "z.csv"}) EXPECT_EQ(read_text(data_ / "a" / name), "v2") << name;
  EXPECT_EQ(read_text(PENDING_FILE), "{}");
  EXPECT_FALSE(fs::exists(PENDING_DIR / "a"));
}

// What a killed cross-volume move left (a hidden temporary name) goes at the next
// pass, whatever the keywords and the cleaning setting; names that only look alike
// are the user's and stay.
class TemporaryLeftovers : public DownloadCycle, public ::testing::WithParamInterface<const char*> {};

TEST_P(TemporaryLeftovers, AreRemovedWhateverTheKeywords) {
  CONF.set("Cleaning", "enabled", GetParam());
  publish_named("a.zip", {"MSSMART_data.dat"});
  run({"a.zip"});
  const std::set<std::string> installed = names_in(data_ / "a");
  const std::vector<std::string> users{"MSSMART_data.dat.quillon-52RH6b", ".MSSMART_data.dat.quillon-52RH6",
                                       ".MSSMART_data.dat.quillon-52RH6b.csv", ".MSSMART_data.dat.52RH6b",
                                       ".quillon-52RH6b"};
  for (const std::string& name : users) write_text(data_ / "a" / name, "the user's");
  write_text(data_ / "a" / ".MSSMART_data.dat.quillon-52RH6b", "half copied");
  fs::create_directories(PENDING_DIR / "a");
  write_text(PENDING_DIR / "a" / ".x.csv.quillon-Zq09aB", "half copied");
  fs::create_directories(data_ / "a" / ".sub.quillon-abcdef");  // a folder: not this program's

  EXPECT_EQ(run({"a.zip"}).back(), kUpToDate);
  std::set<std::string> expected = installed;
  expected.insert(users.begin(), users.end());
  expected.insert(".sub.quillon-abcdef");
  EXPECT_EQ(names_in(data_ / "a"), expected);
  EXPECT_TRUE(names_in(PENDING_DIR / "a").empty());
}

INSTANTIATE_TEST_SUITE_P(Cleaning, TemporaryLeftovers, ::testing::Values("True", "False"));

TEST_F(DownloadCycle, LeftoversOfAKilledPassAreRemovedAtTheNextPass) {
  publish_named("a.zip", {"x.csv"});
  write_text(records_file_path(), R"({"a.zip": 1700000000.0})");
  const fs::path staging = data_ / std::string(kStagingFolderName);
  fs::create_directories(staging);
  write_text(staging / "x.csv", "half written");
  EXPECT_EQ(run({"a.zip"}).back(), kUpToDate);
  EXPECT_FALSE(fs::exists(staging));
}

// A link that another user planted where the pass writes: the pass replaces the
// link or goes around it, and what it points to is never written.
struct PlantCase {
  const char* label;
  fs::path (*place)(const fs::path& data);  // where the link is planted
  bool points_to_folder;
  bool hold_x;  // x.csv of the package held open, so that it is deferred
};

void PrintTo(const PlantCase& c, std::ostream* os) { *os << c.label; }

class PlantedLink : public DownloadCycle, public ::testing::WithParamInterface<PlantCase> {};

TEST_P(PlantedLink, IsNeverWrittenThrough) {
  const fs::path outside = home_.home() / "outside";
  fs::create_directories(outside);
  write_text(outside / "x.csv", "outside");
  fs::create_directories(data_);
  fs::create_directories(PENDING_DIR / "a");
  const fs::path link = GetParam().place(data_);
  fs::create_symlink(GetParam().points_to_folder ? outside : outside / "x.csv", link);
  if (GetParam().hold_x) test::hold_open(data_ / "a" / "x.csv");
  publish("a.zip", {{"x.csv", "v2"}, {"y.csv", "v2"}});

  EXPECT_EQ(run({"a.zip"}).back(), kCompleted);
  EXPECT_EQ(contents_of(outside), (std::map<std::string, std::string>{{"x.csv", "outside"}}));
  EXPECT_EQ(read_text(data_ / "a" / "y.csv"), "v2");
  EXPECT_EQ(read_text((GetParam().hold_x ? PENDING_DIR : data_) / "a" / "x.csv"), "v2");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedLink,
    ::testing::Values(
        PlantCase{"archive", [](const fs::path& data) { return data / "a.zip"; }, false, false},
        PlantCase{"staging_folder", [](const fs::path& data) { return data / std::string(kStagingFolderName); }, true,
                  false},
        PlantCase{"pending_folder",
                  [](const fs::path&) {
                    fs::remove(PENDING_DIR / "a");
                    return PENDING_DIR / "a";
                  },
                  true, true},
        PlantCase{"part_file_in_pending", [](const fs::path&) { return PENDING_DIR / "a" / "x.csv.quillon-part"; },
                  false, true},
        PlantCase{"deferred_file", [](const fs::path&) { return PENDING_DIR / "a" / "x.csv"; }, false, true}),
    [](const auto& info) { return std::string(info.param.label); });

// A package folder that is a link (another user may plant one where the data
// folder is shared) is neither cleaned nor written through: the package fails to
// extract and gets no record. Links inside the package folder are removed
// themselves, never followed.
class PackageFolderLink : public DownloadCycle {
 protected:
  void SetUp() override {
    DownloadCycle::SetUp();
    fs::create_directories(outside_ / "sub");
    write_text(outside_ / "x.csv", "outside");
    write_text(outside_ / "sub" / "inner.csv", "outside");
    fs::create_directories(data_);
  }
  fs::path outside_ = home_.home() / "outside";
};

TEST_F(PackageFolderLink, IsNeitherCleanedNorWrittenThrough) {
  fs::create_directory_symlink(outside_, data_ / "a");
  publish("a.zip", {{"x.csv", "v2"}, {"y.csv", "v2"}});
  publish("b.zip", {{"w.csv", "v2"}});
  Messages messages = run({"a.zip", "b.zip"});
  EXPECT_EQ(messages[2].rfind("Error extracting a.zip: ", 0), 0u) << messages[2];
  EXPECT_EQ(messages.back(), kCompleted);
  EXPECT_EQ(names_in(outside_), (std::set<std::string>{"x.csv", "sub"}));
  EXPECT_EQ(read_text(outside_ / "x.csv"), "outside");
  EXPECT_EQ(read_text(outside_ / "sub" / "inner.csv"), "outside");
  EXPECT_TRUE(fs::is_symlink(data_ / "a"));
  EXPECT_EQ(read_text(records_file_path()), R"({"b.zip": 1700000000.0})");
  EXPECT_TRUE(fs::exists(data_ / "a.zip"));
}

TEST_F(PackageFolderLink, LinksInsideThePackageFolderAreRemovedNotFollowed) {
  fs::create_directories(data_ / "a");
  fs::create_directory_symlink(outside_, data_ / "a" / "to_folder");
  fs::create_symlink(outside_ / "x.csv", data_ / "a" / "to_file");
  fs::create_symlink(home_.home() / "missing", data_ / "a" / "dangling");
  fs::create_directories(data_ / "a" / "sub");
  fs::create_directory_symlink(outside_ / "sub", data_ / "a" / "sub" / "deeper");
  publish("a.zip", {{"x.csv", "v2"}});
  EXPECT_EQ(run({"a.zip"}).back(), kCompleted);
  EXPECT_EQ(names_in(data_ / "a"), std::set<std::string>{"x.csv"});
  EXPECT_EQ(names_in(outside_), (std::set<std::string>{"x.csv", "sub"}));
  EXPECT_EQ(read_text(outside_ / "sub" / "inner.csv"), "outside");
}

// A ticked package whose clean name gives no folder of its own is skipped like a
// name that is not a plain file name; the others are installed.
TEST_F(DownloadCycle, PackageWithoutAFolderNameIsSkippedAlone) {
  const std::vector<std::string> names{"..zip", ".zip", "noext", ".Quillon-Staging.zip", "a.zip", "zz"};
  for (const std::string& name : names) publish_named(name, {"x.csv"});
  EXPECT_EQ(run(names), (Messages{kStart, "Downloading a", "Successfully updated: a", kCompleted}));
  EXPECT_EQ(requests("HEAD"), std::vector<std::string>{"/data/historic/a.zip"});
  EXPECT_EQ(names_in(data_), std::set<std::string>{"a"});
}

// "A.zip.zip" installs into the folder "A.zip", where the archive of "A.zip" would
// be written: that package is skipped alone, the others keep being updated.
TEST_F(DownloadCycle, PackageWhoseArchiveWouldLandOnAPackageFolderIsSkippedAlone) {
  const std::vector<std::string> names{"A.zip.zip", "A.zip", "b.zip"};
  for (const std::string& name : names) publish_named(name, {"x.csv"});
  run(names);
  for (const std::string& name : names) publish_named(name, {"x.csv"}, kT2);
  server_->clear_requests();
  EXPECT_EQ(run(names), (Messages{kStart, "Downloading A.zip", "Successfully updated: A.zip", "Downloading b",
                                  "Successfully updated: b", kCompleted}));
  EXPECT_EQ(requests("HEAD"), (std::vector<std::string>{"/data/historic/A.zip.zip", "/data/historic/b.zip"}));
  EXPECT_EQ(read_text(data_ / "A.zip" / "x.csv"), "x.csv content");
  EXPECT_FALSE(fs::exists(data_ / "A"));
}

struct CollisionCase {
  const char* label;
  std::vector<std::string> names;
  std::vector<std::string> kept;
};

void PrintTo(const CollisionCase& c, std::ostream* os) { *os << c.label; }

class ArchiveOnAPackageFolder : public ::testing::TestWithParam<CollisionCase> {};

TEST_P(ArchiveOnAPackageFolder, SkipsThePackageWhoseArchiveWouldGoThere) {
  EXPECT_EQ(without_archives_on_package_folders(GetParam().names), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ArchiveOnAPackageFolder,
    ::testing::Values(CollisionCase{"either_order", {"A.zip", "b.zip", "A.zip.zip"}, {"b.zip", "A.zip.zip"}},
                      CollisionCase{"other_letter_case", {"A.ZIP.zip", "a.zip", "Été.zip", "ÉTÉ.zip.7z"},
                                    {"A.ZIP.zip", "ÉTÉ.zip.7z"}},
                      CollisionCase{"chain_keeps_the_longest", {"a.zip", "a.zip.zip", "a.zip.zip.zip"}, {"a.zip.zip.zip"}},
                      CollisionCase{"no_collision", {"a.zip", "a.7z", "b.zip.zip"}, {"a.zip", "a.7z", "b.zip.zip"}}),
    [](const auto& info) { return std::string(info.param.label); });

// A case that sets the server (or the settings) up to misbehave.
struct ServerCase {
  const char* label;
  // Rows that spoil a setting ignore the server and change CONF instead. It is called after the
  // test has published its package, so a row can also replace that package.
  void (*arrange)(test::LocalVendorServer&);
};

void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.label; }

// A download that is no usable archive leaves the installed package alone, and
// the pass does not end by calling everything up to date.
class BadDownload : public DownloadCycle, public ::testing::WithParamInterface<ServerCase> {};

TEST_P(BadDownload, LeavesInstalledFilesIntact) {
  publish("a.zip", {{"x.csv", "v1"}, {"y.csv", "v1"}});
  run({"a.zip"});
  // v2 has no y.csv. If the folder were cleaned before the archive proved usable, y.csv would
  // disappear, so its survival checks the order of these steps.
  publish("a.zip", {{"x.csv", "v2"}}, kT2);
  GetParam().arrange(server_);
  Messages messages = run({"a.zip"});
  EXPECT_EQ(messages.back().rfind("Error extracting a.zip: ", 0), 0u) << messages.back();
  EXPECT_EQ(read_text(data_ / "a" / "x.csv"), "v1");
  EXPECT_EQ(read_text(data_ / "a" / "y.csv"), "v1");
  EXPECT_TRUE(fs::exists(data_ / "a.zip"));
  // The old time stays on record, so the package still counts as outdated at the next pass.
  EXPECT_EQ(read_text(records_file_path()), R"({"a.zip": 1700000000.0})");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadDownload,
    ::testing::Values(
        ServerCase{"error_page_401",
                        [](test::LocalVendorServer& s) { s->set_package_fault(PackageFault::error_page(401)); }},
        ServerCase{"truncated_archive",
                        [](test::LocalVendorServer& s) {
                          // A zip archive keeps its central directory at the end, so the first
                          // half alone cannot be opened as an archive.
                          std::string bytes = test::zip_bytes({{"x.csv", std::string(5000, 'v')}});
                          s.add_package("a.zip", bytes.substr(0, bytes.size() / 2), kT2);
                        }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DownloadCycle, ExtractionErrorUsesTheEditionsSeparator) {
  // The French text has a space before the colon too, so the separator must come from the active
  // texts rather than be fixed as ": ".
  test::ScopedTexts french(TEXTS_FR);
  publish_named("a.zip", {"x.csv"});
  server_->set_package_fault(PackageFault::error_page(500));
  EXPECT_EQ(run({"a.zip"}).back().rfind("Erreur lors de l'extraction de a.zip : ", 0), 0u);
}

TEST_F(DownloadCycle, ConnectionDroppedInThirdDownloadWritesNoState) {
  attach_error_log(LOG_FILE);
  for (const char* name : {"a.zip", "b.zip", "c.zip"}) publish_named(name, {std::string(name) + ".csv"});
  server_->set_package_fault("c.zip", PackageFault::cut_off_after(20));
  Messages messages = run({"a.zip", "b.zip", "c.zip"});
  close_error_log();
  // One start message, two each for a and b, one for c and the error: 1 + 4 + 1 + 1 = 7.
  ASSERT_EQ(messages.size(), 7u);
  EXPECT_EQ(messages[5], "Downloading c");
  EXPECT_EQ(messages[6].rfind("Download/API Error: ", 0), 0u) << messages[6];
  EXPECT_TRUE(fs::exists(data_ / "a" / "a.zip.csv"));
  EXPECT_TRUE(fs::exists(data_ / "b" / "b.zip.csv"));
  // a.zip and b.zip are installed but not recorded, because records are saved only once the pass
  // gets through its packages. The next pass therefore fetches all three again.
  EXPECT_FALSE(fs::exists(records_file_path()));
  EXPECT_FALSE(fs::exists(PENDING_FILE));
  EXPECT_NE(read_text(LOG_FILE).find(" | ERROR | run_download_cycle | Critical error in download cycle (run_download_cycle)."),
            std::string::npos);

  server_->clear_misbehaviour();
  // Clears the log so that the GET count below covers the second pass alone.
  server_->clear_requests();
  EXPECT_EQ(run({"a.zip", "b.zip", "c.zip"}).back(), kCompleted);
  EXPECT_EQ(requests("GET").size(), 3u);
}

// The archive file is replaced as soon as the reply arrives: a connection lost
// before the first byte of the body leaves it empty, not holding the old bytes.
TEST_F(DownloadCycle, ConnectionLostBeforeTheBodyLeavesAnEmptyArchive) {
  publish_named("a.zip", {"x.csv"});
  // No pass has run yet, so the folder has to be made by hand to hold the old archive.
  fs::create_directories(data_);
  write_text(data_ / "a.zip", "left by an earlier failed extraction");
  server_->set_package_fault("a.zip", PackageFault::cut_off_after(0));
  EXPECT_EQ(run({"a.zip"}).back().rfind("Download/API Error: ", 0), 0u);
  ASSERT_TRUE(fs::exists(data_ / "a.zip"));
  EXPECT_EQ(read_text(data_ / "a.zip"), "");
}

// Failures after the package list: reported as "Download/API Error: ...", nothing written.
class OuterFailure : public DownloadCycle, public ::testing::WithParamInterface<ServerCase> {};

TEST_P(OuterFailure, EndsThePassQuietly) {
  publish_named("a.zip", {"x.csv"});
  GetParam().arrange(server_);
  Messages messages;
  // The failure must arrive as a message, not as an exception leaving run_download_cycle.
  EXPECT_NO_THROW(messages = run({"a.zip"}));
  EXPECT_EQ(messages.back().rfind("Download/API Error: ", 0), 0u) << messages.back();
  EXPECT_FALSE(fs::exists(records_file_path()));
  EXPECT_FALSE(fs::exists(data_ / "a"));
}

// A non-200 status or a missing files member counts as nothing selected, but a 200 reply of the
// wrong shape is an error. A timeout of "0" is a whole number and is reported here as well, while
// text such as "abc" throws, as the next test shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, OuterFailure,
    ::testing::Values(
        ServerCase{"list_not_json",
                         [](test::LocalVendorServer& s) { s->set_api_reply(Api::package_list, CannedReply{200, "<html>"}); }},
        ServerCase{"list_not_an_object",
                         [](test::LocalVendorServer& s) { s->set_api_reply(Api::package_list, CannedReply{200, "[1]"}); }},
        ServerCase{"files_not_an_object",
                         [](test::LocalVendorServer& s) {
                           s->set_api_reply(Api::package_list, CannedReply{200, R"({"status": "success", "files": ["a.zip"]})"});
                         }},
        ServerCase{"timeout_zero", [](test::LocalVendorServer&) { CONF.set("Network", "timeout", "0"); }},
        ServerCase{"no_cleaning_section",
                         [](test::LocalVendorServer&) {
                           // Built afresh from the other two sections so that Cleaning is absent
                           // altogether. The base URL is copied before CONF is replaced, because
                           // it depends on the running server.
                           Config without;
                           for (const char* section : {"Network", "Endpoints"}) without.add_section(section);
                           without.set("Network", "timeout", "15");
                           without.set("Endpoints", "url_zips_sub", CONF.get("Endpoints", "url_zips_sub"));
                           CONF = without;
                         }},
        ServerCase{"enabled_not_boolean", [](test::LocalVendorServer&) { CONF.set("Cleaning", "enabled", "maybe"); }},
        ServerCase{"no_protect_keywords",
                         [](test::LocalVendorServer&) { CONF.replace_section("Cleaning", {{"enabled", "True"}}); }},
        ServerCase{"server_gone", [](test::LocalVendorServer& s) { s->stop(); }}),
    [](const auto& info) { return std::string(info.param.label); });

// The list is read into memory: one that never ends fails the request at the
// client's bound, and the pass ends through its failure path.
TEST_F(DownloadCycle, AnEndlessPackageListEndsThePassAtTheBound) {
  publish_named("a.zip", {"x.csv"});
  server_->set_endless_package_list(true);
  const Messages messages = run({"a.zip"});
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], kStart);
  EXPECT_EQ(messages[1], "Download/API Error: The reply is larger than 64 MiB: the request was ended");
  EXPECT_TRUE(requests("HEAD").empty());
  EXPECT_FALSE(fs::exists(records_file_path()));
  server_->stop();  // every byte that went out is counted
  EXPECT_LT(server_->endless_list_bytes_sent(), kMaxHeldReplyBytes + test::loopback_bytes_in_flight());
}

TEST_F(DownloadCycle, UnusableTimeoutFailsBeforeAnythingIsWritten) {
  for (const char* timeout : {"abc", "1.5", ""}) {
    CONF.set("Network", "timeout", timeout);
    // Called without a sink, so a first message would have created the status file. Its absence
    // and the empty request log show that the timeout is read before the pass reports or requests
    // anything.
    EXPECT_ANY_THROW(run_download_cycle("alice", "secret", {"a.zip"}, data_.string())) << timeout;
  }
  CONF.replace_section("Network", {});
  EXPECT_ANY_THROW(run_download_cycle("alice", "secret", {"a.zip"}, data_.string()));
  EXPECT_FALSE(fs::exists(status_file_path()));
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(DownloadCycle, WithoutASinkMessagesGoToTheStatusFile) {
  publish_named("a.zip", {"x.csv"});
  // The pass must replace last_msg, of which only the latest is kept, and leave next_run alone.
  write_text(status_file_path(), R"({"next_run": 1700000000.5, "last_msg": null})");
  run_download_cycle("alice", "secret", {"a.zip"}, data_.string());
  EXPECT_EQ(read_text(status_file_path()), R"({"next_run": 1700000000.5, "last_msg": "Synchronization completed."})");
  fs::remove(status_file_path());
  // The first pass recorded the package's time, so this one skips the download. With no status
  // file to update, a new one is made with next_run as null.
  run_download_cycle("alice", "secret", {"a.zip"}, data_.string());
  EXPECT_EQ(read_text(status_file_path()), R"({"next_run": null, "last_msg": "All selected files are already up to date."})");
}

struct NameCase {
  // Serves as the test name suffix, since the package names contain dots, which GoogleTest does
  // not allow there.
  const char* label;
  const char* name;
  const char* clean;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class CleanPackageName : public ::testing::TestWithParam<NameCase> {};

TEST_P(CleanPackageName, DropsTheLastExtension) { EXPECT_EQ(clean_package_name(GetParam().name), GetParam().clean); }

// The part from the last dot on is dropped unless nothing but dots precedes it: "..zip" stays
// whole, while ".a.zip" has a letter before its last dot and becomes ".a". A trailing dot counts
// as an empty extension.
INSTANTIATE_TEST_SUITE_P(Names, CleanPackageName,
                         ::testing::Values(NameCase{"one_extension", "a.zip", "a"},
                                           NameCase{"two_extensions", "a.b.zip", "a.b"},
                                           NameCase{"no_extension", "noext", "noext"},
                                           NameCase{"dot_file_kept", ".zip", ".zip"},
                                           NameCase{"two_leading_dots_kept", "..zip", "..zip"},
                                           NameCase{"dot_file_with_extension", ".a.zip", ".a"},
                                           NameCase{"trailing_dot", "a.", "a"}),
                         [](const auto& info) { return std::string(info.param.label); });

struct FolderNameCase {
  const char* label;
  const char* name;
  bool has_folder;
};

void PrintTo(const FolderNameCase& c, std::ostream* os) { *os << c.name; }

class PackageFolderName : public ::testing::TestWithParam<FolderNameCase> {};

TEST_P(PackageFolderName, NeedsADistinctPlainCleanName) {
  EXPECT_EQ(has_package_folder_name(GetParam().name), GetParam().has_folder);
}

INSTANTIATE_TEST_SUITE_P(Names, PackageFolderName,
                         ::testing::Values(FolderNameCase{"plain", "a.zip", true},
                                           FolderNameCase{"dot_file_with_extension", ".a.zip", true},
                                           FolderNameCase{"trailing_dot", "a..zip", true},
                                           FolderNameCase{"no_extension", "noext", false},
                                           FolderNameCase{"dot_file", ".zip", false},
                                           FolderNameCase{"two_leading_dots", "..zip", false},
                                           FolderNameCase{"staging_folder", ".quillon-staging.zip", false},
                                           FolderNameCase{"staging_folder_other_case", ".QUILLON-STAGING.7z", false},
                                           FolderNameCase{"staging_prefix_only", ".quillon-staging.x.zip", true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quillon
