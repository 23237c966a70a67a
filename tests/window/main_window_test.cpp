// The window as built: constructor order, layout, log pane, folder chooser.
#include <regex>
#include <thread>

#include "core/error_log.h"
#include "core/globals.h"
#include "core/platform.h"
#include "tests/window/window_fixture.h"
#include "window/main_thread.h"

namespace quillon::test {
namespace {

using std::chrono::milliseconds;

class MainWindowTest : public WindowTest {};

// The constructor must not leave the window half set: the status text and the disabled, gray
// service button are checked before the event loop has had a turn.
TEST_F(MainWindowTest, TheFirstPollRunsInsideTheConstructor) {
  // No event has run yet when the constructor returns: the button already has its look.
  app_ = std::make_unique<QLNVellApp>(tk::root());
  EXPECT_EQ(app_->action_btn.cget("-text"), "Start Service");
  EXPECT_EQ(app_->action_btn.cget("-state"), "disabled");
  EXPECT_EQ(app_->action_btn.cget("-fg"), "gray");
  EXPECT_EQ(app_->next_check_var.get(), "Service: Stopped");
  EXPECT_EQ(app_->login_btn.cget("-text"), "Login");
  EXPECT_EQ(tk::call({"wm", "title", "."}), "Quillon Downloader v3.0");
  EXPECT_EQ(app_->dl_path_var.get(), CONF.get("Storage", "default_data_dir"));
  // Tk reports a size of 1x1 until the window is mapped and laid out, so the geometry is read
  // after both have happened.
  ASSERT_TRUE(run_until([] { return tk::call({"winfo", "ismapped", "."}) == "1"; }));
  tk::call({"update"});
  // The answer has the form "620x760+X+Y"; the first seven characters leave out the position,
  // which may vary.
  EXPECT_EQ(tk::call({"wm", "geometry", "."}).substr(0, 7), "620x760");
}

TEST_F(MainWindowTest, TheStartUpCheckRunsOnlyWithASavedLogin) {
  struct Case {
    const char* user;
    const char* password;
    bool checks;
  };
  // A password of blanks counts as no password for the start-up check, yet it is loaded into the
  // entry unchanged.
  const Case cases[] = {{kUser, kPassword, true}, {kUser, "   ", false}, {"", kPassword, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("user '") + c.user + "' password '" + c.password + "'");
    save_login({c.user, c.password, "/data", {}, std::nullopt});
    // Drops the requests of the previous round, which would otherwise satisfy or spoil this one.
    server_->server().clear_requests();
    open_window();
    EXPECT_EQ(app_->u_ent.invoke_subcommand("get"), c.user);
    EXPECT_EQ(app_->p_ent.invoke_subcommand("get"), c.password);
    if (c.checks) {
      // The check, then the package list, whatever its answer.
      EXPECT_TRUE(run_until([&] { return server_->server().requests().size() >= 2; }));
    } else {
      // The absence of a request cannot be awaited, so the window simply gets time in which a
      // check would have shown up.
      run_for(milliseconds(700));
      EXPECT_TRUE(server_->server().requests().empty());
    }
    close_window();
  }
}

TEST_F(MainWindowTest, LayoutFollowsTheNumberedSteps) {
  open_window();
  const std::vector<tk::Widget> top = tk::root().children();
  // Four step frames, then the log pane's frame, packed in that order.
  const tk::Words packed = tk::split_list(tk::call({"pack", "slaves", "."}));
  // Must hold before the indexes below are used.
  ASSERT_EQ(packed.size(), 5u);
  EXPECT_EQ(packed[0], app_->f1.path());
  EXPECT_EQ(packed[1], app_->f2.path());
  EXPECT_EQ(packed[2], app_->f3.path());
  EXPECT_EQ(packed[3], app_->f4.path());
  // The log pane sits inside a frame of its own, so the packed widget is its parent.
  EXPECT_EQ(packed[4], tk::call({"winfo", "parent", app_->log_area.path()}));
  EXPECT_EQ(app_->f1.cget("-text"), " 1. Login Credentials ");
  EXPECT_EQ(app_->f2.cget("-text"), " 2. Folder & App Settings ");
  EXPECT_EQ(app_->f3.cget("-text"), " 3. Data Selection ");
  EXPECT_EQ(app_->f4.cget("-text"), " 4. Service Control ");
  // The data selection takes the spare height when the window grows.
  EXPECT_EQ(tk::call({"pack", "info", app_->f3.path()}).find("-expand 1") != std::string::npos, true);
  EXPECT_EQ(app_->p_ent.cget("-show"), "*");
  EXPECT_EQ(app_->forgot_lbl.cget("-text"), "Forgot my password");
  EXPECT_EQ(app_->forgot_lbl.cget("-font"), "Arial 8 underline");
  EXPECT_EQ(app_->login_btn.cget("-bg"), "#2874a6");
  EXPECT_EQ(app_->lbl_name_header.cget("-text"), "Package Name ↑");
  EXPECT_EQ(app_->lbl_server_header.cget("-text"), "Server (Available) ↕");
  EXPECT_EQ(app_->lbl_local_header.cget("-text"), "Local (Downloaded) ↕");
  EXPECT_EQ(app_->log_area.cget("-state"), "disabled");
  EXPECT_EQ(app_->log_area.cget("-height"), "5");
  EXPECT_EQ(app_->action_btn.cget("-width"), "28");
  // The f2 children: folder entry, "Browse...", "Settings".
  const std::vector<tk::Widget> step2 = app_->f2.children();
  ASSERT_EQ(step2.size(), 3u);
  // Entry and variable are tied by the variable's name, so setting the variable changes the shown
  // folder too.
  EXPECT_EQ(step2[0].cget("-textvariable"), app_->dl_path_var.name());
  EXPECT_EQ(step2[1].cget("-text"), "Browse...");
  EXPECT_EQ(step2[2].cget("-text"), "Settings");
}

TEST_F(MainWindowTest, LogLinesFromAWorkerAreStampedOnTheMainThread) {
  open_window();
  std::thread worker([this] { app_->update_log("Checking credentials..."); });
  // The join happens before any event is served, so update_log() must not wait for the main
  // thread; if it did, the test would hang here.
  worker.join();
  // The error log has it at once; the pane only after the main thread ran.
  EXPECT_NE(read_text(LOG_FILE).find("| INFO | update_log | Checking credentials..."), std::string::npos);
  EXPECT_TRUE(log_lines().empty());
  ASSERT_TRUE(wait_for_log("Checking credentials..."));
  EXPECT_TRUE(std::regex_match(log_lines().back(), std::regex(R"(\[\d\d:\d\d:\d\d\] Checking credentials\.\.\.)")));
  // A disabled text widget ignores inserts, so the pane has to be enabled for a new line; this
  // checks that it was disabled again.
  EXPECT_EQ(app_->log_area.cget("-state"), "disabled");
}

// Lines of different threads may mix in any way; what must hold is that the numbers of one thread
// appear in rising order without gaps.
TEST_F(MainWindowTest, LinesOfManyThreadsKeepEachThreadsOrder) {
  open_window();
  constexpr int kThreads = 4;
  constexpr int kLines = 150;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([this, t] {
      for (int i = 0; i < kLines; ++i) app_->update_log("w" + std::to_string(t) + " " + std::to_string(i));
    });
  }
  for (std::thread& worker : workers) worker.join();
  // Waits for 4 * 150 = 600 lines. The count is exact, so a line from anywhere else would break
  // it.
  ASSERT_TRUE(run_until([&] { return log_lines().size() == kThreads * kLines; }));
  int next[kThreads] = {};
  for (const std::string& message : log_messages()) {
    // The digit after "w" is the thread: "w2 17" belongs to thread 2 and must arrive when next[2]
    // is 17. This works for at most ten threads.
    const int t = message[1] - '0';
    EXPECT_EQ(message, "w" + std::to_string(t) + " " + std::to_string(next[t]));
    ++next[t];
  }
}

TEST_F(MainWindowTest, BrowseStoresTheChosenFolderNormalised) {
  struct Case {
    const char* system;
    const char* before;
    const char* chosen;  // "" = cancelled
    const char* after;
  };
  // Cancelling still normalises the folder already there: "C:/Data/" becomes "C:\Data" and an
  // empty one becomes ".".
  const Case cases[] = {
      {"Windows", "D:\\x", "C:/Data/Sub", "C:\\Data\\Sub"},
      {"Windows", "C:/Data/", "", "C:\\Data"},
      {"Windows", "", "", "."},
      {"Linux", "/home/u", "/srv//data/./new/../set/", "/srv/data/set"},
  };
  open_window();
  log_in_fields();
  app_->poll_background_status();  // a login in both entries enables step 2
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system) + " " + c.chosen);
    // Selects the path rules by system name, so the Windows cases run on any machine.
    set_system_name_override(c.system);
    app_->dl_path_var.set(c.before);
    std::string initial;
    // Stands in for the dialog: it notes the folder the chooser would open at and answers with the
    // case's choice.
    tk::set_directory_chooser_handler([&](const tk::DirectoryChooser& chooser) {
      initial = chooser.initial_dir;
      return std::string(c.chosen);
    });
    // Child 1 is the "Browse..." button, and child 0, read below, is the folder entry.
    invoke(app_->f2.children().at(1));
    // The chooser opens at the stored text as it stands; normalising comes afterwards.
    EXPECT_EQ(initial, c.before);
    EXPECT_EQ(app_->dl_path_var.get(), c.after);
    EXPECT_EQ(app_->f2.children().at(0).invoke_subcommand("get"), c.after);
  }
  // Removes the override so the last case's system name does not reach later tests.
  set_system_name_override(std::nullopt);
}

TEST_F(MainWindowTest, AHandlerErrorGoesToStandardErrorNotToADialog) {
  open_window();
  const tk::Widget button = tk::create("button", tk::root(), {{"-command", tk::command([] {
                                                                 throw std::runtime_error("handler failed");
                                                               })}});
  button.pack();
  // Lays out the new button, so that the click finds it on the screen.
  tk::call({"update"});
  // Counted before the click, since an error dialog would add a child to the root window.
  const std::size_t windows = tk::root().children().size();
  testing::internal::CaptureStderr();
  click(button);
  // Tk reports a handler's error from the event loop, after the click itself, so events must run
  // before the capture ends.
  run_for(milliseconds(100));
  const std::string reported = testing::internal::GetCapturedStderr();
  EXPECT_NE(reported.find("handler failed"), std::string::npos);
  EXPECT_EQ(tk::root().children().size(), windows);  // no error dialog
  // The event loop goes on.
  app_->update_log("still running");
  EXPECT_TRUE(wait_for_log("still running"));
}

}  // namespace
}  // namespace quillon::test
