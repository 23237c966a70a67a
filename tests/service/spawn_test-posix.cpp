#include "service/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/service/wait_until.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

std::string link_target(const fs::path& link) {
  std::error_code error;
  return fs::read_symlink(link, error).string();
}

// A program at a path with blanks and "&" that notes its pid and arguments and
// then becomes a long sleep, whose descriptors and session can be looked at.
class SpawnTest : public ::testing::Test {
 protected:
  SpawnTest() {
    fs::create_directories(dir_.path() / "a b & c");
    program_ = dir_.path() / "a b & c" / "the program";
    const std::string out = (dir_.path() / "noted").string();
    test::write_text(program_, "#!/bin/sh\nprintf '%s\\n' \"$$\" \"$0\" \"$#\" \"$@\" > '" + out + ".tmp'\nmv '" + out +
                                   ".tmp' '" + out + "'\nexec sleep 60\n");
    fs::permissions(program_, fs::perms::owner_all);
  }
  ~SpawnTest() override { end_program(); }

  // Starts the program and waits until it has noted itself and become the long
  // sleep; returns the lines it noted: its pid, $0, $# and its arguments.
  std::vector<std::string> start_and_settle() {
    const fs::path noted = dir_.path() / "noted";
    fs::remove(noted);
    spawn_detached(program_, {"--background"});
    if (!test::wait_until([&] { return fs::exists(noted); }, std::chrono::seconds(10))) return {};
    std::vector<std::string> lines;
    std::istringstream text(test::read_text(noted));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    pid_ = std::stoi(lines.at(0));
    proc_ = "/proc/" + lines[0];
    EXPECT_TRUE(test::wait_until([&] { return fs::path(link_target(proc_ / "exe")).filename() == "sleep"; },
                                 std::chrono::seconds(10)));
    return lines;
  }

  // "number target" of each descriptor the started program holds, in order.
  std::vector<std::string> program_descriptors() const {
    std::vector<std::string> descriptors;
    for (const auto& entry : fs::directory_iterator(proc_ / "fd"))
      descriptors.push_back(entry.path().filename().string() + " " + link_target(entry.path()));
    std::sort(descriptors.begin(), descriptors.end());
    return descriptors;
  }

  void end_program() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    pid_ = -1;
  }

  const std::vector<std::string> null_streams_only_{"0 /dev/null", "1 /dev/null", "2 /dev/null"};
  test::TempDir dir_;
  fs::path program_;
  pid_t pid_ = -1;
  fs::path proc_;
};

TEST_F(SpawnTest, TheChildIsDetachedWithNullStreamsAndNoInheritedDescriptors) {
  // Descriptors a careless caller might hold without close-on-exec: the window's
  // lock socket, a pipe, a file.
  const int socket_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const int file_fd = ::open(program_.c_str(), O_RDONLY);
  ASSERT_GE(socket_fd, 0);
  ASSERT_GE(file_fd, 0);

  const std::vector<std::string> noted = start_and_settle();
  int status = 0;
  errno = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "nothing left to collect";
  EXPECT_EQ(errno, ECHILD);
  ::close(socket_fd);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  ::close(file_fd);

  ASSERT_EQ(noted.size(), 4u);
  EXPECT_EQ(noted[1], program_.string());
  EXPECT_EQ(noted[2], "1");
  EXPECT_EQ(noted[3], "--background");
  EXPECT_EQ(program_descriptors(), null_streams_only_);

  // "pid (name) state ppid pgrp session ..."
  const std::string stat = test::read_text(proc_ / "stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string state;
  pid_t parent = 0, group = 0, session = 0;
  fields >> state >> parent >> group >> session;
  EXPECT_EQ(session, pid_) << "a session of its own";
  EXPECT_NE(parent, ::getpid()) << "not a child of the caller";
}

// The open-files limit of this process, restored at the end of a scope.
class ScopedFileLimit {
 public:
  ScopedFileLimit() { ::getrlimit(RLIMIT_NOFILE, &saved_); }
  ~ScopedFileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  ScopedFileLimit(const ScopedFileLimit&) = delete;
  ScopedFileLimit& operator=(const ScopedFileLimit&) = delete;
  rlim_t hard() const { return saved_.rlim_max; }
  static void set_soft(rlim_t soft) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = soft;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0) << std::strerror(errno);
  }

 private:
  rlimit saved_{};
};

TEST_F(SpawnTest, NoDescriptorIsInheritedWhateverTheOpenFilesLimit) {
  ScopedFileLimit limits;
  const rlim_t highest = std::min<rlim_t>(limits.hard(), 1 << 20);
  ASSERT_GT(highest, 64u);
  struct Case {
    const char* name;
    rlim_t limit_at_start;  // the descriptor is opened under the highest limit
  };
  // A limit lowered after a descriptor above it was opened (by a library, say)
  // leaves that descriptor open.
  for (const Case& c : {Case{"the highest limit", highest}, Case{"a limit lowered since", 64}}) {
    SCOPED_TRACE(c.name);
    ScopedFileLimit::set_soft(highest);
    const int high_fd = ::dup2(STDIN_FILENO, static_cast<int>(highest - 1));  // dup2: not close-on-exec
    ASSERT_EQ(high_fd, static_cast<int>(highest - 1)) << std::strerror(errno);
    ScopedFileLimit::set_soft(c.limit_at_start);
    const bool started = !start_and_settle().empty();
    ::close(high_fd);
    ASSERT_TRUE(started);
    EXPECT_EQ(program_descriptors(), null_streams_only_);
    end_program();
  }
}

TEST_F(SpawnTest, AProgramThatCannotStartThrowsTheSystemsReason) {
  const fs::path not_executable = dir_.path() / "plain file";
  test::write_text(not_executable, "data");
  struct Case {
    fs::path program;
    int error;
  };
  for (const Case& c : {Case{dir_.path() / "missing", ENOENT}, Case{not_executable, EACCES}}) {
    SCOPED_TRACE(c.program.string());
    try {
      spawn_detached(c.program, {"--background"});
      ADD_FAILURE() << "no error";
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code().value(), c.error);
      EXPECT_EQ(std::string(error.what()), "cannot start " + c.program.string() + ": " + error.code().message());
    }
  }
}

}  // namespace
}  // namespace quillon
