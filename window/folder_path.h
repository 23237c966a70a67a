#pragma once
// The textual clean-up of a folder chosen in the window.
#include <string>
#include <string_view>

namespace quillon {

// `path` normalised by text alone, in the path syntax of the running system
// (Windows rules when system_name() is "Windows"): repeated separators become
// one, "." segments vanish, a segment followed by ".." vanishes with it, a
// trailing separator is dropped except that of a root, an empty path becomes
// ".". On Windows "/" becomes "\" first and a drive ("C:") or a share
// ("\\server\share") stays in front. Nothing on disk is looked at.
std::string normalise_folder_path(std::string_view path);

// The same with the rules chosen explicitly.
std::string normalise_posix_path(std::string_view path);
std::string normalise_windows_path(std::string_view path);

}  // namespace quillon
