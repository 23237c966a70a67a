// "config.ini" on disk: creation and loading at start-up, and the locked update
// through which the window and the service change it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "core/build_config.h"
#include "core/config_file.h"
#include "core/globals.h"
#include "core/platform.h"
#include "core/whole_number.h"
#include "tests/support/environment.h"
#include "tests/support/platform_facts.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

constexpr const char* kOrigin = "https://vendor.test";

// The tests share the global CONFIG_FILE and the process-wide vendor origin. home_ is built before
// the constructor body runs and destroyed after the destructor body, so it is there for the whole
// of each test.
class ConfigFileTest : public testing::Test {
 protected:
  // The old origin is read in the initialiser list, before the body replaces it; the destructor
  // needs it to put the origin back.
  ConfigFileTest() : old_origin_(vendor_origin()) { set_vendor_origin_for_tests(kOrigin); }
  ~ConfigFileTest() override {
    // Cleared here and not in the test that sets it, so the name does not leak into later tests
    // even when that test ends early.
    set_system_name_override(std::nullopt);
    set_vendor_origin_for_tests(old_origin_);
  }

  static std::string file() { return test::read_text(CONFIG_FILE); }
  static void write(std::string_view text) { test::write_text(CONFIG_FILE, text); }
  // Starts from an empty object, so what it returns comes from the disk alone and not from values
  // a test still holds in memory.
  static Config reread() {
    Config conf;
    conf.read_file(CONFIG_FILE);
    return conf;
  }

  test::TempHome home_;

 private:
  std::string old_origin_;
};

using test::kLineEnd;
using test::with_line_ends;

// Written with "\n" line ends; the file has the platform's own.
std::string endpoints_default() {
  return std::string("[Endpoints]\nurl_zips_sub = ") + kOrigin + "/data/historic/\n\n";
}

// ---- First start ---------------------------------------------------------------

TEST_F(ConfigFileTest, MissingFileCreatedWithDefaults) {
  Config conf = get_config();
  const std::string expected = test::new_settings_file(home_.home(), kOrigin);
  EXPECT_EQ(file(), expected);
  EXPECT_EQ(conf.write_string(kLineEnd), expected);
  EXPECT_EQ(conf.get_bool("Cleaning", "enabled"), true);
}

TEST_F(ConfigFileTest, WindowsDefaultsAndLineEnds) {
  // The override alone switches both the default folder and the line ends to the Windows form; the
  // test itself still runs on a POSIX system.
  set_system_name_override("Windows");
  get_config();
  EXPECT_EQ(file(),
            "[Network]\r\ninterval_seconds = 3600\r\ntimeout = 15\r\nspecific_times = 16:01, 18:10, 23:59\r\n\r\n"
            "[Storage]\r\ndefault_data_dir = C:\\Data_Velmora\r\n\r\n"
            "[Cleaning]\r\nenabled = True\r\nprotect_keywords = mssmart, ~msfl\r\n\r\n"
            "[Endpoints]\r\nurl_zips_sub = https://vendor.test/data/historic/\r\n\r\n");
  // This second call finds the file and parses it, which shows that the "\r" of each line end does
  // not become part of a value.
  EXPECT_EQ(get_config().get("Storage", "default_data_dir"), "C:\\Data_Velmora");
}

TEST_F(ConfigFileTest, PercentInHomeFolderReadsBackAsTheFolder) {
  const std::filesystem::path home = home_.home() / "100%";
  Config conf;
  {
    std::vector<std::unique_ptr<test::ScopedEnv>> env;
    for (const auto& [name, value] : test::home_variables(home))
      env.push_back(std::make_unique<test::ScopedEnv>(name, value));
    conf = get_config();
  }
  EXPECT_EQ(conf.get("Storage", "default_data_dir"), test::default_data_dir_for(home));
  EXPECT_EQ(reread().get("Storage", "default_data_dir"), test::default_data_dir_for(home));
}

TEST_F(ConfigFileTest, HomeFolderNameThatIsNotUtf8IsRefusedBeforeAnythingIsWritten) {
  const char* old_home = std::getenv("HOME");
  const std::string saved = old_home ? old_home : "";
  test::set_env("HOME", "/home/caf\xE9");
  EXPECT_THROW(get_config(), ConfigError);
  test::set_env("HOME", saved);
  EXPECT_FALSE(std::filesystem::exists(CONFIG_FILE));
}

// ---- Loading an existing file --------------------------------------------------

std::string settings_text(const char* interval, bool with_endpoints) {
  std::string text = "[Network]\n";
  // nullptr leaves the whole line out, while "" writes the key with an empty value; the two are
  // separate cases below.
  if (interval != nullptr) text += std::string("interval_seconds = ") + interval + "\n";
  text += "timeout = 15\n\n[Storage]\ndefault_data_dir = /data\n\n";
  if (with_endpoints) text += "[Endpoints]\nurl_zips_sub = https://mirror.test/zips/\n\n";
  return text;
}

struct IntervalCase {
  const char* name;
  const char* stored;     // nullptr: no key
  const char* in_memory;  // nullptr: still no key
};

void PrintTo(const IntervalCase& c, std::ostream* os) { *os << c.name; }

// Text that is not a whole number becomes 3600, a number below 900 becomes 900, and anything else
// keeps its exact text, so "+1200" keeps its sign. The check works on the substituted value:
// %(timeout)s gives 15 and so ends as 900, while "50%" cannot be substituted and ends as 3600. A
// number too big for long long is clamped to the largest one, which is above 900, so its text
// stays.
const IntervalCase kIntervalCases[] = {
    {"Below900", "600", "900"},
    {"NotANumber", "abc", "3600"},
    {"Negative", "-5", "900"},
    {"SignedAbove900", "+1200", "+1200"},
    {"Exactly900", "900", "900"},
    {"Decimal", "900.0", "3600"},
    {"Empty", "", "3600"},
    {"BadPercent", "50%", "3600"},
    {"SubstitutedBelow900", "%(timeout)s", "900"},
    {"Huge", "99999999999999999999", "99999999999999999999"},
    {"HugeNegative", "-99999999999999999999", "900"},
    {"MissingKey", nullptr, nullptr},
};

// WithParamInterface adds only the parameter; TestWithParam would bring in testing::Test a second
// time beside the one from ConfigFileTest.
class ConfigInterval : public ConfigFileTest, public testing::WithParamInterface<IntervalCase> {};

TEST_P(ConfigInterval, SanitisedInMemoryFileKeptWhenEndpointsPresent) {
  const IntervalCase& c = GetParam();
  const std::string original = settings_text(c.stored, true);
  write(original);
  Config conf = get_config();
  // Nothing had to be added, so the file is not rewritten: a stored 600 stays on disk although the
  // object now says 900.
  EXPECT_EQ(file(), original);
  if (c.in_memory != nullptr)
    EXPECT_EQ(conf.get("Network", "interval_seconds"), c.in_memory);
  else
    EXPECT_EQ(conf.get("Network", "interval_seconds", "none"), "none");
  EXPECT_EQ(conf.get("Endpoints", "url_zips_sub"), "https://mirror.test/zips/");
}

TEST_P(ConfigInterval, SanitisedValueWrittenWhenEndpointsAdded) {
  const IntervalCase& c = GetParam();
  write(settings_text(c.stored, false));
  Config conf = get_config();
  EXPECT_EQ(file(), with_line_ends(settings_text(c.in_memory, false) + endpoints_default()));
  EXPECT_EQ(conf.write_string(kLineEnd), file());
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigInterval, testing::ValuesIn(kIntervalCases),
                         [](const testing::TestParamInfo<IntervalCase>& info) { return std::string(info.param.name); });

struct BrokenCase {
  const char* name;
  std::string_view text;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

const BrokenCase kBrokenCases[] = {
    {"EmptyFile", ""},
    {"NoNetwork", "[Storage]\ndefault_data_dir = /data\n"},
    {"LowerCaseNetwork", "[network]\ninterval_seconds = 3600\n[Endpoints]\nurl_zips_sub = https://x/\n"},
    {"ByteOrderMarkAlone", "\xEF\xBB\xBF"},
    {"ByteOrderMarkThenNoNetwork", "\xEF\xBB\xBF[Storage]\r\ndefault_data_dir = /data\r\n"},
    {"NotUtf8", "[Network]\ninterval_seconds = 3600\ntimeout = \xB5\n"},
    {"DuplicateKey", "[Network]\ntimeout = 15\nTimeout = 20\n"},
    {"NoSectionHeader", "interval_seconds = 3600\n"},
};

class ConfigBroken : public ConfigFileTest, public testing::WithParamInterface<BrokenCase> {};

// An existing file that cannot be used is not replaced by defaults, not even an empty one; only a
// missing file is created.
TEST_P(ConfigBroken, StartUpFailsAndFileUnchanged) {
  write(GetParam().text);
  EXPECT_THROW(get_config(), ConfigError);
  EXPECT_EQ(file(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigBroken, testing::ValuesIn(kBrokenCases),
                         [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST_F(ConfigFileTest, RewriteLowerCasesKeysDropsCommentsAddsNothingElse) {
  write("# my notes\n[Network]\nINTERVAL_Seconds = 1200\n; more notes\n[Extra]\nKeep = Me\n");
  get_config();
  EXPECT_EQ(file(),
            with_line_ends("[Network]\ninterval_seconds = 1200\n\n[Extra]\nkeep = Me\n\n" + endpoints_default()));
}

// Notepad saves UTF-8 with a byte-order mark: start-up reads such a file, and
// every rewrite leaves the mark out.
TEST_F(ConfigFileTest, ByteOrderMarkIsSkippedAndNeverWritten) {
  const std::string text = settings_text("1200", true);
  for (const std::string& body : {text, with_line_ends(text), std::string("\r\n") + text}) {
    write("\xEF\xBB\xBF" + body);
    Config conf = get_config();
    EXPECT_EQ(conf.get("Network", "interval_seconds"), "1200");
    EXPECT_EQ(conf.write_string("\n"), text);
    EXPECT_EQ(file(), "\xEF\xBB\xBF" + body) << "a complete file is left as it is";
  }
  // Start-up adds the missing section "Endpoints"; the settings dialog and the
  // endpoint refresh re-read the file and store a change.
  write("\xEF\xBB\xBF" + settings_text("1200", false));
  Config conf = get_config();
  EXPECT_EQ(file(), with_line_ends(settings_text("1200", false) + endpoints_default()));
  write("\xEF\xBB\xBF" + settings_text("1200", true));
  update_config_file(conf, {{"Network", "timeout", "30"}});
  EXPECT_EQ(file(), with_line_ends("[Network]\ninterval_seconds = 1200\ntimeout = 30\n\n"
                                   "[Storage]\ndefault_data_dir = /data\n\n"
                                   "[Endpoints]\nurl_zips_sub = https://mirror.test/zips/\n\n"));
}

TEST_F(ConfigFileTest, UnwritableFileFails) {
  // The parent folder does not exist, and get_config must report that instead of creating it.
  CONFIG_FILE = DATA_DIR / "missing-folder" / "config.ini";
  EXPECT_THROW(get_config(), std::system_error);
}

// ---- The locked update ---------------------------------------------------------

TEST_F(ConfigFileTest, TwoWritersKeepEachOthersValues) {
  get_config();
  Config service = get_config();
  Config window = get_config();  // both hold the same, soon stale, values

  update_config_file(service, {{"Endpoints", "url_zips_sub", "https://new.test/zips/"}});
  update_config_file(window, {{"Network", "interval_seconds", "1800"},
                              {"Network", "timeout", "30"},
                              {"Network", "specific_times", "09:00, 17:30"}});

  const Config on_disk = reread();
  EXPECT_EQ(on_disk.get("Endpoints", "url_zips_sub"), "https://new.test/zips/");
  EXPECT_EQ(on_disk.get("Network", "interval_seconds"), "1800");
  EXPECT_EQ(on_disk.get("Network", "timeout"), "30");
  EXPECT_EQ(on_disk.get("Network", "specific_times"), "09:00, 17:30");
  // The later writer now also holds the earlier writer's value.
  EXPECT_EQ(window.get("Endpoints", "url_zips_sub"), "https://new.test/zips/");
  EXPECT_EQ(window.write_string(kLineEnd), file());

  // And a refresh from the stale service does not undo the dialog's save.
  update_config_file(service, {{"Endpoints", "url_zips_sub", "https://newer.test/"}});
  EXPECT_EQ(reread().get("Network", "interval_seconds"), "1800");
  EXPECT_EQ(service.get("Network", "specific_times"), "09:00, 17:30");
}

TEST_F(ConfigFileTest, RefusedChangeWritesNothing) {
  Config conf = get_config();
  const std::string before_file = file();
  const std::string before_conf = conf.write_string("\n");
  EXPECT_THROW(update_config_file(conf, {{"Network", "timeout", "30"},
                                         {"Endpoints", "url_zips_sub", "https://x.test/a%20b/"}}),
               ConfigError);
  EXPECT_THROW(update_config_file(conf, {{"Missing", "key", "v"}}), ConfigError);
  // Values the file could not give back as they are.
  EXPECT_THROW(update_config_file(conf, {{"Network", "timeout", "30"},
                                         {"Endpoints", "url_zips_sub", "https://x.test/\r"}}),
               ConfigError);
  EXPECT_THROW(update_config_file(conf, {{"Endpoints", "url_zips_sub", "https://x.test/\xFF/"}}), ConfigError);
  EXPECT_EQ(file(), before_file);
  EXPECT_EQ(conf.write_string("\n"), before_conf);
}

TEST_F(ConfigFileTest, UnparseableFileReplacedFromMemory) {
  Config conf = get_config();
  write("garbage without a section\n");
  update_config_file(conf, {{"Network", "timeout", "20"}});
  EXPECT_EQ(reread().get("Network", "timeout"), "20");
  EXPECT_EQ(file(), conf.write_string(kLineEnd));
}

TEST_F(ConfigFileTest, FailedWriteKeepsNewValueInMemory) {
  Config conf = get_config();
  std::filesystem::remove(CONFIG_FILE);
  // A folder with something in it stands where the file should be, so the write fails whichever
  // way it is done.
  std::filesystem::create_directories(CONFIG_FILE / "occupied");  // nothing can replace it
  EXPECT_THROW(update_config_file(conf, {{"Endpoints", "url_zips_sub", "https://new.test/"}}), std::system_error);
  // The caller goes on with the new value although it was not saved; the exception tells it that
  // the disk differs.
  EXPECT_EQ(conf.get("Endpoints", "url_zips_sub"), "https://new.test/");
}

// ---- Whole numbers -------------------------------------------------------------

TEST(WholeNumber, Cases) {
  // Blanks around the number are allowed but not inside it, and a leading zero does not mean
  // octal: "  0950 \t" is 950. Values out of range are clamped to the limits of long long and do
  // not fail. The lowest one is written as a subtraction because its digits without the sign do
  // not fit the type.
  const struct {
    const char* text;
    std::optional<long long> value;
  } cases[] = {
      {"900", 900},
      {"  0950 \t", 950},
      {"+12", 12},
      {"-5", -5},
      {"99999999999999999999", 9223372036854775807LL},
      {"-99999999999999999999", -9223372036854775807LL - 1},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"+", std::nullopt},
      {"900.0", std::nullopt},
      {"9 00", std::nullopt},
      {"1e3", std::nullopt},
      {"--5", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_whole_number(c.text), c.value);
  }
}

}  // namespace
}  // namespace quillon
