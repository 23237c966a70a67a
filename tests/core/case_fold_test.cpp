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

}  // namespace
}  // namespace quillon
