// Decoding one UTF-8 character: values, lengths and what makes bytes unfit.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/utf8.h"

namespace quillon {
namespace {

// One call of decode_utf8 with the three results expected from it. `at` is the byte offset where
// decoding starts, so a case can begin inside a text or even inside a character.
struct DecodeCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // A std::string rather than a pointer, so that a case can contain a NUL byte; the "nul" case
  // passes its length of 2 for that reason.
  std::string text;
  std::size_t at;
  // 0 for malformed bytes. With the other faults it is still the value the bits spell out, such as
  // 0x110000 for F4 90 80 80.
  char32_t code;
  // Bytes taken: 1 to 4, or 0 for malformed input. A loop that steps by this length must handle
  // that fault itself, or it would stay where it is.
  std::size_t length;
  Utf8Fault fault;
};
// GoogleTest picks this up to describe a case; without it the struct would be shown as a dump of
// its raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.text) << " at " << c.at;
}

class DecodeUtf8Test : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8Test, GivesValueLengthAndFault) {
  const DecodeCase& c = GetParam();
  const Utf8Char decoded = decode_utf8(c.text, c.at);
  EXPECT_EQ(decoded.code, c.code);
  EXPECT_EQ(decoded.length, c.length);
  EXPECT_EQ(decoded.fault, c.fault);
}

constexpr auto kNone = Utf8Fault::none;
constexpr auto kMalformed = Utf8Fault::malformed;
constexpr auto kOverlong = Utf8Fault::overlong;
constexpr auto kSurrogate = Utf8Fault::surrogate;
constexpr auto kTooLarge = Utf8Fault::too_large;

// Worked example: E2 82 AC gives 2 << 12 | 2 << 6 | 0x2C = 0x20AC. Where two faults apply,
// overlong comes before surrogate: F0 8D A0 80 spells 0xD800 in four bytes and is reported as
// overlong. The leads C0, C1, F5 and FF are malformed at once, while after E0, ED, F0 and F4 the
// following bytes decide.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeUtf8Test,
    ::testing::Values(
        DecodeCase{"ascii", "Ab", 0, U'A', 1, kNone},
        DecodeCase{"nul", std::string("\0x", 2), 0, 0, 1, kNone},
        DecodeCase{"delete", "\x7F", 0, 0x7F, 1, kNone},
        // the smallest and largest value of each length
        DecodeCase{"two_bytes_smallest", "\xC2\x80", 0, 0x80, 2, kNone},
        DecodeCase{"two_bytes_largest", "\xDF\xBF", 0, 0x7FF, 2, kNone},
        DecodeCase{"three_bytes_smallest", "\xE0\xA0\x80", 0, 0x800, 3, kNone},
        DecodeCase{"three_bytes_largest", "\xEF\xBF\xBF", 0, 0xFFFF, 3, kNone},
        DecodeCase{"four_bytes_smallest", "\xF0\x90\x80\x80", 0, 0x10000, 4, kNone},
        DecodeCase{"four_bytes_largest", "\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4, kNone},
        // only the character's own bytes are taken
        DecodeCase{"followed_by_ascii", "\xC3\xA9Z", 0, 0xE9, 2, kNone},
        DecodeCase{"inside_text", "a\xE2\x82\xAC!", 1, 0x20AC, 3, kNone},
        // just outside the surrogates
        DecodeCase{"below_surrogates", "\xED\x9F\xBF", 0, 0xD7FF, 3, kNone},
        DecodeCase{"above_surrogates", "\xEE\x80\x80", 0, 0xE000, 3, kNone},
        // complete sequences for values UTF-8 forbids: decoded, with the fault
        DecodeCase{"overlong_blank", "\xE0\x80\xA0", 0, 0x20, 3, kOverlong},
        DecodeCase{"overlong_three_bytes_largest", "\xE0\x9F\xBF", 0, 0x7FF, 3, kOverlong},
        DecodeCase{"overlong_four_bytes_largest", "\xF0\x8F\xBF\xBF", 0, 0xFFFF, 4, kOverlong},
        DecodeCase{"overlong_surrogate", "\xF0\x8D\xA0\x80", 0, 0xD800, 4, kOverlong},
        DecodeCase{"first_surrogate", "\xED\xA0\x80", 0, 0xD800, 3, kSurrogate},
        DecodeCase{"last_surrogate", "\xED\xBF\xBF", 0, 0xDFFF, 3, kSurrogate},
        DecodeCase{"above_unicode", "\xF4\x90\x80\x80", 0, 0x110000, 4, kTooLarge},
        DecodeCase{"largest_four_bytes", "\xF4\xBF\xBF\xBF", 0, 0x13FFFF, 4, kTooLarge},
        // broken structure
        DecodeCase{"lone_continuation", "\x80", 0, 0, 0, kMalformed},
        DecodeCase{"continuation_inside_character", "\xC3\xA9", 1, 0, 0, kMalformed},
        DecodeCase{"lead_c0", "\xC0\xA0", 0, 0, 0, kMalformed},
        DecodeCase{"lead_c1", "\xC1\xBF", 0, 0, 0, kMalformed},
        DecodeCase{"lead_f5", "\xF5\x80\x80\x80", 0, 0, 0, kMalformed},
        DecodeCase{"lead_ff", "\xFF", 0, 0, 0, kMalformed},
        DecodeCase{"latin1_byte", "\xE9t\xE9", 0, 0, 0, kMalformed},
        DecodeCase{"cut_after_lead", "\xC3", 0, 0, 0, kMalformed},
        DecodeCase{"cut_short_of_three", "x\xE2\x82", 1, 0, 0, kMalformed},
        DecodeCase{"cut_short_of_four", "\xF0\x9F\x98", 0, 0, 0, kMalformed},
        DecodeCase{"ascii_for_continuation", "\xC3" "A", 0, 0, 0, kMalformed},
        DecodeCase{"lead_for_last_continuation", "\xE2\x82\xC3\xA9", 0, 0, 0, kMalformed}),
    [](const auto& info) { return std::string(info.param.name); });

// The smallest and largest value of each length encode to the bytes that decode to them.
TEST(AppendUtf8, EncodesEachLengthAndDecodesBack) {
  const struct {
    char32_t code;
    const char* bytes;
  } cases[] = {{0x00, "\x00"},         {0x7F, "\x7f"},         {0x80, "\xc2\x80"},
               {0x7FF, "\xdf\xbf"},   {0x800, "\xe0\xa0\x80"}, {0xFFFF, "\xef\xbf\xbf"},
               {0x10000, "\xf0\x90\x80\x80"}, {0x10FFFF, "\xf4\x8f\xbf\xbf"}};
  for (const auto& c : cases) {
    // The literal for code 0 begins with its own terminator, so converting the pointer would give
    // an empty string instead of one NUL byte.
    const std::string bytes = c.code == 0 ? std::string(1, '\0') : std::string(c.bytes);
    std::string encoded;
    // append_utf8 adds to the end of the string, so `encoded` has to start empty for each case.
    append_utf8(encoded, c.code);
    EXPECT_EQ(encoded, bytes) << std::hex << static_cast<unsigned>(c.code);
    const Utf8Char decoded = decode_utf8(encoded, 0);
    EXPECT_EQ(decoded.code, c.code);
    EXPECT_EQ(decoded.fault, Utf8Fault::none);
  }
}

}  // namespace
}  // namespace quillon
