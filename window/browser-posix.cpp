#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "window/browser.h"

extern char** environ;

namespace quillon {

void open_in_browser(const std::string& url) {
  // The URL is one argument of xdg-open; no shell sees it.
  std::string program = "xdg-open";
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return;
  // Collect the opener when it ends, without making the window wait.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
}

}  // namespace quillon
