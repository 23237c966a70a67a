#pragma once
// A small typed layer over the Tcl/Tk 8.6 C API: one interpreter on the main
// thread, widgets and variables by handle, C++ callbacks as Tcl commands,
// timers, and the modal boxes the window shows.
//
// Every command is run as a list of words (Tcl_EvalObjv), so text that the user
// typed or the server sent is never parsed as Tcl. Everything here must be
// called on the main thread (see window/main_thread.h for other threads).
#include <tcl.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon::tk {

// A Tcl command that failed; what() is the interpreter's result.
class TclError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The words of one command, each passed as it is.
using Words = std::vector<std::string>;
// Widget options as "-name", value pairs, in order.
using Options = std::vector<std::pair<std::string, std::string>>;

// Creates the interpreter with Tk on the calling thread, which becomes the main
// thread. Throws TclError when Tk cannot start (no display).
void start(const char* argv0);
// Destroys the root window and deletes the interpreter (tests start afresh).
void stop();
// The interpreter; nullptr before start().
Tcl_Interp* interp();

// Runs one command; returns its result. Throws TclError.
std::string call(const Words& words);
// The Tcl list whose items are `items` (font descriptions, padding pairs).
std::string list(const Words& items);
// The items of a Tcl list. Throws TclError when `text` is no list.
Words split_list(std::string_view text);

// UTF-8 text in lower case by Tcl's case tables, which end at U+FFFF; other
// characters and bytes that are not UTF-8 stay as they are.
std::string to_lower(std::string_view text);

// A font description: (family, size in points[, style]).
std::string font(std::string_view family, int size, std::string_view style = {});
// A padding pair (before, after) in pixels.
std::string pad(int before, int after);

// A C++ function as a new Tcl command; returns the command's name. It lives
// as long as the interpreter. An exception thrown by `fn` becomes a Tcl error,
// which Tk reports through its background-error handler when no caller waits.
std::string command(std::function<void()> fn);

class Widget {
 public:
  Widget() = default;
  explicit Widget(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  bool valid() const { return !path_.empty(); }

  // "$path subcommand args...".
  std::string invoke_subcommand(std::string_view subcommand, const Words& args = {}) const;
  void configure(const Options& options) const;
  // Configures only the options whose value differs from the one set; a widget
  // shown unchanged is not redrawn. Returns whether anything was set.
  bool configure_changed(const Options& options) const;
  std::string cget(std::string_view option) const;
  void pack(const Options& options = {}) const;
  void grid(const Options& options) const;
  // A Tk binding that runs `fn`, replacing the event's earlier bindings.
  void bind(std::string_view event, std::function<void()> fn) const;
  // The direct children, in creation order ("winfo children").
  std::vector<Widget> children() const;
  // The Tk class ("Checkbutton", "TEntry", ...).
  std::string widget_class() const;
  bool exists() const;
  void destroy() const;
  // No input context for a widget that takes no typed text (window/input_context.h).
  void skip_input_method() const;

 private:
  std::string path_;
};

// The root window ".".
Widget root();
// A new widget of `type` ("label", "ttk::entry", ...) under `parent`, with a
// path of its own.
Widget create(std::string_view type, const Widget& parent, const Options& options = {});

// A global Tcl variable, for the -variable and -textvariable of widgets.
class Variable {
 public:
  Variable() = default;
  // A new variable with a name of its own, set to `initial`.
  static Variable create(std::string_view initial = {});

  const std::string& name() const { return name_; }
  bool valid() const { return !name_.empty(); }
  std::string get() const;
  // The value read as a Tcl boolean ("1", "true", "yes", "on", ...).
  bool get_bool() const;
  void set(std::string_view value) const;
  void set_bool(bool value) const { set(value ? "1" : "0"); }
  // Removes the variable from the interpreter.
  void unset() const;

 private:
  explicit Variable(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

// One timed run at most: arming again cancels the pending run first.
class Timer {
 public:
  Timer() = default;
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void arm(int milliseconds, std::function<void()> fn);
  void cancel();
  bool pending() const { return token_ != nullptr; }

 private:
  static void fire(ClientData data);
  Tcl_TimerToken token_ = nullptr;
  std::function<void()> fn_;
};

// A one-shot timer that nobody cancels.
void after(int milliseconds, std::function<void()> fn);

// A modal tk_messageBox.
struct MessageBox {
  std::string parent = ".";
  std::string icon;   // "info", "warning", "error", "question"
  std::string type;   // "ok", "yesno"
  std::string title;
  std::string message;
};
// Shows the box and returns the button pressed ("ok", "yes", "no").
std::string message_box(const MessageBox& box);
// Tests answer the boxes themselves; an empty handler restores the real box.
using MessageBoxHandler = std::function<std::string(const MessageBox&)>;
void set_message_box_handler(MessageBoxHandler handler);

// The folder chooser (tk_chooseDirectory); "" when the user cancels.
struct DirectoryChooser {
  std::string parent = ".";
  std::string initial_dir;
};
std::string choose_directory(const DirectoryChooser& chooser);
using DirectoryChooserHandler = std::function<std::string(const DirectoryChooser&)>;
void set_directory_chooser_handler(DirectoryChooserHandler handler);

// Hands an error of a callback to Tk's background-error report.
void report_background_error(std::string_view message);

// Runs the event loop until the root window is destroyed.
void run_event_loop();

}  // namespace quillon::tk
