#pragma once
// Which redirects a request follows, and what it carries on to the next URL.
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

}  // namespace quillon
