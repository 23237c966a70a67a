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

namespace quillon {

// The service's command: the program's path and "--background".
std::vector<std::string> service_exec_args(std::string_view app_path);
// The same as one string: the path in double quotes, a blank, "--background".
std::string service_command_text(std::string_view app_path);

// The program's path as line 7 of the batch file carries it. cmd.exe reads a
// batch file in the console's code page and expands "%": a path with letters
// outside ASCII takes its short (8.3) form when that is ASCII, and every "%"
// is doubled. Any other path is the UTF-8 path unchanged.
std::string batch_program_path(const std::filesystem::path& app_path);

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
