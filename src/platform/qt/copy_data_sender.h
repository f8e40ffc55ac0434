// Sends data copies to windows of other programs on a thread of its own, so
// that a window that answers slowly (or never) does not hold the sender's
// UI thread, however often the sender is asked to answer.
//
// A copy handed over while an earlier one to the same title with the same
// kind still waits replaces it: the receiver gets the newest, and requests
// that come faster than it answers cost one copy in flight and one waiting,
// never a queue. Each copy waits at most the time-out for its answer; the
// answer itself is not reported (the program's answers are one-way).
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/qt/named_messages.h"

namespace ririr {

class CCopyDataSender {
 public:
  struct Counters {
    uint64_t handedOver = 0;  // copies given to Submit
    uint64_t replaced = 0;    // copies replaced by a newer one before they went out
    uint64_t skipped = 0;     // copies for a window that was not there
    uint64_t answered = 0;    // copies the window took
    uint64_t failed = 0;      // copies that failed or timed out
  };

  // `bus` must outlive the sender.
  explicit CCopyDataSender(CNamedMessageBus& bus, int timeoutMs = kDefaultCopyTimeoutMs);
  // Stops: a copy under way ends within its time-out; waiting ones are dropped.
  ~CCopyDataSender();
  CCopyDataSender(const CCopyDataSender&) = delete;
  CCopyDataSender& operator=(const CCopyDataSender&) = delete;

  // Hands a copy over and returns at once (any thread). With onlyIfPresent
  // nothing is sent when no window has the title at the time of sending.
  void Submit(std::string title, uintptr_t kind, std::vector<uint8_t> data, std::string senderTitle,
              bool onlyIfPresent);
  // Ends the thread; later copies are dropped. Returns after the copy under
  // way (if any) ended, at most its time-out later.
  void Stop();

  Counters GetCounters() const;

 private:
  struct Copy {
    std::string title;
    uintptr_t kind = 0;
    std::vector<uint8_t> data;
    std::string senderTitle;
    bool onlyIfPresent = false;
  };

  void Run();

  CNamedMessageBus& bus_;
  const int timeoutMs_;
  mutable std::mutex mutex_;
  std::deque<Copy> waiting_;  // under mutex_; one per title and kind
  Counters counters_;         // under mutex_
  bool stopped_ = false;      // under mutex_
  CEvent stop_{CEvent::Mode::kManualReset, false};
  CEvent ready_{CEvent::Mode::kAutoReset, false};
  std::thread thread_;        // started by the first copy
};

}  // namespace ririr
