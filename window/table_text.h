#pragma once
// The texts of the package table: times in the computer's local zone, the
// names shown and logged for a package, and which JSON values count as given.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "core/civil_time.h"
#include "core/json_text.h"

namespace quillon {

// The fields of a server time "%d/%m/%Y %H:%M": day, month, hour and minute of
// one or two digits, a four-digit year, white space between date and time,
// nothing before or after, a real calendar date. nullopt for any other text.
std::optional<CivilTime> parse_server_time(std::string_view text);

// A Unix time in the local zone as the table shows it: "%d/%m/%Y  %H:%M".
std::string table_time_text(std::time_t when);

// The server column: the server time in local time, the text as received when
// it cannot be read, "Unknown" (`unknown`) when it is empty or missing.
std::string server_time_text(const Json* value, std::string_view unknown);

// Unix seconds of a JSON number (a boolean counts as 0 or 1), when the local
// calendar can show it; nullopt for any other value.
std::optional<std::time_t> unix_seconds(const Json& value);

// True for a value that counts as given: not null, false, 0, an empty text,
// list or object.
bool json_truthy(const Json& value);

// The name shown in the table: a name that ends in ".zip" in any letter case
// loses every ".zip" and then every ".ZIP"; other names stay as they are.
std::string display_name(std::string_view name);
// The name in the tick log lines: every ".zip" and then every ".ZIP" removed.
std::string log_name(std::string_view name);

}  // namespace quillon
