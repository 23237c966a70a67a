// The Startup batch file run by the real cmd.exe, which reads it in the
// console's code page (the OEM code page). scripts/test-wine.sh runs these
// tests under a Greek, a French and an English code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/error_log.h"
#include "core/globals.h"
#include "core/platform.h"
#include "service/autostart.h"
#include "service/console_code_page.h"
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

// Writes the batch file for `program` with `content`, runs it with cmd.exe and
// waits for the program to note that it was started with "--background".
void expect_cmd_starts(const fs::path& dir, const fs::path& program, const std::string& content) {
  const fs::path batch = dir / "QuillonDownloader_v.3.bat";
  test::write_text(batch, content);
  spawn_detached(system_program(L"cmd.exe"), {"/c", path_to_utf8(batch)});
  const fs::path noted = test::noted_by(program);
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(noted); }, std::chrono::seconds(30))) << content;
  EXPECT_NE(test::read_text(noted).find("--background"), std::string::npos);
}

// A volume without short names, such as one other than the system volume.
BatchPathForms without_short_names() {
  BatchPathForms forms;
  forms.short_form = [](const fs::path& path) { return path; };
  return forms;
}

// A program under an account name in Greek with a "%" in it: in a Greek code
// page the path itself, elsewhere its short form.
TEST(AutostartBatch, CmdStartsTheProgramAtAPathWithGreekLettersAndAPercentSign) {
  test::TempDir dir;
  const fs::path program =
      test::place_spawn_probe(dir.path(), test::kGreekName + " 100%", "QuillonDownloader_v3_en.exe");
  expect_cmd_starts(dir.path(), program, windows_batch_content(batch_program_path(program)));
}

// Letters outside ASCII that each code page of the tests holds.
std::optional<std::string> letters_of_code_page(UINT code_page) {
  switch (code_page) {
    case 437: return "\xC3\x91" "and\xC3\xBA";  // "Ñandú"
    case 737: return test::kGreekName;
    case 850: return "\xC3\x89lodie";  // "Élodie"
    default: return std::nullopt;
  }
}

// Without a short name, a path whose letters the console's code page holds is
// written in that code page.
TEST(AutostartBatch, WithoutShortNamesCmdStartsTheProgramAtAPathInTheConsoleCodePage) {
  // The code page that the run under a given locale must have got.
  if (const std::optional<std::string> expected = get_env("QUILLON_TEST_OEM_CODE_PAGE"))
    ASSERT_EQ(std::to_string(GetOEMCP()), *expected);
  const std::optional<std::string> letters = letters_of_code_page(GetOEMCP());
  if (!letters) GTEST_SKIP() << "no letters chosen for code page " << GetOEMCP();
  test::TempDir dir;
  const fs::path program = test::place_spawn_probe(dir.path(), *letters + " 100%", "QuillonDownloader_v3_en.exe");
  expect_cmd_starts(dir.path(), program, windows_batch_content(batch_program_path(program, without_short_names())));
}

// "Ā", which code pages 437, 737 and 850 would turn into "A" by best fit, and
// "Ж", which they lack: without a short name nothing that cmd.exe reads names
// the program, so the error log says that autostart will not work.
TEST(AutostartBatch, APathThatNeitherFormCanCarryIsWrittenAsUtf8WithAWarning) {
  test::TempHome home;
  const std::string folder = "\xC4\x80lan \xD0\x96" "anna";
  const fs::path program = home.home() / path_from_utf8(folder) / "QuillonDownloader_v3_en.exe";
  if (console_code_page_text(program)) GTEST_SKIP() << "code page " << GetOEMCP() << " holds these letters";
  attach_error_log(LOG_FILE);
  const std::string line = batch_program_path(program, without_short_names());
  close_error_log();
  EXPECT_EQ(line, path_to_utf8(program));
  const std::string log = test::read_text(LOG_FILE);
  EXPECT_NE(log.find(" | WARNING | start_bg | Autostart will not work: cmd.exe cannot read the program's path in the "
                     "console's code page, and the path has no short form: " +
                     path_to_utf8(program)),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace quillon
