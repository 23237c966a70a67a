#pragma once
// Letter case folded for comparisons that ignore it, for all of Unicode.
#include <string>
#include <string_view>

namespace quillon {

// `text` with Unicode's full case folding applied and composed to NFC, so that
// "DONNÉES" and "données" (or a decomposed "données") fold to the same text. ASCII
// text only has A-Z lowered. Text that is not valid UTF-8 has only its ASCII
// letters lowered and every other byte kept.
std::string case_fold(std::string_view text);

}  // namespace quillon
