// Waiting for a condition that other threads bring about, without running
// any event loop: the test's thread only sleeps between checks.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace ririr::testing {

// Checks `done` about every millisecond until it holds or `limitMs` passed;
// true when it held. The default limit only keeps a broken test from hanging.
inline bool WaitUntil(const std::function<bool()>& done, int limitMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace ririr::testing
