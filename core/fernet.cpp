/*
 * Builds and opens Fernet tokens with OpenSSL: AES-128-CBC for the content, HMAC-SHA256 over
 * everything before the signature, and URL-safe Base64 around the whole. encrypt supplies the time
 * and a random IV and leaves the assembly to encrypt_at; decrypt takes the same layout apart and
 * checks the signature before it deciphers anything. The Base64 decoder reports bad text through
 * an empty optional, which the constructor and decrypt turn into a FernetError.
 */
#include "core/fernet.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace quillon {
namespace {

constexpr unsigned char kVersion = 0x80;
constexpr size_t kHeaderSize = 1 + 8 + 16;  // version, time, IV
constexpr size_t kMacSize = 32;
constexpr size_t kBlockSize = 16;

// Lets the context be freed on the throwing paths of run_cipher too.
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

bool is_urlsafe_b64_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The signed part must already hold version, time, IV and ciphertext, because a changed byte in
// any of them has to change the result.
std::array<unsigned char, kMacSize> mac_of(const std::array<unsigned char, 16>& key, std::string_view signed_part) {
  std::array<unsigned char, kMacSize> mac{};
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), bytes_of(signed_part), signed_part.size(),
           mac.data(), &length) == nullptr ||
      length != kMacSize)
    throw FernetError("HMAC-SHA256 failed");
  return mac;
}

// AES-128-CBC with PKCS#7 padding in either direction.
std::string run_cipher(bool encrypt, const std::array<unsigned char, 16>& key, const unsigned char* iv,
                       std::string_view input) {
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context ||
      EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv, encrypt ? 1 : 0) != 1)
    throw FernetError("AES-128-CBC set-up failed");
  // Padding adds 1 to 16 bytes, so one spare block is enough. For 20 bytes, Update writes 16 and
  // Final another 16, and the text is then cut from 36 to 32.
  std::string output(input.size() + kBlockSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(output.data());
  int written = 0;
  int final_written = 0;
  if (EVP_CipherUpdate(context.get(), out, &written, bytes_of(input), static_cast<int>(input.size())) != 1 ||
      EVP_CipherFinal_ex(context.get(), out + written, &final_written) != 1)
    throw FernetError(encrypt ? "AES-128-CBC encryption failed" : "invalid token: bad padding");
  output.resize(static_cast<size_t>(written + final_written));
  return output;
}

}  // namespace

std::string urlsafe_b64encode(std::string_view bytes) {
  // Four characters for every three bytes begun, plus one for the terminator that EVP_EncodeBlock
  // writes: 32 bytes need 44 + 1, and the resize below drops the extra one.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes_of(bytes),
                               static_cast<int>(bytes.size()));
  text.resize(static_cast<size_t>(length));
  std::replace(text.begin(), text.end(), '+', '-');
  std::replace(text.begin(), text.end(), '/', '_');
  return text;
}

// OpenSSL decodes only the standard alphabet and tolerates blanks and misplaced
// padding, so the text is checked here first and the alphabet translated.
std::optional<std::string> urlsafe_b64decode(std::string_view text) {
  // Padding is required, so text with its "=" signs stripped is refused unless its length happens
  // to be a multiple of four.
  if (text.size() % 4 != 0) return std::nullopt;
  // Two at most are taken as padding; a third "=" stays in the text and fails the alphabet check.
  size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  std::string standard(text.substr(0, text.size() - padding));
  for (char& c : standard) {
    // Checked before the translation, so "+" and "/" in the input are refused rather than accepted
    // as a second spelling.
    if (!is_urlsafe_b64_char(c)) return std::nullopt;
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  if (text.empty()) return std::string();
  standard.append(padding, '=');
  // A 44-character key with one "=" decodes to 33 bytes here and is cut to 32 at the end.
  std::string bytes(standard.size() / 4 * 3, '\0');
  int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()), bytes_of(standard),
                               static_cast<int>(standard.size()));
  if (length < 0 || static_cast<size_t>(length) != bytes.size()) return std::nullopt;
  bytes.resize(bytes.size() - padding);  // EVP_DecodeBlock counts padding as zero bytes
  return bytes;
}

Fernet::Fernet(std::string_view key_b64) {
  auto key = urlsafe_b64decode(key_b64);
  if (!key || key->size() != 32) throw FernetError("a Fernet key is 32 bytes in URL-safe Base64");
  // The first half signs and the second encrypts. This order is part of the Fernet format, and
  // swapping it would make existing tokens unreadable.
  std::copy_n(key->begin(), 16, signing_key_.begin());
  std::copy_n(key->begin() + 16, 16, encryption_key_.begin());
  // Wipes the decoded copy; unlike a plain memset, this call is not optimised away.
  OPENSSL_cleanse(key->data(), key->size());
}

std::string Fernet::encrypt(std::string_view plain) const {
  // A fresh IV for each token makes equal plain texts give different tokens.
  std::array<unsigned char, 16> iv{};
  if (RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1) throw FernetError("no random IV available");
  return encrypt_at(plain, static_cast<uint64_t>(std::time(nullptr)), iv);
}

std::string Fernet::encrypt_at(std::string_view plain, uint64_t now, std::span<const unsigned char, 16> iv) const {
  std::string token(1, static_cast<char>(kVersion));
  // Writes the time as eight bytes, highest first: 258 gives six zero bytes, then 01 and 02.
  for (int shift = 56; shift >= 0; shift -= 8) token += static_cast<char>((now >> shift) & 0xFF);
  token.append(reinterpret_cast<const char*>(iv.data()), iv.size());
  token += run_cipher(true, encryption_key_, iv.data(), plain);
  auto mac = mac_of(signing_key_, token);
  token.append(reinterpret_cast<const char*>(mac.data()), mac.size());
  return urlsafe_b64encode(token);
}

// The time is covered by the signature but not compared with the clock, so age alone does not
// invalidate a token.
std::string Fernet::decrypt(std::string_view token) const {
  auto data = urlsafe_b64decode(token);
  if (!data || data->empty() || static_cast<unsigned char>((*data)[0]) != kVersion)
    throw FernetError("invalid token: not a Fernet token");
  // Even an empty plain text is padded to one block, so the shortest token has 25 + 16 + 32 = 73
  // bytes. The minimum is tested first because the unsigned subtraction after it would wrap on
  // shorter data.
  if (data->size() < kHeaderSize + kBlockSize + kMacSize || (data->size() - kHeaderSize - kMacSize) % kBlockSize != 0)
    throw FernetError("invalid token: wrong length");
  std::string_view whole(*data);
  std::string_view signed_part = whole.substr(0, whole.size() - kMacSize);
  auto expected = mac_of(signing_key_, signed_part);
  // The comparison takes the same time wherever the bytes differ, so its duration does not show
  // how much of a signature matched.
  if (CRYPTO_memcmp(expected.data(), whole.data() + signed_part.size(), kMacSize) != 0)
    throw FernetError("invalid token: signature does not match");
  // The IV follows the version byte and the eight time bytes, hence offset 9.
  const auto* iv = bytes_of(whole.substr(9, 16));
  return run_cipher(false, encryption_key_, iv, signed_part.substr(kHeaderSize));
}

}  // namespace quillon
