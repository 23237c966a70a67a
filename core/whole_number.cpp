#include "core/whole_number.h"

#include <algorithm>
#include <limits>

namespace quillon {
namespace {

struct SignedDigits {
  bool negative = false;
  std::string_view digits;  // one or more
};

// The sign and the digits of a whole number, blanks around it allowed.
std::optional<SignedDigits> split_whole_number(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\v\f\r";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(blanks) - first + 1);

  SignedDigits number;
  if (text.front() == '+' || text.front() == '-') {
    number.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  number.digits = text;
  return number;
}

}  // namespace

std::optional<long long> parse_whole_number(std::string_view text) {
  const std::optional<SignedDigits> number = split_whole_number(text);
  if (!number) return std::nullopt;
  const bool negative = number->negative;
  constexpr long long limit = std::numeric_limits<long long>::max();
  long long value = 0;  // the magnitude
  bool too_large = false;
  for (char c : number->digits) {
    int digit = c - '0';
    if (value > (limit - digit) / 10) too_large = true;
    if (!too_large) value = value * 10 + digit;
  }
  if (too_large) return negative ? std::numeric_limits<long long>::min() : limit;
  return negative ? -value : value;
}

std::optional<std::string> normal_whole_number(std::string_view text) {
  const std::optional<SignedDigits> number = split_whole_number(text);
  if (!number) return std::nullopt;
  std::string_view digits = number->digits;
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size() - 1));
  if (digits == "0") return std::string(digits);
  return (number->negative ? "-" : "") + std::string(digits);
}

bool whole_number_less(std::string_view a, std::string_view b) {
  const bool a_negative = !a.empty() && a.front() == '-';
  const bool b_negative = !b.empty() && b.front() == '-';
  if (a_negative != b_negative) return a_negative;
  if (a_negative) return whole_number_less(b.substr(1), a.substr(1));
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace quillon
