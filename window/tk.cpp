#include "window/tk.h"

#include <tk.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <utility>

#include "core/error_log.h"
#include "core/utf8.h"
#include "window/input_context.h"
#include "window/script_library.h"

namespace quillon::tk {
namespace {

Tcl_Interp* g_interp = nullptr;
// One counter serves widgets, variables and commands, so a generated name is not given out twice
// in a run.
std::atomic<unsigned long> g_serial{0};
// While empty, Tk's own dialogs are used; a handler that is set answers in their place.
MessageBoxHandler g_message_box_handler;
DirectoryChooserHandler g_directory_chooser_handler;

std::string next_name(std::string_view prefix) { return std::string(prefix) + std::to_string(++g_serial); }

// Turns use before start() or after stop() into an exception instead of a null pointer handed to
// Tcl.
Tcl_Interp* checked_interp() {
  if (g_interp == nullptr) throw TclError("Tk is not started");
  return g_interp;
}

// Passes the length, as a string_view need not end in a zero. The new object has no reference yet:
// the caller takes one or hands it to something that does.
Tcl_Obj* new_string_obj(std::string_view text) {
  return Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
}

std::string result_text(Tcl_Interp* interp) { return Tcl_GetStringResult(interp); }

// The commands made by command(): the function is owned by the command.
int run_command(ClientData data, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
  auto* fn = static_cast<std::function<void()>*>(data);
  try {
    (*fn)();
    return TCL_OK;
  } catch (...) {
    // An exception must not unwind through Tcl's C frames, so its description becomes the
    // command's result and Tcl handles it like any script error.
    Tcl_SetObjResult(interp, new_string_obj(describe_current_exception()));
    return TCL_ERROR;
  }
}

// Tcl calls this when the command is deleted or its interpreter goes, which is what frees the
// function.
void delete_command(ClientData data) { delete static_cast<std::function<void()>*>(data); }

// One-shot timers still pending; dropped when the interpreter stops.
struct OneShot {
  Tcl_TimerToken token = nullptr;
  std::function<void()> fn;
};
// The set owns its entries: a shot is freed either when it fires or in stop().
std::set<OneShot*>& one_shots() {
  static std::set<OneShot*> pending;
  return pending;
}

// For functions called straight from the event loop, where no script is waiting for an error code.
void run_guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    report_background_error(describe_current_exception());
  }
}

void fire_one_shot(ClientData data) {
  auto* shot = static_cast<OneShot*>(data);
  // Taken out of the set and freed before the function runs, so the function may call after() or
  // stop() without the shot being freed twice.
  one_shots().erase(shot);
  std::function<void()> fn = std::move(shot->fn);
  delete shot;
  run_guarded(fn);
}

// Errors of handlers go to standard error (the null device in the windowed
// program), as the toolkit's console report would, instead of Tk's error dialog.
int report_to_stderr(ClientData, Tcl_Interp*, int count, Tcl_Obj* const words[]) {
  // Word 0 is the handler's own name, word 1 the error message.
  if (count > 1) std::fprintf(stderr, "Tk background error: %s\n", Tcl_GetString(words[1]));
  std::fflush(stderr);
  return TCL_OK;
}

void add_options(Words& words, const Options& options) {
  for (const auto& [name, value] : options) {
    words.push_back(name);
    words.push_back(value);
  }
}

}  // namespace

void start(const char* argv0) {
  Tcl_FindExecutable(argv0);  // also makes UTF-8 the system encoding
  Tcl_Interp* interp = Tcl_CreateInterp();
  set_script_libraries(interp);
  if (Tcl_Init(interp) != TCL_OK || confine_script_search(interp) != TCL_OK || Tk_Init(interp) != TCL_OK) {
    std::string error = "cannot start Tk: " + result_text(interp);
    Tcl_DeleteInterp(interp);
    throw TclError(error);
  }
  g_interp = interp;
  Tcl_CreateObjCommand(interp, "quillon_report_error", report_to_stderr, nullptr, nullptr);
  call({"interp", "bgerror", "", "quillon_report_error"});
}

// Does nothing when Tk is not running, so a second call is harmless.
void stop() {
  if (g_interp == nullptr) return;
  for (OneShot* shot : one_shots()) {
    // Tcl must forget the timer before the shot is freed, or it would later fire with a dangling
    // pointer.
    Tcl_DeleteTimerHandler(shot->token);
    delete shot;
  }
  one_shots().clear();
  Tcl_Interp* interp = g_interp;
  // The main window may be gone already, for instance after the user closed it. It is destroyed
  // while g_interp is still set, so handlers run by the destruction can still use call().
  if (Tk_MainWindow(interp) != nullptr) Tcl_Eval(interp, "destroy .");
  // Cleared before the deletion: that frees the commands' functions, and whatever their captures
  // do on the way out finds Tk stopped, where exists() and unset() return quietly.
  g_interp = nullptr;
  Tcl_DeleteInterp(interp);
}

Tcl_Interp* interp() { return g_interp; }

// Evaluates one command whose words are passed as separate objects, not as a script. Blanks,
// brackets and dollar signs in a text therefore need no quoting and are not substituted in this
// step.
std::string call(const Words& words) {
  Tcl_Interp* interp = checked_interp();
  std::vector<Tcl_Obj*> objects;
  objects.reserve(words.size());
  for (const std::string& word : words) {
    Tcl_Obj* object = new_string_obj(word);
    // The references keep the words alive while the command runs; they are released before a
    // possible throw.
    Tcl_IncrRefCount(object);
    objects.push_back(object);
  }
  const int status = Tcl_EvalObjv(interp, static_cast<int>(objects.size()), objects.data(), TCL_EVAL_GLOBAL);
  for (Tcl_Obj* object : objects) Tcl_DecrRefCount(object);
  if (status != TCL_OK) throw TclError(result_text(interp));
  return result_text(interp);
}

// Lets Tcl do the quoting: "Courier New", "10", "bold" becomes "{Courier New} 10 bold", which
// splits back into the same three items.
std::string list(const Words& items) {
  Tcl_Obj* object = Tcl_NewListObj(0, nullptr);
  Tcl_IncrRefCount(object);
  for (const std::string& item : items) Tcl_ListObjAppendElement(nullptr, object, new_string_obj(item));
  std::string text = Tcl_GetString(object);
  Tcl_DecrRefCount(object);
  return text;
}

Words split_list(std::string_view text) {
  Tcl_Obj* object = new_string_obj(text);
  Tcl_IncrRefCount(object);
  int count = 0;
  Tcl_Obj** items = nullptr;
  if (Tcl_ListObjGetElements(g_interp, object, &count, &items) != TCL_OK) {
    Tcl_DecrRefCount(object);
    throw TclError("not a list: " + std::string(text));
  }
  Words words;
  // The items belong to the list object, so they are copied before it is released.
  for (int i = 0; i < count; ++i) words.emplace_back(Tcl_GetString(items[i]));
  Tcl_DecrRefCount(object);
  return words;
}

// Tcl_UtfToLower of 8.6 reads a four-byte UTF-8 character out of bounds and
// crashes, and keeps a character whose lower case is longer. So the text is
// decoded here and only the case mapping of each character is Tcl's; Tcl 8.6
// has none beyond U+FFFF, where characters stay as they are.
std::string to_lower(std::string_view text) {
  std::string lowered;
  lowered.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Char decoded = decode_utf8(text, at);
    if (decoded.fault != Utf8Fault::none) {  // not well-formed UTF-8: the byte as it is
      lowered += text[at++];
      continue;
    }
    const char32_t c = decoded.code;
    // "É" (U+00C9) is appended as "é" (U+00E9); the position then moves on by the length of the
    // character read, not of the one written.
    append_utf8(lowered, c <= 0xFFFF ? static_cast<char32_t>(Tcl_UniCharToLower(static_cast<int>(c))) : c);
    at += decoded.length;
  }
  return lowered;
}

std::string font(std::string_view family, int size, std::string_view style) {
  Words items{std::string(family), std::to_string(size)};
  // An empty style is left out, so that the list does not end in an empty element.
  if (!style.empty()) items.emplace_back(style);
  return list(items);
}

// Tk reads such a pair as two different paddings: pad(15, 0) gives "15 0", space before the widget
// and none after it.
std::string pad(int before, int after) { return list({std::to_string(before), std::to_string(after)}); }

// Returns a name usable wherever Tk expects a script. The command and all that the function
// captured live until the command is deleted or the interpreter goes, so reuse the name rather
// than registering the same function repeatedly.
std::string command(std::function<void()> fn) {
  std::string name = next_name("quillon_cmd");
  Tcl_CreateObjCommand(checked_interp(), name.c_str(), run_command, new std::function<void()>(std::move(fn)),
                       delete_command);
  return name;
}

std::string Widget::invoke_subcommand(std::string_view subcommand, const Words& args) const {
  Words words{path_, std::string(subcommand)};
  words.insert(words.end(), args.begin(), args.end());
  return call(words);
}

void Widget::configure(const Options& options) const {
  Words args;
  add_options(args, options);
  invoke_subcommand("configure", args);
}

bool Widget::configure_changed(const Options& options) const {
  Options changed;
  for (const auto& option : options)
    if (cget(option.first) != option.second) changed.push_back(option);
  if (!changed.empty()) configure(changed);
  return !changed.empty();
}

std::string Widget::cget(std::string_view option) const { return invoke_subcommand("cget", {std::string(option)}); }

void Widget::pack(const Options& options) const {
  Words words{"pack", path_};
  add_options(words, options);
  call(words);
}

void Widget::grid(const Options& options) const {
  Words words{"grid", path_};
  add_options(words, options);
  call(words);
}

void Widget::bind(std::string_view event, std::function<void()> fn) const {
  // Replaces an earlier binding of the same event on this widget. The script carries no % fields,
  // so the function learns nothing of the event's details.
  call({"bind", path_, std::string(event), command(std::move(fn))});
}

// Direct children only; their own children are not listed.
std::vector<Widget> Widget::children() const {
  std::vector<Widget> result;
  for (std::string& path : split_list(call({"winfo", "children", path_}))) result.emplace_back(std::move(path));
  return result;
}

std::string Widget::widget_class() const { return call({"winfo", "class", path_}); }

// The null test comes first so that the question can also be asked after stop(), when call() would
// throw.
bool Widget::exists() const { return g_interp != nullptr && call({"winfo", "exists", path_}) == "1"; }

// Destroys the children too; Tk does not object if the window is already gone.
void Widget::destroy() const { call({"destroy", path_}); }

void Widget::skip_input_method() const {
  Tk_Window window = Tk_NameToWindow(checked_interp(), path_.c_str(), Tk_MainWindow(g_interp));
  if (window == nullptr) throw TclError(result_text(g_interp));
  skip_input_context(window);
}

Widget root() { return Widget("."); }

Widget create(std::string_view type, const Widget& parent, const Options& options) {
  // The root's path is itself the separator: a child of "." becomes ".w5", a child of ".w5"
  // becomes ".w5.w6". The "w" also meets Tk's rule that a window name must not start with a
  // capital letter.
  const std::string prefix = parent.path() == "." ? "." : parent.path() + ".";
  Widget widget(next_name(prefix + "w"));
  Words words{std::string(type), widget.path()};
  add_options(words, options);
  call(words);
  return widget;
}

Variable Variable::create(std::string_view initial) {
  Variable variable(next_name("quillon_var"));
  // Set at once, even to an empty text, so that get() finds the variable.
  variable.set(initial);
  return variable;
}

// Reads the global variable even if called while a Tcl procedure runs; a variable that does not
// exist gives a TclError.
std::string Variable::get() const {
  const char* value = Tcl_GetVar2(checked_interp(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
  if (value == nullptr) throw TclError(result_text(g_interp));
  return value;
}

// Accepts Tcl's boolean words such as 1, yes, true and on with their opposites; other text, an
// empty one included, throws.
bool Variable::get_bool() const {
  const std::string value = get();
  int result = 0;
  if (Tcl_GetBoolean(g_interp, value.c_str(), &result) != TCL_OK) throw TclError(result_text(g_interp));
  return result != 0;
}

void Variable::set(std::string_view value) const {
  Tcl_Obj* object = new_string_obj(value);
  // With a reference of its own, the object is released properly whether or not the variable
  // accepts it.
  Tcl_IncrRefCount(object);
  Tcl_Obj* stored =
      Tcl_SetVar2Ex(checked_interp(), name_.c_str(), nullptr, object, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
  Tcl_DecrRefCount(object);
  if (stored == nullptr) throw TclError(result_text(g_interp));
}

void Variable::unset() const {
  if (g_interp != nullptr) Tcl_UnsetVar2(g_interp, name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
}

// Tcl holds the address of this object, so a pending run must be cancelled before the object goes.
Timer::~Timer() { cancel(); }

// Replaces a run still pending. The timer must stay at its address while armed, because Tcl hands
// that address back to fire().
void Timer::arm(int milliseconds, std::function<void()> fn) {
  cancel();
  fn_ = std::move(fn);
  token_ = Tcl_CreateTimerHandler(milliseconds, &Timer::fire, this);
}

void Timer::cancel() {
  if (token_ != nullptr) Tcl_DeleteTimerHandler(token_);
  token_ = nullptr;
}

void Timer::fire(ClientData data) {
  auto* timer = static_cast<Timer*>(data);
  // Tcl has already dropped the fired handler; clearing the token first lets the function arm the
  // timer again and keep the new token.
  timer->token_ = nullptr;
  // The run may arm the timer again, which replaces fn_.
  std::function<void()> fn = std::move(timer->fn_);
  // The timer is not touched after this, so the function may even destroy it.
  run_guarded(fn);
}

// Runs the function once and gives no handle back: a single shot cannot be cancelled, only stop()
// drops those still pending.
void after(int milliseconds, std::function<void()> fn) {
  auto* shot = new OneShot{nullptr, std::move(fn)};
  shot->token = Tcl_CreateTimerHandler(milliseconds, fire_one_shot, shot);
  one_shots().insert(shot);
}

// Returns the symbolic name of the button pressed, such as "ok" or "yes". An empty icon or type is
// not passed on, which leaves Tk its default.
std::string message_box(const MessageBox& box) {
  if (g_message_box_handler) return g_message_box_handler(box);
  Words words{"tk_messageBox", "-parent", box.parent, "-title", box.title, "-message", box.message};
  if (!box.icon.empty()) words.insert(words.end(), {"-icon", box.icon});
  if (!box.type.empty()) words.insert(words.end(), {"-type", box.type});
  return call(words);
}

void set_message_box_handler(MessageBoxHandler handler) { g_message_box_handler = std::move(handler); }

// Tk's dialog returns an empty text when the user cancels.
std::string choose_directory(const DirectoryChooser& chooser) {
  if (g_directory_chooser_handler) return g_directory_chooser_handler(chooser);
  return call({"tk_chooseDirectory", "-parent", chooser.parent, "-initialdir", chooser.initial_dir});
}

void set_directory_chooser_handler(DirectoryChooserHandler handler) {
  g_directory_chooser_handler = std::move(handler);
}

// Places the message as the interpreter's result, from where Tcl takes it for the background error
// handler. After stop() there is no handler left and the message is dropped.
void report_background_error(std::string_view message) {
  if (g_interp == nullptr) return;
  Tcl_SetObjResult(g_interp, new_string_obj(message));
  Tcl_BackgroundException(g_interp, TCL_ERROR);
}

// Returns when the last main window has been destroyed.
void run_event_loop() { Tk_MainLoop(); }

}  // namespace quillon::tk
