/*
 * Runs presence checks on a worker thread started by the first request. Request merges purposes
 * under the mutex and sets an auto-reset event; Run takes the whole pending set at each wake-up.
 */
#include "device/presence_probe.h"

#include <utility>

namespace ririr {
namespace {

constexpr int kDefaultStopBoundMs = 1000;

}  // namespace

CPresenceProbe::CPresenceProbe(Check check, Answer answer) : check_(std::move(check)), answer_(std::move(answer)) {}

CPresenceProbe::~CPresenceProbe() { Stop(kDefaultStopBoundMs); }

uint64_t CPresenceProbe::Request(uint32_t purposes) {
  if (purposes == 0) return 0;
  std::lock_guard lock(mutex_);
  if (stopped_) return 0;
  // If the thread cannot start, 0 is returned and nothing is left pending.
  if (!thread_.IsAttached() && !thread_.Start([this](CEvent& stop) { Run(stop); }, "ririr-presence")) return 0;
  pending_ |= purposes;
  ++lastTicket_;
  // Auto-reset: several requests made before the worker wakes lead to a single check.
  requested_.Set();
  return lastTicket_;
}

StopOutcome CPresenceProbe::Stop(int boundMs, const std::function<void()>& wake) {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    pending_ = 0;
  }
  return thread_.Stop(boundMs, wake);
}

uint64_t CPresenceProbe::ChecksRun() const {
  std::lock_guard lock(mutex_);
  return checksRun_;
}

void CPresenceProbe::Run(CEvent& stop) {
  for (;;) {
    if (WaitForAny({&stop, &requested_}, kWaitForever) == 0) break;
    uint32_t purposes;
    uint64_t ticket;
    {
      std::lock_guard lock(mutex_);
      purposes = pending_;
      ticket = lastTicket_;
      pending_ = 0;
    }
    // A wake-up can find nothing pending, for example after Stop cleared the set.
    if (purposes == 0) continue;
    const uint32_t online = check_(purposes) & purposes;
    {
      std::lock_guard lock(mutex_);
      ++checksRun_;
    }
    // Once stop is set, no answer is handed out, even for a finished check.
    if (stop.IsSet()) break;
    answer_(purposes, ticket, online);
  }
}

}  // namespace ririr
