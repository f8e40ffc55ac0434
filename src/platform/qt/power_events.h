// Sleep and resume notifications from logind (PrepareForSleep on the system
// bus), delivered on the thread that created the object (the UI thread).
// Where there is no system bus or no logind the system simply never sleeps
// as far as the program knows; that is not an error.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/qt/window_messages.h"

namespace ririr {

// Power broadcast codes carried in wParam of kWmPowerBroadcast.
inline constexpr uintptr_t kPbtApmSuspend = 4;
inline constexpr uintptr_t kPbtApmResumeAutomatic = 18;

class CPowerEvents {
 public:
  struct Callbacks {
    std::function<void()> suspending;  // the system is about to sleep
    std::function<void()> resumed;     // the system has woken up
  };
  // Listens on the system bus, or on the bus at `busAddress` when given
  // (tests play logind there).
  explicit CPowerEvents(Callbacks callbacks, const std::string& busAddress = {});
  ~CPowerEvents();
  CPowerEvents(const CPowerEvents&) = delete;
  CPowerEvents& operator=(const CPowerEvents&) = delete;

  // Whether the subscription is in place (a bus was reached).
  bool IsAvailable() const;
  // Between a "suspending" and the next "resumed".
  bool IsAsleep() const;

  // Callbacks that send kWmPowerBroadcast with kPbtApmSuspend or
  // kPbtApmResumeAutomatic to the target, as a window expects them.
  static Callbacks SendToTarget(MessageTargetHandle target);

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ririr
