#include "core/credentials.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>

#include "core/build_config.h"
#include "core/config.h"
#include "core/globals.h"
#include "core/platform.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultFolder = "/srv/market-data";
// Must be spelled exactly as to_json_text prints it, spaces after colons and commas included,
// because the window reader's result is turned back into text and compared with this string.
constexpr const char* kStored =
    R"({"u": "bob", "p": "pw", "path": "/mine", "sel": ["a.zip", "b.zip"], "clean": false})";

class CredentialsTest : public ::testing::Test {
 public:
  CredentialsTest() {
    CONF = Config();
    CONF.replace_section("Storage", {{"default_data_dir", kDefaultFolder}});
  }
  ~CredentialsTest() override {
    // Runs even when a failed ASSERT ends the test body early, so a changed prefix cannot leak
    // into the keys of the next test.
    set_machine_prefix_for_tests(saved_prefix_);
    CONF = Config();
  }

  static std::string file_plain() { return get_hardware_fernet().decrypt(test::read_text(credentials_file())); }
  static void write_plain(std::string_view plain) {
    test::write_text(credentials_file(), get_hardware_fernet().encrypt(plain));
  }
  // The file as it stands, for checking that a reader left it alone.
  static std::string snapshot() {
    // The markers keep a before-and-after comparison meaningful when there is nothing to read: a
    // call that created the file would turn "<missing>" into file text.
    if (!fs::exists(credentials_file())) return "<missing>";
    if (fs::is_directory(credentials_file())) return "<folder>";
    return test::read_text(credentials_file());
  }
  void write_with_prefix(const char* prefix, std::string_view plain) {
    // The key is derived inside write_plain, so the prefix has to change before that call and be
    // restored after it. The file then holds a well-formed token that the current machine key
    // cannot decrypt.
    set_machine_prefix_for_tests(prefix);
    write_plain(plain);
    set_machine_prefix_for_tests(saved_prefix_);
  }

  test::TempHome home_;
  std::string saved_prefix_ = machine_prefix();
};

std::string sha256_of(std::string_view text) {
  // EVP_Digest writes straight into this buffer, so it must already have the 32 bytes of a SHA-256
  // digest.
  std::string digest(32, '\0');
  EVP_Digest(text.data(), text.size(), reinterpret_cast<unsigned char*>(digest.data()), nullptr, EVP_sha256(),
             nullptr);
  return digest;
}

TEST_F(CredentialsTest, KeyFollowsTheFourDerivationSteps) {
  std::string digest = sha256_of(host_name() + "-" + processor_description());
  std::string id = machine_prefix();
  for (int i = 0; i < 8; ++i) {
    // Two digits and the terminating zero. Without the cast to unsigned char, a byte such as 0xE9
    // could be sign-extended to FFFFFFE9 and cut to "FF" by the buffer size.
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(digest[i]));
    id += pair;
  }
  // Eight digest bytes give 16 hex digits, which leaves 4 characters for the prefix. The key
  // encodes the 32-byte SHA-256 of this text in 11 Base64 groups of 4, hence 44 characters.
  ASSERT_EQ(id.size(), 20u);
  EXPECT_EQ(machine_key(), urlsafe_b64encode(sha256_of(id)));
  EXPECT_EQ(machine_key().size(), 44u);

  set_machine_prefix_for_tests("ABCD");
  EXPECT_NE(machine_key(), urlsafe_b64encode(sha256_of(id)));
}

TEST_F(CredentialsTest, RecordTextIsOneAsciiLineInMemberOrder) {
  EXPECT_EQ(credentials_json({"bob", "pw", "/d", {}, std::nullopt}),
            R"({"u": "bob", "p": "pw", "path": "/d", "sel": [], "clean": null})");
  EXPECT_EQ(credentials_json({"a\"b\\c", "", "C:\\x/y", {"a.zip", "b.zip"}, true}),
            R"({"u": "a\"b\\c", "p": "", "path": "C:\\x/y", "sel": ["a.zip", "b.zip"], "clean": true})");
}

TEST_F(CredentialsTest, NonAsciiValuesAreEscapedAndReadBackUnchanged) {
  CredentialsRecord record{"J\u00fcrgen", "p\u00e4ss\u20ac", "/home/j/\u0394\u03b5\u03b4\u03bf\u03bc\u03ad\u03bd\u03b1",
                           {"\U0001F600.zip", "plain.zip"}, false};
  write_credentials(record);

  // The raw string keeps the backslash escapes as written, so the escapes themselves are compared.
  // U+1F600 lies above U+FFFF and becomes a surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose
  // upper ten bits 0x3D give d83d and lower ten bits 0x200 give de00.
  EXPECT_EQ(file_plain(),
            R"({"u": "J\u00fcrgen", "p": "p\u00e4ss\u20ac", "path": "/home/j/\u0394\u03b5\u03b4\u03bf\u03bc\u03ad\u03bd\u03b1", )"
            R"("sel": ["\ud83d\ude00.zip", "plain.zip"], "clean": false})");
  CredentialsRecord back = read_credentials_for_round(get_hardware_fernet());
  EXPECT_EQ(back.u, record.u);
  EXPECT_EQ(back.p, record.p);
  EXPECT_EQ(back.path, record.path);
  EXPECT_EQ(back.sel, record.sel);
}

TEST_F(CredentialsTest, FileIsOwnerOnlyAfterEveryWrite) {
  // Starting from an existing file with mode 0644 matters: setting the mode only on creation would
  // leave it readable by others.
  test::write_text(credentials_file(), "old");
  fs::permissions(credentials_file(), fs::perms(0644));
  write_credentials({"bob", "pw", "/d", {}, std::nullopt});
  EXPECT_EQ(fs::status(credentials_file()).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  fs::permissions(credentials_file(), fs::perms(0644));
  blank_credentials_login(get_hardware_fernet());
  EXPECT_EQ(fs::status(credentials_file()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(CredentialsTest, WriteFailureGoesToTheCaller) {
  fs::remove_all(DATA_DIR);
  EXPECT_THROW(write_credentials({"bob", "pw", "/d", {}, std::nullopt}), std::system_error);
}

TEST_F(CredentialsTest, TokenManyYearsOldStillReads) {
  std::array<unsigned char, 16> iv{};
  // A Fernet token carries its creation time in seconds since 1970, here one day in. Reading it
  // back shows that no maximum age is applied.
  test::write_text(credentials_file(), get_hardware_fernet().encrypt_at(kStored, 86400, iv));
  EXPECT_EQ(read_credentials_for_round(get_hardware_fernet()).u, "bob");
}

TEST_F(CredentialsTest, RecordFromWindowStripsLoginAndCopiesCleaning) {
  struct Case {
    std::optional<std::string> enabled;  // nullopt: key missing
    std::optional<bool> clean;
  };
  for (const Case& c : {Case{std::nullopt, std::nullopt}, Case{"yes", true}, Case{"Off", false}}) {
    // Emptying the section drops the value set by the previous case. The section itself has to
    // exist: a missing key yields nullopt, while a missing section throws, as the next test shows.
    CONF.replace_section("Cleaning", {});
    if (c.enabled) CONF.set("Cleaning", "enabled", *c.enabled);
    CredentialsRecord record = credentials_record_from("  bob \t", " p w\n", " /d ", {"a.zip"});
    EXPECT_EQ(record.u, "bob");
    EXPECT_EQ(record.p, "p w");
    EXPECT_EQ(record.path, " /d ");
    EXPECT_EQ(record.sel, std::vector<std::string>{"a.zip"});
    EXPECT_EQ(record.clean, c.clean);
  }
}

TEST_F(CredentialsTest, RecordFromWindowTrimsUnicodeWhiteSpace) {
  CONF.replace_section("Cleaning", {{"enabled", "True"}});
  struct Case {
    std::string typed, saved;
  };
  const Case cases[] = {
      {"bob\u00A0", "bob"},                  // no-break space
      {"\u3000bob\u2003", "bob"},            // ideographic space, em space
      {"\u202Fb\u00A0o b\u205F", "b\u00A0o b"},  // inner white space stays
      {"\u00A0\u00A0", ""},
  };
  for (const Case& c : cases) {
    const CredentialsRecord record = credentials_record_from(c.typed, c.typed, "/d", {});
    EXPECT_EQ(record.u, c.saved) << testing::PrintToString(c.typed);
    EXPECT_EQ(record.p, c.saved) << testing::PrintToString(c.typed);
  }
}

TEST_F(CredentialsTest, RecordFromWindowFailsOnBadCleaningSetting) {
  EXPECT_THROW(credentials_record_from("bob", "pw", "/d", {}), ConfigError);  // no Cleaning section
  CONF.replace_section("Cleaning", {{"enabled", "maybe"}});
  EXPECT_THROW(credentials_record_from("bob", "pw", "/d", {}), ConfigError);
}

TEST_F(CredentialsTest, RoundNeedsTheDefaultFolderEvenWithoutAFile) {
  CONF = Config();
  EXPECT_THROW(read_credentials_for_round(get_hardware_fernet()), ConfigError);
}

// Members of a readable file, as the service's round takes them.
TEST_F(CredentialsTest, RoundTakesEachMemberOrItsDefault) {
  struct Case {
    const char* plain;
    CredentialsRecord expected;
  };
  // A member of the wrong type counts as missing: u as 5 gives "", path as an array gives the
  // default folder. An empty path string is a valid value and stays empty. Elements of sel are
  // judged one by one, so 3 and null drop out and both names remain.
  const Case cases[] = {
      {R"({"u": "bob", "p": "pw", "path": "/mine"})", {"bob", "pw", "/mine", {}, {}}},
      {R"({"sel": ["a.zip"], "other": 1})", {"", "", kDefaultFolder, {"a.zip"}, {}}},
      {R"({})", {"", "", kDefaultFolder, {}, {}}},
      {R"({"u": 5, "p": null, "path": ["/x"], "sel": "a.zip"})", {"", "", kDefaultFolder, {}, {}}},
      {R"({"u": "bob", "p": "pw", "path": "", "sel": ["a.zip", 3, null, "b.zip"]})", {"bob", "pw", "", {"a.zip", "b.zip"}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    write_plain(c.plain);
    CredentialsRecord got = read_credentials_for_round(get_hardware_fernet());
    EXPECT_EQ(got.u, c.expected.u);
    EXPECT_EQ(got.p, c.expected.p);
    EXPECT_EQ(got.path, c.expected.path);
    EXPECT_EQ(got.sel, c.expected.sel);
  }
}

// The rewrite has to work on the whole stored object, since a CredentialsRecord would lose members
// such as first and z. Existing u and p are blanked where they stand; missing ones are appended, u
// before p.
TEST_F(CredentialsTest, BlankRewriteKeepsEveryOtherMemberInPlace) {
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {R"({"first": 1, "u": "bob", "p": "pw", "path": "/mine", "sel": ["a.zip"], "clean": true, "z": {"k": [1.5, "\u00e9"]}})",
       R"({"first": 1, "u": "", "p": "", "path": "/mine", "sel": ["a.zip"], "clean": true, "z": {"k": [1.5, "\u00e9"]}})"},
      {R"({"path": "/mine", "sel": [], "clean": null})", R"({"path": "/mine", "sel": [], "clean": null, "u": "", "p": ""})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    write_plain(c.before);
    blank_credentials_login(get_hardware_fernet());
    EXPECT_EQ(file_plain(), c.after);
  }
}

// Every reader against every state of the file.
struct FileState {
  const char* name;
  std::function<void(CredentialsTest&)> make;
  bool readable;
};

void PrintTo(const FileState& state, std::ostream* out) { *out << state.name; }

class CredentialsFileStateTest : public CredentialsTest, public ::testing::WithParamInterface<FileState> {};

TEST_P(CredentialsFileStateTest, WindowReaderGivesTheObjectOrNothing) {
  GetParam().make(*this);
  std::optional<Json> object = read_credentials_object(get_hardware_fernet());
  if (GetParam().readable) {
    ASSERT_TRUE(object);
    EXPECT_EQ(to_json_text(*object), kStored);
  } else {
    EXPECT_FALSE(object);
  }
}

TEST_P(CredentialsFileStateTest, RoundReaderGivesTheLoginOrAllDefaults) {
  GetParam().make(*this);
  CredentialsRecord got = read_credentials_for_round(get_hardware_fernet());
  if (GetParam().readable) {
    EXPECT_EQ(got.u, "bob");
    EXPECT_EQ(got.p, "pw");
    EXPECT_EQ(got.path, "/mine");
    EXPECT_EQ(got.sel, (std::vector<std::string>{"a.zip", "b.zip"}));
  } else {
    EXPECT_EQ(got.u, "");
    EXPECT_EQ(got.p, "");
    EXPECT_EQ(got.path, kDefaultFolder);
    EXPECT_TRUE(got.sel.empty());
  }
}

TEST_P(CredentialsFileStateTest, BlankRewriteOnlyTouchesAReadableFile) {
  GetParam().make(*this);
  std::string before = snapshot();
  blank_credentials_login(get_hardware_fernet());
  if (GetParam().readable)
    EXPECT_EQ(file_plain(), R"({"u": "", "p": "", "path": "/mine", "sel": ["a.zip", "b.zip"], "clean": false})");
  else
    EXPECT_EQ(snapshot(), before);
}

std::string valid_token() { return get_hardware_fernet().encrypt(kStored); }

// The states fail at successive stages: reading the file, decrypting the token, parsing the text,
// and being an object. JsonArray and JsonText are valid JSON of the wrong kind. The last lambda
// supplies test name suffixes, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    States, CredentialsFileStateTest,
    ::testing::Values(
        FileState{"Missing", [](CredentialsTest&) {}, false},
        FileState{"Readable", [](CredentialsTest&) { test::write_text(credentials_file(), valid_token()); }, true},
        FileState{"Empty", [](CredentialsTest&) { test::write_text(credentials_file(), ""); }, false},
        FileState{"OtherMachine",
                  [](CredentialsTest& t) { t.write_with_prefix("ABCD", kStored); }, false},
        FileState{"Damaged",
                  [](CredentialsTest&) {
                    std::string token = valid_token();
                    // The replacement always differs from the original character and stays in the
                    // Base64 alphabet. kStored has 83 bytes, which makes a token of 204
                    // characters, so index 102 falls inside the ciphertext and the signature no
                    // longer matches.
                    token[token.size() / 2] = token[token.size() / 2] == 'A' ? 'B' : 'A';
                    test::write_text(credentials_file(), token);
                  },
                  false},
        FileState{"HalfWritten",
                  [](CredentialsTest&) {
                    std::string token = valid_token();
                    test::write_text(credentials_file(), token.substr(0, token.size() / 2));
                  },
                  false},
        FileState{"NotJson", [](CredentialsTest& t) { t.write_plain("u=bob"); }, false},
        FileState{"NotUtf8", [](CredentialsTest& t) { t.write_plain("{\"u\": \"\xff\"}"); }, false},
        FileState{"JsonArray", [](CredentialsTest& t) { t.write_plain(R"(["bob", "pw"])"); }, false},
        FileState{"JsonText", [](CredentialsTest& t) { t.write_plain(R"("bob")"); }, false},
        FileState{"FolderInItsPlace", [](CredentialsTest&) { fs::create_directory(credentials_file()); }, false}),
    [](const ::testing::TestParamInfo<FileState>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillon
