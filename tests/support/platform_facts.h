#pragma once
// What the program rightly does differently on the platform the tests run on, so
// that one test states the rule for every platform.
#include <filesystem>
#include <string>
#include <string_view>

namespace quillon::test {

// The line end of the text files the program writes ("config.ini", the error
// log): "\n", and "\r\n" on Windows.
extern const std::string_view kLineEnd;

// `text` written with "\n" line ends, as the program writes it on this platform.
std::string with_line_ends(std::string_view text);

// The value of default_data_dir in a new "config.ini" for a user whose home
// folder is `home`, as it reads back: home/Data_Velmora; on Windows the fixed
// "C:\Data_Velmora".
std::string default_data_dir_for(const std::filesystem::path& home);

// A new "config.ini" as the program writes it on this platform for a user whose
// home folder is `home`, built against the vendor origin `origin`.
std::string new_settings_file(const std::filesystem::path& home, std::string_view origin);

// Whether the window process started without a display ends at once with status 1
// (X11); on Windows there is always a desktop and it comes up.
extern const bool kWindowProcessEndsWithoutADisplay;

// Whether an error that ends the window process is also shown in a message box
// (Windows, where the window process has no console).
extern const bool kWindowShowsFatalErrors;

}  // namespace quillon::test
