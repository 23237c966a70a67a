#pragma once
// Whole numbers typed into the settings ("900", " -5 ", "+0950").
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// Decimal digits with an optional sign, blanks around them allowed; nullopt for
// any other text. A number beyond the range of long long gives its nearest limit,
// so comparisons with small bounds stay right.
std::optional<long long> parse_whole_number(std::string_view text);

// The same text as a plain decimal, of any size: no "+", no leading zeros, "-"
// only before a number other than zero (" +0950 " gives "950", "-0" gives "0").
// Nullopt for any other text.
std::optional<std::string> normal_whole_number(std::string_view text);

// True when the plain decimal `a` (as normal_whole_number gives) is below `b`.
bool whole_number_less(std::string_view a, std::string_view b);

}  // namespace quillon
