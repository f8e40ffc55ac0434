// The update check on a worker thread: asks the service about each row in
// turn and hands the answers back through a queue that the UI side takes
// from (after the notify callback told it, for instance by posting a window
// message). Nothing here touches a window.
//
// Stop signals the worker's stop event and aborts the request in flight, so
// the thread ends within the bounded wait even while a server hangs; the
// thread is never killed.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "device/device_threads.h"
#include "net/http_client.h"
#include "net/update_service.h"

namespace ririr {

struct UpdateCheckSetup {
  // From UpdateServiceUrl; "" when no service is configured (nothing is
  // contacted then).
  std::string serviceUrl;
  std::vector<UpdateModelEntry> rows;
  // Time-outs and certificate checking of the requests.
  HttpClientSettings client;
  // The folder of the check-date file; "" to keep no date.
  std::string dateFolder;
};

struct UpdateCheckEvent {
  enum class Kind {
    kRowChecked,  // `row` (index into the setup's rows) has its answer in `info`
    kFinished,    // the check is over: `state`, and `checkDate` for kUpToDate
  };
  Kind kind = Kind::kRowChecked;
  size_t row = 0;
  UpdateInfo info;
  UpdateOverallState state = UpdateOverallState::kChecking;
  // The date of the last check that got an answer ("" when none is known).
  std::string checkDate;
};

class CUpdateChecker {
 public:
  // Called on the worker thread after each event was queued (and on the
  // caller's thread for a check that needs no thread). Must not block long.
  using Notify = std::function<void()>;

  CUpdateChecker() = default;
  // Stops a running check (kUpdateStopBoundMs).
  ~CUpdateChecker();
  CUpdateChecker(const CUpdateChecker&) = delete;
  CUpdateChecker& operator=(const CUpdateChecker&) = delete;

  // Starts a check of every row. Without a service URL no thread starts:
  // one kFinished event with kNotConfigured is queued at once. The check date
  // is written when at least one row got an answer. False (nothing started)
  // while an earlier check is still attached; stop it first.
  bool Start(UpdateCheckSetup setup, Notify notify = {});

  // Stops the check: sets the stop event, aborts the request in flight and
  // waits up to boundMs. Events queued so far stay to be taken.
  StopOutcome Stop(int boundMs = kUpdateStopBoundMs);

  // The events queued since the last call, oldest first. Any thread.
  std::vector<UpdateCheckEvent> TakeEvents();

  bool IsRunning() const { return worker_.IsRunning(); }

 private:
  void Run(CEvent& stop);
  void Queue(UpdateCheckEvent event);

  CWorkerThread worker_;
  CHttpClient client_;
  UpdateCheckSetup setup_;  // read by the worker only while it runs
  Notify notify_;
  std::mutex mutex_;
  std::vector<UpdateCheckEvent> events_;  // under mutex_
};

}  // namespace ririr
