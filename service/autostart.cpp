#include "service/autostart.h"

#include <stdexcept>
#include <utility>

#include "core/atomic_file.h"
#include "core/error_log.h"
#include "core/platform.h"
#include "texts/text_set.h"

namespace quillon {
namespace {

// start_service spells out the same argument itself when it spawns the process, so a change here
// has to be made there too.
constexpr std::string_view kBackgroundArg = "--background";
const std::string kRemLine = "REM " + std::string(42, '=');

// Characters that XML character data cannot hold as they are.
std::string xml_escaped(std::string_view text) {
  // One pass over the input, so the "&" of an inserted entity is not escaped again: "a&b<c"
  // becomes "a&amp;b&lt;c". Quotes stay as they are, which suits element content but not attribute
  // values.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string joined(const std::vector<std::string>& lines, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The separator goes before every line but the first, so an empty list gives an empty text and
    // nothing follows the last line.
    if (i > 0) out += separator;
    out += lines[i];
  }
  return out;
}

void write_entry(const std::filesystem::path& path, const std::string& content) {
  // The folder may be missing on a fresh account; one that already exists is no error.
  std::filesystem::create_directories(path.parent_path());
  write_file_atomic(path, content);
}

bool is_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string batch_program_path(const std::filesystem::path& app_path, const BatchPathForms& forms) {
  std::string text = path_to_utf8(app_path);
  if (!is_ascii(text)) {
    std::optional<std::string> readable = forms.in_console_code_page(app_path);
    if (!readable) readable = forms.in_console_code_page(forms.short_form(app_path));
    if (readable) {
      text = std::move(*readable);
    } else {
      log_warning(std::string(texts().bat_path_unreadable) + text, LogSite::named("start_bg"));
    }
  }
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// Each argument stays an element of its own, so a path with blanks needs no quotes here. The
// program has to come first, because launchd runs the first element of ProgramArguments.
std::vector<std::string> service_exec_args(std::string_view app_path) {
  return {std::string(app_path), std::string(kBackgroundArg)};
}

std::string service_command_text(std::string_view app_path) {
  // The quotes keep a path with blanks one word: /opt/my app/q gives "/opt/my app/q" --background.
  return "\"" + std::string(app_path) + "\" " + std::string(kBackgroundArg);
}

std::string windows_batch_content(std::string_view app_path) {
  // "start" takes its first quoted argument as a window title, hence the empty pair before the
  // path; without it the path itself would become the title.
  return joined({"@echo off", kRemLine, "REM Publisher: Quillon", "REM Application: Quillon Downloader v3.0",
                 "REM Description: Background Auto-Start Service", kRemLine,
                 "start \"\" \"" + std::string(app_path) + "\" " + std::string(kBackgroundArg), "exit"},
                "\r\n");
}

std::string macos_plist_content(const std::vector<std::string>& exec_args) {
  std::vector<std::string> lines{
      R"(<?xml version="1.0" encoding="UTF-8"?>)",
      R"(<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">)",
      R"(<plist version="1.0">)",
      "<dict>",
      "    <key>Label</key>",
      "    <string>com.quillon.vell</string>",
      "    <key>ProgramArguments</key>",
      "    <array>"};
  // An unescaped "&" or "<" in the path would make the property list malformed.
  for (const std::string& arg : exec_args) lines.push_back("        <string>" + xml_escaped(arg) + "</string>");
  for (const char* line : {"    </array>", "    <key>RunAtLoad</key>", "    <true/>", "</dict>", "</plist>"})
    lines.emplace_back(line);
  return joined(lines, "\n");
}

std::string linux_desktop_content(std::string_view command_text) {
  // The command goes in unchanged, so the caller has to quote the path.
  return joined({"[Desktop Entry]", "Type=Application", "Exec=" + std::string(command_text), "Hidden=false",
                 "NoDisplay=false", "X-GNOME-Autostart-enabled=true", "Name=Quillon Vell Background Service"},
                "\n") +
         "\n";
}

std::optional<std::filesystem::path> autostart_entry_path(const std::string& system) {
  if (system == "Windows") {
    std::optional<std::string> appdata = get_env("APPDATA");
    if (!appdata) throw std::runtime_error("APPDATA is not set");
    return path_from_utf8(*appdata) / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Startup" /
           "QuillonDownloader_v.3.bat";
  }
  if (system == "Darwin") return home_dir() / "Library" / "LaunchAgents" / "com.quillon.vell.plist";
  if (system == "Linux") return home_dir() / ".config" / "autostart" / "quillon_vell.desktop";
  return std::nullopt;
}

void write_autostart_entry(const std::string& system, const std::filesystem::path& app_path,
                           const LogSink& update_log) {
  const std::string path_text = path_to_utf8(app_path);
  if (system == "Windows") {
    try {
      write_entry(*autostart_entry_path(system), windows_batch_content(batch_program_path(app_path)));
    } catch (const std::exception&) {
      update_log(std::string(texts().bat_create_failed));
      log_warning_exc(texts().bat_write_failed, LogSite::named("start_bg"));
    }
  } else if (system == "Darwin") {
    try {
      write_entry(*autostart_entry_path(system), macos_plist_content(service_exec_args(path_text)));
    } catch (const std::exception& error) {
      update_log(std::string(texts().autostart_failed_macos) + error.what());
    }
  } else if (system == "Linux") {
    try {
      write_entry(*autostart_entry_path(system), linux_desktop_content(service_command_text(path_text)));
    } catch (const std::exception& error) {
      update_log(std::string(texts().autostart_failed_linux) + error.what());
    }
  }
}

void remove_autostart_entry(const std::string& system) {
  try {
    // The lookup stands inside the try because it can throw on Windows; a system without an entry
    // skips the removal.
    if (std::optional<std::filesystem::path> path = autostart_entry_path(system))
      std::filesystem::remove(*path);  // no error when it does not exist
  } catch (const std::exception&) {
    if (system == "Windows") log_warning_exc(texts().bat_delete_failed, LogSite::named("stop_bg"));
  }
}

}  // namespace quillon
