#pragma once
// Fernet tokens (version 0x80): AES-128-CBC with PKCS#7 padding, signed with
// HMAC-SHA256, the whole in URL-safe Base64 with padding.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillon {

// A malformed key or token, a signature that does not match, or a failure of
// the crypto library.
class FernetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// URL-safe Base64 ("-" and "_"), padded with "=" to a multiple of four characters.
std::string urlsafe_b64encode(std::string_view bytes);
// The bytes of padded URL-safe Base64 text; nullopt for any other text.
std::optional<std::string> urlsafe_b64decode(std::string_view text);

class Fernet {
 public:
  // `key_b64`: 32 bytes in URL-safe Base64, the signing key then the encryption
  // key. Throws FernetError for another length or encoding.
  explicit Fernet(std::string_view key_b64);

  // A token of `plain` made now with a fresh random IV.
  std::string encrypt(std::string_view plain) const;
  // A token made at the Unix time `now` with the given IV (known-answer tests).
  std::string encrypt_at(std::string_view plain, uint64_t now, std::span<const unsigned char, 16> iv) const;
  // The plain bytes of `token`; throws FernetError when the token is malformed
  // or not signed with this key. The token's age is not examined.
  std::string decrypt(std::string_view token) const;

 private:
  std::array<unsigned char, 16> signing_key_{};
  std::array<unsigned char, 16> encryption_key_{};
};

}  // namespace quillon
