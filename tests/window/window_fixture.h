#pragma once
// A real main window on a test display, in a temporary HOME, against the local
// vendor server; helpers that drive it as a user would and read it back.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/credentials.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vendor_server_fixture.h"
#include "window/qlnvell_app.h"
#include "window/tk.h"

namespace quillon::test {

// The account the local server knows.
inline constexpr const char* kUser = "alice";
inline constexpr const char* kPassword = "Secret-1";

// One drawn row of the package table.
struct TableRow {
  std::string shown_name;
  std::string server_text;
  std::string local_text;
  std::string local_colour;
  bool ticked = false;
  tk::Widget tick_box;
  tk::Widget server_label;
  tk::Widget local_label;
};

// The process's time zone for one scope.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::string old_;
  bool had_ = false;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the window as start-up does and waits until it is on the screen.
  QLNVellApp& open_window();
  QLNVellApp& app() { return *app_; }
  // Waits for the window's workers, then destroys the window and starts Tk afresh.
  void close_window();

  // Runs the event loop until `done` holds; false when `timeout` passes first.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(15));
  // Runs the event loop for a while.
  void run_for(std::chrono::milliseconds time);
  // Runs the event loop until everything posted to the main thread before the
  // call has run; false when `timeout` passes first.
  bool run_posted(std::chrono::milliseconds timeout = std::chrono::seconds(15));

  // The log pane's lines, and the same without their "[HH:MM:SS] " stamps.
  std::vector<std::string> log_lines();
  std::vector<std::string> log_messages();
  int count_log(const std::string& message);
  // Waits until `message` stands in the log pane `times` times.
  bool wait_for_log(const std::string& message, int times = 1);

  // A user's actions.
  void type_into(const tk::Widget& entry, const std::string& text);
  void click(const tk::Widget& widget);    // pointer over the widget, button 1 pressed and released
  void invoke(const tk::Widget& widget);   // a button or tick box pressed
  void log_in_fields(const std::string& user = kUser, const std::string& password = kPassword);
  // Fetches the package list through the window and waits for both drawings.
  void fetch_packages();

  std::string cget(const tk::Widget& widget, const char* option) { return widget.cget(option); }
  std::vector<TableRow> rows();
  std::vector<std::string> shown_names();

  // "creds.dat" as the window would find it.
  void save_login(const CredentialsRecord& record);
  Json saved_login();

  // The package list that the server sends, given as its "files" object.
  void serve_package_list(const Json& files);

  std::unique_ptr<TempHome> home_;
  std::unique_ptr<LocalVendorServer> server_;
  std::unique_ptr<QLNVellApp> app_;
  // Every message box shown, and the answer the "user" gives.
  std::vector<tk::MessageBox> boxes_;
  std::string box_answer_ = "ok";
};

}  // namespace quillon::test
