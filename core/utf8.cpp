#include "core/utf8.h"

namespace quillon {

Utf8Char decode_utf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1, Utf8Fault::none};
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  // The length is checked before any further byte is read, which keeps the loop inside `text`.
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return {0, 0, Utf8Fault::malformed};
  // The mask keeps the lead byte's value bits: E2 82 AC starts with 2, then grows to 82 and 20AC
  // (hex).
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {0, 0, Utf8Fault::malformed};
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  Utf8Fault fault = Utf8Fault::none;
  if (code < kSmallest[length]) {
    fault = Utf8Fault::overlong;
  } else if (code >= 0xD800 && code <= 0xDFFF) {
    fault = Utf8Fault::surrogate;
  } else if (code > 0x10FFFF) {
    fault = Utf8Fault::too_large;
  }
  return {code, length, fault};
}

std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char decoded = decode_utf8(text, i);
    if (decoded.fault != Utf8Fault::none) return i;
    i += decoded.length;
  }
  return std::nullopt;
}

// Surrogates are not refused: U+D800 becomes ED A0 80, which decode_utf8 reports as a surrogate.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace quillon
