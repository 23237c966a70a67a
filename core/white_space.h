#pragma once
// Removing white space at both ends of UTF-8 text, as Unicode defines white space.
#include <string_view>

namespace quillon {

// True for the characters with Unicode's White_Space property: TAB to CR, the
// blank, NEL, NO-BREAK SPACE, OGHAM SPACE MARK, the spaces U+2000 to U+200A,
// LINE and PARAGRAPH SEPARATOR, NARROW NO-BREAK SPACE, MEDIUM MATHEMATICAL SPACE
// and IDEOGRAPHIC SPACE.
bool is_white_space(char32_t c);

// `text` without the white space at its start and end. Bytes that are not
// valid UTF-8 count as other characters and stop the trimming.
std::string_view trim_white_space(std::string_view text);

}  // namespace quillon
