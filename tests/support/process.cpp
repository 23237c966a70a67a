/*
 * Builds an edition's path from build-time macros: "en" gives QuillonDownloader_v3_en plus the
 * executable suffix.
 */
#include "tests/support/process.h"

namespace quillon::test {

std::filesystem::path edition_path(const std::string& lang) {
  return std::filesystem::path(QUILLON_BINARY_DIR) / ("QuillonDownloader_v3_" + lang + QUILLON_EXECUTABLE_SUFFIX);
}

}  // namespace quillon::test
