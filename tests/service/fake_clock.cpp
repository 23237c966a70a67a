#include "tests/service/fake_clock.h"

#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <stdexcept>

#include "tests/support/environment.h"
namespace quillon::test {

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
  if (const char* old = std::getenv("TZ")) old_ = old;
  test::set_env("TZ", zone.c_str());
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (old_)
    test::set_env("TZ", old_->c_str());
  else
    test::set_env("TZ", std::nullopt);
  tzset();
}

double local_unix(const std::string& date_time) {
  std::tm local{};
  std::istringstream in(date_time);
  in >> std::get_time(&local, "%Y-%m-%d %H:%M:%S");
  if (in.fail()) throw std::invalid_argument("not a date and time: " + date_time);
  // A negative value makes mktime work out whether summer time applies; the zeroed field would
  // claim standard time.
  local.tm_isdst = -1;
  return static_cast<double>(std::mktime(&local));
}

}  // namespace quillon::test
