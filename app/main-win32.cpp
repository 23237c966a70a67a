// The program's entry on Windows: a GUI program without a console, whose
// command line arrives in UTF-16 and is handed on as UTF-8 words.
#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/program.h"
#include "core/platform.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> words;
  for (int i = 0; wide != nullptr && i < count; ++i)
    words.push_back(quillon::path_to_utf8(std::filesystem::path(wide[i])));
  if (wide != nullptr) LocalFree(wide);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  quillon::run_program(static_cast<int>(words.size()), argv.data());
}
