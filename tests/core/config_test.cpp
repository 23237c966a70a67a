// The settings object: the file syntax it reads and writes, "%" substitution,
// booleans and the operations the other parts rely on.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/config.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

// A text that breaks the syntax throws ConfigError out of this helper, so it serves for texts that
// are expected to parse.
Config parsed(std::string_view text) {
  Config conf;
  conf.read_string(text);
  return conf;
}

// ---- Reading: what a text becomes, shown as the object writes it back ----------

struct ReadCase {
  const char* name;
  std::string_view text;
  std::optional<std::string_view> written;  // nullopt: the read fails
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

const ReadCase kReadCases[] = {
    {"CommentsAndBlankLinesIgnored", "# one\n; two\n\n   \n[S]\n  # indented comment\nk = v\n", "[S]\nk = v\n\n"},
    {"BlanksAroundKeysAndValuesRemoved", "  [S]  \n\t key \t=\t two  words \t\n", "[S]\nkey = two  words\n\n"},
    {"SplitAtFirstEqualsOrColon", "[S]\na: b = c\nx = y: z\n", "[S]\na = b = c\nx = y: z\n\n"},
    {"TextAfterValueBelongsToIt", "[S]\nk = v # not a comment ; nor this\n",
     "[S]\nk = v # not a comment ; nor this\n\n"},
    {"EmptyValue", "[S]\nk =\nj:\n", "[S]\nk = \nj = \n\n"},
    {"KeysLowerCased", "[Network]\nInterval_SECONDS = 5\n", "[Network]\ninterval_seconds = 5\n\n"},
    {"KeysCaseFoldedBeyondAscii", "[S]\n\u00C9T\u00C9 = 1\n\u03A3\u039F\u03A6\u038A\u0391 = 2\nStra\u00DFe = 3\n",
     "[S]\n\u00E9t\u00E9 = 1\n\u03C3\u03BF\u03C6\u03AF\u03B1 = 2\nstrasse = 3\n\n"},
    {"DecomposedKeyComposed", "[S]\ne\u0301te\u0301 = 1\n", "[S]\n\u00E9t\u00E9 = 1\n\n"},
    {"SectionNamesCaseSensitive", "[Network]\na = 1\n[network]\na = 2\n", "[Network]\na = 1\n\n[network]\na = 2\n\n"},
    {"HeaderNameUpToLastBracket", "[a]b] tail\nk = v\n", "[a]b]\nk = v\n\n"},
    {"HeaderNameKeepsInnerBlanks", "[ S ]\nk = v\n", "[ S ]\nk = v\n\n"},
    {"ContinuationLines", "[S]\nk = a\n  b\n\tc\nj = d\n", "[S]\nk = a\n\tb\n\tc\nj = d\n\n"},
    {"EmptyLineInsideValueKept", "[S]\nk = a\n\n  b\n", "[S]\nk = a\n\t\n\tb\n\n"},
    {"TrailingEmptyPartsDropped", "[S]\nk = a\n\n\n   \nj = b\n\n", "[S]\nk = a\nj = b\n\n"},
    {"CommentInsideValueSkipped", "[S]\nk = a\n# note\n  b\n", "[S]\nk = a\n\tb\n\n"},
    {"ContinuationOfEmptyValue", "[S]\nk =\n  a\n", "[S]\nk = \n\ta\n\n"},
    {"OnlyDeeperLinesContinue", "[S]\n  k = a\n  j = b\n   c\n", "[S]\nk = a\nj = b\n\tc\n\n"},
    {"IndentedLineAfterHeaderIsKey", "[S]\n    k = v\n", "[S]\nk = v\n\n"},
    {"WindowsAndOldMacLineEnds", "[S]\r\nk = a\r\n  b\r\n[T]\rj = c\r", "[S]\nk = a\n\tb\n\n[T]\nj = c\n\n"},
    {"DefaultWrittenFirst", "[S]\na = 1\n[DEFAULT]\nb = 2\n", "[DEFAULT]\nb = 2\n\n[S]\na = 1\n\n"},
    {"MultiByteUtf8", "[\xCE\xA3]\nk = \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n",
     "[\xCE\xA3]\nk = \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n\n"},
    {"EmptyText", "", ""},
    {"EmptySectionName", "[]\nk = v\n", "[]\nk = v\n\n"},
    {"KeyBeforeFirstSection", "# c\nk = v\n[S]\n", std::nullopt},
    {"TextBeforeFirstSection", "junk\n[S]\n", std::nullopt},
    {"LineWithoutDelimiter", "[S]\njust words\n", std::nullopt},
    {"UnclosedHeader", "[S\nk = v\n", std::nullopt},
    {"EmptyKey", "[S]\n= v\n", std::nullopt},
    {"SectionTwice", "[S]\na = 1\n[T]\n[S]\nb = 2\n", std::nullopt},
    {"KeyTwiceInOneSection", "[S]\nk = 1\nK = 2\n", std::nullopt},
    {"NonAsciiKeyTwiceInOneSection", "[S]\n\u00C9t\u00E9 = 1\n\u00E9t\u00E9 = 2\n", std::nullopt},
    {"DefaultHeaderTwice", "[DEFAULT]\na = 1\n[DEFAULT]\nb = 2\n", std::nullopt},
    // A byte-order mark at the very start is skipped, and only there.
    {"ByteOrderMarkBeforeComment", "\xEF\xBB\xBF# c\n[S]\n", "[S]\n\n"},
    {"ByteOrderMarkTwice", "\xEF\xBB\xBF\xEF\xBB\xBF[S]\nk = v\n", std::nullopt},
    {"ByteOrderMarkAfterABlank", " \xEF\xBB\xBF[S]\nk = v\n", std::nullopt},
    {"ByteOrderMarkStartingALaterLine", "[S]\nk = v\n\xEF\xBB\xBF[T]\n", std::nullopt},
    {"InvalidByte", "[S]\nk = \xFF\n", std::nullopt},
    {"OverlongEncoding", "[S]\nk = \xC0\xAF\n", std::nullopt},
    {"Surrogate", "[S]\nk = \xED\xA0\x80\n", std::nullopt},
    {"TruncatedSequence", "[S]\nk = \xE2\x82", std::nullopt},
    {"BeyondUnicode", "[S]\nk = \xF4\x90\x80\x80\n", std::nullopt},
};

class ConfigRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ConfigRead, ReadsByTheFileRules) {
  const ReadCase& c = GetParam();
  Config conf;
  if (!c.written) {
    EXPECT_THROW(conf.read_string(c.text), ConfigError);
    return;
  }
  // The written form must be stable: "a = b = c" splits at its first "=" into the same key and
  // value as before, so a second round changes nothing.
  conf.read_string(c.text);
  EXPECT_EQ(conf.write_string("\n"), *c.written);
  // What the object writes reads back as the same object.
  EXPECT_EQ(parsed(conf.write_string("\n")).write_string("\n"), *c.written);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigRead, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(ConfigRead, ContinuedValueJoinedWithLineFeeds) {
  Config conf = parsed("[S]\nk = a\n\n  b\n  c\n\n");
  // The indentation of continued lines is removed and the empty line in the middle stays as an
  // empty part, while the one at the end is dropped.
  EXPECT_EQ(conf.get("S", "k"), "a\n\nb\nc");
}

TEST(ConfigRead, MergesIntoExistingObject) {
  Config conf = parsed("[A]\nx = 1\ny = 2\n[B]\nz = 3\n");
  conf.read_string("[C]\nw = 4\n[A]\ny = 20\nv = 5\n");
  // Known sections and keys keep their place and new ones go to the end: y becomes 20 where it
  // stood, v follows it, and [C] comes last although the second text names it before [A].
  EXPECT_EQ(conf.write_string("\n"), "[A]\nx = 1\ny = 20\nv = 5\n\n[B]\nz = 3\n\n[C]\nw = 4\n\n");
}

// A repeated section or key is an error only inside one text; across two reads the later value
// wins.
TEST(ConfigRead, SameSectionAndKeyAgainInALaterRead) {
  Config conf = parsed("[S]\nk = 1\n");
  conf.read_string("[S]\nk = 2\n");
  EXPECT_EQ(conf.get("S", "k"), "2");
}

TEST(ConfigRead, FailedReadChangesNothing) {
  Config conf = parsed("[A]\nx = 1\n");
  const std::string before = conf.write_string("\n");
  // The error, a second [A], comes only after x and [B] have been read. Nothing may therefore
  // reach the object until the whole text has parsed.
  EXPECT_THROW(conf.read_string("[A]\nx = 2\n[B]\ny = 3\n[A]\n"), ConfigError);
  EXPECT_EQ(conf.write_string("\n"), before);
}

// A file that cannot be opened is passed over without an error, so a caller that needs the file
// must check for its content. A file that opens but holds a bad text does throw, as the next test
// shows.
TEST(ConfigRead, MissingOrUnreadableFileChangesNothing) {
  test::TempDir dir;
  Config conf = parsed("[A]\nx = 1\n");
  conf.read_file(dir.path() / "absent.ini");
  conf.read_file(dir.path());  // a folder
  EXPECT_EQ(conf.write_string("\n"), "[A]\nx = 1\n\n");
}

TEST(ConfigRead, FileIsReadAsUtf8) {
  test::TempDir dir;
  test::write_text(dir.path() / "c.ini", "[S]\r\nk = \xC3\xA9\r\n");
  Config conf;
  conf.read_file(dir.path() / "c.ini");
  // The value is compared byte by byte: no conversion takes place, and the "\r" before the line
  // feed is not part of it.
  EXPECT_EQ(conf.get("S", "k"), "\xC3\xA9");
  test::write_text(dir.path() / "bad.ini", "[S]\nk = \xE9\n");
  EXPECT_THROW(conf.read_file(dir.path() / "bad.ini"), ConfigError);
}

// Notepad saves UTF-8 with a byte-order mark: such a file reads as the same file
// without it, whatever its line ends, and is written back without it.
TEST(ConfigRead, FileWithAByteOrderMarkReadsAsWithoutIt) {
  const struct {
    const char* name;
    std::string_view text;
  } cases[] = {
      {"LineFeeds", "[Network]\ninterval_seconds = 3600\ntimeout = 15\n\n[Storage]\ndefault_data_dir = /d\n"},
      {"CarriageReturnLineFeeds", "[Network]\r\ninterval_seconds = 3600\r\n\r\n[Cleaning]\r\nenabled = True\r\n"},
      {"NothingElse", ""},
      {"SectionRightAfterIt", "[S]"},
      {"CommentThenSection", "; saved by hand\r\n[S]\r\nk = a\r\n  b\r\n"},
      {"BrokenAfterIt", "k = v\n[S]\n"},
  };
  test::TempDir dir;
  const std::filesystem::path plain = dir.path() / "plain.ini";
  const std::filesystem::path marked = dir.path() / "marked.ini";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::write_text(plain, c.text);
    test::write_text(marked, "\xEF\xBB\xBF" + std::string(c.text));
    Config without_mark;
    Config with_mark;
    bool plain_reads = true;
    try {
      without_mark.read_file(plain);
    } catch (const ConfigError&) {
      plain_reads = false;
    }
    if (!plain_reads) {
      EXPECT_THROW(with_mark.read_file(marked), ConfigError);
      continue;
    }
    with_mark.read_file(marked);
    const std::string written = with_mark.write_string("\r\n");
    EXPECT_EQ(written, without_mark.write_string("\r\n"));
    EXPECT_FALSE(written.starts_with("\xEF\xBB\xBF"));
  }
}

// ---- Writing -------------------------------------------------------------------

TEST(ConfigWrite, ExactFormat) {
  Config conf;
  conf.add_section("S");
  conf.set("S", "Key", "v");
  conf.set("S", "empty", "");
  // A line feed in a value is written as a line end and a tab. Without the tab, "b" would be read
  // back as a line with no delimiter and the read would fail.
  conf.set("S", "lines", "a\nb");
  conf.add_section("E");
  EXPECT_EQ(conf.write_string("\n"), "[S]\nkey = v\nempty = \nlines = a\n\tb\n\n[E]\n\n");
  // The chosen line end is used inside values too, not only between the lines. An empty section is
  // still written, as its header and an empty line.
  EXPECT_EQ(conf.write_string("\r\n"), "[S]\r\nkey = v\r\nempty = \r\nlines = a\r\n\tb\r\n\r\n[E]\r\n\r\n");
}

// The stored text is written, not its result. Were "100%%" written as "100%", the next get would
// fail on the lone sign.
TEST(ConfigWrite, ValuesWrittenWithoutSubstitution) {
  Config conf = parsed("[S]\na = x\nb = %(a)s 100%%\n");
  EXPECT_EQ(conf.write_string("\n"), "[S]\na = x\nb = %(a)s 100%%\n\n");
}

// ---- Substitution --------------------------------------------------------------

constexpr std::string_view kSubstitutionText =
    "[DEFAULT]\n"
    "home = /h\n"
    "from_default = %(local)s\n"
    "[S]\n"
    "local = here\n"
    "pct = 100%%\n"
    "ref = %(home)s/data\n"
    "upper = %(HOME)s\n"
    "chain = %(ref)s/x\n"
    "double = %(pct)s!\n"
    "escaped_ref = %%(home)s\n"
    "home = /own\n"
    "lone = 50%\n"
    "escape = a%20b\n"
    "unclosed = %(home)\n"
    "empty_name = %()s\n"
    "missing = %(nokey)s\n"
    "loop = %(loop)s\n";

struct SubstitutionCase {
  const char* key;
  std::optional<std::string_view> value;  // nullopt: the read fails
};

// References are followed in turn: chain is %(ref)s/x, ref is %(home)s/data, and home is /own,
// which gives /own/data/x. A finished result is not scanned again, so the "%" that pct yields does
// no harm in double.
const SubstitutionCase kSubstitutionCases[] = {
    {"pct", "100%"},
    {"ref", "/own/data"},  // the section's own key comes before DEFAULT's
    {"upper", "/own"},     // reference names are lower-cased
    {"chain", "/own/data/x"},
    {"double", "100%!"},
    {"escaped_ref", "%(home)s"},
    {"from_default", "here"},  // a DEFAULT value resolved in the reading section
    {"lone", std::nullopt},
    {"escape", std::nullopt},
    {"unclosed", std::nullopt},
    {"empty_name", std::nullopt},
    {"missing", std::nullopt},
    {"loop", std::nullopt},
};

TEST(ConfigSubstitution, Cases) {
  const Config conf = parsed(kSubstitutionText);
  for (const SubstitutionCase& c : kSubstitutionCases) {
    SCOPED_TRACE(c.key);
    if (c.value) {
      EXPECT_EQ(conf.get("S", c.key), *c.value);
    } else {
      EXPECT_THROW(conf.get("S", c.key), ConfigError);
      // The fallback stands in for a missing key only; a value that is there but cannot be
      // resolved still throws.
      EXPECT_THROW(conf.get("S", c.key, "fallback"), ConfigError);
    }
  }
}

TEST(ConfigSubstitution, TenNestedLevelsAllowedEleventhFails) {
  // l1 refers to l2 ... each level's value holds a "%" until `end`.
  auto chain = [](std::string_view end) {
    std::string text = "[S]\n";
    // Writes l1 = %(l2)s up to l10 = %(l11)s; l11 then holds the end text.
    for (int i = 1; i <= 10; ++i)
      text += "l" + std::to_string(i) + " = %(l" + std::to_string(i + 1) + ")s\n";
    return text + "l11 = " + std::string(end) + "\n";
  };
  // From l1, the value of l11 is the eleventh level. "end" has no "%" and needs no further step,
  // so ten levels are enough.
  EXPECT_EQ(parsed(chain("end")).get("S", "l1"), "end");
  EXPECT_EQ(parsed(chain("e%%nd")).get("S", "l2"), "e%nd");
  // "e%%nd" has to be resolved itself, which makes it the eleventh level when starting from l1;
  // from l2, in the line above, it is only the tenth.
  EXPECT_THROW(parsed(chain("e%%nd")).get("S", "l1"), ConfigError);
}

struct StoreCase {
  std::string_view value;
  bool accepted;
};

// Only the form is checked, not whether x or y exists, so a reference may be stored before its
// target. "%%%" fails because one sign is left over after the escaped pair, and "%%(x)s" passes as
// an escaped sign followed by plain text.
const StoreCase kStoreCases[] = {
    {"plain", true},          {"", true},          {"100%%", true},    {"%(x)s", true},
    {"%(x)s/%%/%(y)s", true}, {"%%(x)s", true},    {"%", false},       {"50%", false},
    {"a%20b", false},         {"%(x)", false},     {"%()s", false},    {"%s", false},
    {"%%%", false},           {"%(x)s%", false},
};

TEST(ConfigSubstitution, StoredValuesAreChecked) {
  for (const StoreCase& c : kStoreCases) {
    SCOPED_TRACE(std::string(c.value));
    Config conf = parsed("[S]\nk = old\n");
    if (c.accepted) {
      conf.set("S", "k", c.value);
      EXPECT_EQ(conf.write_string("\n"), "[S]\nk = " + std::string(c.value) + "\n\n");
    } else {
      EXPECT_THROW(conf.set("S", "k", c.value), ConfigError);
      // A refused value must not leave the new key behind either, which the comparison below would
      // show as an extra line.
      EXPECT_THROW(conf.set("S", "new", c.value), ConfigError);
      EXPECT_EQ(conf.write_string("\n"), "[S]\nk = old\n\n");
    }
  }
}

// ---- Booleans ------------------------------------------------------------------

TEST(ConfigBool, Words) {
  // Case does not matter, but the whole value has to match: " on" keeps its blank because set
  // stores it as given, whereas reading a text would have removed it. An empty value is an error
  // and does not count as false.
  const struct {
    const char* value;
    std::optional<bool> result;  // nullopt: an error
  } cases[] = {
      {"1", true},      {"yes", true},     {"true", true},     {"on", true},     {"Yes", true},
      {"TRUE", true},   {"0", false},      {"no", false},      {"false", false}, {"off", false},
      {"Off", false},   {"maybe", std::nullopt}, {"", std::nullopt}, {"2", std::nullopt}, {" on", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Config conf;
    conf.add_section("Cleaning");
    conf.set("Cleaning", "enabled", c.value);
    if (c.result) {
      EXPECT_EQ(conf.get_bool("Cleaning", "enabled"), c.result);
    } else {
      try {
        // The fallback true is passed to show that it does not hide a value that is present but
        // wrong.
        conf.get_bool("Cleaning", "enabled", true);
        ADD_FAILURE() << "no error";
      } catch (const ConfigError& e) {
        // The message ends with the refused value, for example "Not a boolean: maybe", so a user
        // can find it in the file.
        EXPECT_EQ(std::string(e.what()), std::string("Not a boolean: ") + c.value);
      }
    }
  }
}

TEST(ConfigBool, MissingKeyGivesFallbackMissingSectionFails) {
  Config conf = parsed("[Cleaning]\nflag = %(word)s\nword = off\n");
  // Without a fallback a missing key gives nullopt here, where get would throw.
  EXPECT_EQ(conf.get_bool("Cleaning", "enabled"), std::nullopt);
  EXPECT_EQ(conf.get_bool("Cleaning", "enabled", true), true);
  EXPECT_EQ(conf.get_bool("Cleaning", "flag", true), false);  // substituted first
  // A missing section fails despite the fallback; get differs, as it returns its fallback in that
  // case.
  EXPECT_THROW(conf.get_bool("Other", "enabled", true), ConfigError);
}

// ---- Operations ----------------------------------------------------------------

TEST(ConfigOperations, GetMissingAndFallback) {
  // The lookup goes from the section's own keys to [DEFAULT] and then to the fallback, and the key
  // is lower-cased first, so "K" finds k.
  const Config conf = parsed("[DEFAULT]\nshared = d\n[S]\nk = v\n");
  EXPECT_EQ(conf.get("S", "K"), "v");
  EXPECT_EQ(conf.get("S", "shared"), "d");
  EXPECT_EQ(conf.get("DEFAULT", "shared"), "d");
  EXPECT_THROW(conf.get("S", "absent"), ConfigError);
  EXPECT_THROW(conf.get("T", "k"), ConfigError);
  EXPECT_EQ(conf.get("S", "absent", "fb"), "fb");
  EXPECT_EQ(conf.get("T", "k", "fb"), "fb");
  EXPECT_EQ(conf.get("S", "k", "fb"), "v");
}

// [DEFAULT] can be read from, but it does not count as a section and cannot be added. Section
// names keep their case, so "s" may stand beside "S".
TEST(ConfigOperations, Sections) {
  Config conf = parsed("[DEFAULT]\nshared = d\n[S]\n");
  EXPECT_TRUE(conf.has_section("S"));
  EXPECT_FALSE(conf.has_section("s"));
  EXPECT_FALSE(conf.has_section("DEFAULT"));
  EXPECT_THROW(conf.add_section("S"), ConfigError);
  EXPECT_THROW(conf.add_section("DEFAULT"), ConfigError);
  conf.add_section("s");
  EXPECT_TRUE(conf.has_section("s"));
  // set does not create the section, so callers have to add it first.
  EXPECT_THROW(conf.set("Missing", "k", "v"), ConfigError);
  EXPECT_FALSE(conf.has_section("Missing"));
}

TEST(ConfigOperations, KeysAreOneWhateverTheirCase) {
  Config conf;
  conf.add_section("S");
  conf.set("S", "\u00C9t\u00E9", "1");
  conf.set("S", "\u00E9t\u00E9", "2");
  conf.set("S", "e\u0301te\u0301", "3");  // decomposed
  EXPECT_EQ(conf.write_string("\n"), "[S]\n\u00E9t\u00E9 = 3\n\n");
  EXPECT_EQ(conf.get("S", "\u00C9T\u00C9"), "3");
  conf.read_string("[S]\n\u00C9T\u00C9 = 4\n");
  EXPECT_EQ(conf.get("S", "\u00E9t\u00E9"), "4");
}

TEST(ConfigOperations, SetKeepsPlaceOrAppends) {
  Config conf = parsed("[S]\na = 1\nb = 2\n");
  conf.set("S", "A", "10");
  conf.set("S", "c", "3");
  EXPECT_EQ(conf.write_string("\n"), "[S]\na = 10\nb = 2\nc = 3\n\n");
}

TEST(ConfigOperations, ReplaceSection) {
  Config conf = parsed("[S]\na = 1\nb = 2\n[T]\nx = 1\n");
  // The old keys all go, b included, and the new ones stand in the order given, with "C"
  // lower-cased. The section itself keeps its place before [T].
  conf.replace_section("S", {{"C", "3"}, {"a", "4"}});
  // Unlike set, this creates a missing section, at the end.
  conf.replace_section("U", {{"u", "5"}});
  EXPECT_EQ(conf.write_string("\n"), "[S]\nc = 3\na = 4\n\n[T]\nx = 1\n\n[U]\nu = 5\n\n");

  const std::string before = conf.write_string("\n");
  EXPECT_THROW(conf.replace_section("S", {{"a", "ok"}, {"b", "50%"}}), ConfigError);
  // Both names become "a" once lower-cased, so the list holds a duplicate and is refused as a
  // whole.
  EXPECT_THROW(conf.replace_section("S", {{"a", "1"}, {"A", "2"}}), ConfigError);
  // V must not be left behind as an empty section, so the values have to be checked before it is
  // created.
  EXPECT_THROW(conf.replace_section("V", {{"v", "%"}}), ConfigError);
  EXPECT_EQ(conf.write_string("\n"), before);
}

}  // namespace
}  // namespace quillon
