// A stand-in for the program in the Windows spawn test: notes how it was
// started into "<its own path>.noted" (UTF-8 lines: the command line, whether
// it has a console window, the kind of each standard handle), then waits a while
// so that the test can see it running.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

const char* kind(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return "none";
  switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR: return "char";
    case FILE_TYPE_DISK: return "disk";
    case FILE_TYPE_PIPE: return "pipe";
    default: return "unknown";
  }
}

}  // namespace

int wmain() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring noted = std::wstring(self) + L".noted";
  const std::wstring temp = noted + L".tmp";
  FILE* out = _wfopen(temp.c_str(), L"wb");
  if (out == nullptr) return 1;
  std::fprintf(out, "%s\n%s\n%s %s %s\n", utf8(GetCommandLineW()).c_str(),
               GetConsoleWindow() == nullptr ? "no console" : "console", kind(STD_INPUT_HANDLE),
               kind(STD_OUTPUT_HANDLE), kind(STD_ERROR_HANDLE));
  std::fclose(out);
  MoveFileExW(temp.c_str(), noted.c_str(), MOVEFILE_REPLACE_EXISTING);
  Sleep(5000);
  return 0;
}
