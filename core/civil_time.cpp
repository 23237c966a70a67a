/*
 * Converts calendar fields to Unix seconds, by plain day arithmetic for UTC and through mktime for
 * local time.
 */
#include "core/civil_time.h"

namespace quillon {

std::int64_t utc_to_unix(const CivilTime& time) {
  using namespace std::chrono;
  const sys_days date{year(time.year) / month(time.month) / day(time.day)};
  // The 64-bit factor keeps dates after January 2038 from overflowing. For 2 January 1970,
  // 01:00:00 this gives 1 * 86400 + 3600 = 90000.
  return date.time_since_epoch().count() * std::int64_t{86400} + time.hour * 3600 + time.minute * 60 + time.second;
}

std::optional<std::time_t> local_to_unix(const CivilTime& time) {
  std::tm fields{};
  fields.tm_year = time.year - 1900;
  fields.tm_mon = time.month - 1;
  fields.tm_mday = time.day;
  fields.tm_hour = time.hour;
  fields.tm_min = time.minute;
  fields.tm_sec = time.second;
  // A negative value makes mktime decide itself whether daylight saving applies; 0 would read
  // summer times as standard time.
  fields.tm_isdst = -1;
  const std::time_t result = std::mktime(&fields);
  // -1 is also 23:59:59 UTC on 31/12/1969: an error only when the fields say otherwise.
  if (result == static_cast<std::time_t>(-1) &&
      !(fields.tm_year == 69 && fields.tm_mon == 11 && fields.tm_mday == 31 && fields.tm_sec == 59))
    return std::nullopt;
  return result;
}

}  // namespace quillon
