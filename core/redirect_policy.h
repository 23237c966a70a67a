#pragma once
// Which redirects a request follows, what it carries on to the next URL, and
// where a login may be sent at all.
#include <string_view>

namespace quillon {

inline constexpr int kMaxRedirects = 30;

// 301, 302, 303, 307 and 308 with a target are followed (never for HEAD).
bool is_followed_redirect_status(long status);

// POST after 301, 302 or 303 goes on as GET without its body; 307 and 308
// repeat the method and the body.
bool redirect_turns_post_into_get(long status);

// Basic authentication goes on only to the same host, scheme and port, or from
// http on port 80 to https on port 443 of the same host. URLs that cannot be
// parsed lose it.
bool auth_survives_redirect(std::string_view from_url, std::string_view to_url);

// True when both URLs have the same scheme, host and port (the default port of
// the scheme when none is given). URLs that cannot be parsed never match.
bool same_origin(std::string_view url, std::string_view other_url);

// True for a URL that parses and whose scheme is "https", in any letter case.
// Only such URLs are sent a login or a password.
bool is_https_url(std::string_view url);

}  // namespace quillon
