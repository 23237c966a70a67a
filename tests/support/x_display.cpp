#include "tests/support/x_display.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace quillon::test {
namespace {

struct XvfbServer {
  std::string display;
  std::unique_ptr<ChildProcess> process;  // killed when the test process ends
};

// The process id in an X server's lock file, or -1.
int lock_owner(int number) {
  try {
    return std::stoi(read_text("/tmp/.X" + std::to_string(number) + "-lock"));
  } catch (const std::exception&) {
    return -1;
  }
}

// A display number in use by a running server (a lock left by a server that
// was killed is not: Xvfb takes such a number over).
bool display_in_use(int number) {
  int owner = lock_owner(number);
  return owner > 0 && ::kill(owner, 0) == 0;
}

XvfbServer start_xvfb() {
  for (int number = 90 + static_cast<int>(getpid() % 400); number < 1000; ++number) {
    if (display_in_use(number)) continue;
    ProcessOptions options;
    options.args = {":" + std::to_string(number), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
    auto process = std::make_unique<ChildProcess>("/usr/bin/Xvfb", options);
    for (int i = 0; i < 100; ++i) {
      // Another test process may have started a server on the same number at the
      // same moment: the display is ours only when the lock file names our server.
      if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) &&
          lock_owner(number) == process->pid())
        return {":" + std::to_string(number), std::move(process)};
      if (process->wait_for(std::chrono::milliseconds(50))) break;  // it ended: try the next number
    }
  }
  throw std::runtime_error("cannot start Xvfb");
}

}  // namespace

const std::string& ensure_x_display() {
  static const std::string display = [] {
    if (const char* current = getenv("DISPLAY"); current != nullptr && *current != '\0') return std::string(current);
    static XvfbServer server = start_xvfb();
    setenv("DISPLAY", server.display.c_str(), 1);
    return server.display;
  }();
  return display;
}

std::string tk_send(const std::string& app, const std::string& script, bool wait) {
  ensure_x_display();
  TempDir dir;
  const auto script_file = dir.path() / "send.tcl";
  const auto result_file = dir.path() / "result.txt";
  // The result is written to a file: standard output is not kept by run_program.
  write_text(script_file,
             "wm withdraw .\n"
             "set code [catch {send " + std::string(wait ? "" : "-async ") + "{" + app +
                 "} [lindex $argv 0]} result]\n"
             "set out [open [lindex $argv 1] w]\n"
             "fconfigure $out -encoding utf-8\n"
             "puts -nonewline $out $result\n"
             "close $out\n"
             "exit $code\n");
  ProcessOptions options;
  options.args = {script_file.string(), script, result_file.string()};
  options.timeout = std::chrono::seconds(20);
  ProcessResult run = run_program("/usr/bin/wish8.6", options);
  std::string result = std::filesystem::exists(result_file) ? read_text(result_file) : run.standard_error;
  if (run.exit_status != 0) throw std::runtime_error("send to " + app + " failed: " + result);
  return result;
}

std::string tk_send_when_ready(const std::string& app, const std::string& script, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    try {
      return tk_send(app, script);
    } catch (const std::exception&) {
      if (std::chrono::steady_clock::now() >= deadline) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

}  // namespace quillon::test
