// The package table: fetch, drawing, sorting, installed times and ticks.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "core/globals.h"
#include "core/state_files.h"
#include "tests/window/window_fixture.h"
#include "window/main_thread.h"

namespace quillon::test {
namespace {

using std::chrono::milliseconds;
using Names = std::vector<std::string>;

// Drives the package table as a user would: a test gives the server a list, opens the window,
// types a login, fetches, and then reads back rows, headers and log lines. The list has to be in
// place before the fetch, and download records and the time zone are set before the window opens
// where installed times matter. Later steps act on the state the fetch left behind, such as the
// shown order, the saved selection and the loading flag, so the order of calls within a test
// counts.
class PackageTableTest : public WindowTest {
 protected:
  // The window with a login typed in and the given list fetched.
  void open_with_packages(const Json& files) {
    // The list comes first because the fetch asks for it, and the login comes before the fetch
    // because a fetch without one does nothing, as NoFetchWithoutALogin shows. Callers that need a
    // time zone or download records set them before calling this.
    serve_package_list(files);
    open_window();
    log_in_fields();
    fetch_packages();
  }

  // Left to right as on the screen. The arrow at the end of each text gives the sort state: ↑
  // ascending, ↓ descending, ↕ not the sorted column.
  std::vector<std::string> headers() {
    return {app_->lbl_name_header.cget("-text"), app_->lbl_server_header.cget("-text"),
            app_->lbl_local_header.cget("-text")};
  }
};

// After a fetch the names stand in code-point order, capitals before small letters: B (0x42), C
// (0x43), a (0x61), b (0x62). A click on the name header compares lower-cased names instead.
TEST_F(PackageTableTest, AFetchListsNamesInCodePointOrderAndDrawsTwice) {
  // Added out of order and in both cases, so the expected B, C, a, b cannot simply be the order of
  // adding.
  for (const char* name : {"b.zip", "a.zip", "C.zip", "B.zip"}) server_->add_package(name, "zip");
  open_window();
  log_in_fields();
  fetch_packages();
  EXPECT_EQ(shown_names(), (Names{"B", "C", "a", "b"}));
  EXPECT_EQ(count_log("Retrieving available packages from the server..."), 1);
  // A single fetch draws the table twice and each drawing logs its count, hence 2 here against 1
  // for the line above.
  EXPECT_EQ(count_log("Displayed 4 available data packages."), 2);
  EXPECT_EQ(headers(), (Names{"Package Name ↑", "Server (Available) ↕", "Local (Downloaded) ↕"}));
  // The list behind the rows keeps the full file names; the ending is dropped for display alone.
  EXPECT_EQ(app_->current_files, (Names{"B.zip", "C.zip", "a.zip", "b.zip"}));
  EXPECT_EQ(app_->sort_col, "name");
  // One tick box variable per row, none ticked without a saved selection.
  EXPECT_EQ(app_->vars.size(), 4u);
  for (const TableRow& row : rows()) EXPECT_FALSE(row.ticked);
}

TEST_F(PackageTableTest, NoFetchWithoutALogin) {
  open_window();
  type_into(app_->u_ent, kUser);
  // A password of blanks counts as missing, although the entry is not empty.
  type_into(app_->p_ent, "   ");
  app_->refresh_file_list();
  // Gives a fetch started by mistake time to log a line or reach the server, so that the empty
  // results below mean something.
  run_for(milliseconds(300));
  EXPECT_FALSE(app_->loading_files);
  EXPECT_TRUE(log_lines().empty());
  EXPECT_TRUE(server_->server().requests().empty());
}

// Each case replaces the server's reply after one good fetch. The old rows must stay, and the
// loading flag must be cleared again.
TEST_F(PackageTableTest, AFailedFetchLogsOneLineAndKeepsTheRows) {
  struct Case {
    int status;
    std::string body;
    std::string content_type;
    std::string logged;
  };
  // The log quotes the first 60 characters: 16 for the doctype and its line break, 19 for the
  // three opening tags, 19 for the title and 6 more, so the quoted part ends in "</titl" and has a
  // line break inside.
  const std::string html = "<!DOCTYPE html>\n<html><head><title>Service unavailable</title></head><body>x</body></html>";
  // The 503 reply carries a body that claims success, which shows that the HTTP status is judged
  // before the body. The last two cases differ in the message field: without it the logged reason
  // is "Unknown".
  const Case cases[] = {
      {503, R"({"status": "success", "files": {}})", "application/json", "Retrieval Error: Server Error (HTTP 503)"},
      {200, html, "text/html", "Retrieval Error: API did not return JSON: " + html.substr(0, 60) + "..."},
      {200, R"({"status": "error"})", "application/json", "Retrieval Error: PHP Error: Unknown"},
      {200, R"({"status": "error", "message": "Maintenance"})", "application/json",
       "Retrieval Error: PHP Error: Maintenance"},
  };
  // This fetch fills the two rows and accounts for the two "Displayed 2" lines that the loop
  // expects to stay at two.
  open_with_packages({{"a.zip", "01/02/2024 10:00"}, {"b.zip", "01/02/2024 11:00"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    server_->server().set_api_reply(vendor_server::Api::package_list,
                                    vendor_server::CannedReply{c.status, c.body, c.content_type});
    // The log grows through the loop, so the count is taken anew before each fetch and compared
    // with one more afterwards.
    const int tries = count_log("Retrieving available packages from the server...");
    fetch_packages();
    // One line, line breaks of the body included.
    const std::string pane = app_->log_area.invoke_subcommand("get", {"1.0", "end-1c"});
    // The pane must end with this message, so nothing may be logged after the error. "end-1c" has
    // already left out the newline Tk keeps at the end of a text widget; the one matched here
    // belongs to the log line.
    EXPECT_TRUE(pane.ends_with("] " + c.logged + "\n")) << pane;
    EXPECT_EQ(count_log("Retrieving available packages from the server..."), tries + 1);
    // Still the two lines of the first fetch: a failed one draws nothing.
    EXPECT_EQ(count_log("Displayed 2 available data packages."), 2);
    EXPECT_EQ(shown_names(), (Names{"a", "b"}));
    EXPECT_FALSE(app_->loading_files);
  }
}

// The list is read into memory: one that never ends fails the fetch at the
// client's bound like any failed request, and the table stays as it was.
TEST_F(PackageTableTest, AnEndlessListIsAFailedFetch) {
  open_with_packages({{"a.zip", "01/02/2024 10:00"}});
  server_->server().set_endless_package_list(true);
  fetch_packages();
  const std::string pane = app_->log_area.invoke_subcommand("get", {"1.0", "end-1c"});
  EXPECT_TRUE(pane.ends_with("] Retrieval Error: The reply is larger than 64 MiB: the request was ended\n")) << pane;
  EXPECT_EQ(shown_names(), (Names{"a"}));
  EXPECT_FALSE(app_->loading_files);
}

// A reply with status "success" but no "files" key counts as an empty list and not as an error,
// and it is still drawn twice.
TEST_F(PackageTableTest, ASuccessWithoutFilesShowsAnEmptyTable) {
  server_->server().set_api_reply(vendor_server::Api::package_list,
                                  vendor_server::CannedReply{200, R"({"status": "success"})", "application/json"});
  open_window();
  log_in_fields();
  fetch_packages();
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(count_log("Displayed 0 available data packages."), 2);
  click(app_->lbl_server_header);  // nothing listed: no sort, no arrow
  EXPECT_EQ(headers(), (Names{"Package Name ↑", "Server (Available) ↕", "Local (Downloaded) ↕"}));
}

// Server times in day/month/year form are taken as UTC and shown in the local zone, so 14:30
// becomes 15:30. Other texts are shown as sent, and an empty one as "Unknown".
TEST_F(PackageTableTest, ServerAndInstalledTimesInTheLocalZone) {
  const ScopedTimeZone zone("QLN-1");  // UTC+1, no daylight saving
  // 1700000000 is 14/11/2023 22:13:20 UTC, shown as 23:13 one hour east; the fraction in d.zip
  // does not change the minute. A record that is not a number, a zero and a missing record (e.zip)
  // are the edge cases.
  write_download_records({{"a.zip", 1700000000.0}, {"b.zip", "yesterday"}, {"c.zip", 0}, {"d.zip", 1700000000.9}});
  open_with_packages({{"a.zip", "05/03/2024 14:30"},
                      {"b.zip", "2024-03-05 14:30"},
                      {"c.zip", ""},
                      {"d.zip", "5/3/2024   9:05"},
                      {"e.zip", "31/02/2024 10:00"}});
  const std::vector<TableRow> table = rows();
  // Stops the test on a wrong row count, since the loop below indexes the five expected entries by
  // table row.
  ASSERT_EQ(table.size(), 5u);
  struct Expected {
    const char* server;
    const char* local;
    const char* colour;
  };
  // "5/3/2024   9:05" shows that missing zeros and extra blanks are accepted, while 31/02/2024 is
  // no real date and stays as sent. The unreadable record of b.zip gives "Unknown" in black; zero
  // and missing records give "Never" in gray.
  const Expected expected[] = {{"05/03/2024  15:30", "14/11/2023  23:13", "black"},
                               {"2024-03-05 14:30", "Unknown", "black"},
                               {"Unknown", "Never", "gray"},
                               {"05/03/2024  10:05", "14/11/2023  23:13", "black"},
                               {"31/02/2024 10:00", "Never", "gray"}};
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(table[i].shown_name);
    EXPECT_EQ(table[i].server_text, expected[i].server);
    EXPECT_EQ(table[i].local_text, expected[i].local);
    EXPECT_EQ(table[i].local_colour, expected[i].colour);
  }
}

// Each click sorts the order now on the screen, not the fetched one, so every expected order
// builds on the step before it.
TEST_F(PackageTableTest, HeaderClicksSortStablyInBothDirections) {
  const ScopedTimeZone zone("QLN-1");
  // Server times: c first, then a and B at the same minute, then b; nothing installed.
  open_with_packages({{"a.zip", "02/01/2024 10:00"},
                      {"B.zip", "02/01/2024 10:00"},
                      {"b.zip", "03/01/2024 10:00"},
                      {"c.zip", "01/01/2024 10:00"}});
  EXPECT_EQ(shown_names(), (Names{"B", "a", "b", "c"}));

  struct Step {
    // A pointer to member names the header without an object; the click below binds it to the
    // running window.
    tk::Widget QLNVellApp::*header;
    Names order;
    Names arrows;
  };
  // The first name click gives descending order because the fetch already left the names
  // ascending; a click on another column starts ascending. In the fourth step a and B have equal
  // times and stay in that order, where a plain reversal of c, a, B, b would give b, B, a, c.
  const Step steps[] = {
      // Name descending by lower case: "b" and "B" tie and keep their order.
      {&QLNVellApp::lbl_name_header, {"c", "B", "b", "a"}, {"Package Name ↓", "Server (Available) ↕", "Local (Downloaded) ↕"}},
      {&QLNVellApp::lbl_name_header, {"a", "B", "b", "c"}, {"Package Name ↑", "Server (Available) ↕", "Local (Downloaded) ↕"}},
      {&QLNVellApp::lbl_server_header, {"c", "a", "B", "b"}, {"Package Name ↕", "Server (Available) ↑", "Local (Downloaded) ↕"}},
      {&QLNVellApp::lbl_server_header, {"b", "a", "B", "c"}, {"Package Name ↕", "Server (Available) ↓", "Local (Downloaded) ↕"}},
      // All installed keys 0: the order stays in both directions.
      {&QLNVellApp::lbl_local_header, {"b", "a", "B", "c"}, {"Package Name ↕", "Server (Available) ↕", "Local (Downloaded) ↑"}},
      {&QLNVellApp::lbl_local_header, {"b", "a", "B", "c"}, {"Package Name ↕", "Server (Available) ↕", "Local (Downloaded) ↓"}},
  };
  for (const Step& step : steps) {
    click((*app_).*step.header);
    EXPECT_EQ(shown_names(), step.order);
    EXPECT_EQ(headers(), step.arrows);
  }
  // A new fetch starts again from the names in code-point order.
  fetch_packages();
  // The last click left the installed column descending, so this shows that a fetch resets both
  // order and arrows.
  EXPECT_EQ(shown_names(), (Names{"B", "a", "b", "c"}));
  EXPECT_EQ(headers(), (Names{"Package Name ↑", "Server (Available) ↕", "Local (Downloaded) ↕"}));
}

TEST_F(PackageTableTest, ManyRowsFollowTheirPackagesThroughSortsAndNewLists) {
  const ScopedTimeZone zone("QLN-1");
  constexpr int kCount = 600;
  // Package i is published (i * 7) % kCount minutes after 01/03/2024 00:00 UTC,
  // every fifth one is installed and every third one was ticked.
  Json files = Json::object();
  Json records = Json::object();
  std::vector<std::pair<int, std::string>> by_time;
  std::map<std::string, int> minute_of;
  std::set<std::string> ticked;
  for (int i = 0; i < kCount; ++i) {
    char name[16], when[32];
    std::snprintf(name, sizeof name, "P%04d.zip", i);
    const int minute = i * 7 % kCount;
    std::snprintf(when, sizeof when, "01/03/2024 %02d:%02d", minute / 60, minute % 60);
    files[name] = when;
    if (i % 5 == 0) records[name] = 1700000000 + i;
    if (i % 3 == 0) ticked.insert(name);
    by_time.emplace_back(minute, name);
    minute_of[name] = minute;
  }
  write_download_records(records);
  save_login({kUser, kPassword, "/data", Names(ticked.begin(), ticked.end()), std::nullopt});
  serve_package_list(files);
  open_window();  // the start-up check fetches the list
  ASSERT_TRUE(run_until([&] { return !app_->loading_files && daemon_threads_running() == 0; }));
  ASSERT_TRUE(run_posted());

  const auto expect_rows = [&](const std::vector<std::string>& order) {
    const std::vector<TableRow> table = rows();
    ASSERT_EQ(table.size(), order.size());
    ASSERT_EQ(app_->vars.size(), order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::string& name = order[k];
      SCOPED_TRACE(name);
      const int minute = minute_of.at(name);
      char shown_time[32];
      std::snprintf(shown_time, sizeof shown_time, "01/03/2024  %02d:%02d", minute / 60 + 1, minute % 60);
      EXPECT_EQ(table[k].shown_name, name.substr(0, 5));
      EXPECT_EQ(table[k].server_text, shown_time);
      EXPECT_EQ(table[k].local_colour, records.contains(name) ? "black" : "gray");
      EXPECT_EQ(table[k].local_text == "Never", !records.contains(name));
      EXPECT_EQ(table[k].ticked, ticked.contains(name));
      EXPECT_EQ(app_->vars[k].first, name);
      EXPECT_EQ(app_->local_time_labels[k].second.path(), table[k].local_label.path());
    }
  };
  std::vector<std::string> by_name;
  for (const auto& item : files.items()) by_name.push_back(item.key());
  expect_rows(by_name);

  std::sort(by_time.begin(), by_time.end());
  std::vector<std::string> oldest_first;
  for (const auto& entry : by_time) oldest_first.push_back(entry.second);
  click(app_->lbl_server_header);
  expect_rows(oldest_first);
  click(app_->lbl_server_header);
  expect_rows(std::vector<std::string>(oldest_first.rbegin(), oldest_first.rend()));

  // A tick after the sort is the tick of the package shown in that row.
  const std::string newest = oldest_first.back();
  ASSERT_FALSE(ticked.contains(newest));
  invoke(rows().at(0).tick_box);
  EXPECT_TRUE(std::find(app_->saved_sel.begin(), app_->saved_sel.end(), newest) != app_->saved_sel.end());
  EXPECT_EQ(count_log("Selected for download: " + newest.substr(0, 5)), 1);
  ticked.insert(newest);

  // A shorter list and then a longer one: exactly their rows, in name order.
  Json fewer = Json::object();
  for (int i = 0; i < 40; ++i) fewer[by_name[i]] = files[by_name[i]];
  serve_package_list(fewer);
  fetch_packages();
  expect_rows(std::vector<std::string>(by_name.begin(), by_name.begin() + 40));
  serve_package_list(files);
  fetch_packages();
  expect_rows(by_name);
}

TEST_F(PackageTableTest, TheTimeColumnsFitTheWindowAtItsDefaultSize) {
  write_download_records({{"a_rather_long_package_name.zip", 1700000000.0}});
  open_with_packages({{"a_rather_long_package_name.zip", "28/12/2024 23:59"}});
  tk::call({"update"});
  ASSERT_EQ(tk::call({"winfo", "width", "."}), "620");
  const tk::Widget canvas(tk::call({"winfo", "parent", app_->file_inner_frame.path()}));
  const int inset = std::stoi(canvas.cget("-borderwidth")) + std::stoi(canvas.cget("-highlightthickness"));
  // The right edge of what the canvas shows, in the coordinates of the rows' frame.
  const int visible = std::stoi(tk::call({"winfo", "width", canvas.path()})) - inset -
                      std::stoi(tk::call({"winfo", "x", app_->file_inner_frame.path()}));
  const std::string family = tk::call({"font", "actual", app_->log_area.cget("-font"), "-family"});
  for (const tk::Widget& label : {rows().at(0).server_label, rows().at(0).local_label}) {
    const std::string text = label.cget("-text");
    SCOPED_TRACE(text + " in " + family);
    ASSERT_EQ(text.size(), std::string("dd/mm/yyyy  hh:mm").size());
    // Where the text ends: the label's place, its border and padding, the text.
    const int text_end = std::stoi(tk::call({"winfo", "x", label.path()})) +
                         std::stoi(label.cget("-borderwidth")) + std::stoi(label.cget("-padx")) +
                         std::stoi(tk::call({"font", "measure", label.cget("-font"), text}));
    EXPECT_LE(text_end, visible);
  }
}

TEST_F(PackageTableTest, ALongListStaysWithinWhatXCanPlaceAndScrollsToEveryRow) {
  constexpr int kCount = 3000;  // all rows in one frame: about 69000 pixels
  Json files = Json::object();
  for (int i = 0; i < kCount; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%04d.zip", i);
    files[name] = "01/03/2024 10:00";
  }
  open_with_packages(files);
  const tk::Widget canvas(tk::call({"winfo", "parent", app_->file_inner_frame.path()}));
  const std::vector<TableRow> table = rows();
  ASSERT_EQ(table.size(), static_cast<std::size_t>(kCount));
  // Each place of the scroll bar shows the rows that belong there, in a frame
  // that X can hold (sizes and places of 16 bits).
  for (const double place : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    SCOPED_TRACE(place);
    canvas.invoke_subcommand("yview", {"moveto", std::to_string(place)});
    run_for(milliseconds(50));
    tk::call({"update"});
    EXPECT_LE(std::stoi(tk::call({"winfo", "height", app_->file_inner_frame.path()})), 32767);
    const tk::Words view = tk::split_list(canvas.invoke_subcommand("yview"));
    // The row in the middle of the view.
    const int middle = static_cast<int>((std::stod(view[0]) + std::stod(view[1])) / 2 * kCount);
    const tk::Widget& box = table.at(static_cast<std::size_t>(std::min(middle, kCount - 1))).tick_box;
    char shown[16];
    std::snprintf(shown, sizeof shown, "P%04d", std::min(middle, kCount - 1));
    EXPECT_EQ(box.cget("-text"), shown);
    ASSERT_EQ(tk::call({"winfo", "ismapped", box.path()}), "1");
    const int canvas_top = std::stoi(tk::call({"winfo", "rooty", canvas.path()}));
    const int canvas_bottom = canvas_top + std::stoi(tk::call({"winfo", "height", canvas.path()}));
    const int box_top = std::stoi(tk::call({"winfo", "rooty", box.path()}));
    EXPECT_GE(box_top, canvas_top);
    EXPECT_LE(box_top + std::stoi(tk::call({"winfo", "height", box.path()})), canvas_bottom);
  }
  // The last row is in view at the end, and can be ticked there.
  invoke(table.back().tick_box);
  EXPECT_EQ(app_->saved_sel, (Names{"P2999.zip"}));
}

// A package without a record sorts as time 0: b (0), c (100), a (300), and the other way round on
// the second click.
TEST_F(PackageTableTest, SortByInstalledTime) {
  write_download_records({{"a.zip", 300.0}, {"c.zip", 100.0}});
  open_with_packages({{"a.zip", ""}, {"b.zip", ""}, {"c.zip", ""}});
  click(app_->lbl_local_header);
  EXPECT_EQ(shown_names(), (Names{"b", "c", "a"}));
  click(app_->lbl_local_header);
  EXPECT_EQ(shown_names(), (Names{"a", "c", "b"}));
}

// The name header shows its ascending arrow from the start, although no sort column is set until a
// list arrives.
TEST_F(PackageTableTest, AHeaderClickBeforeAnyListChangesNothing) {
  open_window();
  click(app_->lbl_name_header);
  click(app_->lbl_local_header);
  EXPECT_EQ(headers(), (Names{"Package Name ↑", "Server (Available) ↕", "Local (Downloaded) ↕"}));
  EXPECT_TRUE(app_->sort_col.empty());
}

// The display drops ".zip" and ".ZIP" but not mixed case, so "x.Zip" stays whole, while
// "a.zip.zip" loses both endings and becomes "a".
TEST_F(PackageTableTest, DisplayAndLogNamesOfTicks) {
  open_with_packages({{"DATA.ZIP", ""}, {"x.Zip", ""}, {"a.zip.zip", ""}});
  EXPECT_EQ(shown_names(), (Names{"DATA", "a", "x.Zip"}));
  struct Tick {
    std::size_t row;
    const char* logged;
  };
  // Row 0 is ticked and then cleared, which leaves row 2 as the whole selection checked at the
  // end.
  const Tick ticks[] = {{0, "Selected for download: DATA"},
                        {2, "Selected for download: x.Zip"},
                        {0, "Removed from download: DATA"}};
  for (const Tick& tick : ticks) {
    const std::size_t before = log_lines().size();
    invoke(rows().at(tick.row).tick_box);
    ASSERT_EQ(log_lines().size(), before + 1);  // exactly one line per tick
    EXPECT_EQ(log_messages().back(), tick.logged);
  }
  EXPECT_EQ(saved_login()["sel"], Json({"x.Zip"}));
  EXPECT_EQ(app_->saved_sel, (Names{"x.Zip"}));
}

TEST_F(PackageTableTest, ATickEnablesStartAndIsSaved) {
  open_with_packages({{"a.zip", ""}, {"b.zip", ""}});
  run_for(milliseconds(20));
  // The login is complete but no row is ticked, and that alone keeps the button disabled.
  EXPECT_EQ(app_->action_btn.cget("-state"), "disabled");
  invoke(rows().at(1).tick_box);
  // The tick posts a status poll, which enables the service button.
  ASSERT_TRUE(run_until([&] { return app_->action_btn.cget("-state") == "normal"; }));
  EXPECT_EQ(app_->action_btn.cget("-text"), "Start Service");
  EXPECT_EQ(app_->action_btn.cget("-bg"), "#27ae60");
  const Json saved = saved_login();
  EXPECT_EQ(saved["u"], kUser);
  // The selection is saved under the file name with its ending, not under the name shown in the
  // row.
  EXPECT_EQ(saved["sel"], Json({"b.zip"}));
}

TEST_F(PackageTableTest, ATickDuringAFetchIsNeitherLoggedNorSaved) {
  // A saved login with a selection makes the window fetch at start-up without any typing, and
  // gives the last part of the test a selection to restore.
  save_login({kUser, kPassword, "/data", {"a.zip"}, std::nullopt});
  serve_package_list({{"a.zip", ""}, {"b.zip", ""}});
  open_window();  // the start-up check fetches the list
  // All three conditions are needed: a fetch still finishing could change the flag, the rows or
  // the log that the test is about to set and compare.
  ASSERT_TRUE(run_until([&] { return rows().size() == 2 && !app_->loading_files && daemon_threads_running() == 0; }));
  ASSERT_TRUE(run_posted());  // the drawings' log lines
  const std::string saved_before = read_text(DATA_DIR / "creds.dat");
  const std::size_t lines = log_lines().size();

  app_->loading_files = true;  // a fetch under way
  invoke(rows().at(1).tick_box);
  ASSERT_TRUE(run_posted());  // what the tick posted
  EXPECT_EQ(log_lines().size(), lines);
  EXPECT_EQ(read_text(DATA_DIR / "creds.dat"), saved_before);
  // The status poll still follows: the button now sees a tick.
  EXPECT_EQ(app_->action_btn.cget("-state"), "normal");
  app_->loading_files = false;

  // The next drawing restores the boxes from the saved selection.
  fetch_packages();
  // The tick on b.zip was not saved, so the new drawing loses it and goes back to a.zip alone.
  EXPECT_TRUE(rows().at(0).ticked);
  EXPECT_FALSE(rows().at(1).ticked);
}

TEST_F(PackageTableTest, ARecordsChangeShowsAtTheNextPoll) {
  const ScopedTimeZone zone("QLN-1");
  write_download_records({{"a.zip", 1700000000.0}});
  open_with_packages({{"a.zip", ""}, {"b.zip", ""}});
  EXPECT_EQ(rows().at(1).local_text, "Never");
  run_for(milliseconds(20));

  // The service installs b.zip; the third column follows at the next timed poll.
  write_download_records({{"a.zip", 1700000000.0}, {"b.zip", 1700003600.0}});
  // Nothing calls the poll here; the window's own timer has to notice the changed file within five
  // seconds.
  ASSERT_TRUE(run_until([&] { return rows().at(1).local_text != "Never"; }, std::chrono::seconds(5)));
  // 3600 seconds after the first record, which carries the local time past midnight into the next
  // day.
  EXPECT_EQ(rows().at(1).local_text, "15/11/2023  00:13");
  EXPECT_EQ(rows().at(1).local_colour, "black");
  EXPECT_EQ(rows().at(0).local_text, "14/11/2023  23:13");

  // A half-written file changes nothing and is not read again until it changes.
  write_text(records_file_path(), "{\"a.zip\": 17");
  // Called directly, so the check below needs no wait. The last good times stay on the screen.
  app_->poll_background_status();
  EXPECT_EQ(rows().at(1).local_text, "15/11/2023  00:13");
}

}  // namespace
}  // namespace quillon::test
