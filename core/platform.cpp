// Platform facts that are the same code on every system.
#include "core/platform.h"

namespace quillon {
namespace {
// Held inside a function, so the value is initialized at its first use, whichever caller comes
// first.
std::optional<std::string>& system_override() {
  static std::optional<std::string> value;
  return value;
}
}  // namespace

std::string native_system_name();  // in platform-<os>.cpp

std::string system_name() {
  if (const auto& forced = system_override()) return *forced;
  return native_system_name();
}

// Passing nullopt brings the native name back. A forced name also changes what line_end returns.
void set_system_name_override(std::optional<std::string> name) { system_override() = std::move(name); }

const char* line_end() { return system_name() == "Windows" ? "\r\n" : "\n"; }

std::filesystem::path path_from_utf8(std::string_view text) {
  // The char8_t string marks the bytes as UTF-8; Windows would read plain chars in its ANSI code
  // page.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace quillon
