// What the settings object writes reads back as it was: a key or value that the
// file could not give back is not written at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"

namespace quillon {
namespace {

// The value read through the object, or nullopt where reading it fails (a "%"
// reference to a missing key, say): a stored value and its read-back copy must
// agree on both.
std::optional<std::string> value_of(const Config& conf, std::string_view key) {
  try {
    return conf.get("S", key);
  } catch (const ConfigError&) {
    return std::nullopt;
  }
}

Config with_section() {
  Config conf;
  conf.add_section("S");
  conf.set("S", "before", "kept");
  return conf;
}

// Pieces that the file's syntax gives a meaning to, mixed with plain text,
// every control character, several-byte UTF-8 and bytes that are not UTF-8.
std::string random_text(std::mt19937& random, std::size_t max_pieces) {
  static const std::vector<std::string> pieces = {
      "a", "Z", "0", " ", "\t", "\n", "\r", "\r\n", "\v", "\f", "#", ";", "[", "]", "=", ":", "%", "%%",
      "%(before)s", "%(s", "é", "É", "ß", "Σ", "\xC2\xA0", "\xE2\x80\xA8", "\xF0\x9F\x98\x80", "\xFF", "\xC3",
      "\xC0\xAF", "\xED\xA0\x80", std::string(1, '\0')};
  std::uniform_int_distribution<std::size_t> length(0, max_pieces);
  std::uniform_int_distribution<std::size_t> kind(0, 2);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> byte(0, 0x7F);
  std::string text;
  for (std::size_t n = length(random); n > 0; --n) {
    if (kind(random) == 0)
      text += static_cast<char>(byte(random));  // any ASCII character, controls included
    else
      text += pieces[piece(random)];
  }
  return text;
}

TEST(ConfigRoundTrip, GeneratedKeysAndValuesReadBackOrAreNotWritten) {
  std::mt19937 random(20261229);
  std::size_t written_back = 0;
  std::size_t refused = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string key = round % 4 == 0 ? random_text(random, 4) : "k";
    const std::string value = random_text(random, 8);
    Config conf = with_section();
    try {
      conf.set("S", key, value);
    } catch (const ConfigError&) {
      continue;  // a "%" that is neither "%%" nor a reference: refused on the way in
    }
    for (std::string_view line_end : {"\n", "\r\n"}) {
      SCOPED_TRACE(testing::PrintToString(key) + " = " + testing::PrintToString(value) +
                   (line_end == "\n" ? "" : " with CR LF"));
      std::string written;
      try {
        written = conf.write_string(line_end);
      } catch (const ConfigError&) {
        ++refused;
        continue;
      }
      ++written_back;
      Config reread;
      ASSERT_NO_THROW(reread.read_string(written));
      EXPECT_EQ(reread.write_string(line_end), written);
      EXPECT_EQ(value_of(reread, key), value_of(conf, key));
      EXPECT_EQ(value_of(reread, "before"), "kept");
    }
  }
  // The generator reaches both sides of the rule.
  EXPECT_GT(written_back, 0u);
  EXPECT_GT(refused, 0u);
}

TEST(ConfigRoundTrip, ReadTextWrittenAgainReadsTheSame) {
  // Whatever the reader accepts, the writer gives back in a form it accepts again.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> line_kind(0, 5);
  for (int round = 0; round < 5000; ++round) {
    std::string text = "[S]\n";
    for (int line = 0; line < 6; ++line) {
      switch (line_kind(random)) {
        case 0: text += "[" + random_text(random, 3) + "]\n"; break;
        case 1: text += "\t" + random_text(random, 4) + "\n"; break;
        case 2: text += "\n"; break;
        case 3: text += random_text(random, 3) + " = " + random_text(random, 6) + "\n"; break;
        default: text += "k" + std::to_string(line) + " = " + random_text(random, 6) + "\n"; break;
      }
    }
    Config conf;
    try {
      conf.read_string(text);
    } catch (const ConfigError&) {
      continue;  // not a settings text
    }
    SCOPED_TRACE(testing::PrintToString(text));
    std::string written;
    ASSERT_NO_THROW(written = conf.write_string("\n"));
    Config reread;
    ASSERT_NO_THROW(reread.read_string(written));
    EXPECT_EQ(reread.write_string("\n"), written);
  }
}

struct StorableCase {
  const char* name;
  std::string key;
  std::string value;
  bool written;  // false: the object refuses to write it
};

void PrintTo(const StorableCase& c, std::ostream* os) { *os << c.name; }

const StorableCase kStorableCases[] = {
    {"CarriageReturn", "k", "https://mirror.test/\r", false},
    {"CarriageReturnLineFeed", "k", "a\r\nb", false},
    {"LeadingBlank", "k", " a", false},
    {"TrailingBlank", "k", "a ", false},
    {"TrailingFormFeed", "k", "a\f", false},
    {"BlankAtTheStartOfALaterLine", "k", "a\n b", false},
    {"BlankAtTheEndOfALine", "k", "a \nb", false},
    {"LaterLineLikeAComment", "k", "a\n# b", false},
    {"LaterLineLikeASemicolonComment", "k", "a\n;b", false},
    {"FinalLineFeed", "k", "a\n", false},
    {"OnlyALineFeed", "k", "\n", false},
    {"NotUtf8", "k", "/home/\xFF/Data_Velmora", false},
    {"TruncatedUtf8", "k", "caf\xC3", false},
    {"KeyWithEquals", "a=b", "v", false},
    {"KeyWithColon", "a:b", "v", false},
    {"KeyWithLineFeed", "a\nb", "v", false},
    {"KeyWithBlankAtAnEnd", "a ", "v", false},
    {"KeyLikeAComment", "#a", "v", false},
    {"KeyAndValueLikeAHeader", "[a", "b]", false},
    {"KeyLikeAHeader", "[a]", "b", false},
    {"EmptyKey", "", "v", false},
    {"KeyNotUtf8", "\xFF", "v", false},
    {"FirstLineLikeAComment", "k", "#a", true},
    {"LikeAHeader", "k", "[a]", true},
    {"StartsWithEquals", "k", "= a", true},
    {"StartsWithColon", "k", ":a", true},
    {"LaterLineLikeAHeader", "k", "a\n[b]", true},
    {"EmptyLineInside", "k", "a\n\nb", true},
    {"EmptyFirstLine", "k", "\nb", true},
    {"ControlCharactersInside", "k", std::string("a\x01\x1F\x7F\tb\0c", 9), true},
    {"NoBreakSpaceAtTheEnd", "k", "a\xC2\xA0", true},
    {"KeyWithBracketInside", "a]b[", "v", true},
    {"KeyStartingWithBracketOnly", "[a", "b", true},
    {"BracketOnlyOnALaterLine", "[a", "b\n]", true},
    {"KeyWithBlankInside", "a b", "v", true},
};

class ConfigStorable : public testing::TestWithParam<StorableCase> {};

TEST_P(ConfigStorable, NotWrittenOrReadBackAsStored) {
  const StorableCase& c = GetParam();
  Config conf = with_section();
  conf.set("S", c.key, c.value);
  if (!c.written) {
    EXPECT_THROW(conf.write_string("\n"), ConfigError);
    EXPECT_THROW(conf.write_string("\r\n"), ConfigError);
    return;
  }
  Config reread;
  reread.read_string(conf.write_string("\n"));
  EXPECT_EQ(reread.get("S", c.key), c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigStorable, testing::ValuesIn(kStorableCases),
                         [](const testing::TestParamInfo<StorableCase>& info) { return std::string(info.param.name); });

TEST(ConfigStorable, SectionNamesMustStayOnTheirLine) {
  for (const char* name : {"a\rb", "a\nb", "\xFF"}) {
    Config conf;
    conf.add_section(name);
    EXPECT_THROW(conf.write_string("\n"), ConfigError) << testing::PrintToString(name);
  }
}

}  // namespace
}  // namespace quillon
