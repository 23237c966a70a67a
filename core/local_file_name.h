#pragma once
// The file name under which an archive member's flat name is stored on this system.
#include <string>
#include <string_view>

namespace quillon {

// On Windows the characters : < > | " ? * become "_" and trailing dots and blanks are
// removed (a colon would otherwise open an alternate data stream); elsewhere the
// name is kept as it is. An empty result means the name cannot be stored.
std::string local_file_name(std::string_view flat_name);

}  // namespace quillon
