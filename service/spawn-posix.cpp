// Detached processes on Linux and macOS: a double fork. The middle process ends
// at once and is collected here; the service is adopted by init, which collects
// it when it ends. A close-on-exec pipe carries an errno back when the start
// fails; it closes without a word when the program has been executed.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "service/close_descriptors.h"
#include "service/spawn.h"

extern char** environ;

namespace quillon {
namespace {

[[noreturn]] void report_and_exit(int report_fd, int error) {
  while (::write(report_fd, &error, sizeof error) < 0 && errno == EINTR) {
  }
  _exit(127);
}

// The highest descriptor number the process may hold, plus one.
int descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    return static_cast<int>(limit.rlim_cur);
  long open_max = ::sysconf(_SC_OPEN_MAX);
  return open_max > 0 ? static_cast<int>(open_max) : 65536;
}

// Only calls that are safe after fork in a process with threads (no allocation).
[[noreturn]] void become_service(char* const* argv, int report_fd, int fd_limit) {
  if (::setsid() < 0) report_and_exit(report_fd, errno);
  const int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd < 0) report_and_exit(report_fd, errno);
  for (int fd = 0; fd <= 2; ++fd)
    if (::dup2(null_fd, fd) < 0) report_and_exit(report_fd, errno);
  // Nothing else of the caller goes along: not its lock socket, not a connection
  // of a worker thread, whether or not it was opened close-on-exec.
  close_inherited_descriptors(report_fd, fd_limit);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number)
    ::sigaction(signal_number, &default_action, nullptr);
  ::execve(argv[0], argv, environ);
  report_and_exit(report_fd, errno);
}

}  // namespace

void spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args) {
  const std::string failure = "cannot start " + program.string();
  // Everything the children use is made before the fork.
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int fd_limit = descriptor_limit();

  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::system_error(errno, std::generic_category(), failure);
  // Both ends close-on-exec and above the standard streams, which the child replaces.
  int report[2];
  for (int i = 0; i < 2; ++i) {
    report[i] = ::fcntl(pipe_fds[i], F_DUPFD_CLOEXEC, 3);
    ::close(pipe_fds[i]);
  }
  if (report[0] < 0 || report[1] < 0) {
    const int error = errno;
    if (report[0] >= 0) ::close(report[0]);
    if (report[1] >= 0) ::close(report[1]);
    throw std::system_error(error, std::generic_category(), failure);
  }

  const pid_t middle = ::fork();
  if (middle < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    throw std::system_error(error, std::generic_category(), failure);
  }
  if (middle == 0) {
    ::close(report[0]);
    const pid_t service = ::fork();
    if (service < 0) report_and_exit(report[1], errno);
    if (service == 0) become_service(argv.data(), report[1], fd_limit);
    _exit(0);
  }

  ::close(report[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error)) throw std::system_error(error, std::generic_category(), failure);
}

}  // namespace quillon
