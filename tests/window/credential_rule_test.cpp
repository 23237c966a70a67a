// The rule for the login entries before a login check.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "window/credential_rule.h"

namespace quillon {
namespace {

struct CredentialCase {
  const char* name;
  std::string user;
  std::string password;
  CredentialCheck expected;
};
void PrintTo(const CredentialCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.user) << " / " << ::testing::PrintToString(c.password);
}

class CredentialRuleTest : public ::testing::TestWithParam<CredentialCase> {};

TEST_P(CredentialRuleTest, GivesTheBoxOfTheFirstBrokenRule) {
  EXPECT_EQ(check_credentials(GetParam().user, GetParam().password), GetParam().expected)
      << "user '" << GetParam().user << "', password '" << GetParam().password << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CredentialRuleTest,
    ::testing::Values(
        CredentialCase{"PrintableAscii", "alice", "s3cr3t!~", CredentialCheck::usable},
        // blanks around either entry are removed before the rule applies
        CredentialCase{"BlanksAround", "  alice  ", "\tpw\n", CredentialCheck::usable},
        CredentialCase{"UnicodeBlanksAround", "\u00a0alice\u3000", "pw", CredentialCheck::usable},
        // empty or only white space: the "Attention" box, before any rule is tested
        CredentialCase{"EmptyUserName", "", "pw", CredentialCheck::missing},
        CredentialCase{"OnlyBlanksPassword", "alice", "   ", CredentialCheck::missing},
        CredentialCase{"EmptyPasswordBeforeAccentedName", "é", "", CredentialCheck::missing},
        // a blank inside, an accented letter, a control character
        CredentialCase{"BlankInside", "alice", "my pw", CredentialCheck::invalid},
        CredentialCase{"AccentedLetter", "alice", "pässword", CredentialCheck::invalid},
        CredentialCase{"ControlCharacter", "al\x01ice", "pw", CredentialCheck::invalid},
        CredentialCase{"DeleteCharacter", "alice", "pw\x7f", CredentialCheck::invalid},
        // both broken: one answer
        CredentialCase{"BothBroken", "a lice", "pä", CredentialCheck::invalid}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CredentialRule, AcceptsExactlyThePrintableAsciiRange) {
  for (int c = 0; c < 256; ++c) {
    std::string text(1, static_cast<char>(c));
    EXPECT_EQ(is_usable_credential(text), c >= 0x21 && c <= 0x7E) << "character " << c;
  }
  EXPECT_FALSE(is_usable_credential(""));
}

}  // namespace
}  // namespace quillon
