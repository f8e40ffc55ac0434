// SIGTERM and SIGINT handed to the Qt event loop: the signal handler only
// writes a byte to a pipe, and a socket notifier on the thread that created
// the watcher reads it and calls back there, where anything may be done.
#pragma once

#include <functional>
#include <memory>

namespace ririr {

class CTerminationSignals {
 public:
  enum class Status {
    kWatching,          // the callback runs for each signal
    kWatchedElsewhere,  // another watcher of the process has the signals
    kNoPipe,            // the pipe could not be made; the signals keep their default action
  };

  // Installs the handlers (once per process) and watches for the signals on
  // the calling thread's event loop. `onSignal` gets the number of the first
  // signal that arrived since its last call; it is never called from inside
  // the handler. One watcher of the process has the signals at a time;
  // signals that arrived while there was none are dropped.
  explicit CTerminationSignals(std::function<void(int signalNumber)> onSignal);
  // Stops watching. The handlers stay in place for the rest of the process,
  // so that a signal during the teardown that follows does not cut it short.
  ~CTerminationSignals();
  CTerminationSignals(const CTerminationSignals&) = delete;
  CTerminationSignals& operator=(const CTerminationSignals&) = delete;

  Status GetStatus() const;
  bool IsWatching() const { return GetStatus() == Status::kWatching; }

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ririr
