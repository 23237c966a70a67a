#pragma once
// Whole numbers typed into the settings ("900", " -5 ", "+0950").
#include <optional>
#include <string_view>

namespace quillon {

// Decimal digits with an optional sign, blanks around them allowed; nullopt for
// any other text. A number beyond the range of long long gives its nearest limit,
// so comparisons with small bounds stay right.
std::optional<long long> parse_whole_number(std::string_view text);

}  // namespace quillon
