// The single-instance lock of the window process, with real processes on a test display.
#include "core/instance_lock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/process.h"
#include "tests/support/remote_tk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_texts.h"
#include "tests/support/x_display.h"

namespace quillon {
namespace {

// The lock port bound the way an unrelated program would; -1 while it is taken.
int bind_lock_port() {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kInstanceLockPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// The lock port bound, waiting up to two minutes while a window of another test
// run on this machine still holds it; -1 when it stays taken.
int bind_lock_port_once_free() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  int fd;
  while ((fd = bind_lock_port()) < 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return fd;
}

// Holds the lock port the way an unrelated program would.
class PortHolder {
 public:
  PortHolder() : fd_(bind_lock_port_once_free()) {}
  ~PortHolder() {
    if (fd_ >= 0) close(fd_);
  }
  bool bound() const { return fd_ >= 0; }

 private:
  int fd_;
};

// lang picks the program through edition_path and names the test case; texts holds the wording
// expected on the screen.
struct EditionNotice {
  const char* lang;
  const TextSet* texts;
};

class AlreadyRunningTest : public ::testing::TestWithParam<EditionNotice> {};

// The holder must own the port before the window process starts, since the notice depends on that
// process finding the port taken.
TEST_P(AlreadyRunningTest, SecondWindowShowsTheNoticeAndExitsZero) {
  PortHolder holder;
  ASSERT_TRUE(holder.bound()) << "port " << kInstanceLockPort << " is taken by something else";
  // The window ends with the display when the test is killed: none is left behind.
  const std::string& display = test::private_x_display();
  test::TempDir home;
  test::ProcessOptions options;
  options.env["HOME"] = home.path().string();
  options.env["DISPLAY"] = display;
  test::ChildProcess window(test::edition_path(GetParam().lang), options);

  const std::string box = ".__tk__messagebox";
  try {
    test::RemoteTk app(display, std::chrono::seconds(20));
    app.wait_until("winfo exists " + box, std::chrono::seconds(20), "the notice");
    EXPECT_EQ(app.eval("wm title " + box), GetParam().texts->notice_title);
    EXPECT_EQ(app.eval(box + ".msg cget -text"), GetParam().texts->already_running);
    EXPECT_EQ(app.eval("wm state ."), "withdrawn");
    EXPECT_EQ(app.eval("winfo children ."), box) << "the main window is never built";
    // Sent without waiting for a result, because the button lets the process go on to its exit.
    app.eval_async(box + ".ok invoke");
  } catch (const std::exception& error) {
    FAIL() << error.what();
  }

  EXPECT_EQ(window.wait_for(std::chrono::seconds(20)), 0);
  // The home folder was new, so these entries come from this run: even a refused window sets up
  // its data folder first.
  const auto data_dir = home.path() / ".config" / "Quillon";
  EXPECT_TRUE(std::filesystem::exists(data_dir / "error_log.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(data_dir / "pending_updates"));
  EXPECT_TRUE(std::filesystem::exists(data_dir / "config.ini"));
}

INSTANTIATE_TEST_SUITE_P(Editions, AlreadyRunningTest,
                         ::testing::Values(EditionNotice{"en", &TEXTS_EN}, EditionNotice{"gr", &TEXTS_GR}),
                         [](const auto& info) { return std::string(info.param.lang); });

TEST(InstanceLock, TakenOnceAndRefusedWhileHeld) {
  PortHolder holder;
  ASSERT_TRUE(holder.bound()) << "port " << kInstanceLockPort << " is taken by something else";
  EXPECT_FALSE(take_single_instance_lock());
}

// The lock socket is close-on-exec, so a process the window starts does not hold
// the port. Taken in a child process, which ends and frees the port again.
TEST(InstanceLock, TheLockSocketIsCloseOnExec) {
  const int free_port = bind_lock_port_once_free();
  ASSERT_GE(free_port, 0) << "port " << kInstanceLockPort << " is taken by something else";
  close(free_port);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!take_single_instance_lock()) _exit(2);
    for (int fd = 3; fd < 1024; ++fd) {
      sockaddr_in address{};
      socklen_t length = sizeof address;
      if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.sin_family == AF_INET &&
          ntohs(address.sin_port) == kInstanceLockPort)
        _exit((fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0 ? 0 : 3);
    }
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not taken, 3: not close-on-exec, 4: no socket on the port";
}

}  // namespace
}  // namespace quillon
