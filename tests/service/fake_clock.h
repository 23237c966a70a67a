#pragma once
// Time for service tests: a clock whose sleeps pass at once, and local times in
// a chosen time zone.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "service/clock.h"

namespace quillon::test {

// Sleeping moves the clock on by the duration; `after_sleep` then sees the new time.
class FakeClock final : public ServiceClock {
 public:
  explicit FakeClock(double start = 0) : now_(start) {}
  double now() override { return now_; }
  void sleep(std::chrono::seconds duration) override {
    now_ += static_cast<double>(duration.count());
    ++sleeps_;
    if (after_sleep) after_sleep(now_);
  }
  void set(double now) { now_ = now; }
  int sleeps() const { return sleeps_; }

  std::function<void(double now)> after_sleep;

 private:
  double now_;
  int sleeps_ = 0;
};

// Sets TZ (and tzset) for one scope.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

// The Unix time of an unambiguous local "YYYY-MM-DD HH:MM:SS" in the current zone.
double local_unix(const std::string& date_time);

}  // namespace quillon::test
