/*
 * Measures the longest stall of the Qt event loop: after Restart, a precise 5 ms timer keeps the
 * largest gap between ticks, and LongestGapMs adds the gap still open.
 */
#include "heartbeat.h"

#include <algorithm>

namespace ririr::scenario {
namespace {

constexpr int kTickMs = 5;

}  // namespace

UiHeartbeat::UiHeartbeat() {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kTickMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    longestMs_ = std::max<int64_t>(longestMs_, sinceTick_.restart());
  });
}

void UiHeartbeat::Restart() {
  longestMs_ = 0;
  sinceTick_.start();
  timer_.start();
}

int64_t UiHeartbeat::LongestGapMs() const {
  return sinceTick_.isValid() ? std::max<int64_t>(longestMs_, sinceTick_.elapsed()) : 0;
}

}  // namespace ririr::scenario
