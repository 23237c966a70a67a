// The login check through the login button and at start-up, against the local
// vendor server: the two warning boxes, the four results and their reactions.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "core/globals.h"
#include "tests/support/test_texts.h"
#include "tests/window/window_fixture.h"
#include "texts/text_set.h"
#include "window/main_thread.h"

namespace quillon::test {
namespace {

using std::chrono::milliseconds;
using vendor_server::Api;
using vendor_server::CannedReply;

// Counts the times "creds.dat" is written in the data folder.
class CredentialsWrites {
 public:
  // Non-blocking, so that count() can read until the queue is empty without hanging when nothing
  // was written.
  CredentialsWrites() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // The folder is watched rather than the file, so the file need not exist yet. The two events
    // cover a file written in place and one renamed into place.
    inotify_add_watch(fd_, DATA_DIR.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
  }
  ~CredentialsWrites() { close(fd_); }
  // Drains the events queued since the last call and adds them to a running total, so a later call
  // never loses earlier writes.
  int count() {
    alignas(inotify_event) char buffer[4096];
    // The read fails once the queue is empty, which ends the loop. A read delivers whole events,
    // so none is split across two buffers.
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        // An event without a name has length 0. The name is padded with null bytes, and building
        // the string from a C string stops at the first one.
        if (event->len > 0 && std::string(event->name) == "creds.dat") ++count_;
        // Events vary in size: the fixed part is followed by as many bytes as its length field
        // says.
        at += sizeof(inotify_event) + event->len;
      }
    }
    return count_;
  }

 private:
  int fd_;
  int count_ = 0;
};

// Presses the login button as a user would and judges the outcome by the requests the local server
// recorded, the boxes and the log.
class LoginCheckTest : public WindowTest {
 protected:
  int requests_to(const std::string& path) {
    int count = 0;
    for (const auto& request : server_->server().requests()) count += request.path == path ? 1 : 0;
    return count;
  }
  int login_checks() { return requests_to("/api/api.php"); }
  int package_lists() { return requests_to("/api/get_files.php"); }

  // Waits until the checks and the fetches they started have ended and their
  // results have been handled on the main thread.
  void settle() {
    // One idle moment is not the end: handling a check's result may start a package-list fetch,
    // which is a new thread with a result of its own. The 100 ms let queued results be handled,
    // and the next round waits for whatever they started.
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(run_until([&] { return daemon_threads_running() == 0 && !app_->loading_files; }));
      run_for(milliseconds(100));
    }
  }

  // Text goes in at index 0, in front of anything an entry already holds. To press again with the
  // same login, invoke the button alone.
  void press_login(const std::string& user, const std::string& password) {
    app_->u_ent.invoke_subcommand("insert", {"0", user});
    app_->p_ent.invoke_subcommand("insert", {"0", password});
    invoke(app_->login_btn);
  }
};

struct EntryCase {
  const char* name;
  std::string user;
  std::string password;
  const char* box_title;  // nullptr: no box, the check runs
};

// GoogleTest finds this overload through the argument's namespace; without it a failing case would
// be printed as raw bytes.
void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.name; }

// The parameter interface is added on its own because the fixture already brings in testing::Test,
// which TestWithParam would bring in a second time.
class CredentialBoxTest : public LoginCheckTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(CredentialBoxTest, ShowsTheBoxOfTheBrokenRuleAndSendsNothing) {
  const EntryCase& c = GetParam();
  open_window();
  press_login(c.user, c.password);
  // Also needed where no check is expected: a request sent by mistake gets time to reach the
  // server before the test looks for it.
  settle();
  if (c.box_title == nullptr) {
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(count_log("Checking credentials..."), 1);
    // Guards the index used below. The text searched for runs from "user=" to "&", so a blank left
    // on either side of the name would break the match.
    ASSERT_EQ(login_checks(), 1);
    // Sent without the white space around it.
    EXPECT_NE(server_->server().requests()[0].body.find("user=" + std::string(kUser) + "&"), std::string::npos)
        << server_->server().requests()[0].body;
    return;
  }
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, c.box_title);
  EXPECT_EQ(boxes_[0].icon, "warning");
  EXPECT_EQ(boxes_[0].parent, ".");
  // The title selects the expected message: "Attention" goes with a missing entry, the other title
  // with characters that are not accepted.
  EXPECT_EQ(boxes_[0].message, std::string(c.box_title) == "Attention"
                                   ? "You must enter a Username and Password in Step 1."
                                   : "Latin characters, numbers, or symbols only (no spaces).");
  // The rule comes before the check, so a refused login leaves neither the "Checking
  // credentials..." line nor a request.
  EXPECT_TRUE(log_messages().empty());
  EXPECT_TRUE(server_->server().requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Entries, CredentialBoxTest,
    ::testing::Values(EntryCase{"BlanksAround", std::string("  ") + kUser + " \t", kPassword, nullptr},
                      EntryCase{"BlankInside", kUser, "Secret 1", "Invalid Credentials"},
                      EntryCase{"AccentedLetter", kUser, "Secrét-1", "Invalid Credentials"},
                      EntryCase{"AccentedUserName", "alicé", kPassword, "Invalid Credentials"},
                      EntryCase{"OnlyBlanks", "   ", kPassword, "Attention"},
                      EntryCase{"EmptyPassword", kUser, "", "Attention"},
                      EntryCase{"BothBroken", "al ice", "pässword", "Invalid Credentials"}),
    [](const auto& info) { return std::string(info.param.name); });

// One answer of the server and all that must follow from it: log line, box, package-list fetch and
// writes of the login file.
struct ResultCase {
  const char* name;
  std::optional<CannedReply> reply;  // nullopt: the server's own answer
  const char* password;
  std::vector<std::string> log_after_check;  // lines after "Checking credentials..."
  bool wrong_password_box;
  bool fetches;
  int saves;
};

void PrintTo(const ResultCase& c, std::ostream* out) { *out << c.name; }

class LoginResultTest : public LoginCheckTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(LoginResultTest, ReactsToTheResult) {
  const ResultCase& c = GetParam();
  // The canned reply has to be in place before the button is pressed, since the check starts with
  // the press.
  if (c.reply) server_->server().set_api_reply(Api::login_check, *c.reply);
  open_window();
  // Created after the window is open, so that only writes from the press onwards are counted.
  CredentialsWrites writes;
  press_login(kUser, c.password);
  settle();

  const std::vector<std::string> messages = log_messages();
  // Stops the test here when the log is empty, because the copy below starts at the second line.
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0], "Checking credentials...");
  std::vector<std::string> after(messages.begin() + 1, messages.end());
  // The package-list fetch logs lines of its own after the result's line.
  if (after.size() > c.log_after_check.size()) after.resize(c.log_after_check.size());
  // Surplus lines were cut off, but a list that is too short is not filled up, so a missing result
  // line still fails the comparison.
  EXPECT_EQ(after, c.log_after_check);

  if (c.wrong_password_box) {
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, "Wrong Password");
    EXPECT_EQ(boxes_[0].icon, "error");
    EXPECT_EQ(boxes_[0].parent, ".");
    EXPECT_EQ(boxes_[0].message, std::string(TEXTS_EN.wrong_password_body));
  } else {
    EXPECT_TRUE(boxes_.empty());
  }
  EXPECT_EQ(package_lists(), c.fetches ? 1 : 0);
  // Read after settle(), when the worker's write and the one on the main thread have both
  // happened.
  EXPECT_EQ(writes.count(), c.saves);
  // The closing status poll empties the result line in every case.
  EXPECT_EQ(app_->hint1.cget("-text"), "");
  EXPECT_EQ(app_->login_btn.cget("-text"), "Login");
}

// The line shared by all failed checks, whether the cause is the HTTP status, the body or an
// unknown status word.
const std::vector<std::string> kErrorLine{"Error: Communication with the server failed."};

// The HTTP status outranks the body: a "success" sent with status 500 counts as a failed check and
// saves nothing. A failed check still fetches the package list; a wrong password and a new user do
// not.
INSTANTIATE_TEST_SUITE_P(
    Results, LoginResultTest,
    ::testing::Values(
        // Saved by the worker, then again on the main thread, then the list is fetched.
        ResultCase{"Success", std::nullopt, kPassword, {"Successfully identified existing client."}, false, true, 2},
        ResultCase{"WrongPassword", std::nullopt, "Other-1", {"Error: Wrong Password for existing Username."}, true,
                   false, 0},
        ResultCase{"NewUser", CannedReply{200, R"({"status": "error", "message": "NEW_USER"})"}, kPassword, {},
                   false, false, 0},
        // The window takes "No record found" as a failed check, not as a rejection.
        ResultCase{"NoRecordFound", CannedReply{200, R"({"status": "error", "message": "No record found"})"},
                   kPassword, kErrorLine, false, true, 0},
        ResultCase{"SuccessWithStatus500", CannedReply{500, R"({"status": "success"})"}, kPassword, kErrorLine,
                   false, true, 0},
        ResultCase{"WrongPasswordWithStatus500", CannedReply{500, R"({"status": "error", "message": "WRONG_PASSWORD"})"},
                   kPassword, kErrorLine, false, true, 0},
        ResultCase{"NotJson", CannedReply{200, "<html>busy</html>", "text/html"}, kPassword, kErrorLine, false, true,
                   0},
        ResultCase{"OtherStatus", CannedReply{200, R"({"status": "maybe"})"}, kPassword, kErrorLine, false, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginCheckTest, AnAcceptedLoginIsSavedAsItWasSent) {
  // White space that is not ASCII, pasted with the login: the check trims it
  // and the server accepts; the saved login must be the one that was accepted.
  open_window();
  press_login(std::string(kUser) + "\u00A0", "\u3000" + std::string(kPassword) + "\u2003");
  settle();
  EXPECT_EQ(log_messages().at(1), "Successfully identified existing client.");
  const Json saved = saved_login();
  EXPECT_EQ(saved["u"], kUser);
  EXPECT_EQ(saved["p"], kPassword);
}

TEST_F(LoginCheckTest, NoConnectionIsACommunicationError) {
  open_window();
  // Stopped after the window is built, so it is the press that meets the missing server.
  server_->server().stop();
  press_login(kUser, kPassword);
  settle();
  EXPECT_EQ(count_log("Error: Communication with the server failed."), 1);
  EXPECT_TRUE(boxes_.empty());
}

// The second press comes before settle(), so it does not wait for the first check's result.
// Neither press may be swallowed or merged: two checks, two success lines and two list fetches are
// expected.
TEST_F(LoginCheckTest, TheButtonStaysUsableAndEachPressRunsItsOwnCheck) {
  open_window();
  press_login(kUser, kPassword);
  EXPECT_EQ(app_->login_btn.cget("-state"), "normal");
  // Not press_login() again, which would insert the name and password a second time and send them
  // doubled.
  invoke(app_->login_btn);
  settle();
  EXPECT_EQ(login_checks(), 2);
  EXPECT_EQ(count_log("Checking credentials..."), 2);
  EXPECT_EQ(count_log("Successfully identified existing client."), 2);
  EXPECT_EQ(package_lists(), 2);
}

TEST_F(LoginCheckTest, TheWrongPasswordBoxSpeaksTheEditionsLanguage) {
  for (const TextSet* set : {&TEXTS_EN, &TEXTS_FR, &TEXTS_DE, &TEXTS_GR}) {
    // In force before the window is built and until the end of the round, after the window has
    // been closed.
    ScopedTexts edition(*set);
    // The list outlives a window, so without this the second edition would find two boxes.
    boxes_.clear();
    open_window();
    press_login(kUser, "Other-1");
    settle();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, set->wrong_password_title);
    EXPECT_EQ(boxes_[0].message, set->wrong_password_body);
    EXPECT_EQ(count_log(std::string(set->wrong_password_log)), 1);
    close_window();
  }
}

// The start-up check writes the login file once when accepted, where a press of the button leads
// to two writes.
struct StartUpCase {
  const char* name;
  const char* password;
  int saves;
};

void PrintTo(const StartUpCase& c, std::ostream* out) { *out << c.name; }

class StartUpCheckTest : public LoginCheckTest, public ::testing::WithParamInterface<StartUpCase> {};

TEST_P(StartUpCheckTest, ShowsNothingAndFetchesTheListWhateverTheAnswer) {
  // Saved before the watch begins, so the test's own write is not counted. The watch in turn
  // begins before the window, whose start-up check may save.
  save_login({kUser, GetParam().password, DATA_DIR.string(), {}, std::nullopt});
  CredentialsWrites writes;
  open_window();
  settle();
  EXPECT_EQ(login_checks(), 1);
  EXPECT_EQ(package_lists(), 1);
  EXPECT_TRUE(boxes_.empty());
  // The start-up check is silent: it runs without the log line that a press of the button writes.
  EXPECT_EQ(count_log("Checking credentials..."), 0);
  EXPECT_EQ(writes.count(), GetParam().saves);
}

INSTANTIATE_TEST_SUITE_P(Answers, StartUpCheckTest,
                         ::testing::Values(StartUpCase{"Accepted", kPassword, 1},
                                           StartUpCase{"Rejected", "Other-1", 0},
                                           // Not held to the credential rule: sent as it is.
                                           StartUpCase{"BreaksTheRule", "Sécret 1", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillon::test
