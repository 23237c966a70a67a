#pragma once
// The text of a path as cmd.exe reads it from a batch file: in the console's
// code page, which is the system's OEM code page.
#include <filesystem>
#include <optional>
#include <string>

namespace quillon {

// The path's bytes in the console's code page; nullopt when one of its
// characters has no form there. Elsewhere than on Windows the console reads
// UTF-8, and the path's UTF-8 text is returned.
std::optional<std::string> console_code_page_text(const std::filesystem::path& path);

}  // namespace quillon
