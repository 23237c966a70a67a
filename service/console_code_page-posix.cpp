#include "core/platform.h"
#include "service/console_code_page.h"

namespace quillon {

std::optional<std::string> console_code_page_text(const std::filesystem::path& path) { return path_to_utf8(path); }

}  // namespace quillon
