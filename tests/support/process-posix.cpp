/*
 * Starts children with posix_spawn and collects their end with waitpid. ChildProcess owns the pid,
 * and a filled status_ means that waiting is over and the pid must not be signalled again.
 * run_program adds a pipe for standard error, which a thread drains while the caller waits.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace quillon::test {
namespace {

std::vector<std::string> child_environment(const ProcessOptions& options) {
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    auto equals = text.find('=');
    // Splits at the first '=' only: "A=b=c" gives the name A and the value "b=c".
    if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // Applied after the inherited entries, so a requested value replaces the parent's.
  for (const auto& [name, value] : options.env) {
    if (value)
      merged[name] = *value;
    else
      merged.erase(name);
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : merged) result.push_back(name + "=" + value);
  return result;
}

int spawn(const std::filesystem::path& program, const ProcessOptions& options, int stderr_fd) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not change from here until posix_spawn
  // returns; the same holds for envp and env_text.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = child_environment(options);
  std::vector<char*> envp;
  for (auto& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Standard error to the null device unless asked for: a child left running
  // must not hold the test runner's output pipe open.
  if (stderr_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, stderr_fd, 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawn returns the error number itself, which is why strerror gets it and not errno.
  int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error(std::string("cannot start ") + program.string() + ": " + std::strerror(error));
  return pid;
}

// An exit with status 3 gives 3, an end by a signal gives -1.
std::optional<int> decode(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  return -1;
}

}  // namespace

ProcessResult run_program(const std::filesystem::path& program, const ProcessOptions& options) {
  int pipe_fds[2];
  // Close-on-exec keeps both ends out of started programs; only the copy that dup2 puts on
  // descriptor 2 survives.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  ChildProcess child(program, options, pipe_fds[1]);
  // While the parent holds a write end, read never reports the end of the pipe and the join below
  // would hang.
  close(pipe_fds[1]);
  ProcessResult result;
  // Read during the wait, since a child that fills the pipe blocks in its write and would never
  // exit.
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.standard_error.append(buffer, n);
  });
  std::optional<int> status = child.wait_for(options.timeout);
  // Must come before the join: the child's end closes its copy of the pipe. status stays empty, so
  // the result is -1 whatever kill records.
  if (!status) child.kill();
  reader.join();
  close(pipe_fds[0]);
  result.exit_status = status.value_or(-1);
  return result;
}

ChildProcess::ChildProcess(const std::filesystem::path& program, const ProcessOptions& options, int stderr_fd)
    : pid_(spawn(program, options, stderr_fd)) {
  handle_ = pid_;
}

ChildProcess::~ChildProcess() {
  if (!status_) kill();
}

std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
  // A reaped pid may be given to another process, so later calls answer from status_.
  if (status_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int raw = 0;
    pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      status_ = decode(raw);
      return status_;
    }
    // Checked after waitpid, so a timeout of 0 still looks once. With the 20 ms sleep the answer
    // can come slightly late.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void ChildProcess::kill() {
  if (status_ || pid_ <= 0) return;
  // Asked first, so that it can clean up (an X server removes its lock file).
  ::kill(pid_, SIGTERM);
  // This wait also records the status: a child that catches SIGTERM and exits with 0 leaves 0
  // here, not -1.
  if (wait_for(std::chrono::seconds(2))) return;
  ::kill(pid_, SIGKILL);
  int raw = 0;
  // SIGKILL cannot be caught, so this wait may block; it also reaps the child, which would
  // otherwise stay a zombie.
  waitpid(pid_, &raw, 0);
  status_ = -1;
}

}  // namespace quillon::test
