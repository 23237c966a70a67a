#pragma once
// What the program needs to know about the operating system it runs on.
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace quillon {

// "Windows", "Darwin", "Linux" or another system's name.
std::string system_name();
// Tests run the Windows and macOS branches on this machine; an empty value ends the override.
void set_system_name_override(std::optional<std::string> name);

// The user's home folder.
std::filesystem::path home_dir();
// An environment variable as UTF-8; nullopt when unset (an empty value counts as set).
std::optional<std::string> get_env(const char* name);

// The machine's host name and processor description, as the platform reports them.
std::string host_name();
std::string processor_description();

// Absolute path of the running program file, as the operating system reports it.
std::filesystem::path executable_path();

// Broken-down local time, thread-safe.
std::tm local_tm(std::time_t when);

// Ends the process with `status` without running destructors or waiting for
// other threads (which may be blocked in a request).
[[noreturn]] void end_process_now(int status);

// The platform's line end for text files: CR LF on Windows.
const char* line_end();

// The short (8.3) form of an existing path where the file system keeps one
// (Windows); the path unchanged elsewhere or when there is none.
std::filesystem::path short_path(const std::filesystem::path& path);

// A path from UTF-8 text and back, independent of the process locale.
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace quillon
