#pragma once
// The process's size-rotated error log: one file, one backup "<file>.1".
//
// Each record is one line "dd/mm/YYYY HH:MM:SS | LEVEL | function | message"; the
// function field is filled in from the caller's source location.
#include <cstdint>
#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>

namespace quillon {

enum class LogLevel { debug, info, warning, error };

// Where a record comes from: the name of the calling function, taken from the
// call site, or given explicitly with LogSite::named.
class LogSite {
 public:
  // NOLINTNEXTLINE(google-explicit-constructor): filled in by default arguments
  LogSite(std::source_location where = std::source_location::current());
  static LogSite named(std::string_view function);
  const std::string& function() const { return function_; }

 private:
  std::string function_;
};

// Opens `file` for appending (creating it) and sends every later record there.
// Throws std::system_error when the file cannot be opened.
void attach_error_log(const std::filesystem::path& file);
// Flushes and closes the log (before a quick exit).
void close_error_log();

// The size at which the file is rotated.
inline constexpr std::uintmax_t kLogMaxBytes = 1048576;

void log_info(std::string_view message, LogSite site = {});
void log_warning(std::string_view message, LogSite site = {});
void log_error(std::string_view message, LogSite site = {});
// The same, followed by the kind and text of the exception being handled.
void log_warning_exc(std::string_view message, LogSite site = {});
void log_error_exc(std::string_view message, LogSite site = {});

void log_record(LogLevel level, std::string_view message, const LogSite& site, bool with_error);

// The plain function name in a compiler's function signature ("run_download_cycle").
std::string function_name_from_signature(std::string_view signature);

// "kind: text" of the exception being handled, or of `error`.
std::string describe_current_exception();

}  // namespace quillon
