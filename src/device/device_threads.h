// A worker thread of a device object (its light thread, its input threads):
// a std::thread with a manual-reset stop event, stopped cooperatively.
//
// Stop signals the stop event, lets the caller wake the body where it may be
// blocked (an input thread's unlimited read), waits a bounded time for the
// body to report that it finished, logs the outcome and joins. A thread is
// never killed: one that overruns its bound is logged as timed out and then
// still joined, so the objects it works on stay valid until it has left.
#pragma once

#include <functional>
#include <string>
#include <thread>

#include "platform/event.h"

namespace ririr {

enum class StopOutcome {
  kNotRunning,  // nothing was running; nothing logged
  kEnded,       // the body finished within the bound
  kTimedOut,    // the bound passed first; the thread was joined afterwards
  kFailed,      // Stop was called on the worker itself; nothing was joined
};

// The debug line logged for an outcome ("" for kNotRunning).
const char* StopOutcomeLogLine(StopOutcome outcome);

class CWorkerThread {
 public:
  // The body runs on the new thread and must return soon after `stop` is set.
  using Body = std::function<void(CEvent& stop)>;

  CWorkerThread() = default;
  // Stops a running thread with a 1000 ms bound.
  ~CWorkerThread();
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // Starts the body with a cleared stop event. False (and nothing started)
  // while a thread is still attached; stop it first. `name` (at most 15
  // characters are kept) is the thread's name in /proc, top and debuggers.
  bool Start(Body body, const char* name = "ririr-worker");
  // Signals the stop event, calls `wake` (may be empty) to unblock the body,
  // waits up to boundMs for it to finish, logs the outcome and joins.
  StopOutcome Stop(int boundMs, const std::function<void()>& wake = {});
  // True from Start until Stop joined the thread (also after the body
  // returned on its own).
  bool IsAttached() const { return thread_.joinable(); }
  // True while the body runs.
  bool IsRunning() const { return thread_.joinable() && !finished_.IsSet(); }
  // The stop event, for a body that waits on other events together with it.
  CEvent& StopEvent() { return stop_; }

 private:
  CEvent stop_{CEvent::Mode::kManualReset, false};
  CEvent finished_{CEvent::Mode::kManualReset, false};
  std::thread thread_;
};

}  // namespace ririr
