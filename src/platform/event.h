// Waitable events for worker threads (their stop events, completion
// signals). A manual-reset event stays set until Reset; an auto-reset event
// releases one wait and clears itself. Waits sleep on condition variables;
// they never poll.
#pragma once

#include <initializer_list>
#include <mutex>
#include <vector>

namespace ririr {

inline constexpr int kWaitForever = -1;

class CEvent {
 public:
  enum class Mode { kManualReset, kAutoReset };

  explicit CEvent(Mode mode = Mode::kManualReset, bool initiallySet = false);
  // No thread may be waiting on the event when it is destroyed.
  ~CEvent();
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  Mode GetMode() const { return mode_; }

  // Waits until the event is set (and, for an auto-reset event, consumes it).
  // timeoutMs: 0 tests without waiting, kWaitForever (-1) waits without
  // limit. True when the event was set, false on time-out.
  bool Wait(int timeoutMs = kWaitForever);

 private:
  friend int WaitForAny(std::initializer_list<CEvent*> events, int timeoutMs);
  struct Waiter;

  // Under mutex_: whether set; an auto-reset event is cleared by taking it.
  bool TakeLocked();

  const Mode mode_;
  mutable std::mutex mutex_;
  bool set_;
  std::vector<Waiter*> waiters_;
};

// Waits until one of the events is set and returns its index in the list
// (the lowest index when several are set; an auto-reset event is consumed
// only when it is the one returned), or -1 on time-out. Null entries are
// skipped. timeoutMs as for CEvent::Wait.
int WaitForAny(std::initializer_list<CEvent*> events, int timeoutMs);

}  // namespace ririr
