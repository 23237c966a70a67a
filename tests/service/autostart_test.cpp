#include "service/autostart.h"

#include <gtest/gtest.h>

#include <string>

#include "core/platform.h"

namespace quillon {
namespace {

constexpr const char* kPosixPath = "/opt/Market Data & Co/QuillonDownloader_v3_en";
constexpr const char* kWindowsPath = R"(C:\Program Files\Market Data & Co\QuillonDownloader_v3_en.exe)";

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
