// Trimming Unicode white space from UTF-8 text.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/white_space.h"

namespace quillon {
namespace {

struct TrimCase {
  const char* name;
  std::string text;
  std::string trimmed;
};
void PrintTo(const TrimCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.text); }

class TrimWhiteSpaceTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimWhiteSpaceTest, RemovesWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(trim_white_space(GetParam().text), GetParam().trimmed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrimWhiteSpaceTest,
    ::testing::Values(TrimCase{"blanks_around", "  alice  ", "alice"},
                      TrimCase{"ascii_white_space_around", "\t\r\n alice\v\f", "alice"},
                      TrimCase{"blank_inside_kept", "a b", "a b"}, TrimCase{"only_blanks", "   ", ""},
                      TrimCase{"empty", "", ""},
                      // NO-BREAK SPACE, IDEOGRAPHIC SPACE, NEL, EM SPACE, LINE SEPARATOR
                      TrimCase{"no_break_and_ideographic_space", "\u00a0alice\u3000", "alice"},
                      TrimCase{"next_line_em_space_line_separator", "\u0085\u2003x\u2028", "x"},
                      // other controls are not white space, FS to US included
                      TrimCase{"file_to_unit_separator_kept", "\x1c" "x\x1f", "\x1c" "x\x1f"},
                      TrimCase{"other_controls_kept", "\x01x\x7f", "\x01x\x7f"},
                      // ZERO WIDTH SPACE and an accented letter are not white space
                      TrimCase{"zero_width_space_kept", "\u200bx\u200b", "\u200bx\u200b"},
                      TrimCase{"accented_letter_kept", " é ", "é"},
                      // a malformed byte stops the trimming and is kept
                      TrimCase{"malformed_bytes_kept", " \xa0x\xc2 ", "\xa0x\xc2"},
                      // an overlong blank is not valid UTF-8: kept, and it stops the trimming
                      TrimCase{"overlong_blank_kept", "\xe0\x80\xa0x\xe0\x80\xa0", "\xe0\x80\xa0x\xe0\x80\xa0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillon
