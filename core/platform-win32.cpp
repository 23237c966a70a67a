// Platform facts on Windows.
#include <windows.h>

#include <string>
#include <vector>

#include "core/platform.h"

namespace quillon {

std::string native_system_name() { return "Windows"; }

// The narrow environment holds the ANSI code page; the wide one converts to UTF-8
// exactly (an account name in Greek or with accents stays intact).
std::optional<std::string> get_env(const char* name) {
  const std::wstring wide_name(name, name + std::char_traits<char>::length(name));  // ASCII names
  const wchar_t* value = _wgetenv(wide_name.c_str());
  if (value == nullptr) return std::nullopt;
  return path_to_utf8(std::filesystem::path(value));
}

std::filesystem::path home_dir() {
  if (const wchar_t* profile = _wgetenv(L"USERPROFILE"); profile != nullptr && *profile != L'\0')
    return std::filesystem::path(profile);
  const wchar_t* drive = _wgetenv(L"HOMEDRIVE");
  const wchar_t* rest = _wgetenv(L"HOMEPATH");
  if (drive != nullptr && rest != nullptr) return std::filesystem::path(std::wstring(drive) + rest);
  return std::filesystem::path(L"C:\\");
}

std::string host_name() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return "";
  return path_to_utf8(std::filesystem::path(std::wstring(name, size)));
}

std::string processor_description() {
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64: return "AMD64";
    case PROCESSOR_ARCHITECTURE_ARM64: return "ARM64";
    case PROCESSOR_ARCHITECTURE_INTEL: return "x86";
    default: return "";
  }
}

// The C runtime's quick_exit is missing from some Windows runtimes; ending the
// process directly has the same effect.
void end_process_now(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  for (;;) {
  }
}

std::tm local_tm(std::time_t when) {
  std::tm local{};
  localtime_s(&local, &when);
  return local;
}

std::filesystem::path short_path(const std::filesystem::path& path) {
  const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (size == 0) return path;
  std::vector<wchar_t> buffer(size);
  const DWORD length = GetShortPathNameW(path.c_str(), buffer.data(), size);
  if (length == 0 || length >= size) return path;
  return std::filesystem::path(std::wstring(buffer.data(), length));
}

}  // namespace quillon
