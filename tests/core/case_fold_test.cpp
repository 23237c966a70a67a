// Case folding for comparisons that ignore letter case, across scripts.
#include <gtest/gtest.h>

#include <string>

#include "core/case_fold.h"

namespace quillon {
namespace {

struct FoldCase {
  const char* name;
  std::string text;
  std::string folded;
};
void PrintTo(const FoldCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }

class CaseFoldTest : public testing::TestWithParam<FoldCase> {};

TEST_P(CaseFoldTest, FoldsToOneForm) { EXPECT_EQ(case_fold(GetParam().text), GetParam().folded); }

INSTANTIATE_TEST_SUITE_P(
    Cases, CaseFoldTest,
    testing::Values(FoldCase{"Ascii", "MsSmart~MSFL-01.dat", "mssmart~msfl-01.dat"},
                    FoldCase{"Latin", "DONNÉES.txt", "données.txt"},
                    FoldCase{"Greek", "ΑΡΧΕΊΟ.txt", "αρχείο.txt"},
                    FoldCase{"GreekFinalSigma", "ΟΔΟΣ οδος", "οδοσ οδοσ"},
                    FoldCase{"Cyrillic", "ДАННЫЕ", "данные"},
                    FoldCase{"SharpSFoldsToTwoLetters", "Straße", "strasse"},
                    FoldCase{"DecomposedComposed", "DONNE\u0301ES", "données"},
                    FoldCase{"KelvinSign", "\u212A", "k"},
                    FoldCase{"NoCase", "数据 ☃ 123", "数据 ☃ 123"},
                    // Not UTF-8: only the ASCII letters change, every other byte stays.
                    FoldCase{"InvalidByteKept", "AB\xFF\xC3" "CD", "ab\xFF\xC3" "cd"},
                    FoldCase{"SurrogateKept", "\xED\xA0\x80X", "\xED\xA0\x80x"},
                    FoldCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CaseFoldKeepingForm, FoldsButKeepsTheNormalForm) {
  EXPECT_EQ(case_fold_keeping_form("DONNE\u0301ES"), "donne\u0301es");
  EXPECT_EQ(case_fold_keeping_form("DONNÉES"), "données");
  EXPECT_EQ(case_fold_keeping_form("MsSmart~MSFL-01.dat"), "mssmart~msfl-01.dat");
  EXPECT_EQ(case_fold_keeping_form("AB\xFF" "CD"), "ab\xFF" "cd");
}

struct KeywordCase {
  const char* label;
  std::string name;
  std::string keyword;
  bool found;
};
void PrintTo(const KeywordCase& c, std::ostream* out) { *out << c.label; }

class HoldsKeyword : public testing::TestWithParam<KeywordCase> {};

TEST_P(HoldsKeyword, InTheFoldedOrTheComposedName) {
  EXPECT_EQ(holds_any_keyword(GetParam().name, {fold_keyword("other"), fold_keyword(GetParam().keyword)}),
            GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HoldsKeyword,
    testing::Values(
        KeywordCase{"ascii_any_case", "NOTES~MsFl.txt", "~msfl", true},
        KeywordCase{"ascii_absent", "notes.txt", "~msfl", false},
        // A base letter followed by a combining accent: the plain keyword is in the
        // name as stored, though its composed form holds "á" instead.
        KeywordCase{"plain_keyword_in_decomposed_name", "DATA\u0301.csv", "data", true},
        KeywordCase{"composed_keyword_in_decomposed_name", "donne\u0301es.csv", "DONNÉES", true},
        KeywordCase{"decomposed_keyword_in_composed_name", "Données.csv", "donne\u0301es", true},
        KeywordCase{"plain_letter_is_not_the_accented_one", "datá.csv", "data", false},
        KeywordCase{"empty_keyword", "anything", "", true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(HoldsKeyword, NoKeywordsProtectNothing) { EXPECT_FALSE(holds_any_keyword("x.csv", {})); }

}  // namespace
}  // namespace quillon
