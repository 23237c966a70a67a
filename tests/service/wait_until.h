#pragma once
// Polling for something that another process does.
#include <chrono>
#include <functional>
#include <thread>

namespace quillon::test {

// True as soon as `done` holds, false when it still does not after `limit`.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace quillon::test
