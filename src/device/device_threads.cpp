/*
 * Implements the cooperative start and stop of CWorkerThread. Start runs the body on a std::thread
 * that sets finished_ when the body returns. Stop sets stop_, optionally calls wake, waits on
 * finished_ for the bound, logs the outcome and joins. A new Start works only after a Stop has
 * joined the previous thread.
 */
#include "device/device_threads.h"

#include <pthread.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "platform/debug_log.h"

namespace ririr {

const char* StopOutcomeLogLine(StopOutcome outcome) {
  switch (outcome) {
    case StopOutcome::kEnded:
      return "线程退出：：对象处于激发状态\n";
    case StopOutcome::kTimedOut:
      return "线程退出：：对象处于非激发状态，超时\n";
    case StopOutcome::kFailed:
      return "线程退出：：错误\n";
    case StopOutcome::kNotRunning:
      break;
  }
  return "";
}

namespace {
// The log takes lines without their newline.
void LogOutcome(StopOutcome outcome) {
  std::string_view line = StopOutcomeLogLine(outcome);
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  DebugLog(line);
}
}  // namespace

// A worker that was never started, or is already joined, returns kNotRunning here and logs
// nothing.
CWorkerThread::~CWorkerThread() { Stop(1000); }

bool CWorkerThread::Start(Body body, const char* name) {
  if (thread_.joinable() || !body) return false;
  stop_.Reset();
  finished_.Reset();
  std::string threadName = name != nullptr ? name : "";
  // Linux pthread names hold at most 15 characters plus the terminator; pthread_setname_np fails
  // on longer names.
  threadName.resize(std::min<size_t>(threadName.size(), 15));
  thread_ = std::thread([this, run = std::move(body), threadName] {
    if (!threadName.empty()) pthread_setname_np(pthread_self(), threadName.c_str());
    run(stop_);
    // Set only after the body returns; this ends Stop's bounded wait and makes IsRunning false.
    finished_.Set();
  });
  return true;
}

StopOutcome CWorkerThread::Stop(int boundMs, const std::function<void()>& wake) {
  if (!thread_.joinable()) return StopOutcome::kNotRunning;
  // Joining from the worker itself would make std::thread::join throw, so the thread is left
  // attached and only flagged.
  if (thread_.get_id() == std::this_thread::get_id()) {
    // A worker cannot wait for itself; the owner stops it later.
    stop_.Set();
    LogOutcome(StopOutcome::kFailed);
    return StopOutcome::kFailed;
  }
  stop_.Set();
  if (wake) wake();
  // Bounded only for logging: either outcome still reaches the join below.
  const StopOutcome outcome = finished_.Wait(boundMs) ? StopOutcome::kEnded : StopOutcome::kTimedOut;
  LogOutcome(outcome);
  // Never killed: an overrunning body is waited for until it notices the stop.
  thread_.join();
  return outcome;
}

}  // namespace ririr
