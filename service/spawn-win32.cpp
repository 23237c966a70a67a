// Detached processes on Windows: CreateProcessW without a console window. Only
// the null device, as the standard handles, is passed on (an explicit handle
// list), and both handles of the new process are closed at once.
#include <windows.h>

#include <system_error>

#include "core/platform.h"
#include "service/spawn.h"

namespace quillon {
namespace {

static_assert(CREATE_NO_WINDOW == 0x08000000);

[[noreturn]] void fail(DWORD error, const std::string& what) {
  throw std::system_error(static_cast<int>(error), std::system_category(), what);
}

}  // namespace

void spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args) {
  const std::string failure = "cannot start " + path_to_utf8(program);
  // The program in double quotes, then the arguments (our own words, without blanks).
  std::wstring command = L"\"" + program.wstring() + L"\"";
  for (const std::string& arg : args) command += L" " + path_from_utf8(arg).wstring();

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE null_device = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (null_device == INVALID_HANDLE_VALUE) fail(GetLastError(), failure);

  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_memory(list_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &list_size)) {
    const DWORD error = GetLastError();
    CloseHandle(null_device);
    fail(error, failure);
  }
  BOOL started = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &null_device,
                                           sizeof null_device, nullptr, nullptr);
  PROCESS_INFORMATION process{};
  if (started) {
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = null_device;
    startup.StartupInfo.hStdOutput = null_device;
    startup.StartupInfo.hStdError = null_device;
    startup.lpAttributeList = attributes;
    started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                             CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo,
                             &process);
  }
  const DWORD error = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  CloseHandle(null_device);
  if (!started) fail(error, failure);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

}  // namespace quillon
