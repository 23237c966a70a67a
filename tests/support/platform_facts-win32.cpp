/*
 * Defines the Windows values; the default data folder is fixed, so the home passed in is ignored.
 */
#include "tests/support/platform_facts.h"

namespace quillon::test {

const std::string_view kLineEnd = "\r\n";

std::string default_data_dir_for(const std::filesystem::path&) { return "C:\\Data_Velmora"; }

const bool kWindowProcessEndsWithoutADisplay = false;

const bool kWindowShowsFatalErrors = true;

}  // namespace quillon::test
