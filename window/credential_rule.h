#pragma once
// Which login the login button may send to the server.
#include <string_view>

namespace quillon {

// The outcome of checking the two login entries before a login check.
enum class CredentialCheck {
  usable,   // both may be sent
  missing,  // one is empty after trimming: the "Attention" box
  invalid   // one holds a blank, a control character or a non-ASCII letter: "Invalid Credentials"
};

// True when `text`, already trimmed, is one or more printable ASCII characters from "!" to "~".
bool is_usable_credential(std::string_view text);

// The two entries as typed: both are trimmed of white space; the emptiness of
// either is tested first, then the user name's rule, then the password's.
CredentialCheck check_credentials(std::string_view user, std::string_view password);

}  // namespace quillon
