/*
 * Defines the POSIX values; the header's extern declarations give these constants external
 * linkage, which const alone would not.
 */
#include "core/platform.h"
#include "tests/support/platform_facts.h"

namespace quillon::test {

const std::string_view kLineEnd = "\n";

std::string default_data_dir_for(const std::filesystem::path& home) { return path_to_utf8(home / "Data_Velmora"); }

const bool kWindowProcessEndsWithoutADisplay = true;

const bool kWindowShowsFatalErrors = false;

}  // namespace quillon::test
