#pragma once
// Decoding and encoding one UTF-8 character at a time.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// What is wrong with the bytes at a position, if anything. `malformed` is
// broken structure: a byte that cannot start a character (80 to C1, F5 to FF),
// a missing continuation byte or the text ending inside the character. The
// other faults are complete sequences that spell a value UTF-8 forbids.
enum class Utf8Fault {
  none,
  malformed,
  overlong,    // longer than the value needs, e.g. E0 80 A0 for U+0020
  surrogate,   // U+D800 to U+DFFF
  too_large,   // above U+10FFFF
};

struct Utf8Char {
  char32_t code = 0;       // the value the bytes spell; 0 when malformed
  std::size_t length = 0;  // bytes of the sequence; 0 when malformed
  Utf8Fault fault = Utf8Fault::none;
};

// The character whose first byte is text[at]; `at` must be inside `text`.
Utf8Char decode_utf8(std::string_view text, std::size_t at);

// Offset of the first byte that does not belong to well-formed UTF-8 (no
// overlong forms, no surrogates, nothing above U+10FFFF), or nullopt.
std::optional<std::size_t> first_invalid_utf8(std::string_view text);

// Appends the UTF-8 bytes of `c` (at most U+10FFFF) to `out`.
void append_utf8(std::string& out, char32_t c);

}  // namespace quillon
