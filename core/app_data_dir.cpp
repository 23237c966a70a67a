#include "core/app_data_dir.h"

#include "core/platform.h"

namespace quillon {

std::filesystem::path get_app_data_dir(std::string_view app_name) {
  const std::string system = system_name();
  const std::filesystem::path name = path_from_utf8(app_name);
  if (system == "Windows") {
    // A set but empty APPDATA is used as it is: the result is then relative.
    if (auto appdata = get_env("APPDATA")) return path_from_utf8(*appdata) / name;
    return home_dir() / name;
  }
  if (system == "Darwin") return home_dir() / "Library" / "Application Support" / name;
  return home_dir() / ".config" / name;
}

}  // namespace quillon
