/*
 * Builds the expected text of files with "\n" and converts it to the platform's line ends in one
 * place.
 */
#include "tests/support/platform_facts.h"

namespace quillon::test {

// With "\r\n" as line end, "a\nb" becomes "a\r\nb". Pass plain "\n" only: an existing "\r\n" would
// become "\r\r\n".
std::string with_line_ends(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out.append(kLineEnd);
    else
      out += c;
  }
  return out;
}

std::string new_settings_file(const std::filesystem::path& home, std::string_view origin) {
  // Converts the assembled text, so the inserted folder and origin go through the same pass.
  return with_line_ends(
      "[Network]\n"
      "interval_seconds = 3600\n"
      "timeout = 15\n"
      "specific_times = 16:01, 18:10, 23:59\n"
      "\n"
      "[Storage]\n"
      "default_data_dir = " + default_data_dir_for(home) + "\n"
      "\n"
      "[Cleaning]\n"
      "enabled = True\n"
      "protect_keywords = mssmart, ~msfl\n"
      "\n"
      "[Endpoints]\n"
      "url_zips_sub = " + std::string(origin) + "/data/historic/\n"
      "\n");
}

}  // namespace quillon::test
