/*
 * Tables of literal inputs and exact outputs pin down three text conversions: escaping a URL
 * before it is sent, building a form body, and turning UTF-8 into Latin-1. The functions are
 * called directly, with no state shared between the tests.
 */
#include "core/url_encoding.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(EncodeUrl, EscapesWhatMayNotAppearAndKeepsExistingEscapes) {
  struct Case {
    const char* url;
    const char* sent;
  };
  // A percent sign passes unchanged when two hex digits follow it, so "%20" and the lower-case
  // "%2f" stay as they are. In "100%.zip" and "%4" it starts no complete escape and becomes "%25".
  const Case cases[] = {
      {"https://h/data/historic/b c.zip", "https://h/data/historic/b%20c.zip"},
      {"https://h/data/historic/\xC3\xA9t\xC3\xA9.zip", "https://h/data/historic/%C3%A9t%C3%A9.zip"},
      {"https://h/data/historic/b%20c.zip", "https://h/data/historic/b%20c.zip"},
      {"https://h/a%2fb%C3%A9", "https://h/a%2fb%C3%A9"},
      {"https://h/100%.zip", "https://h/100%25.zip"},
      {"https://h/%4", "https://h/%254"},
      {"https://u@h:8443/p;x=1/q?a=1&b=[2]#frag~!$'()*+,", "https://u@h:8443/p;x=1/q?a=1&b=[2]#frag~!$'()*+,"},
      {"https://h/a\"b<c>d\\e^f`g{h}i|j", "https://h/a%22b%3Cc%3Ed%5Ce%5Ef%60g%7Bh%7Di%7Cj"},
      {"https://h/tab\there", "https://h/tab%09here"},
  };
  for (const Case& c : cases) EXPECT_EQ(encode_url(c.url), c.sent) << c.url;
}

TEST(EncodeForm, KeepsFieldOrderAndEncodesValuesAsUtf8) {
  // Unlike in a URL, a percent sign in a value is escaped too, and so are "&", "=" and "+", which
  // would otherwise end or alter the field.
  EXPECT_EQ(encode_form({{"action", "check_login"}, {"user", "j\xC3\xA9 r"}, {"pwd", "a&b=c+%"}}),
            "action=check_login&user=j%C3%A9%20r&pwd=a%26b%3Dc%2B%25");
  EXPECT_EQ(encode_form({}), "");
}

TEST(Utf8ToLatin1, MapsLatin1AndRefusesEverythingElse) {
  EXPECT_EQ(utf8_to_latin1("plain"), "plain");
  // C3 A9 is U+00E9 and becomes the one byte E9; FF is the highest value Latin-1 can hold.
  EXPECT_EQ(utf8_to_latin1("jos\xC3\xA9\xC3\xBF\xC2\xA0"), "jos\xE9\xFF\xA0");
  EXPECT_EQ(utf8_to_latin1("\xCE\xBB"), std::nullopt);          // Greek lambda
  EXPECT_EQ(utf8_to_latin1("\xE2\x82\xAC"), std::nullopt);      // euro sign
  EXPECT_EQ(utf8_to_latin1("\xF0\x9F\x98\x80"), std::nullopt);  // outside the BMP
  EXPECT_EQ(utf8_to_latin1("\xE9"), std::nullopt);              // Latin-1 byte, not UTF-8
  EXPECT_EQ(utf8_to_latin1("\xC3"), std::nullopt);              // cut short
  EXPECT_EQ(utf8_to_latin1("\xC1\xA9"), std::nullopt);          // overlong form of "i"
}

}  // namespace
}  // namespace quillon
