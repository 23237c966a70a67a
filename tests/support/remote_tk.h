#pragma once
// Driving another process's Tk interpreter from the test through Tk's `send`.
//
// Every script goes out with `send -async` and the program sends its answer
// back the same way: a synchronous `send` would wait forever for a program that
// hangs, and the test must stay bounded in time.
//
// The test runs a Tk interpreter of its own (a hidden root window on the same
// display) and evaluates scripts in the program's interpreter as a user's
// actions would: invoking buttons, typing into entries, reading widgets back.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

typedef struct Tcl_Interp Tcl_Interp;

namespace quillon::test {

class RemoteTk {
 public:
  // Connects to `display` and waits until exactly one other Tk application is on it.
  RemoteTk(const std::string& display, std::chrono::milliseconds timeout);
  ~RemoteTk();
  RemoteTk(const RemoteTk&) = delete;
  RemoteTk& operator=(const RemoteTk&) = delete;

  // Evaluates `script` in the program and returns its result; throws on an error
  // in the script, or when the program does not answer within `timeout`.
  std::string eval(std::string_view script, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Starts `script` in the program without waiting for it to finish (a command
  // that opens a modal box, or ends the program).
  void eval_async(std::string_view script);
  // Evaluates `script` until its result is "1"; throws with `what` after `timeout`.
  void wait_until(std::string_view script, std::chrono::milliseconds timeout, std::string_view what);
  // Re-reads `read` until `accept` takes its result; returns the accepted result.
  std::string wait_for(std::string_view read, const std::function<bool(const std::string&)>& accept,
                       std::chrono::milliseconds timeout, std::string_view what);

  // A Tcl word that stands for `text` unchanged (for building scripts).
  static std::string quote(std::string_view text);

 private:
  std::string local_eval(std::string_view script);
  void pause(std::chrono::milliseconds time);

  Tcl_Interp* interp_ = nullptr;
  std::string target_;
  unsigned long next_id_ = 0;
};

}  // namespace quillon::test
