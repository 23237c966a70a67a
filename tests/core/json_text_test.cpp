/*
 * Pins down the exact text that to_json_text writes and what parse_json_text accepts, keeps and
 * refuses. The writing table compares strings byte for byte; the parsing table sends text through
 * the parser and back through the writer, so that member order and repeated keys become visible.
 * The remaining tests cover malformed input, the bounds on nesting and on memory, and invalid
 * UTF-8 in both directions. Large inputs are built by the helpers nested and array_of or by loops,
 * with sizes chosen to fall clearly on one side of a bound.
 */
#include "core/json_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace quillon {
namespace {

struct JsonCase {
  const char* name;
  Json value;
  const char* text;
};

void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

class JsonTextTest : public ::testing::TestWithParam<JsonCase> {};

// Compares the whole string, so the blank after each comma and colon is part of the required form,
// as is the absence of line breaks.
TEST_P(JsonTextTest, WritesTheFilesForm) { EXPECT_EQ(to_json_text(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonTextTest,
    ::testing::Values(
        JsonCase{"members_in_order", Json{{"next_run", nullptr}, {"last_msg", "ok"}}, R"({"next_run": null, "last_msg": "ok"})"},
        JsonCase{"order_is_insertion_not_alphabetical", Json{{"b", 1}, {"a", 2}}, R"({"b": 1, "a": 2})"},
        JsonCase{"whole_float_keeps_point", Json{{"a.zip", 1700000000.0}}, R"({"a.zip": 1700000000.0})"},
        JsonCase{"shortest_round_trip", Json::array({0.1, 1700000000.5, 1e-7}), "[0.1, 1700000000.5, 1e-07]"},
        JsonCase{"integers_stay_integers", Json::array({0, -3, 42}), "[0, -3, 42]"},
        JsonCase{"empty_containers", Json{{"sel", Json::array()}, {"o", Json::object()}}, R"({"sel": [], "o": {}})"},
        JsonCase{"non_ascii_lower_case_escapes", Json("Ελλάδα é"), R"("\u0395\u03bb\u03bb\u03ac\u03b4\u03b1 \u00e9")"},
        JsonCase{"beyond_bmp_as_surrogate_pair", Json("\xF0\x9F\x9B\x91"), R"("\ud83d\uded1")"},
        JsonCase{"control_characters", Json("a\n\r\t\b\f\x01\"\\/"), R"("a\n\r\t\b\f\u0001\"\\/")"},
        JsonCase{"booleans_and_null", Json::array({true, false, nullptr}), "[true, false, null]"},
        JsonCase{"nested", Json{{"x", Json{{"files", Json::array({"a", "b"})}}}}, R"({"x": {"files": ["a", "b"]}})"},
        JsonCase{"non_ascii_key", Json{{"dé", "v"}}, R"({"d\u00e9": "v"})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares values, not text. The 0.1 only comes back equal if the writer gives enough digits, and
// the names only if the escapes are decoded again.
TEST(JsonText, ParsesBackWhatItWrites) {
  Json value{{"u", "Jürgen"}, {"p", "x\"y"}, {"sel", Json::array({"a.zip", "ü.zip"})}, {"clean", true}, {"t", 0.1}};
  EXPECT_EQ(parse_json_text(to_json_text(value)), value);
}

// Parsed text, written back: member order and repeated keys show.
struct ParseCase {
  const char* name;
  const char* text;
  // The layout is the writer's and not that of the input: " 12 " comes out as "12", and a raw é as
  // its escape.
  const char* written;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class JsonParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(JsonParseTest, KeepsMemberOrder) { EXPECT_EQ(to_json_text(parse_json_text(GetParam().text)), GetParam().written); }

// In the repeated-key row b is first seen with 1 and later with 3: it stays ahead of a but holds
// 3. 18446744073709551615 is the largest unsigned 64-bit number; going through a double would lose
// its last digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonParseTest,
    ::testing::Values(
        ParseCase{"order_as_received", R"({"z.zip": "1", "a.zip": "2", "m.zip": "3"})",
                  R"({"z.zip": "1", "a.zip": "2", "m.zip": "3"})"},
        ParseCase{"repeated_key_keeps_first_place_and_last_value", R"({"b": 1, "a": 2, "b": 3})", R"({"b": 3, "a": 2})"},
        ParseCase{"repeated_key_replaces_a_container", R"({"x": {"p": 1, "q": 2}, "y": 0, "x": [1]})",
                  R"({"x": [1], "y": 0})"},
        ParseCase{"nested_objects_keep_their_own_order",
                  R"({"s": "success", "files": {"b.zip": "t", "a.zip": "u"}, "n": [{"k": 1, "j": 2}, {}]})",
                  R"({"s": "success", "files": {"b.zip": "t", "a.zip": "u"}, "n": [{"k": 1, "j": 2}, {}]})"},
        ParseCase{"same_key_in_two_objects", R"([{"a": 1}, {"a": 2, "b": {"a": 3}}])",
                  R"([{"a": 1}, {"a": 2, "b": {"a": 3}}])"},
        ParseCase{"scalars", R"([null, true, false, -3, 18446744073709551615, 0.5, "é"])",
                  R"([null, true, false, -3, 18446744073709551615, 0.5, "\u00e9"])"},
        ParseCase{"scalar_at_the_top", " 12 ", "12"}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers input that ends too early, a trailing comma, something after a complete value, a missing
// colon and a cut-off literal. In the UTF-8 case C3 opens a two-byte character and 28 cannot
// continue it.
TEST(JsonText, ParseRefusesWhatIsNotOneJsonValue) {
  for (const char* text : {"", "{", R"({"a": 1,})", R"({"a": 1} x)", "[1] [2]", "{\"a\": \"\xC3\x28\"}", "<html>",
                           R"({"a" 1})", "nul"})
    EXPECT_THROW(parse_json_text(text), nlohmann::json::parse_error) << text;
}

TEST(JsonText, ParsesALongListInItsOrder) {
  std::string text = R"({"status": "success", "files": {)";
  constexpr int kNames = 20000;
  // Counts down from p20000 to p1, so neither sorting by name nor sorting by number would leave
  // the order intact. The comma is left out after the last name, i == 1, as a trailing one is
  // malformed.
  for (int i = kNames; i > 0; --i) text += "\"p" + std::to_string(i) + ".zip\": \"01/01/2024 00:00\"" + (i > 1 ? ", " : "");
  text += "}}";
  const Json list = parse_json_text(text);
  const Json& files = list.at("files");
  ASSERT_EQ(files.size(), static_cast<std::size_t>(kNames));
  int expected = kNames;
  // ASSERT ends the test at the first misplaced name; EXPECT could report thousands of them.
  for (const auto& item : files.items()) ASSERT_EQ(item.key(), "p" + std::to_string(expected--) + ".zip");
  EXPECT_EQ(files.at("p1.zip"), "01/01/2024 00:00");
}

// `open` `depth` times, `inner`, then `close` as often.
std::string nested(std::size_t depth, std::string_view open, std::string_view inner, std::string_view close) {
  // nested(2, "[", "0", "]") gives "[[0]]". A piece may open more than one level, as long as
  // `close` undoes all of it.
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

// `count` copies of `item` in an array.
std::string array_of(std::size_t count, std::string_view item) {
  std::string text = "[";
  // The comma goes before every copy but the first: array_of(3, "0") gives "[0,0,0]".
  for (std::size_t i = 0; i < count; ++i) text.append(i > 0 ? "," : "").append(item);
  return text + "]";
}

// Text nested as deeply as the bound allows parses; one level more is
// malformed, however deep it goes.
TEST(JsonText, NestingPastTheBoundIsMalformed) {
  constexpr std::size_t kBound = kMaxJsonDepth;
  struct Case {
    const char* name;
    std::string at_the_bound, one_level_more;
  };
  // A scalar inside adds no level, so the object case reaches the bound with kBound objects around
  // a 0. In the last case each repeat opens an array and an object, two levels, and the inner "[]"
  // adds the one too many. That count is exact only while kBound is even.
  const Case cases[] = {
      {"arrays", nested(kBound, "[", "", "]"), nested(kBound + 1, "[", "", "]")},
      {"objects", nested(kBound, R"({"a": )", "0", "}"), nested(kBound + 1, R"({"a": )", "0", "}")},
      {"both", nested(kBound / 2, R"([{"files": )", "0", "}]"), nested(kBound / 2, R"([{"files": )", "[]", "}]")},
  };
  for (const Case& c : cases) {
    EXPECT_NO_THROW(parse_json_text(c.at_the_bound)) << c.name;
    EXPECT_THROW(parse_json_text(c.one_level_more), Json::parse_error) << c.name;
  }
  // With five million levels, a parser that called itself once per level would run out of stack;
  // the same ordinary exception is required here.
  EXPECT_THROW(parse_json_text(nested(5000000, "[", "", "]")), Json::parse_error);
}

// A short text of many small values would take many times its size in memory:
// past the bound it is malformed. A list of names far longer than the vendor's
// still parses.
TEST(JsonText, AValuePastTheMemoryBoundIsMalformed) {
  // Builds one object with a million different keys, {"0":0,"1":0,...}, about 10.9 million bytes.
  std::string keys = "{";
  for (int i = 0; i < 1000000; ++i) keys += (i > 0 ? ",\"" : "\"") + std::to_string(i) + "\":0";
  keys += "}";
  const std::string cases[] = {array_of(3000000, "0"), array_of(2000000, "[]"), array_of(2000000, "{}"),
                               array_of(2000000, "\"\""), array_of(1500000, R"({"a":0})"), keys};
  for (const std::string& text : cases) {
    // Confirms that the inputs are short as text; the longest, the array of small objects, has
    // 12,000,001 bytes. The refusal is thus about what the values would occupy once parsed.
    ASSERT_LT(text.size(), std::size_t{16} << 20);
    EXPECT_THROW(parse_json_text(text), Json::parse_error) << text.substr(0, 20);
  }
  // About 8.9 million bytes, longer than the refused arrays of 6,000,001 bytes, yet accepted: it
  // holds 200,000 members where those hold millions of values.
  std::string list = R"({"status": "success", "files": {)";
  constexpr int kNames = 200000;
  for (int i = 0; i < kNames; ++i)
    list += (i > 0 ? ", \"" : "\"") + std::to_string(i) + "_MarketData.zip\": \"01/01/2024 00:00\"";
  list += "}}";
  EXPECT_EQ(parse_json_text(list).at("files").size(), static_cast<std::size_t>(kNames));
}

// The writer must throw on a broken byte sequence and not replace or drop it. The base exception
// type is expected, so the kind of library error is left open.
TEST(JsonText, RefusesInvalidUtf8) {
  EXPECT_THROW(to_json_text(Json(std::string("\xC3\x28"))), nlohmann::json::exception);
}

}  // namespace
}  // namespace quillon
