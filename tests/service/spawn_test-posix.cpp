#include "service/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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
  ~SpawnTest() override {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }

  test::TempDir dir_;
  fs::path program_;
  pid_t pid_ = -1;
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

  spawn_detached(program_, {"--background"});
  int status = 0;
  errno = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "nothing left to collect";
  EXPECT_EQ(errno, ECHILD);
  ::close(socket_fd);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  ::close(file_fd);

  const fs::path noted = dir_.path() / "noted";
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(noted); }, std::chrono::seconds(10)));
  std::istringstream lines(test::read_text(noted));
  std::string pid_text, arg0, count, arg1;
  std::getline(lines, pid_text);
  std::getline(lines, arg0);
  std::getline(lines, count);
  std::getline(lines, arg1);
  pid_ = std::stoi(pid_text);
  EXPECT_EQ(arg0, program_.string());
  EXPECT_EQ(count, "1");
  EXPECT_EQ(arg1, "--background");

  const fs::path proc = "/proc/" + pid_text;
  ASSERT_TRUE(test::wait_until([&] { return fs::path(link_target(proc / "exe")).filename() == "sleep"; },
                               std::chrono::seconds(10)));
  std::vector<std::string> descriptors;
  for (const auto& entry : fs::directory_iterator(proc / "fd"))
    descriptors.push_back(entry.path().filename().string() + " " + link_target(entry.path()));
  std::sort(descriptors.begin(), descriptors.end());
  EXPECT_EQ(descriptors, (std::vector<std::string>{"0 /dev/null", "1 /dev/null", "2 /dev/null"}));

  // "pid (name) state ppid pgrp session ..."
  const std::string stat = test::read_text(proc / "stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string state;
  pid_t parent = 0, group = 0, session = 0;
  fields >> state >> parent >> group >> session;
  EXPECT_EQ(session, pid_) << "a session of its own";
  EXPECT_NE(parent, ::getpid()) << "not a child of the caller";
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
