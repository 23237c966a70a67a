#pragma once
// Running the program under test as a real child process.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::test {

// An edition executable in the build folder, e.g. edition_path("en").
std::filesystem::path edition_path(const std::string& lang);

struct ProcessOptions {
  std::vector<std::string> args;                             // after the program's path
  std::map<std::string, std::optional<std::string>> env;     // set (value) or unset (nullopt)
  std::chrono::milliseconds timeout = std::chrono::seconds(60);
};

struct ProcessResult {
  int exit_status = -1;  // -1 when killed after the time-out or ended by a signal
  std::string standard_error;
};

// Runs `program` to its end (killed after the time-out), standard input on
// the null device and standard output discarded.
ProcessResult run_program(const std::filesystem::path& program, const ProcessOptions& options);

// A child left running; killed when the handle goes away.
class ChildProcess {
 public:
  // Standard error goes to the descriptor `stderr_fd` when it is given, else to
  // the null device.
  ChildProcess(const std::filesystem::path& program, const ProcessOptions& options, int stderr_fd = -1);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  int pid() const { return pid_; }
  // The exit status once the child has ended within `timeout`, else nullopt.
  std::optional<int> wait_for(std::chrono::milliseconds timeout);
  void kill();

 private:
  int pid_ = -1;
  std::intptr_t handle_ = -1;  // the pid, or the Windows process handle
  std::optional<int> status_;
};

}  // namespace quillon::test
