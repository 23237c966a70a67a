#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <stdexcept>

#include "tests/service/service_processes.h"

namespace quillon::test {

std::vector<int> services_in(const std::filesystem::path& program, const std::filesystem::path&) {
  std::vector<int> found;
  std::error_code error;
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(program, error);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    if (process == nullptr) continue;
    wchar_t image[MAX_PATH * 4];
    DWORD size = MAX_PATH * 4;
    DWORD exit_code = 0;
    if (QueryFullProcessImageNameW(process, 0, image, &size) && GetExitCodeProcess(process, &exit_code) &&
        exit_code == STILL_ACTIVE && std::filesystem::equivalent(std::filesystem::path(image), wanted, error))
      found.push_back(static_cast<int>(entry.th32ProcessID));
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  return found;
}

std::size_t peak_resident_bytes(int pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) throw std::runtime_error("cannot open process " + std::to_string(pid));
  PROCESS_MEMORY_COUNTERS counters{};
  const BOOL read = K32GetProcessMemoryInfo(process, &counters, sizeof counters);
  CloseHandle(process);
  if (!read) throw std::runtime_error("no memory counters of process " + std::to_string(pid));
  return counters.PeakWorkingSetSize;
}

}  // namespace quillon::test
