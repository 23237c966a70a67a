#include "tests/support/remote_tk.h"

#include <tcl.h>
#include <tk.h>

#include <stdexcept>
#include <thread>

namespace quillon::test {

namespace {

// Installed in the program first: runs a script and sends its outcome back.
constexpr const char* kAnswerProc =
    "proc ::test_answer {to id script} {\n"
    "  set code [catch {uplevel #0 $script} result]\n"
    "  send -async -- $to [list set ::test_reply($id) [list $code $result]]\n"
    "}";

}  // namespace

RemoteTk::RemoteTk(const std::string& display, std::chrono::milliseconds timeout) {
  Tcl_FindExecutable(nullptr);
  interp_ = Tcl_CreateInterp();
  Tcl_SetVar2(interp_, "argv", nullptr, ("-display " + display).c_str(), TCL_GLOBAL_ONLY);
  Tcl_SetVar2(interp_, "argc", nullptr, "2", TCL_GLOBAL_ONLY);
  try {
    if (Tcl_Init(interp_) != TCL_OK || Tk_Init(interp_) != TCL_OK)
      throw std::runtime_error(std::string("cannot start the test's Tk: ") + Tcl_GetStringResult(interp_));
    local_eval("wm withdraw .");
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    target_ = wait_for(
        "set others [lsearch -all -inline -exact -not [winfo interps] [tk appname]]\n"
        "if {[llength $others] == 1} {lindex $others 0}",
        [](const std::string& name) { return !name.empty(); }, timeout, "the program's Tk interpreter");
    // Queued until the program's event loop runs; the first answer shows that it does.
    local_eval("send -async -- " + quote(target_) + " " + quote(kAnswerProc));
    eval("expr 1", std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
  } catch (...) {
    Tcl_DeleteInterp(interp_);
    throw;
  }
}

RemoteTk::~RemoteTk() {
  if (interp_ != nullptr) Tcl_DeleteInterp(interp_);
}

std::string RemoteTk::quote(std::string_view text) {
  // The string form of a one-element list is the element quoted as a Tcl word.
  Tcl_Obj* element = Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
  Tcl_Obj* list = Tcl_NewListObj(1, &element);
  Tcl_IncrRefCount(list);
  std::string word = Tcl_GetString(list);
  Tcl_DecrRefCount(list);
  return word;
}

std::string RemoteTk::local_eval(std::string_view script) {
  if (Tcl_EvalEx(interp_, script.data(), static_cast<int>(script.size()), TCL_EVAL_GLOBAL) != TCL_OK)
    throw std::runtime_error(std::string("Tcl error: ") + Tcl_GetStringResult(interp_) + "\nin: " +
                             std::string(script));
  return Tcl_GetStringResult(interp_);
}

std::string RemoteTk::eval(std::string_view script, std::chrono::milliseconds timeout) {
  const std::string slot = "::test_reply(" + std::to_string(++next_id_) + ")";
  local_eval("send -async -- " + quote(target_) + " " +
             quote("::test_answer " + quote(local_eval("tk appname")) + " " + std::to_string(next_id_) + " " +
                   quote(script)));
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (local_eval("info exists " + slot) != "1") {
    if (std::chrono::steady_clock::now() >= deadline)
      throw std::runtime_error("no answer from the program within the time limit to: " + std::string(script));
    pause(std::chrono::milliseconds(10));
  }
  const std::string code = local_eval("lindex $" + slot + " 0");
  const std::string result = local_eval("lindex $" + slot + " 1");
  local_eval("unset " + slot);
  if (code != "0") throw std::runtime_error("Tcl error in the program: " + result + "\nin: " + std::string(script));
  return result;
}

void RemoteTk::eval_async(std::string_view script) {
  // Run from the program's event loop, not inside the handling of this message:
  // commands that arrive together are run one after the other, so a modal box
  // opened inside the handling would hold back every later script until it closes.
  eval("after 0 " + quote(script));
}

void RemoteTk::pause(std::chrono::milliseconds time) {
  // Keeps the test's own event loop turning, so that `send` replies are handled.
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) {
    while (Tcl_DoOneEvent(TCL_DONT_WAIT) != 0) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string RemoteTk::wait_for(std::string_view read, const std::function<bool(const std::string&)>& accept,
                               std::chrono::milliseconds timeout, std::string_view what) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string last;
  std::string failure;
  for (;;) {
    try {
      last = target_.empty() ? local_eval(read) : eval(read);
      failure.clear();
      if (accept(last)) return last;
    } catch (const std::exception& error) {
      failure = error.what();
    }
    if (std::chrono::steady_clock::now() >= deadline)
      throw std::runtime_error("timed out waiting for " + std::string(what) + "; last result '" + last + "'" +
                               (failure.empty() ? "" : "; last error: " + failure));
    pause(std::chrono::milliseconds(100));
  }
}

void RemoteTk::wait_until(std::string_view script, std::chrono::milliseconds timeout, std::string_view what) {
  wait_for(script, [](const std::string& result) { return result == "1"; }, timeout, what);
}

}  // namespace quillon::test
