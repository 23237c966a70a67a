/*
 * Makes a flat name storable on Windows by replacing characters in a copy, then trimming its end:
 * "a:b. " becomes "a_b".
 */
#include <string>

#include "core/local_file_name.h"

namespace quillon {

std::string local_file_name(std::string_view flat_name) {
  std::string name(flat_name);
  for (char& c : name) {
    switch (c) {
      case ':': case '<': case '>': case '|': case '"': case '?': case '*':
        c = '_';
        break;
      default:
        break;
    }
  }
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  return name;
}

}  // namespace quillon
