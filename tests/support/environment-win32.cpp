// The C runtime's wide environment, which _wgetenv (the program's get_env) reads;
// _wputenv_s also updates the process environment that child processes inherit.
// The C runtime cannot hold a variable set to the empty text: setting one removes it.
#include <stdlib.h>

#include "core/platform.h"
#include "tests/support/environment.h"

namespace quillon::test {

void set_env(const std::string& name, const std::optional<std::string>& value) {
  _wputenv_s(path_from_utf8(name).wstring().c_str(), value ? path_from_utf8(*value).wstring().c_str() : L"");
}

std::map<std::string, std::optional<std::string>> home_variables(const std::filesystem::path& home) {
  return {{"USERPROFILE", path_to_utf8(home)}, {"APPDATA", path_to_utf8(home / "AppData" / "Roaming")}};
}

std::filesystem::path data_dir_in(const std::filesystem::path& home) {
  return home / "AppData" / "Roaming" / "Quillon";
}

}  // namespace quillon::test
