// Sorting the package table by name, for names beyond plain ASCII.
#include "tests/window/window_fixture.h"

namespace quillon::test {
namespace {

using Names = std::vector<std::string>;

TEST(LowerCaseTest, LowersEachCharacterAndKeepsWhatItCannot) {
  struct Case {
    const char* text;
    const char* lowered;
  };
  const Case cases[] = {
      {"ABC.ZIP", "abc.zip"},
      {"\xC3\x84\xC3\x96x", "\xC3\xA4\xC3\xB6x"},                    // ÄÖx
      {"\xC8\xBA", "\xE2\xB1\xA5"},                                  // U+023A, whose lower case is longer
      {"\xF0\x9F\x98\x80" "AB", "\xF0\x9F\x98\x80" "ab"},              // U+1F600 before ASCII
      {"\xF0\x90\x90\x80Z", "\xF0\x90\x90\x80z"},                    // U+10400 stays as it is
      {"A\xFF\xC3", "a\xFF\xC3"},                                    // bytes that are not UTF-8
      {"\xED\xA0\x80Q", "\xED\xA0\x80q"},                            // an encoded surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tk::to_lower(c.text), c.lowered);
  }
}

class PackageNameSortTest : public WindowTest {};

// Names with characters outside the Basic Multilingual Plane (four UTF-8
// bytes) sort by their lower-cased names like any other.
TEST_F(PackageNameSortTest, NamesOutsideTheBasicPlaneSortByLowerCase) {
  serve_package_list({{"\xF0\x9F\x98\x80 Emoji.zip", ""},   // U+1F600
                      {"\xF0\x90\x90\x80 Deseret.zip", ""},  // U+10400
                      {"Zeta.zip", ""},
                      {"alpha.zip", ""}});
  open_window();
  log_in_fields();
  fetch_packages();
  EXPECT_EQ(shown_names(), (Names{"Zeta", "alpha", "\xF0\x90\x90\x80 Deseret", "\xF0\x9F\x98\x80 Emoji"}));
  click(app_->lbl_name_header);  // descending by lower-cased name
  EXPECT_EQ(shown_names(), (Names{"\xF0\x9F\x98\x80 Emoji", "\xF0\x90\x90\x80 Deseret", "Zeta", "alpha"}));
  click(app_->lbl_name_header);
  EXPECT_EQ(shown_names(), (Names{"alpha", "Zeta", "\xF0\x90\x90\x80 Deseret", "\xF0\x9F\x98\x80 Emoji"}));
}

}  // namespace
}  // namespace quillon::test
