#include "core/error_log.h"

#include <cxxabi.h>

#include <cerrno>
#include <ctime>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>
#include <typeinfo>

#include "core/platform.h"

namespace quillon {
namespace {

// The mutex guards every other field; rotate_if_needed relies on its caller already holding it.
struct ErrorLog {
  std::mutex mutex;
  std::filesystem::path file;
  std::ofstream stream;  // a path-taking stream: the folder may have any name on Windows
  std::uintmax_t size = 0;
};

ErrorLog& the_log() {
  static ErrorLog* log = new ErrorLog;  // never destroyed: workers may log while the process exits
  return *log;
}

std::ofstream open_append(const std::filesystem::path& file) {
  std::ofstream stream(file, std::ios::binary | std::ios::app);
  if (!stream.is_open())
    throw std::system_error(errno, std::generic_category(), "cannot open the error log " + path_to_utf8(file));
  return stream;
}

std::string local_time_text() {
  std::time_t now = std::time(nullptr);
  std::tm local = local_tm(now);
  char text[32];
  std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
  return text;
}

const char* level_name(LogLevel level) {
  switch (level) {
    case LogLevel::debug: return "DEBUG";
    case LogLevel::info: return "INFO";
    case LogLevel::warning: return "WARNING";
    case LogLevel::error: return "ERROR";
  }
  // Reached only by a value outside the enumeration.
  return "INFO";
}

// The length of a record in characters (UTF-8 code points), line ends included.
std::uintmax_t length_in_characters(std::string_view text) {
  // Continuation bytes have the form 10xxxxxx and are skipped: "é" is C3 A9, and only C3 is
  // counted.
  std::uintmax_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

// Before a record: rotate when the file is not empty and the record would reach the limit.
// A rotation that fails (the backup cannot be removed, or another program holds the file so
// that it cannot be renamed) keeps appending to the current file: no record is lost, and the
// next record tries again.
void rotate_if_needed(ErrorLog& log, std::uintmax_t record_length) {
  if (log.size == 0 || log.size + record_length < kLogMaxBytes) return;
  log.stream.close();
  std::filesystem::path backup = log.file;
  backup += ".1";
  std::error_code error;
  std::filesystem::remove(backup, error);  // the rename below tells whether the rotation happened
  std::filesystem::rename(log.file, backup, error);
  log.stream.open(log.file, std::ios::binary | std::ios::app);
  if (!error) log.size = 0;
}

}  // namespace

LogSite::LogSite(std::source_location where)
    : function_(function_name_from_signature(where.function_name())) {}

LogSite LogSite::named(std::string_view function) {
  LogSite site;  // its own location, replaced below
  site.function_ = std::string(function);
  return site;
}

// Cuts at the first "(", then after the last blank, then after the last "::": "void
// quillon::close_error_log()" becomes "close_error_log".
std::string function_name_from_signature(std::string_view signature) {
  std::string_view head = signature.substr(0, signature.find('('));
  if (auto blank = head.rfind(' '); blank != std::string_view::npos) head.remove_prefix(blank + 1);
  if (auto scope = head.rfind("::"); scope != std::string_view::npos) head.remove_prefix(scope + 2);
  return std::string(head);
}

void attach_error_log(const std::filesystem::path& file) {
  ErrorLog& log = the_log();
  // Opened before the lock and the assignments, so a failure throws while the previous log is
  // still in use.
  std::ofstream stream = open_append(file);
  std::error_code error;
  auto size = std::filesystem::file_size(file, error);
  std::lock_guard lock(log.mutex);
  log.file = file;
  log.stream = std::move(stream);
  log.size = error ? 0 : size;
}

void close_error_log() {
  ErrorLog& log = the_log();
  std::lock_guard lock(log.mutex);
  log.stream.close();
}

std::string describe_current_exception() {
  std::exception_ptr current = std::current_exception();
  // The empty text tells log_record to add no second line.
  if (!current) return "";
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& error) {
    int status = 0;
    // The demangled name is allocated with malloc, hence std::free as the deleter. If demangling
    // fails, the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> kind(
        abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status), std::free);
    return std::string(status == 0 && kind ? kind.get() : typeid(error).name()) + ": " + error.what();
  } catch (...) {
    return "unknown error";
  }
}

void log_record(LogLevel level, std::string_view message, const LogSite& site, bool with_error) {
  if (level < LogLevel::info) return;
  const std::string eol = line_end();
  std::string record = local_time_text() + " | " + level_name(level) + " | " + site.function() + " | ";
  record.append(message);
  record += eol;
  // The exception is looked up here, so the caller must still be inside its catch block.
  if (with_error) {
    std::string description = describe_current_exception();
    if (!description.empty()) record += description + eol;
  }
  ErrorLog& log = the_log();
  std::lock_guard lock(log.mutex);
  if (!log.stream.is_open()) return;
  rotate_if_needed(log, length_in_characters(record));
  // Asked again because rotation may have failed to reopen the file.
  if (!log.stream.is_open()) return;
  log.stream.write(record.data(), static_cast<std::streamsize>(record.size()));
  // Flushed for each record, so that it does not wait in the stream's buffer if the process ends
  // abruptly.
  log.stream.flush();
  log.stream.clear();  // a failed write (disk full) does not silence the later records
  log.size += record.size();
}

void log_info(std::string_view message, LogSite site) { log_record(LogLevel::info, message, site, false); }
void log_warning(std::string_view message, LogSite site) { log_record(LogLevel::warning, message, site, false); }
void log_error(std::string_view message, LogSite site) { log_record(LogLevel::error, message, site, false); }
// Outside a catch block the two _exc functions write the same as their plain counterparts.
void log_warning_exc(std::string_view message, LogSite site) { log_record(LogLevel::warning, message, site, true); }
void log_error_exc(std::string_view message, LogSite site) { log_record(LogLevel::error, message, site, true); }

}  // namespace quillon
