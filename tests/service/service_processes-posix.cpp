#include "tests/service/service_processes.h"

#include <stdexcept>
#include <string>

#include "tests/support/temp_dir.h"

namespace quillon::test {

namespace fs = std::filesystem;

std::vector<int> services_in(const fs::path& program, const fs::path& home) {
  std::vector<int> found;
  const std::string wanted_home = "HOME=" + home.string();
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    if (fs::read_symlink(entry.path() / "exe", error) != fs::canonical(program) || error) continue;
    std::string environment;
    try {
      environment = test::read_text(entry.path() / "environ");
    } catch (const std::exception&) {
      continue;
    }
    std::string::size_type start = 0;
    for (std::string::size_type end; (end = environment.find('\0', start)) != std::string::npos; start = end + 1)
      if (environment.compare(start, end - start, wanted_home) == 0) found.push_back(std::stoi(name));
  }
  return found;
}

// The process's open files, as /proc lists them.
bool has_open(int pid, const fs::path& file) {
  std::error_code error;
  const fs::path wanted = fs::canonical(file, error);
  if (error) return false;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code ignored;
    if (fs::read_symlink(entry.path(), ignored) == wanted) return true;
  }
  return false;
}

std::size_t peak_resident_bytes(int pid) {
  const std::string status = test::read_text("/proc/" + std::to_string(pid) + "/status");
  const auto line = status.find("VmHWM:");
  if (line == std::string::npos) throw std::runtime_error("no VmHWM in /proc/PID/status");
  return std::stoull(status.substr(line + 6)) * 1024;  // given in kB
}

}  // namespace quillon::test
