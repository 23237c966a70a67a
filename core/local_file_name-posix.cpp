#include "core/local_file_name.h"

namespace quillon {

// Every name without "/" and NUL is a valid file name here.
std::string local_file_name(std::string_view flat_name) { return std::string(flat_name); }

}  // namespace quillon
