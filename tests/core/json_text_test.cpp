/*
 * Pins the exact text that to_json_text produces, row by row, and then checks that parse_json_text
 * gives back an equal value and that broken UTF-8 raises an exception. The comparison is made on
 * whole strings, so blanks after commas and colons, member order and escapes all count.
 */
#include "core/json_text.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quillon {
namespace {

struct JsonCase {
  const char* name;
  // A braced list whose items are all pairs starting with a string becomes an object; the rows
  // call Json::array where an array is meant.
  Json value;
  const char* text;
};

void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

class JsonTextTest : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonTextTest, WritesTheFilesForm) { EXPECT_EQ(to_json_text(GetParam().value), GetParam().text); }

// A float with a whole value keeps its ".0", which tells it apart from an integer after reading
// back. Characters beyond U+FFFF take two escapes: U+1F6D1 less 0x10000 is 0xF6D1, whose upper ten
// bits 0x3D give d83d and whose lower ten bits 0x2D1 give ded1. The slash stays unescaped.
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

// The value mixes escaped quotes, non-ASCII text and 0.1, which compares equal afterwards because
// the shortest round-trip form reads back as the same double.
TEST(JsonText, ParsesBackWhatItWrites) {
  Json value{{"u", "Jürgen"}, {"p", "x\"y"}, {"sel", Json::array({"a.zip", "ü.zip"})}, {"clean", true}, {"t", 0.1}};
  EXPECT_EQ(parse_json_text(to_json_text(value)), value);
}

// 0xC3 opens a two-byte sequence, but 0x28 is not a continuation byte (0x80 to 0xBF).
TEST(JsonText, RefusesInvalidUtf8) {
  EXPECT_THROW(to_json_text(Json(std::string("\xC3\x28"))), nlohmann::json::exception);
}

}  // namespace
}  // namespace quillon
