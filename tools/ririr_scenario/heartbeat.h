// A heartbeat on the UI thread: a 5 ms timer that notes the longest time
// between two of its ticks, so that a scenario can see how long the window
// was held up (a handler that blocks delays every tick behind it).
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>

namespace ririr::scenario {

class UiHeartbeat {
 public:
  UiHeartbeat();
  // Starts again from now, forgetting the longest gap so far.
  void Restart();
  // The longest time between two ticks (or from the start to now, when that
  // is longer), in milliseconds.
  int64_t LongestGapMs() const;

 private:
  QTimer timer_;
  QElapsedTimer sinceTick_;
  int64_t longestMs_ = 0;
};

}  // namespace ririr::scenario
