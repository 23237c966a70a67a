#pragma once
// The entry that starts the service again at every sign-in: a batch file in the
// Windows Startup folder, a launch agent on macOS, an autostart desktop entry on
// Linux. Other systems get none.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "service/console_code_page.h"

namespace quillon {

// The service's command: the program's path and "--background".
std::vector<std::string> service_exec_args(std::string_view app_path);
// The same as one string: the path in double quotes, a blank, "--background".
std::string service_command_text(std::string_view app_path);

// The two forms in which a path with letters outside ASCII may reach cmd.exe;
// tests stand in for them.
struct BatchPathForms {
  // The path in the console's code page, nullopt when a letter has no form there.
  std::function<std::optional<std::string>(const std::filesystem::path&)> in_console_code_page =
      console_code_page_text;
  // The short (8.3) form, or the path itself where the volume keeps none.
  std::function<std::filesystem::path(const std::filesystem::path&)> short_form = short_path;
};

// The program's path as line 7 of the batch file carries it. cmd.exe reads a
// batch file in the console's code page and expands "%", so every "%" is
// doubled, and a path with letters outside ASCII is written in that code page,
// or else its short form is. When neither goes there, a warning in the error
// log says that autostart will not work, and the UTF-8 path is written. An
// ASCII path is written as it is.
std::string batch_program_path(const std::filesystem::path& app_path, const BatchPathForms& forms = {});

// The three entries' contents, byte for byte.
// Eight lines separated by CR LF, none after the last.
std::string windows_batch_content(std::string_view app_path);
// The launch agent's property list: LF between lines, none after the last; each
// argument as XML character data.
std::string macos_plist_content(const std::vector<std::string>& exec_args);
// Seven lines, each ended by LF.
std::string linux_desktop_content(std::string_view command_text);

// Where the entry of `system` ("Windows", "Darwin", "Linux") lives; nullopt for
// another system. Throws std::runtime_error on Windows when APPDATA is not set.
std::optional<std::filesystem::path> autostart_entry_path(const std::string& system);

using LogSink = std::function<void(const std::string&)>;

// Writes the entry of `system` for the program at `app_path`, creating its folder
// first. A failure never passes out: it is reported through `update_log` (and
// on Windows as a warning in the error log).
void write_autostart_entry(const std::string& system, const std::filesystem::path& app_path, const LogSink& update_log);
// Removes the entry of `system` when it exists. Failures are ignored, except on
// Windows, where they leave a warning in the error log.
void remove_autostart_entry(const std::string& system);

}  // namespace quillon
