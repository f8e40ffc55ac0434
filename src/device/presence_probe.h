// Asks whether a product answers (the online check through its receiver) on
// a thread of its own, so that the UI thread never waits for a receiver that
// does not answer.
//
// Callers ask with Request(purposes), a bit set saying what the answer is
// for (a purpose may stand for a check of its own), and get back a ticket.
// Requests that arrive while a check waits to be run join it: one check
// answers every purpose asked for since the last one began. The answer
// (purposes, the ticket of the last request the check covers, the purposes
// found online) is handed to `answer` on the worker thread; a caller whose
// request was overtaken by newer ones compares tickets to drop a stale one.
//
// The check and the answer run on the worker thread only, one at a time.
// The thread starts with the first request and then sleeps until the next
// one. Stop follows the worker rules: the stop event is set, `wake` may abort
// a transfer the check waits in, the thread is waited for within the bound
// and joined; a request still waiting is dropped unanswered. Plain C++.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "device/device_threads.h"
#include "platform/event.h"

namespace ririr {

class CPresenceProbe {
 public:
  // Checks for `purposes` and returns those for which the product answered.
  // Runs on the worker thread.
  using Check = std::function<uint32_t(uint32_t purposes)>;
  // Runs on the worker thread after each check.
  using Answer = std::function<void(uint32_t purposes, uint64_t ticket, uint32_t online)>;

  CPresenceProbe(Check check, Answer answer);
  // Stops the thread within the default bound.
  ~CPresenceProbe();
  CPresenceProbe(const CPresenceProbe&) = delete;
  CPresenceProbe& operator=(const CPresenceProbe&) = delete;

  // Asks for a check for `purposes` (not 0) and returns at once (any
  // thread) with the request's ticket; tickets grow from 1. 0 when the
  // probe was stopped: nothing will answer.
  uint64_t Request(uint32_t purposes);
  StopOutcome Stop(int boundMs, const std::function<void()>& wake = {});
  // Checks run so far.
  uint64_t ChecksRun() const;

 private:
  void Run(CEvent& stop);

  const Check check_;
  const Answer answer_;

  mutable std::mutex mutex_;
  uint32_t pending_ = 0;     // under mutex_: purposes asked for since the last check began
  uint64_t lastTicket_ = 0;  // under mutex_
  uint64_t checksRun_ = 0;   // under mutex_
  bool stopped_ = false;     // under mutex_: Stop ran; requests are refused
  CEvent requested_{CEvent::Mode::kAutoReset, false};
  CWorkerThread thread_;
};

}  // namespace ririr
