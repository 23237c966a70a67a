#include "core/app_data_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/platform.h"
#include "tests/support/environment.h"

namespace quillon {
namespace {

struct DataDirCase {
  const char* name;
  const char* system;
  std::optional<const char*> appdata;
  const char* expected;  // with the home folder at /home/tester
};

void PrintTo(const DataDirCase& c, std::ostream* os) { *os << c.name; }

class AppDataDirTest : public ::testing::TestWithParam<DataDirCase> {
 protected:
  void SetUp() override {
    // The platform's own variables for the home folder (HOME, or USERPROFILE on Windows).
    for (const auto& [name, value] : test::home_variables("/home/tester"))
      env_.push_back(std::make_unique<test::ScopedEnv>(name, value));
    std::optional<std::string> appdata;
    if (GetParam().appdata) appdata = *GetParam().appdata;
    env_.push_back(std::make_unique<test::ScopedEnv>("APPDATA", appdata));
    set_system_name_override(GetParam().system);
  }
  void TearDown() override {
    set_system_name_override(std::nullopt);
    while (!env_.empty()) env_.pop_back();  // restored in the reverse order
  }
  std::vector<std::unique_ptr<test::ScopedEnv>> env_;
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
