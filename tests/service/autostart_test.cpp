#include "service/autostart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/error_log.h"
#include "core/globals.h"
#include "core/platform.h"
#include "tests/support/temp_dir.h"

namespace quillon {
namespace {

// Both paths hold spaces and an ampersand, so wrong quoting would change the result.
constexpr const char* kPosixPath = "/opt/Market Data & Co/QuillonDownloader_v3_en";
constexpr const char* kWindowsPath = R"(C:\Program Files\Market Data & Co\QuillonDownloader_v3_en.exe)";

// The empty quotes after start are the window title; without them start would take the quoted path
// as the title.
TEST(AutostartContent, BatchFileIsEightCrLfLinesWithoutAFinalLineEnd) {
  EXPECT_EQ(windows_batch_content(kWindowsPath),
            "@echo off\r\n"
            "REM ==========================================\r\n"
            "REM Publisher: Quillon\r\n"
            "REM Application: Quillon Downloader v3.0\r\n"
            "REM Description: Background Auto-Start Service\r\n"
            "REM ==========================================\r\n"
            "start \"\" \"C:\\Program Files\\Market Data & Co\\QuillonDownloader_v3_en.exe\" --background\r\n"
            "exit");
}

// cmd.exe expands "%" in a batch file: line 7 doubles it; other ASCII paths stay
// exactly as they are.
TEST(AutostartContent, BatchProgramPathDoublesPercentSignsOnly) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {kWindowsPath, kWindowsPath},
      {R"(C:\Users\Sales 100%\QuillonDownloader_v3_en.exe)", R"(C:\Users\Sales 100%%\QuillonDownloader_v3_en.exe)"},
      {R"(C:\%USERNAME%\q.exe)", R"(C:\%%USERNAME%%\q.exe)"},
  };
  for (const auto& c : cases) EXPECT_EQ(batch_program_path(path_from_utf8(c.path)), c.expected) << c.path;
}

// A stand-in console code page: ASCII, "É" as byte 0x90 and "é" as 0x82, as in
// code page 850.
std::optional<std::string> in_fake_code_page(const std::filesystem::path& path) {
  std::string out;
  const std::string text = path_to_utf8(path);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      out += text[i];
    } else if (text.compare(i, 2, "\xC3\x89") == 0) {
      out += '\x90';
      ++i;
    } else if (text.compare(i, 2, "\xC3\xA9") == 0) {
      out += '\x82';
      ++i;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// The path in the console's code page when it goes there, else its short form
// there, else the UTF-8 path with a warning that autostart will not work.
TEST(AutostartContent, BatchProgramPathTakesTheConsoleCodePageThenTheShortFormThenWarns) {
  const std::string greek = "\xCE\x93\xCE\xB9\xCF\x8E\xCF\x81\xCE\xB3\xCE\xBF\xCF\x82";  // "Γιώργος"
  const struct {
    std::string path;
    std::string short_form;  // empty: the volume keeps none
    std::string expected;
    bool warned;
  } cases[] = {
      {"C:\\\xC3\x89lodie 100%\\q.exe", "", "C:\\\x90lodie 100%%\\q.exe", false},
      {"C:\\\xC3\x89lodie\\q.exe", "C:\\ELODIE~1\\q.exe", "C:\\\x90lodie\\q.exe", false},
      {"C:\\" + greek + "\\q.exe", "C:\\GIRGOS~1\\q.exe", "C:\\GIRGOS~1\\q.exe", false},
      {"C:\\\xC3\xA9t\xC3\xA9\\" + greek + "\\q.exe", "C:\\\xC3\xA9t\xC3\xA9\\GIRGOS~1\\q.exe",
       "C:\\\x82t\x82\\GIRGOS~1\\q.exe", false},
      {"C:\\" + greek + " 100%\\q.exe", "", "C:\\" + greek + " 100%%\\q.exe", true},
  };
  test::TempHome home;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    BatchPathForms forms;
    forms.in_console_code_page = in_fake_code_page;
    forms.short_form = [&](const std::filesystem::path& path) {
      return c.short_form.empty() ? path : path_from_utf8(c.short_form);
    };
    attach_error_log(LOG_FILE);
    EXPECT_EQ(batch_program_path(path_from_utf8(c.path), forms), c.expected);
    close_error_log();
    const std::string log = std::filesystem::exists(LOG_FILE) ? test::read_text(LOG_FILE) : "";
    const bool warned = log.find(" | WARNING | start_bg | Autostart will not work: cmd.exe cannot read the program's "
                                 "path in the console's code page, and the path has no short form: " +
                                 c.path) != std::string::npos;
    EXPECT_EQ(warned, c.warned) << log;
    std::filesystem::remove(LOG_FILE);
  }
}

// Each argument is its own string element, so spaces need no quotes and only the XML characters
// are escaped.
TEST(AutostartContent, PropertyListEscapesTheArgumentsAndHasNoFinalLineEnd) {
  EXPECT_EQ(macos_plist_content(service_exec_args("/Applications/Q <1> & Co/Quillon")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n"
            "<dict>\n"
            "    <key>Label</key>\n"
            "    <string>com.quillon.vell</string>\n"
            "    <key>ProgramArguments</key>\n"
            "    <array>\n"
            "        <string>/Applications/Q &lt;1&gt; &amp; Co/Quillon</string>\n"
            "        <string>--background</string>\n"
            "    </array>\n"
            "    <key>RunAtLoad</key>\n"
            "    <true/>\n"
            "</dict>\n"
            "</plist>");
}

// Here the path is quoted but its ampersand stays as it is.
TEST(AutostartContent, DesktopEntryEndsEveryLineWithLf) {
  EXPECT_EQ(linux_desktop_content(service_command_text(kPosixPath)),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Exec=\"/opt/Market Data & Co/QuillonDownloader_v3_en\" --background\n"
            "Hidden=false\n"
            "NoDisplay=false\n"
            "X-GNOME-Autostart-enabled=true\n"
            "Name=Quillon Vell Background Service\n");
}

}  // namespace
}  // namespace quillon
