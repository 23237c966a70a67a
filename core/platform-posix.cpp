// Platform facts on Linux and macOS.
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>

#include "core/platform.h"

namespace quillon {

std::string native_system_name() {
  struct utsname info {};
  if (uname(&info) != 0) return "";
  return info.sysname;
}

// Keeps an unset variable (nullopt) apart from one set to an empty string.
std::optional<std::string> get_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// An empty HOME counts as unset; the user database is asked next, and the root folder is the last
// resort.
std::filesystem::path home_dir() {
  if (auto home = get_env("HOME"); home && !home->empty()) return path_from_utf8(*home);
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return path_from_utf8(entry->pw_dir);
  return "/";
}

std::string host_name() {
  char name[256] = {};  // the longest host name POSIX allows, 255 bytes; macOS has no HOST_NAME_MAX
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string processor_description() {
  struct utsname info {};
  if (uname(&info) != 0) return "";
  return info.machine;
}

// Nothing is registered with at_quick_exit, so _Exit does what quick_exit would,
// also on macOS, whose C library lacks quick_exit.
void end_process_now(int status) { std::_Exit(status); }

// localtime_r fills the caller's own structure, so threads do not share a static result.
std::tm local_tm(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return local;
}

// Short names are a Windows file-system feature.
std::filesystem::path short_path(const std::filesystem::path& path) { return path; }

}  // namespace quillon
