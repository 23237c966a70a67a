/*
 * Converts the UTF-8 URL to UTF-16 and hands it to the Windows shell's "open" action.
 */
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "window/browser.h"

namespace quillon {

void open_in_browser(const std::string& url) {
  // The first call only measures. With an explicit size the count excludes a terminator, which
  // std::wstring adds itself.
  const int length = MultiByteToWideChar(CP_UTF8, 0, url.data(), static_cast<int>(url.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, url.data(), static_cast<int>(url.size()), wide.data(), length);
  ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace quillon
