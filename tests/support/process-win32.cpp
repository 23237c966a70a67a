// Child processes on Windows: CreateProcessW with the test's environment and the
// requested changes, standard input and output on the null device.
#include <windows.h>
#include <io.h>

#include <cwctype>
#include <stdexcept>
#include <thread>

#include "core/platform.h"
#include "tests/support/process.h"

namespace quillon::test {
namespace {

std::wstring wide(const std::string& utf8) { return path_from_utf8(utf8).wstring(); }

// One argument as CommandLineToArgvW reads it back: in double quotes, with the
// backslashes before a quote (and before the closing quote) doubled.
std::wstring quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  // Backslashes are counted first and written later, because how many are needed depends on the
  // character that follows them.
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, n backslashes become 2n+1, so one becomes three and the quote is read as
    // text. Before other characters they stay as they are: C:\a is unchanged.
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

// The parent's environment with the options' changes; names compare without case.
std::wstring environment_block(const ProcessOptions& options) {
  // "Path" and "PATH" share one key, so a change replaces the inherited entry instead of adding a
  // second one. The map also keeps the block sorted by name.
  std::map<std::wstring, std::wstring> merged;  // upper-case name -> "Name=value"
  auto key = [](std::wstring name) {
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
    return name;
  };
  wchar_t* strings = GetEnvironmentStringsW();
  // The strings lie one after the other, each with its terminator, and an empty string ends them.
  for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
    const std::wstring text = entry;
    // For "=C:=C:\work" the search finds position 3, which gives the key "=C:"; a search from 0
    // would give an empty name for each such entry.
    const std::size_t equals = text.find(L'=', 1);  // "=C:=C:\..." entries start with '='
    if (equals != std::wstring::npos) merged[key(text.substr(0, equals))] = text;
  }
  FreeEnvironmentStringsW(strings);
  for (const auto& [name, value] : options.env) {
    if (value)
      merged[key(wide(name))] = wide(name) + L"=" + wide(*value);
    else
      merged.erase(key(wide(name)));
  }
  std::wstring block;
  // Each entry keeps its own terminator and one more ends the block: A=1 and B=2 give
  // "A=1\0B=2\0\0".
  for (const auto& [upper, entry] : merged) block += entry + L'\0';
  return block + L'\0';
}

// A child inherits only handles marked for it, so the copy is made with the inherit flag TRUE. The
// caller closes the copy.
HANDLE inheritable_copy(HANDLE handle) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
    throw std::runtime_error("cannot pass a handle to a child process");
  return copy;
}

// Returns the process handle, which the caller must close, and stores the process id in pid.
HANDLE start(const std::filesystem::path& program, const ProcessOptions& options, HANDLE error_out, int& pid) {
  std::wstring command = quoted(program.wstring());
  for (const std::string& arg : options.args) command += L" " + quoted(wide(arg));
  std::wstring environment = environment_block(options);

  // TRUE makes the null device inheritable, as the child's standard handles must be.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE null_device = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                   OPEN_EXISTING, 0, nullptr);
  HANDLE error_copy = error_out != nullptr ? inheritable_copy(error_out) : null_device;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_device;
  startup.hStdOutput = null_device;
  startup.hStdError = error_copy;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence the mutable buffer.
  // CREATE_UNICODE_ENVIRONMENT tells it that the environment block is wide text.
  const BOOL started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(), nullptr,
                                      &startup, &process);
  // Taken before the CloseHandle calls, which can overwrite the last error.
  const DWORD error = GetLastError();
  // An open copy in the parent would keep the pipe from ending. Without error_out both names stand
  // for one handle, which must be closed only once.
  if (error_copy != null_device) CloseHandle(error_copy);
  CloseHandle(null_device);
  if (!started)
    throw std::runtime_error("cannot start " + path_to_utf8(program) + ": error " + std::to_string(error));
  CloseHandle(process.hThread);
  pid = static_cast<int>(process.dwProcessId);
  return process.hProcess;
}

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

ProcessResult run_program(const std::filesystem::path& program, const ProcessOptions& options) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  // Neither end is inheritable; the child gets only the copy that start makes of the write end.
  if (!CreatePipe(&read_end, &write_end, nullptr, 0)) throw std::runtime_error("cannot create a pipe");
  ProcessResult result;
  std::optional<int> status;
  {
    // The descriptor takes over write_end, so _close below also closes the handle and no
    // CloseHandle follows for it.
    const int write_fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(write_end), 0);
    ChildProcess child(program, options, write_fd);
    _close(write_fd);  // the child holds its own copy: the pipe ends when the child does
    // Drains the pipe during the wait, so that a child with much output does not block on a full
    // pipe.
    std::thread reader([&] {
      char buffer[4096];
      DWORD got = 0;
      while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) result.standard_error.append(buffer, got);
    });
    status = child.wait_for(options.timeout);
    // Ends the child before the join, since the reader stops only when the write side is closed.
    if (!status) child.kill();
    reader.join();
  }
  CloseHandle(read_end);
  result.exit_status = status.value_or(-1);
  return result;
}

// The descriptor `stderr_fd` is the caller's; run_program hands over one it owns.
ChildProcess::ChildProcess(const std::filesystem::path& program, const ProcessOptions& options, int stderr_fd) {
  HANDLE error_out = stderr_fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(stderr_fd)) : nullptr;
  handle_ = reinterpret_cast<std::intptr_t>(start(program, options, error_out, pid_));
}

ChildProcess::~ChildProcess() {
  if (!status_) kill();
  // Closed last, because kill still needs the handle.
  CloseHandle(as_handle(handle_));
}

std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  // The system does the waiting, with no polling; any result other than a finished process counts
  // as not ended.
  if (WaitForSingleObject(as_handle(handle_), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(as_handle(handle_), &code);
  // Codes above the int range turn negative: 0xC0000005 becomes -1073741819.
  status_ = static_cast<int>(code);
  return status_;
}

void ChildProcess::kill() {
  if (status_) return;
  TerminateProcess(as_handle(handle_), 1);
  // TerminateProcess returns before the process is gone, so its end is awaited here. status_ is
  // then -1, not the 1 passed as exit code.
  WaitForSingleObject(as_handle(handle_), INFINITE);
  status_ = -1;
}

}  // namespace quillon::test
