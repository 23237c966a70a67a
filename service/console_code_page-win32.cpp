#include <windows.h>

#include "service/console_code_page.h"

namespace quillon {
namespace {

// The text in `code_page`, when it goes there and back unchanged. Most code
// pages take WC_NO_BEST_FIT_CHARS and report a default character put in; the
// few that refuse both (UTF-7 and UTF-8, ISO 2022, ISCII, GB18030 and others)
// are converted without them, and the trip back shows what was lost.
std::optional<std::string> in_code_page(const std::wstring& text, UINT code_page) {
  const int length = static_cast<int>(text.size());
  BOOL used_default = FALSE;
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  BOOL* used_default_out = &used_default;
  int size = WideCharToMultiByte(code_page, flags, text.data(), length, nullptr, 0, nullptr, used_default_out);
  if (size == 0 && (GetLastError() == ERROR_INVALID_FLAGS || GetLastError() == ERROR_INVALID_PARAMETER)) {
    flags = 0;
    used_default_out = nullptr;
    size = WideCharToMultiByte(code_page, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
  }
  if (size == 0 || used_default) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (WideCharToMultiByte(code_page, flags, text.data(), length, bytes.data(), size, nullptr, used_default_out) !=
          size ||
      used_default)
    return std::nullopt;

  const int back_size = MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
  std::wstring back(static_cast<std::size_t>(back_size), L'\0');
  if (back_size == 0 || MultiByteToWideChar(code_page, 0, bytes.data(), size, back.data(), back_size) != back_size ||
      back != text)
    return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::string> console_code_page_text(const std::filesystem::path& path) {
  if (path.empty()) return std::string();
  return in_code_page(path.native(), GetOEMCP());
}

}  // namespace quillon
