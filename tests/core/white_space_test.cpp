// Trimming Unicode white space from UTF-8 text.
#include <gtest/gtest.h>

#include <string>

#include "core/white_space.h"

namespace quillon {
namespace {

struct TrimCase {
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
    ::testing::Values(TrimCase{"  alice  ", "alice"}, TrimCase{"\t\r\n alice\v\f", "alice"},
                      TrimCase{"a b", "a b"}, TrimCase{"   ", ""}, TrimCase{"", ""},
                      // NO-BREAK SPACE, IDEOGRAPHIC SPACE, NEL, EM SPACE, LINE SEPARATOR
                      TrimCase{"\u00a0alice\u3000", "alice"}, TrimCase{"\u0085\u2003x\u2028", "x"},
                      // other controls are not white space, FS to US included
                      TrimCase{"\x1c" "x\x1f", "\x1c" "x\x1f"}, TrimCase{"\x01x\x7f", "\x01x\x7f"},
                      // ZERO WIDTH SPACE and an accented letter are not white space
                      TrimCase{"\u200bx\u200b", "\u200bx\u200b"}, TrimCase{" é ", "é"},
                      // a malformed byte stops the trimming and is kept
                      TrimCase{" \xa0x\xc2 ", "\xa0x\xc2"}));

}  // namespace
}  // namespace quillon
