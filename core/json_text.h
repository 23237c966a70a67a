#pragma once
// JSON as the program's files hold it: one line, ", " between items, ": " after
// each key, members in their stored order, every non-ASCII character escaped.
#include <nlohmann/json.hpp>
#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

using Json = nlohmann::ordered_json;

// The text of `value` (plain ASCII). Throws nlohmann::json::exception on a
// string that is not valid UTF-8.
std::string to_json_text(const Json& value);

// How deeply parsed JSON may nest: the vendor's replies and the state files are
// at most three levels deep.
inline constexpr std::size_t kMaxJsonDepth = 64;
// What a parsed value may hold in memory, as the allocator hands it out: a
// short text of many small values would otherwise take twenty times its size.
// A package list of about 260,000 names fits.
inline constexpr std::size_t kMaxJsonValueBytes = std::size_t{64} << 20;

// Parses JSON text; throws nlohmann::json::parse_error on malformed text, on
// text nested deeper than kMaxJsonDepth and on a value past kMaxJsonValueBytes.
Json parse_json_text(std::string_view text);

}  // namespace quillon
