#pragma once
// The member names of a ZIP archive as its central directory stores them: libzip
// turns a NUL inside a name into a blank, and a name ends at its first NUL.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The stored names in central-directory order; nullopt when the directory is not
// where and as its end record says.
std::optional<std::vector<std::string>> raw_member_names(const std::filesystem::path& archive);

// `name` as libzip gives it, ended where `raw`, the stored name, has its first
// NUL. libzip keeps the bytes of an ASCII or UTF-8 name and makes one character
// of each byte of a code page 437 name; a name that matches neither (one taken
// from a Unicode path field) is kept whole.
std::string name_before_first_nul(std::string_view name, std::string_view raw);

}  // namespace quillon
