// The program's own path on macOS, which has no /proc: the loader's record of the
// file it started, resolved like Linux's link (no symbolic link, no "..").
#include <mach-o/dyld.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/platform.h"

namespace quillon {

std::filesystem::path executable_path() {
  std::uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);  // too small: reports the size it needs
  std::vector<char> buffer(size + 1, '\0');
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) throw std::runtime_error("cannot find the program's own path");
  std::error_code error;
  std::filesystem::path path = std::filesystem::canonical(path_from_utf8(buffer.data()), error);
  if (error) throw std::system_error(error, "cannot find the program's own path");
  return path;
}

}  // namespace quillon
