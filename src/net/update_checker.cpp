/*
 * Runs the update check on a worker thread and keeps the results in an event queue that the UI
 * thread drains. Start either queues a single kNotConfigured kFinished event at once or launches
 * Run. Run asks the service about each row in order and queues one kRowChecked event per answer,
 * then one kFinished event. Stop sets the worker's stop event and aborts the client's request.
 * setup_ and client_ are used by Run on the worker, and events_ is shared under mutex_.
 */
#include "net/update_checker.h"

#include <utility>

#include "platform/debug_log.h"

namespace ririr {

// The bound keeps destruction from waiting forever on a hanging request; Run uses this object
// through the captured this.
CUpdateChecker::~CUpdateChecker() { Stop(kUpdateStopBoundMs); }

bool CUpdateChecker::Start(UpdateCheckSetup setup, Notify notify) {
  // A worker that is still attached may be reading setup_ and notify_, so they are not replaced
  // until it is stopped.
  if (worker_.IsAttached()) return false;
  setup_ = std::move(setup);
  notify_ = std::move(notify);
  // No thread is started here, so Queue calls notify on the caller's thread before Start returns.
  if (setup_.serviceUrl.empty()) {
    DebugLog("update: no update service configured; nothing asked");
    UpdateCheckEvent event;
    event.kind = UpdateCheckEvent::Kind::kFinished;
    event.state = UpdateOverallState::kNotConfigured;
    Queue(std::move(event));
    return true;
  }
  // This clears the abort that an earlier Stop raised through client_.Abort, so the new run's
  // requests are not cut short.
  client_.ClearAbort();
  return worker_.Start([this](CEvent& stop) { Run(stop); }, "ririr-update");
}

StopOutcome CUpdateChecker::Stop(int boundMs) {
  return worker_.Stop(boundMs, [this] { client_.Abort(); });
}

std::vector<UpdateCheckEvent> CUpdateChecker::TakeEvents() {
  std::lock_guard lock(mutex_);
  std::vector<UpdateCheckEvent> taken;
  // The swap hands back the whole batch and leaves events_ empty under the same lock, so no event
  // is taken twice or lost.
  taken.swap(events_);
  return taken;
}

void CUpdateChecker::Queue(UpdateCheckEvent event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  // notify is called after the lock is released, so a callback that calls TakeEvents directly does
  // not lock the non-recursive mutex_ twice.
  if (notify_) notify_();
}

void CUpdateChecker::Run(CEvent& stop) {
  client_.Settings() = setup_.client;
  client_.SetStopEvent(&stop);
  std::vector<UpdateInfo> answers;
  for (size_t i = 0; i < setup_.rows.size(); ++i) {
    if (stop.IsSet()) return;
    UpdateInfo info = CheckUpdateRow(client_, setup_.serviceUrl, setup_.rows[i]);
    // A stopped or cancelled check returns here without a kFinished event, so the taker sees only
    // the rows answered so far.
    if (info.result == UpdateRowResult::kCancelled || stop.IsSet()) return;
    info.localFile = UpdateLocalFile(info.name);
    answers.push_back(info);
    UpdateCheckEvent event;
    event.kind = UpdateCheckEvent::Kind::kRowChecked;
    event.row = i;
    event.info = std::move(info);
    Queue(std::move(event));
  }
  UpdateCheckEvent finished;
  finished.kind = UpdateCheckEvent::Kind::kFinished;
  finished.state = OverallStateAfterCheck(answers);
  bool answered = false;
  for (const UpdateInfo& info : answers) {
    answered = answered || info.result == UpdateRowResult::kNewer || info.result == UpdateRowResult::kSame;
  }
  // The date is written only when some row was answered with kNewer or kSame. Otherwise the stored
  // date is reported, or none when no folder is set.
  if (!setup_.dateFolder.empty()) {
    if (answered) {
      const std::string today = TodayCheckDate();
      if (!WriteLastCheckDate(setup_.dateFolder, today)) DebugLog("update: the check date could not be written");
      finished.checkDate = today;
    } else {
      finished.checkDate = ReadLastCheckDate(setup_.dateFolder);
    }
  } else if (answered) {
    finished.checkDate = TodayCheckDate();
  }
  Queue(std::move(finished));
}

}  // namespace ririr
