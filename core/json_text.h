#pragma once
// JSON as the program's files hold it: one line, ", " between items, ": " after
// each key, members in their stored order, every non-ASCII character escaped.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace quillon {

using Json = nlohmann::ordered_json;

// The text of `value` (plain ASCII). Throws nlohmann::json::exception on a
// string that is not valid UTF-8.
std::string to_json_text(const Json& value);

// Parses JSON text; throws nlohmann::json::exception on malformed text.
Json parse_json_text(std::string_view text);

}  // namespace quillon
