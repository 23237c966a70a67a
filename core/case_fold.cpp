#include "core/case_fold.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <utf8proc.h>

#include "core/utf8.h"

namespace quillon {
namespace {

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

std::string fold(std::string_view text, utf8proc_option_t form) {
  const bool ascii =
      std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii || first_invalid_utf8(text)) return lower_ascii(text);
  utf8proc_uint8_t* folded = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
                   &folded, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_CASEFOLD | form));
  std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(folded, &std::free);
  if (length < 0) return lower_ascii(text);
  return std::string(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(length));
}

}  // namespace

std::string case_fold(std::string_view text) { return fold(text, UTF8PROC_COMPOSE); }

std::string case_fold_keeping_form(std::string_view text) { return fold(text, static_cast<utf8proc_option_t>(0)); }

FoldedKeyword fold_keyword(std::string_view keyword) {
  return FoldedKeyword{case_fold_keeping_form(keyword), case_fold(keyword)};
}

bool holds_any_keyword(std::string_view name, const std::vector<FoldedKeyword>& keywords) {
  if (keywords.empty()) return false;
  const std::string folded = case_fold_keeping_form(name);
  auto in_folded = [&](const FoldedKeyword& key) { return folded.find(key.folded) != std::string::npos; };
  if (std::any_of(keywords.begin(), keywords.end(), in_folded)) return true;
  const std::string composed = case_fold(name);
  return std::any_of(keywords.begin(), keywords.end(),
                     [&](const FoldedKeyword& key) { return composed.find(key.composed) != std::string::npos; });
}

}  // namespace quillon
