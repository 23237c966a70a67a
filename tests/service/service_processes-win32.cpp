#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <optional>
#include <stdexcept>
#include <tuple>
#include <vector>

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

namespace {

// One handle in the system's list of open handles (SystemExtendedHandleInformation).
struct HandleEntry {
  PVOID object;
  ULONG_PTR process_id;
  ULONG_PTR handle;
  ULONG granted_access;
  USHORT creator_back_trace_index;
  USHORT object_type_index;
  ULONG attributes;
  ULONG reserved;
};
struct HandleList {
  ULONG_PTR count;
  ULONG_PTR reserved;
  HandleEntry entries[1];
};
using QuerySystemInformation = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
constexpr ULONG kSystemExtendedHandleInformation = 64;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);

// The system's handle list, grown until it fits; empty when it cannot be read.
std::vector<char> system_handles() {
  const auto query = reinterpret_cast<QuerySystemInformation>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  std::vector<char> buffer(std::size_t{1} << 20);
  for (;;) {
    ULONG needed = 0;
    const LONG status =
        query(kSystemExtendedHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == 0) return buffer;
    if (status != kInfoLengthMismatch || buffer.size() >= (std::size_t{1} << 30)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

// The volume and the index that name one file, as a handle to it reports them.
std::optional<std::tuple<DWORD, DWORD, DWORD>> file_identity(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return std::make_tuple(info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
}

}  // namespace

// Each file handle of the process, copied into this one, is compared with `file`.
bool has_open(int pid, const std::filesystem::path& file) {
  // Opened to read its attributes only, which the sharing rules leave out: the
  // other opens of the file are not disturbed.
  HANDLE wanted_handle = CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  if (wanted_handle == INVALID_HANDLE_VALUE) return false;
  const auto wanted = file_identity(wanted_handle);
  CloseHandle(wanted_handle);
  if (!wanted) return false;
  HANDLE process = OpenProcess(PROCESS_DUP_HANDLE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return false;
  const std::vector<char> buffer = system_handles();
  bool found = false;
  const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
  for (ULONG_PTR i = 0; !buffer.empty() && !found && i < list->count; ++i) {
    const HandleEntry& entry = list->entries[i];
    HANDLE copy = nullptr;
    if (entry.process_id != static_cast<ULONG_PTR>(pid) ||
        !DuplicateHandle(process, reinterpret_cast<HANDLE>(entry.handle), GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
      continue;
    found = file_identity(copy) == wanted;
    CloseHandle(copy);
  }
  CloseHandle(process);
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
