/*
 * Implements ServiceClock with the system's wall clock and a sleep that blocks the calling thread.
 */
#include "service/clock.h"

#include <thread>

namespace quillon {
namespace {

class RealClock final : public ServiceClock {
 public:
  double now() override {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
  }
  void sleep(std::chrono::seconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

ServiceClock& real_clock() {
  // Created at the first call and kept until exit, so the pointer stored in ServiceWork stays
  // valid.
  static RealClock clock;
  return clock;
}

}  // namespace quillon
