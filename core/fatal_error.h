#pragma once
// Telling an error that ends the process to whoever can see it.
#include <functional>
#include <string>
#include <string_view>

#include "core/startup.h"

namespace quillon {

// The title of the message box in which the window process shows it on Windows:
// the main window's own title.
inline constexpr std::string_view kFatalErrorTitle = "Quillon Downloader v3.0";

// Writes `text` to standard error. The service also logs it as an error: its
// standard error is the null device when the window starts it. On Windows the
// window process, a GUI program without a console, also shows it in a message
// box and returns when the user has closed the box.
void report_fatal_error(ProcessRole role, const std::string& text);

// Takes the place of the real message box (tests); an empty function gives it back.
using FatalErrorBox = std::function<void(const std::string& title, const std::string& text)>;
void set_fatal_error_box_for_tests(FatalErrorBox box);

// The window process's message box where the system needs one (fatal_error-<os>.cpp):
// on Windows `override_box` when set, else the real box; elsewhere nothing.
void show_fatal_error_box(const std::string& title, const std::string& text, const FatalErrorBox& override_box);

}  // namespace quillon
