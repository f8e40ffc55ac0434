// Sends one product's light frames on a thread of its own, so that the UI
// thread hands a frame over and never waits for the device.
//
// The latest frame wins: a frame handed over while an older one is still
// waiting replaces it; frames are never queued. A frame equal to the last
// one the product acknowledged is not sent again; instead the last frame is
// sent again once a second (the keep-alive) so that the firmware stays in
// step. A send that fails pauses the worker (200 ms) and the frame is tried
// again after the pause, unless a newer one came; while sends keep failing
// the pause doubles, up to 3.2 s, so a product that stopped answering is not
// knocked at five times a second. A frame that went out only in part (a
// command took the wire) is not held by the product and is sent again at once.
//
// The sender is called on the worker thread only, one call at a time. Stop
// follows the worker rules: the stop event is set, `wake` may abort a
// transfer the sender waits in, the thread is waited for within the bound
// and joined. Plain C++.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "device/device_threads.h"
#include "platform/event.h"

namespace ririr {

class CLightFrameWorker {
 public:
  // Sends one frame: kFrameSent (1, the channel's success) when the product
  // took it, kFramePartlySent when some of it was left out, anything else
  // when the send failed.
  using Sender = std::function<int(const uint8_t* frame, size_t length)>;
  static constexpr int kFrameSent = 1;
  static constexpr int kFramePartlySent = 2;

  struct Timing {
    int keepAliveMs = 1000;    // the last frame again after this long without a send
    int failurePauseMs = 200;  // nothing is sent for this long after a failed send
    int longestPauseMs = 3200;  // the pause doubles up to this while sends keep failing
  };

  struct Counters {
    uint64_t handedOver = 0;  // frames given to Submit
    uint64_t replaced = 0;    // frames replaced by a newer one before they were taken
    uint64_t unchanged = 0;   // frames not sent: the product holds them already
    uint64_t sent = 0;        // sends that succeeded, keep-alives included
    uint64_t keepAlives = 0;  // of those, repeats of the last frame
    uint64_t failed = 0;      // sends that failed
    uint64_t partial = 0;     // sends that went out only in part
  };

  explicit CLightFrameWorker(Sender sender, Timing timing);
  explicit CLightFrameWorker(Sender sender) : CLightFrameWorker(std::move(sender), Timing{}) {}
  // Stops the thread within the default bound.
  ~CLightFrameWorker();
  CLightFrameWorker(const CLightFrameWorker&) = delete;
  CLightFrameWorker& operator=(const CLightFrameWorker&) = delete;

  // Starts the thread (false when it runs already). What the product was
  // last sent is forgotten: the first frame goes out whatever it holds.
  bool Start();
  // Sets the stop event, calls `wake` (may be empty) to end a send that
  // waits, waits up to boundMs and joins. A frame still waiting is dropped.
  StopOutcome Stop(int boundMs, const std::function<void()>& wake = {});
  bool IsRunning() const { return thread_.IsRunning(); }

  // Hands a frame over and returns at once (any thread). An empty frame is
  // ignored.
  void Submit(const uint8_t* frame, size_t length);
  // Drops a frame that waits and forgets what the product holds: nothing is
  // sent (not even a keep-alive) until the next frame, which goes out even
  // when it equals the last one. For a product that was opened again, and
  // while frames must not go out (lighting off, receiver mode).
  void Forget();

  Counters GetCounters() const;

 private:
  void Run(CEvent& stop);
  // Under mutex_: the frame to send now, or false when nothing is to be sent.
  bool TakeFrame(bool keepAliveDue, std::vector<uint8_t>& out, bool& isKeepAlive);
  // Under mutex_: how long to wait for a frame before the keep-alive is due.
  int KeepAliveWaitMs(std::chrono::steady_clock::time_point due) const;

  const Sender sender_;
  const Timing timing_;

  mutable std::mutex mutex_;
  std::vector<uint8_t> pending_;  // under mutex_; empty: nothing waits
  // Under mutex_: what the product holds, or will hold once the send under
  // way succeeds; empty when that is not known (nothing sent yet, or the
  // last send failed).
  std::vector<uint8_t> held_;
  // Under mutex_: how often Forget ran, so that a send that fails after a
  // Forget is not tried again.
  uint64_t forgets_ = 0;
  Counters counters_;                  // under mutex_
  CEvent frameReady_{CEvent::Mode::kAutoReset, false};
  CWorkerThread thread_;
};

}  // namespace ririr
