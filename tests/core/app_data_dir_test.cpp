#include "core/app_data_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <ostream>

#include "core/platform.h"
#include "tests/support/environment.h"

namespace quillon {
namespace {

struct DataDirCase {
  const char* name;
  const char* system;
  std::optional<const char*> appdata;
  const char* expected;  // "~" stands for HOME
};

void PrintTo(const DataDirCase& c, std::ostream* os) { *os << c.name; }

class AppDataDirTest : public ::testing::TestWithParam<DataDirCase> {
 protected:
  void SetUp() override {
    test::set_env("HOME", "/home/tester");
    if (GetParam().appdata)
      test::set_env("APPDATA", *GetParam().appdata);
    else
      test::set_env("APPDATA", std::nullopt);
    set_system_name_override(GetParam().system);
  }
  void TearDown() override {
    set_system_name_override(std::nullopt);
    test::set_env("APPDATA", std::nullopt);
  }
};

TEST_P(AppDataDirTest, FollowsTheSystemsConvention) {
  EXPECT_EQ(get_app_data_dir("Quillon"), std::filesystem::path(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Systems, AppDataDirTest,
    ::testing::Values(DataDirCase{"linux", "Linux", std::nullopt, "/home/tester/.config/Quillon"},
                      DataDirCase{"other_system", "FreeBSD", "/ignored", "/home/tester/.config/Quillon"},
                      DataDirCase{"macos", "Darwin", std::nullopt, "/home/tester/Library/Application Support/Quillon"},
                      DataDirCase{"windows_appdata", "Windows", "/users/t/AppData/Roaming", "/users/t/AppData/Roaming/Quillon"},
                      DataDirCase{"windows_no_appdata", "Windows", std::nullopt, "/home/tester/Quillon"},
                      DataDirCase{"windows_empty_appdata_is_relative", "Windows", "", "Quillon"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillon
