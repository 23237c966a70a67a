#include "core/redirect_policy.h"

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

namespace quillon {
namespace {

struct Site {
  std::string scheme;
  std::string host;
  long port = 0;

  bool operator==(const Site&) const = default;
};

std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return std::nullopt;
  std::string value = text;
  curl_free(text);
  return value;
}

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::optional<Site> site_of(std::string_view url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  auto scheme = url_part(parsed.get(), CURLUPART_SCHEME, 0);
  auto host = url_part(parsed.get(), CURLUPART_HOST, 0);
  // CURLU_DEFAULT_PORT supplies the scheme's own port when the URL names none, so an https URL
  // without a port gives 443 and matches one that spells it out.
  auto port = url_part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  return Site{lower(*scheme), lower(*host), std::stol(*port)};
}

}  // namespace

bool is_followed_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool redirect_turns_post_into_get(long status) { return status == 301 || status == 302 || status == 303; }

bool auth_survives_redirect(std::string_view from_url, std::string_view to_url) {
  auto from = site_of(from_url);
  auto to = site_of(to_url);
  if (!from || !to || from->host != to->host) return false;
  if (*from == *to) return true;
  return from->scheme == "http" && from->port == 80 && to->scheme == "https" && to->port == 443;
}

bool same_origin(std::string_view url, std::string_view other_url) {
  auto one = site_of(url);
  auto other = site_of(other_url);
  return one && other && *one == *other;
}

bool is_https_url(std::string_view url) {
  auto site = site_of(url);
  return site && site->scheme == "https";
}

}  // namespace quillon
