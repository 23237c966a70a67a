#include "tests/window/window_fixture.h"

#include <stdlib.h>
#include <tcl.h>

#include <ctime>
#include <map>
#include <thread>

#include "core/config_file.h"
#include "core/error_log.h"
#include "core/globals.h"
#include "tests/support/x_display.h"
#include "window/main_thread.h"

namespace quillon::test {
namespace {

// Keysyms of the characters the tests type that are not letters or digits.
const std::map<char, std::string>& punctuation_keysyms() {
  // Characters missing here are not an error: type_into() inserts them directly, without key
  // events.
  static const std::map<char, std::string> keysyms{
      {' ', "space"},  {'-', "minus"},      {'_', "underscore"}, {'.', "period"}, {'/', "slash"},
      {':', "colon"},  {'!', "exclam"},     {'@', "at"},         {'#', "numbersign"}, {'*', "asterisk"},
      {'+', "plus"},   {'=', "equal"},      {',', "comma"},      {'~', "asciitilde"}};
  return keysyms;
}

}  // namespace

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  if (const char* current = getenv("TZ")) {
    had_ = true;
    // The value is copied before setenv(), which may invalidate the pointer that getenv()
    // returned.
    old_ = current;
  }
  setenv("TZ", zone, 1);
  tzset();
}

// An unset TZ and an empty one mean different things to the C library, so a variable that was
// absent is removed again instead of being set to "".
ScopedTimeZone::~ScopedTimeZone() {
  if (had_)
    setenv("TZ", old_.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// The order matters: the display must exist before Tk starts, and the temporary home before the
// log, the configuration and the flag file are set up.
void WindowTest::SetUp() {
  ensure_x_display();
  home_ = std::make_unique<TempHome>();
  attach_error_log(LOG_FILE);
  CONF = get_config();
  write_text(DATA_DIR / "guide_seen.flag", "seen");  // the guide's grab would hold back the test's input
  vendor_server::ServerOptions options;
  options.accounts = {{kUser, kPassword}};
  server_ = std::make_unique<LocalVendorServer>(options);
  APP_PATH = "/bin/true";  // the "service" that Start launches ends at once
  tk::start("window_tests");
  start_main_thread_queue();
  // The handler answers at once, so no box blocks the event loop waiting for a user. It captures
  // this fixture, which is why TearDown replaces it with an empty one.
  tk::set_message_box_handler([this](const tk::MessageBox& box) {
    boxes_.push_back(box);
    return box_answer_;
  });
}

// The results of the waits are ignored: if a worker is still running after the default 15 seconds,
// the teardown goes on. The queue stops before the window is destroyed, so no posted work can
// reach a dead window.
void WindowTest::TearDown() {
  // Workers of the window must end before the window goes.
  run_until([] { return daemon_threads_running() == 0; });
  run_for(std::chrono::milliseconds(20));
  stop_main_thread_queue();
  app_.reset();
  tk::set_message_box_handler({});
  tk::set_directory_chooser_handler({});
  tk::stop();
  close_error_log();
  server_.reset();
  home_.reset();
}

QLNVellApp& WindowTest::open_window() {
  app_ = std::make_unique<QLNVellApp>(tk::root());
  EXPECT_TRUE(run_until([] { return tk::call({"winfo", "ismapped", "."}) == "1"; }));
  tk::call({"update"});
  return *app_;
}

// Tk is restarted because a later open_window() needs a fresh root. The home, the server and the
// recorded boxes stay, so a test can reopen the window on what the first one saved.
void WindowTest::close_window() {
  run_until([] { return daemon_threads_running() == 0; });
  run_for(std::chrono::milliseconds(20));
  // What is still queued would reach the window after it is gone: dropped, as in TearDown.
  stop_main_thread_queue();
  app_.reset();
  tk::stop();
  tk::start("window_tests");
  start_main_thread_queue();
}

bool WindowTest::run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the deadline, so one that already holds returns true without
  // handling an event. The deadline is looked at between events; a slow handler can therefore
  // overrun it.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Without DONT_WAIT Tcl could block until the next event and miss the deadline. The short
    // sleep is taken just when nothing was ready, to avoid a busy loop.
    if (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void WindowTest::run_for(std::chrono::milliseconds time) {
  const auto deadline = std::chrono::steady_clock::now() + time;
  // The extra second keeps the time-out behind the deadline in the condition, so the wait ends by
  // the condition in the normal case.
  run_until([deadline] { return std::chrono::steady_clock::now() >= deadline; }, time + std::chrono::seconds(1));
}

bool WindowTest::run_posted(std::chrono::milliseconds timeout) {
  // Posts run in order: once this one has run, so has everything posted before it.
  auto ran = std::make_shared<bool>(false);
  post_to_main_thread([ran] { *ran = true; });
  return run_until([&] { return *ran; }, timeout);
}

std::vector<std::string> WindowTest::log_lines() {
  std::vector<std::string> lines;
  // "end-1c" leaves out the newline that a Tk text widget keeps at its end.
  const std::string text = app_->log_area.invoke_subcommand("get", {"1.0", "end-1c"});
  std::size_t start = 0;
  // A final newline adds no empty line, but an empty line in the middle is kept: "a\n\nb\n" gives
  // "a", "" and "b".
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> WindowTest::log_messages() {
  std::vector<std::string> messages;
  // The stamp "[HH:MM:SS] " is 11 characters long: 8 for the time, 2 brackets and a blank. Shorter
  // lines are returned whole.
  for (const std::string& line : log_lines()) messages.push_back(line.size() >= 11 ? line.substr(11) : line);
  return messages;
}

int WindowTest::count_log(const std::string& message) {
  int count = 0;
  for (const std::string& line : log_messages()) count += line == message ? 1 : 0;
  return count;
}

// More than the wanted number also satisfies the wait; a test that must rule out repeats compares
// count_log() or log_messages().
bool WindowTest::wait_for_log(const std::string& message, int times) {
  return run_until([&] { return count_log(message) >= times; });
}

// Text goes in at the insertion cursor and existing content is not cleared. Tk delivers key events
// to the window with the focus, so the focus is forced and processed before the first key.
void WindowTest::type_into(const tk::Widget& entry, const std::string& text) {
  tk::call({"focus", "-force", entry.path()});
  tk::call({"update"});
  for (char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    const auto named = punctuation_keysyms().find(c);
    if (!plain && named == punctuation_keysyms().end()) {
      entry.invoke_subcommand("insert", {"insert", std::string(1, c)});
      continue;
    }
    const std::string keysym = plain ? std::string(1, c) : named->second;
    tk::call({"event", "generate", entry.path(), "<KeyPress>", "-keysym", keysym});
    tk::call({"event", "generate", entry.path(), "<KeyRelease>", "-keysym", keysym});
  }
  tk::call({"update"});
}

void WindowTest::click(const tk::Widget& widget) {
  // Tk's button bindings act on a release just when the pointer has entered the widget and the
  // press began there, so the three events must come in this order.
  tk::call({"event", "generate", widget.path(), "<Enter>", "-x", "4", "-y", "4"});
  tk::call({"event", "generate", widget.path(), "<ButtonPress-1>", "-x", "4", "-y", "4"});
  tk::call({"event", "generate", widget.path(), "<ButtonRelease-1>", "-x", "4", "-y", "4"});
  tk::call({"update"});
}

// Runs the widget's command without pointer events; a disabled button or tick box ignores it.
void WindowTest::invoke(const tk::Widget& widget) {
  widget.invoke_subcommand("invoke");
  tk::call({"update"});
}

void WindowTest::log_in_fields(const std::string& user, const std::string& password) {
  type_into(app_->u_ent, user);
  type_into(app_->p_ent, password);
}

void WindowTest::fetch_packages() {
  // The count is taken before the fetch, so that older lines are not mistaken for the fetch's own.
  // A failed ASSERT below leaves this helper but not the test that called it.
  const int drawn = static_cast<int>(log_messages().size());
  app_->refresh_file_list();
  ASSERT_TRUE(run_until([&] { return !app_->loading_files && daemon_threads_running() == 0; }));
  // Each drawing posts its log line, so the lines stand behind the end of the
  // fetch: wait for them too.
  ASSERT_TRUE(run_posted());
  ASSERT_GT(static_cast<int>(log_messages().size()), drawn);
}

std::vector<TableRow> WindowTest::rows() {
  std::vector<TableRow> result;
  const std::vector<tk::Widget> widgets = app_->file_inner_frame.children();
  for (std::size_t i = 0; i + 2 < widgets.size(); i += 3) {
    TableRow row;
    row.tick_box = widgets[i];
    row.server_label = widgets[i + 1];
    row.local_label = widgets[i + 2];
    row.shown_name = widgets[i].cget("-text");
    row.ticked = tk::call({"set", widgets[i].cget("-variable")}) == "1";
    row.server_text = widgets[i + 1].cget("-text");
    row.local_text = widgets[i + 2].cget("-text");
    row.local_colour = widgets[i + 2].cget("-fg");
    result.push_back(row);
  }
  return result;
}

std::vector<std::string> WindowTest::shown_names() {
  std::vector<std::string> names;
  for (const TableRow& row : rows()) names.push_back(row.shown_name);
  return names;
}

void WindowTest::save_login(const CredentialsRecord& record) { write_credentials(record); }

Json WindowTest::saved_login() {
  const std::optional<Json> record = read_credentials_object(get_hardware_fernet());
  // A record that cannot be read comes back as a null value, so a comparison in the test fails
  // instead of an empty optional being used.
  return record ? *record : Json();
}

// Replaces the server's reply to package list requests, so it must be called before the fetch that
// should see it.
void WindowTest::serve_package_list(const Json& files) {
  Json reply = {{"status", "success"}, {"files", files}};
  server_->server().set_api_reply(vendor_server::Api::package_list,
                                  vendor_server::CannedReply{200, reply.dump(), "application/json"});
}

}  // namespace quillon::test
