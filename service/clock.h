#pragma once
// The service's sense of time: the current time and sleeping. The service takes
// both from here, so that tests can run a day of rounds in a moment.
#include <chrono>

namespace quillon {

class ServiceClock {
 public:
  virtual ~ServiceClock() = default;
  // The current time in Unix seconds, with the fraction of a second.
  virtual double now() = 0;
  virtual void sleep(std::chrono::seconds duration) = 0;
};

// The system clock and real sleeps.
ServiceClock& real_clock();

}  // namespace quillon
