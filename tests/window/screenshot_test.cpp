// A picture of the main window with a package list, for the README. Runs only
// when QUILLON_SCREENSHOT names the PNG file to write; a display of 96 dpi (as
// on most desktops) shows the sizes the user sees:
//   Xvfb :98 -dpi 96 & DISPLAY=:98 QUILLON_SCREENSHOT=docs/main-window.png window_tests --gtest_filter='Screenshot*'

#include <stdlib.h>

#include "core/state_files.h"
#include "tests/support/process.h"
#include "tests/window/window_fixture.h"

namespace quillon::test {
namespace {

class ScreenshotTest : public WindowTest {};

TEST_F(ScreenshotTest, MainWindowWithPackages) {
  const char* target = getenv("QUILLON_SCREENSHOT");
  if (target == nullptr) GTEST_SKIP() << "set QUILLON_SCREENSHOT to the PNG file to write";
  const ScopedTimeZone zone("QLN-1");
  write_download_records({{"EOD_Stocks_US.zip", 1717398000.0}, {"FX_Majors.zip", 1717311600.0}});
  serve_package_list({{"EOD_Stocks_US.zip", "03/06/2024 06:05"},
                      {"EOD_Stocks_EU.zip", "03/06/2024 06:10"},
                      {"FX_Majors.zip", "03/06/2024 05:55"},
                      {"Futures_Daily.zip", "02/06/2024 22:30"},
                      {"Indices_World.zip", "03/06/2024 06:00"},
                      {"Options_EOD.zip", "31/05/2024 23:45"},
                      {"Crypto_Daily.zip", "03/06/2024 00:15"}});
  open_window();
  log_in_fields();
  app_->dl_path_var.set("/home/alice/Market Data");
  fetch_packages();
  invoke(rows().at(2).tick_box);
  invoke(rows().at(3).tick_box);
  run_until([&] { return app_->action_btn.cget("-state") == "normal"; });
  tk::call({"update"});
  run_for(std::chrono::milliseconds(300));

  ProcessOptions options;
  options.args = {"-window", tk::call({"winfo", "id", "."}), target};
  EXPECT_EQ(run_program("/usr/bin/import", options).exit_status, 0);
}

}  // namespace
}  // namespace quillon::test
