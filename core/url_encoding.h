#pragma once
// Encodings of what a request sends: the URL, the form body and the login.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon {

// `url` with every character that may not appear in a URL (a blank, a control
// character, a non-ASCII byte of UTF-8, a lone "%") percent-encoded; "%XX"
// escapes already there are kept as they are.
std::string encode_url(std::string_view url);

// "name=value&name=value" in the fields' order, both sides percent-encoded
// as UTF-8 (application/x-www-form-urlencoded).
std::string encode_form(const std::vector<std::pair<std::string, std::string>>& fields);

// UTF-8 text as ISO-8859-1 bytes; nullopt when it holds a character outside
// Latin-1 or is not valid UTF-8.
std::optional<std::string> utf8_to_latin1(std::string_view text);

}  // namespace quillon
