// The status poll, the service button and its start and stop.
#include <ctime>

#include "core/globals.h"
#include "core/state_files.h"
#include "tests/window/window_fixture.h"

namespace quillon::test {
namespace {

using std::chrono::milliseconds;

// These tests steer the poll through the files it reads: the run flag says whether the service
// runs, and the status file says what it is doing. They mostly call poll_background_status()
// directly, so the result can be checked at once instead of after the next timed run.
class StatusPollTest : public WindowTest {
 protected:
  // The canned list must be in place before fetch_packages() asks the server for it. The two
  // packages give the table the rows and tick variables that the tests index.
  void open_with_packages() {
    serve_package_list({{"a.zip", ""}, {"b.zip", ""}});
    open_window();
    log_in_fields();
    fetch_packages();
  }
  std::filesystem::path flag() { return DATA_DIR / "run.flag"; }
  std::filesystem::path autostart_entry() { return home_->home() / ".config/autostart/quillon_vell.desktop"; }
};

// The cases share one window, so a look left over from the previous case must be replaced by the
// poll itself. A tick matters to the button just while the service is stopped; when the flag
// exists, the button can be pressed with or without one.
TEST_F(StatusPollTest, TheButtonsThreeLooksAndTheNextSyncLine) {
  // In a POSIX zone string the sign is reversed: "QLN-1" lies one hour east of UTC, so 22:13:20
  // UTC must show as 23:13:20.
  const ScopedTimeZone zone("QLN-1");
  const std::time_t next_run = 1700000000;  // 22:13:20 UTC
  struct Case {
    const char* what;
    bool flag;
    std::optional<std::string> status;  // the file's text; nullopt: no file
    bool ticked;
    const char* text;
    const char* state;
    const char* bg;
    const char* fg;
    const char* line;  // nullptr: the line keeps its text
  };
  // A missing status file, a null or zero next_run and an unusable file are three different
  // situations. The last two rows cannot be read as a time, so the line stays as it was, while the
  // button still follows the flag. The fraction .75 is dropped from the shown time.
  const Case cases[] = {
      {"stopped, no tick", false, std::nullopt, false, "Start Service", "disabled", "#d9d9d9", "gray",
       "Service: Stopped"},
      {"stopped, a tick", false, std::nullopt, true, "Start Service", "normal", "#27ae60", "white",
       "Service: Stopped"},
      {"running, no status file", true, std::nullopt, false, "Stop Service", "normal", "#c0392b", "white",
       "Service: Starting..."},
      {"running, next_run null", true, R"({"next_run": null, "last_msg": null})", true, "Stop Service", "normal",
       "#c0392b", "white", "Service: Synchronization in progress..."},
      {"running, next_run 0", true, R"({"next_run": 0})", false, "Stop Service", "normal", "#c0392b", "white",
       "Service: Synchronization in progress..."},
      {"running, next_run a time", true, R"({"next_run": )" + std::to_string(next_run) + ".75}", false,
       "Stop Service", "normal", "#c0392b", "white", "Next Sync: ~23:13:20"},
      {"running, half-written status", true, R"({"next_run": 17)", false, "Stop Service", "normal", "#c0392b",
       "white", nullptr},
      {"running, next_run a text", true, R"({"next_run": "soon"})", false, "Stop Service", "normal", "#c0392b",
       "white", nullptr},
  };
  open_with_packages();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files are removed first, because a case without a flag or status would otherwise
    // inherit the files of the one before.
    std::filesystem::remove(flag());
    std::filesystem::remove(status_file_path());
    if (c.flag) write_text(flag(), "active");
    if (c.status) write_text(status_file_path(), *c.status);
    app_->vars.at(0).second.set_bool(c.ticked);
    // A marker text makes "left unchanged" distinguishable from "written again with the same
    // words".
    app_->next_check_var.set("earlier line");
    app_->poll_background_status();
    EXPECT_EQ(app_->action_btn.cget("-text"), c.text);
    EXPECT_EQ(app_->action_btn.cget("-state"), c.state);
    EXPECT_EQ(app_->action_btn.cget("-bg"), c.bg);
    EXPECT_EQ(app_->action_btn.cget("-fg"), c.fg);
    EXPECT_EQ(app_->next_check_var.get(), c.line ? c.line : "earlier line");
  }
}

// The first pass empties the password, the second types it again, so the widgets are seen going
// off and coming back. The user name stays filled throughout: one empty entry is enough to disable
// them.
TEST_F(StatusPollTest, EmptyLoginEntriesDisableStepTwoAndTheTicks) {
  open_with_packages();
  // The hints get a text before the loop so that their clearing can be seen. They are not filled
  // again, so the second pass checks that they stay empty.
  app_->hint1.configure({{"-text", "Login successful!"}});
  app_->hint3.configure({{"-text", "hint"}});
  for (const bool with_login : {false, true}) {
    SCOPED_TRACE(with_login);
    if (!with_login) app_->p_ent.invoke_subcommand("delete", {"0", "end"});
    if (with_login) type_into(app_->p_ent, kPassword);
    app_->poll_background_status();
    const std::string expected = with_login ? "normal" : "disabled";
    for (const tk::Widget& widget : app_->f2.children()) EXPECT_EQ(widget.cget("-state"), expected);
    for (const TableRow& row : rows()) {
      EXPECT_EQ(row.tick_box.cget("-state"), expected);
      EXPECT_EQ(row.local_label.cget("-state"), "normal");  // the time labels are left alone
    }
    EXPECT_EQ(app_->hint1.cget("-text"), "");
    EXPECT_EQ(app_->hint3.cget("-text"), "");
  }
}

// A message is logged when it differs from the last one reported. The empty message is neither
// logged nor remembered, so the "A" after it still counts as a repeat and the six polls leave
// three lines.
TEST_F(StatusPollTest, EachNewServiceMessageIsLoggedOnce) {
  open_window();
  write_text(flag(), "active");
  for (const char* message : {"A", "A", "B", "A", "", "A"}) {
    write_status_file({Json(1700000000.0), Json(message)});
    app_->poll_background_status();
  }
  // Log lines reach the pane through the event loop, so it has to turn before the pane is read.
  run_for(milliseconds(20));
  EXPECT_EQ(log_messages(), (std::vector<std::string>{"A", "B", "A"}));
  EXPECT_EQ(app_->last_reported_msg, "A");
}

TEST_F(StatusPollTest, RunsOnDemandLeaveOneTimedRunPending) {
  open_window();
  int runs = 0;
  // Every run reads the user name entry; count those reads.
  tk::call({"trace", "add", "execution", app_->u_ent.path(), "enter", tk::command([&] { ++runs; })});
  for (int i = 0; i < 10; ++i) app_->poll_background_status();
  EXPECT_EQ(runs, 10);
  run_for(milliseconds(4500));
  EXPECT_EQ(runs, 11);  // one timed run 3 s after the last run on demand, not ten
}

TEST_F(StatusPollTest, APollThatFindsNothingNewChangesNoWidget) {
  const ScopedTimeZone zone("QLN-1");
  write_download_records({{"a.zip", 1700000000}});
  write_text(flag(), "active");
  write_status_file({Json(1700000000), Json("Round done.")});
  open_with_packages();
  app_->poll_background_status();  // shows the state once
  // Counts every "configure" of the widgets a poll may change, and every write
  // of the next-sync line.
  tk::call({"set", "::configured", "0"});
  tk::call({"proc", "count_configure", "command op",
            "if {[lindex $command 1] eq {configure}} { incr ::configured }"});
  std::vector<tk::Widget> watched{app_->hint1, app_->hint3, app_->login_btn, app_->action_btn};
  for (const tk::Widget& widget : app_->f2.children()) watched.push_back(widget);
  for (const TableRow& row : rows()) watched.insert(watched.end(), {row.tick_box, row.local_label});
  for (const tk::Widget& widget : watched)
    tk::call({"trace", "add", "execution", widget.path(), "enter", "count_configure"});
  int line_writes = 0;
  tk::call({"trace", "add", "variable", app_->next_check_var.name(), "write",
            tk::command([&] { ++line_writes; })});
  const auto configured = [] { return std::stoi(tk::call({"set", "::configured"})); };

  for (int i = 0; i < 3; ++i) app_->poll_background_status();
  EXPECT_EQ(configured(), 0);
  EXPECT_EQ(line_writes, 0);
  EXPECT_EQ(count_log("Round done."), 1);

  // What changed is shown, and only that.
  write_status_file({Json(1700003600), Json("Round done.")});
  app_->poll_background_status();
  EXPECT_EQ(line_writes, 1);
  EXPECT_EQ(app_->next_check_var.get(), "Next Sync: ~00:13:20");
  EXPECT_EQ(configured(), 0);
  app_->p_ent.invoke_subcommand("delete", {"0", "end"});
  app_->poll_background_status();
  // The three folder widgets and the two tick boxes are disabled.
  EXPECT_EQ(configured(), 5);
  for (const TableRow& row : rows()) EXPECT_EQ(row.tick_box.cget("-state"), "disabled");
}

// The steps build on each other: the stop needs the service that the start left running, and the
// refused stop must leave it intact for the accepted one.
TEST_F(StatusPollTest, StartThenStopThroughTheButton) {
  open_with_packages();
  invoke(rows().at(0).tick_box);
  // Tk ignores invoke on a disabled button, so the test waits until the tick has enabled it and
  // ends here if that does not happen.
  ASSERT_TRUE(run_until([&] { return app_->action_btn.cget("-state") == "normal"; }));

  invoke(app_->action_btn);  // Start Service
  EXPECT_EQ(read_text(flag()), "active");
  EXPECT_TRUE(std::filesystem::exists(autostart_entry()));
  // The selection is saved under the package's file name, not the shortened name shown in the
  // table.
  EXPECT_EQ(saved_login()["sel"], Json({"a.zip"}));
  EXPECT_EQ(app_->action_btn.cget("-text"), "Stop Service");
  EXPECT_EQ(app_->next_check_var.get(), "Service: Starting...");
  EXPECT_TRUE(wait_for_log("Background service started successfully."));
  EXPECT_TRUE(boxes_.empty());  // a start asks nothing

  // Stop, answered No: nothing changes.
  box_answer_ = "no";
  invoke(app_->action_btn);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, "Confirm Stop");
  EXPECT_EQ(boxes_[0].icon, "question");
  EXPECT_EQ(boxes_[0].type, "yesno");
  EXPECT_EQ(boxes_[0].parent, ".");
  EXPECT_EQ(boxes_[0].message,
            "Are you sure you want to stop the service?\n\n"
            "WARNING: If you stop the service, your files will NO LONGER update automatically.\n\n"
            "If you just want the updates to continue in the background, click 'No' and close the QLN "
            "application window (from the X on the top right).\n\n"
            "Are you sure you want to proceed with stopping?");
  EXPECT_TRUE(std::filesystem::exists(flag()));
  EXPECT_EQ(app_->action_btn.cget("-text"), "Stop Service");

  // Stop, answered Yes.
  box_answer_ = "yes";
  write_status_file({Json(1700000000.0), Json(nullptr)});
  invoke(app_->action_btn);
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(flag()));
  EXPECT_FALSE(std::filesystem::exists(status_file_path()));
  EXPECT_FALSE(std::filesystem::exists(autostart_entry()));
  EXPECT_EQ(app_->action_btn.cget("-text"), "Start Service");
  EXPECT_EQ(app_->action_btn.cget("-bg"), "#27ae60");
  EXPECT_EQ(app_->next_check_var.get(), "Service: Stopped");
  EXPECT_TRUE(wait_for_log("Background service terminated by user."));
}

TEST_F(StatusPollTest, OtherActionsDoNothing) {
  // No package list is fetched, so the log starts empty and a single line from the action would
  // show.
  open_window();
  app_->handle_action("restart");
  // Gives a queued log line the chance to appear; checking at once could miss it.
  run_for(milliseconds(20));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(log_lines().empty());
  EXPECT_FALSE(std::filesystem::exists(flag()));
}

}  // namespace
}  // namespace quillon::test
