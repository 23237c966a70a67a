/*
 * Turns typed text into a number by cutting the outer blanks, taking one sign and adding up the
 * digits.
 */
#include "core/whole_number.h"

#include <limits>

namespace quillon {

std::optional<long long> parse_whole_number(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\v\f\r";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(blanks) - first + 1);

  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  constexpr long long limit = std::numeric_limits<long long>::max();
  long long value = 0;  // the magnitude
  bool too_large = false;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    int digit = c - '0';
    // Tested before multiplying, so `value` cannot overflow: after 922337203685477580 a 7 still
    // fits and an 8 sets the flag. The loop then runs on, because a later letter must still give
    // nullopt.
    if (value > (limit - digit) / 10) too_large = true;
    if (!too_large) value = value * 10 + digit;
  }
  if (too_large) return negative ? std::numeric_limits<long long>::min() : limit;
  return negative ? -value : value;
}

}  // namespace quillon
