/*
 * Checks Fernet encryption and its URL-safe base64 helpers, partly against vectors in a JSON file
 * and partly against inputs built in place. The vector file holds one secret, tokens that must be
 * reproduced exactly and tokens that must be refused. Exact reproduction is possible because
 * encrypt_at takes the time and the IV as arguments, while encrypt gets neither from its caller.
 */
#include "core/fernet.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/json_text.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

Json vectors() { return parse_json_text(test::read_text(QUILLON_SOURCE_DIR "/tests/data/fernet-vectors.json")); }

TEST(FernetTest, MakesThePublishedTokenByteForByte) {
  Json data = vectors();
  Fernet fernet(data["secret"].get<std::string>());
  // An empty list would let the loop below pass without checking a single token.
  ASSERT_FALSE(data["generate"].empty());
  for (const Json& vector : data["generate"]) {
    std::array<unsigned char, 16> iv{};
    auto bytes = vector["iv"].get<std::vector<int>>();
    // The copy below reads 16 entries, so a shorter list has to end the test first.
    ASSERT_EQ(bytes.size(), iv.size());
    for (size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<unsigned char>(bytes[i]);
    std::string token = fernet.encrypt_at(vector["src"].get<std::string>(), vector["now_unix"].get<uint64_t>(), iv);
    EXPECT_EQ(token, vector["token"].get<std::string>());
    EXPECT_EQ(fernet.decrypt(token), vector["src"].get<std::string>());
  }
}

TEST(FernetTest, RefusesEveryBrokenToken) {
  Json data = vectors();
  Fernet fernet(data["secret"].get<std::string>());
  ASSERT_FALSE(data["invalid"].empty());
  for (const Json& vector : data["invalid"]) {
    SCOPED_TRACE(vector["desc"].get<std::string>());
    EXPECT_THROW(fernet.decrypt(vector["token"].get<std::string>()), FernetError);
  }
}

TEST(FernetTest, RoundTripsAnyBytesWithFreshIvs) {
  Fernet fernet(vectors()["secret"].get<std::string>());
  // The 16-byte text fills one AES block exactly, so padding adds a whole further block. The
  // explicit length 8 is needed because the literal starts with a NUL, where a plain C string
  // would end.
  for (std::string plain : {std::string(), std::string("x"), std::string(16, 'a'), std::string("\0\xff\x80 zero", 8),
                            std::string(1000, '\x7f')}) {
    std::string first = fernet.encrypt(plain);
    EXPECT_NE(first, fernet.encrypt(plain)) << "the IV must be fresh for every token";
    EXPECT_EQ(fernet.decrypt(first), plain);
  }
}

TEST(FernetTest, HasNoAgeLimit) {
  Fernet fernet(vectors()["secret"].get<std::string>());
  std::array<unsigned char, 16> iv{};
  EXPECT_EQ(fernet.decrypt(fernet.encrypt_at("old", 1, iv)), "old");
}

TEST(FernetTest, RefusesTokensOfAnotherKey) {
  Fernet mine(vectors()["secret"].get<std::string>());
  // 32 equal bytes form a valid key, so the refusal comes from the mismatch and not from the key's
  // form.
  Fernet other(urlsafe_b64encode(std::string(32, 'k')));
  EXPECT_THROW(mine.decrypt(other.encrypt("secret")), FernetError);
}

TEST(FernetTest, RefusesKeysThatAreNot32Bytes) {
  // 31 and 33 bytes are valid base64 of the wrong size; 44 percent signs have the length of an
  // encoded 32-byte key but lie outside the alphabet.
  for (std::string key : {std::string(), urlsafe_b64encode(std::string(31, 'k')),
                          urlsafe_b64encode(std::string(33, 'k')), std::string(44, '%')})
    EXPECT_THROW(Fernet{key}, FernetError) << key;
}

TEST(UrlsafeBase64Test, EncodesWithTheUrlAlphabetAndPadding) {
  // The bits 11111011 11111111 split into 62, 63 and, filled up with two zero bits, 60: '-', '_'
  // and '8', then one '='.
  EXPECT_EQ(urlsafe_b64encode("\xfb\xff"), "-_8=");
  EXPECT_EQ(urlsafe_b64encode("a"), "YQ==");
  EXPECT_EQ(urlsafe_b64encode(""), "");
}

TEST(UrlsafeBase64Test, DecodesOnlyPaddedUrlSafeText) {
  struct Case {
    const char* text;
    // nullopt means refused. It has to differ from an empty string, which is the valid result for
    // empty text.
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"-_8=", std::string("\xfb\xff")},
      {"YQ==", std::string("a")},
      {"YWJj", std::string("abc")},
      {"", std::string()},
      {"YQ", std::nullopt},      // padding missing
      {"Y===", std::nullopt},    // too much padding
      {"YQ=a", std::nullopt},    // padding inside
      {"+/8=", std::nullopt},    // standard alphabet
      {"YWJj\n", std::nullopt},  // line end after the text
      {" YWJj", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(urlsafe_b64decode(c.text), c.bytes) << c.text;
}

}  // namespace
}  // namespace quillon
