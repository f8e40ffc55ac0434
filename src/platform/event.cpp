#include "platform/event.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

namespace ririr {

// One thread inside WaitForAny. It is listed in every event it waits on, so
// that Set wakes it directly instead of the waiter polling the events.
struct CEvent::Waiter {
  std::mutex mutex;
  std::condition_variable wake;
  bool signalled = false;
};

CEvent::CEvent(Mode mode, bool initiallySet) : mode_(mode), set_(initiallySet) {}

CEvent::~CEvent() = default;

void CEvent::Set() {
  std::lock_guard lock(mutex_);
  set_ = true;
  for (Waiter* waiter : waiters_) {
    std::lock_guard waiterLock(waiter->mutex);
    waiter->signalled = true;
    waiter->wake.notify_one();
  }
}

void CEvent::Reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool CEvent::IsSet() const {
  std::lock_guard lock(mutex_);
  return set_;
}

bool CEvent::TakeLocked() {
  if (!set_) return false;
  if (mode_ == Mode::kAutoReset) set_ = false;
  return true;
}

bool CEvent::Wait(int timeoutMs) { return WaitForAny({this}, timeoutMs) == 0; }

int WaitForAny(std::initializer_list<CEvent*> events, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const bool forever = timeoutMs < 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);

  const auto takeFirst = [&events]() -> int {
    int index = 0;
    for (CEvent* event : events) {
      if (event != nullptr) {
        std::lock_guard lock(event->mutex_);
        if (event->TakeLocked()) return index;
      }
      ++index;
    }
    return -1;
  };

  int found = takeFirst();
  if (found >= 0 || timeoutMs == 0) return found;

  // Register first, then look again: a Set between the two finds the waiter
  // listed, so no wake-up is lost.
  CEvent::Waiter waiter;
  for (CEvent* event : events) {
    if (event == nullptr) continue;
    std::lock_guard lock(event->mutex_);
    event->waiters_.push_back(&waiter);
  }
  for (;;) {
    found = takeFirst();
    if (found >= 0) break;
    std::unique_lock lock(waiter.mutex);
    if (forever) {
      waiter.wake.wait(lock, [&waiter] { return waiter.signalled; });
    } else if (!waiter.wake.wait_until(lock, deadline, [&waiter] { return waiter.signalled; })) {
      break;
    }
    // Another waiter may take an auto-reset event first; look again.
    waiter.signalled = false;
  }
  for (CEvent* event : events) {
    if (event == nullptr) continue;
    std::lock_guard lock(event->mutex_);
    auto& list = event->waiters_;
    list.erase(std::remove(list.begin(), list.end(), &waiter), list.end());
  }
  return found;
}

}  // namespace ririr
