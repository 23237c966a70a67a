// The program's own path on Linux: the kernel's link to the running file.
#include <filesystem>
#include <system_error>

#include "core/platform.h"

namespace quillon {

std::filesystem::path executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw std::system_error(error, "cannot find the program's own path");
  return path;
}

}  // namespace quillon
