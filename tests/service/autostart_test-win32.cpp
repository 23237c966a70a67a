// The Startup batch file run by the real cmd.exe.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "core/platform.h"
#include "service/autostart.h"
#include "service/spawn.h"
#include "tests/service/spawn_probe.h"
#include "tests/service/wait_until.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

fs::path system_program(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  GetSystemDirectoryW(folder, MAX_PATH);
  return fs::path(folder) / name;
}

// A program under an account name in Greek with a "%" in it: cmd.exe, which
// reads the batch file in the console's code page, must still find it.
TEST(AutostartBatch, CmdStartsTheProgramAtAPathWithGreekLettersAndAPercentSign) {
  test::TempDir dir;
  const fs::path program = test::place_spawn_probe(dir.path(), test::kGreekName + " 100%", "QuillonDownloader_v3_en.exe");
  const std::string content = windows_batch_content(batch_program_path(program));
  for (char c : content) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << content;
  const fs::path batch = dir.path() / "QuillonDownloader_v.3.bat";
  test::write_text(batch, content);

  spawn_detached(system_program(L"cmd.exe"), {"/c", path_to_utf8(batch)});
  const fs::path noted = test::noted_by(program);
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(noted); }, std::chrono::seconds(30))) << content;
  EXPECT_NE(test::read_text(noted).find("--background"), std::string::npos);
}

}  // namespace
}  // namespace quillon
