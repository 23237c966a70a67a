#include "tools/vendor_server/package_folder.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace quillon::vendor_server {
namespace {

std::string format_utc(std::time_t when, const char* format) {
  using namespace std::chrono;
  const sys_seconds moment{seconds{when}};
  const sys_days day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss clock{moment - day};
  std::tm utc{};
  utc.tm_year = static_cast<int>(date.year()) - 1900;
  utc.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  utc.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  utc.tm_hour = static_cast<int>(clock.hours().count());
  utc.tm_min = static_cast<int>(clock.minutes().count());
  utc.tm_sec = static_cast<int>(clock.seconds().count());
  utc.tm_wday = static_cast<int>(weekday{day}.c_encoding());
  utc.tm_yday = static_cast<int>((day - sys_days{date.year() / January / 1}).count());
  char text[64];
  std::size_t length = std::strftime(text, sizeof text, format, &utc);
  return std::string(text, length);
}

bool has_zip_extension(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  // The lambda takes unsigned char because tolower is undefined for negative char values, which
  // non-ASCII names can produce.
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".zip";
}

}  // namespace

std::time_t modification_time(const std::filesystem::path& file) {
  // The file clock may count from another epoch than Unix time, so the value is converted to the
  // system clock first.
  auto written = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(file));
  return std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(written));
}

std::vector<std::pair<std::string, std::time_t>> list_packages(const std::filesystem::path& folder) {
  std::vector<std::pair<std::string, std::time_t>> packages;
  // With an error_code the iterator of an unreadable folder starts at its end instead of throwing.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && has_zip_extension(name)) packages.emplace_back(name, modification_time(entry.path()));
  }
  std::sort(packages.begin(), packages.end());
  return packages;
}

std::optional<std::filesystem::path> package_file(const std::filesystem::path& folder, std::string_view name) {
  // A separator could lead out of the folder, and an absolute path would replace `folder`
  // altogether in the join below.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos)
    return std::nullopt;
  std::filesystem::path file = folder / std::string(name);
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  return file;
}

// The C locale's day and month names are the ones HTTP dates use.
std::string http_date_text(std::time_t when) { return format_utc(when, "%a, %d %b %Y %H:%M:%S GMT"); }

std::string publication_time_text(std::time_t when) { return format_utc(when, "%d/%m/%Y %H:%M"); }

}  // namespace quillon::vendor_server
