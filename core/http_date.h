#pragma once
// Internet dates as servers send them in Last-Modified.
#include <optional>
#include <string_view>

namespace quillon {

// Unix seconds of an Internet date, or nullopt when the text is not one.
//
// Accepted forms: RFC 5322 ("Sun, 06 Nov 1994 08:49:37 GMT", the day name and the
// seconds optional), RFC 850 ("Sunday, 06-Nov-94 08:49:37 GMT") and asctime
// ("Sun Nov  6 08:49:37 1994"). Month and day names are English, abbreviated or
// full, in any letter case. Two-digit years 69-99 are 1969-1999, 00-68 are
// 2000-2068. UT, UTC, GMT and Z are UTC; "+hhmm"/"-hhmm" offsets and the North
// American zones (EST, EDT, CST, CDT, MST, MDT, PST, PDT, AST, ADT) are applied.
// No zone, another zone name or "-0000" means the machine's local time. A field
// out of its range (the 31st of April, hour 24) makes the date unparsable.
std::optional<double> parse_http_date(std::string_view text);

}  // namespace quillon
