/*
 * Holds three independent encoders for what a request carries. URLs are walked byte by byte and
 * keep their structure, form fields are escaped one by one by curl, and Latin-1 text is made by
 * decoding each UTF-8 character.
 */
#include "core/url_encoding.h"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

#include "core/utf8.h"

namespace quillon {
namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Characters sent as they are: the unreserved and reserved characters of a URL.
bool is_url_character(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~!#$&'()*+,/:;=?@[]").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string escape(std::string_view text) {
  std::unique_ptr<char, decltype(&curl_free)> escaped(
      curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size())), &curl_free);
  if (!escaped) throw std::bad_alloc();
  return escaped.get();
}

}  // namespace

// Hand-written: curl's URL parser would turn a blank in the query into "+" and
// keep a lone "%", where the request needs "%20" and "%25".
std::string encode_url(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (std::size_t i = 0; i < url.size(); ++i) {
    // Unsigned, so that c >> 4 stays between 0 and 15 as an index: byte C3 becomes "%C3".
    auto c = static_cast<unsigned char>(url[i]);
    // "%2F" passes through, while the "%" of "100%" has no two hex digits after it and becomes
    // "%25".
    if (c == '%' && i + 2 < url.size() && is_hex_digit(url[i + 1]) && is_hex_digit(url[i + 2])) {
      out += '%';
    } else if (c != '%' && is_url_character(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string encode_form(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += escape(name);
    body += '=';
    body += escape(value);
  }
  return body;
}

std::optional<std::string> utf8_to_latin1(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char decoded = decode_utf8(text, i);
    // Latin-1 codes equal the first 256 Unicode values, so C3 A9 decodes to E9 and is written as
    // that one byte.
    if (decoded.fault != Utf8Fault::none || decoded.code > 0xFF) return std::nullopt;
    out += static_cast<char>(decoded.code);
    i += decoded.length;
  }
  return out;
}

}  // namespace quillon
