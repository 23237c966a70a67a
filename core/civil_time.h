#pragma once
// A calendar date and clock time, turned into Unix seconds as UTC or as the
// computer's local time.
#include <chrono>
#include <ctime>
#include <optional>

namespace quillon {

struct CivilTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The Unix time of `time` read as UTC.
std::int64_t utc_to_unix(const CivilTime& time);

// The Unix time of `time` read on the local zone's clock (its daylight-saving
// rules decide); nullopt when the C library cannot represent it.
std::optional<std::time_t> local_to_unix(const CivilTime& time);

}  // namespace quillon
