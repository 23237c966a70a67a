#pragma once
// Letter case folded for comparisons that ignore it, for all of Unicode.
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// `text` with Unicode's full case folding applied and composed to NFC, so that
// "DONNÉES" and "données" (or a decomposed "données") fold to the same text. ASCII
// text only has A-Z lowered. Text that is not valid UTF-8 has only its ASCII
// letters lowered and every other byte kept.
std::string case_fold(std::string_view text);

// `text` with the same folding, but left in the normal form it had: a decomposed
// letter stays decomposed, as a plain lower-casing leaves it.
std::string case_fold_keeping_form(std::string_view text);

// A keyword looked for in names without regard to letter case, in both forms.
struct FoldedKeyword {
  std::string folded;    // case_fold_keeping_form
  std::string composed;  // case_fold
};
FoldedKeyword fold_keyword(std::string_view keyword);

// True when a keyword is found in `name` as folded, or with both composed to NFC:
// "data" is found in "data" + U+0301 + ".csv", and "données" in a decomposed
// "données". An empty keyword is found in every name.
bool holds_any_keyword(std::string_view name, const std::vector<FoldedKeyword>& keywords);

}  // namespace quillon
