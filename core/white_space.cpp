#include "core/white_space.h"

// Hand-written: no library among the project's dependencies has Unicode's
// character properties.

#include <optional>

#include "core/utf8.h"

namespace quillon {
namespace {

// The character at `at`, or nullopt where the bytes are not valid UTF-8
// (broken, overlong, a surrogate, beyond U+10FFFF): such bytes stop the trimming.
std::optional<Utf8Char> decode_at(std::string_view text, std::size_t at) {
  Utf8Char decoded = decode_utf8(text, at);
  if (decoded.fault != Utf8Fault::none) return std::nullopt;
  return decoded;
}

// The start of the character that ends just before `end` (a continuation run of at most three bytes).
std::size_t start_of_last(std::string_view text, std::size_t end) {
  std::size_t at = end - 1;
  while (at > 0 && end - at < 4 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto decoded = decode_at(text, begin);
    if (!decoded || !is_white_space(decoded->code)) break;
    begin += decoded->length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = start_of_last(text, end);
    auto decoded = decode_at(text, start);
    if (!decoded || start + decoded->length != end || !is_white_space(decoded->code)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace quillon
