#include "tests/support/x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace quillon::test {
namespace {

// Reads the display number that Xvfb writes to `fd` once it accepts connections.
std::string read_display_number(int fd, std::chrono::milliseconds timeout) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (text.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw std::runtime_error("Xvfb did not report its display");
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[32];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) throw std::runtime_error("Xvfb ended before it reported its display");
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text.substr(0, text.find('\n'));
}

// Xvfb as a child that the kernel ends when the calling thread ends. -displayfd
// makes it pick a free display number and report it once it is ready.
int spawn_xvfb(int report_fd) {
  std::vector<std::string> words{"/usr/bin/Xvfb", "-displayfd", std::to_string(report_fd), "-screen", "0",
                                 "1280x1024x24", "-nolisten", "tcp"};
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    // SIGTERM lets the server remove its lock file and socket.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    // The report pipe is close-on-exec for every other child the test starts.
    fcntl(report_fd, F_SETFD, 0);
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Asks the server to end (it then removes its lock file and socket); kills it
// when it has not ended after two seconds.
void stop_xvfb(int pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// The server, stopped when the process ends normally.
class XvfbServer {
 public:
  XvfbServer() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    try {
      pid_ = spawn_xvfb(fds[1]);
    } catch (...) {
      close(fds[0]);
      close(fds[1]);
      throw;
    }
    close(fds[1]);
    try {
      name_ = ":" + read_display_number(fds[0], std::chrono::seconds(20));
    } catch (...) {
      close(fds[0]);
      stop_xvfb(pid_);
      throw;
    }
    close(fds[0]);
  }
  ~XvfbServer() { stop_xvfb(pid_); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  const std::string& name() const { return name_; }

 private:
  int pid_ = -1;
  std::string name_;
};

}  // namespace

const std::string& private_x_display() {
  // One for the whole process: Tk keeps a display connection open after its
  // interpreter is deleted, and ends the process when that server goes away.
  static const XvfbServer server;
  return server.name();
}

const std::string& ensure_x_display() {
  static const std::string display = [] {
    if (const char* current = getenv("DISPLAY"); current != nullptr && *current != '\0') return std::string(current);
    return private_x_display();
  }();
  setenv("DISPLAY", display.c_str(), 1);
  return display;
}

}  // namespace quillon::test
