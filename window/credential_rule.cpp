/*
 * Trims both login entries and sorts them into missing, invalid or usable.
 */
#include "window/credential_rule.h"

#include <algorithm>

#include "core/white_space.h"

namespace quillon {

bool is_usable_credential(std::string_view text) {
  // all_of is true for empty text, hence the separate test. Bytes of non-ASCII UTF-8 fail whether
  // char is signed (below "!") or unsigned (above "~").
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '!' && c <= '~'; });
}

CredentialCheck check_credentials(std::string_view user, std::string_view password) {
  user = trim_white_space(user);
  password = trim_white_space(password);
  if (user.empty() || password.empty()) return CredentialCheck::missing;
  if (!is_usable_credential(user) || !is_usable_credential(password)) return CredentialCheck::invalid;
  return CredentialCheck::usable;
}

}  // namespace quillon
