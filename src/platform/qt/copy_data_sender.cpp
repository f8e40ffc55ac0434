#include "platform/qt/copy_data_sender.h"

#include <pthread.h>

#include <algorithm>
#include <utility>

namespace ririr {

CCopyDataSender::CCopyDataSender(CNamedMessageBus& bus, int timeoutMs) : bus_(bus), timeoutMs_(timeoutMs) {}

CCopyDataSender::~CCopyDataSender() { Stop(); }

void CCopyDataSender::Submit(std::string title, uintptr_t kind, std::vector<uint8_t> data, std::string senderTitle,
                             bool onlyIfPresent) {
  std::lock_guard lock(mutex_);
  if (stopped_) return;
  ++counters_.handedOver;
  Copy copy{std::move(title), kind, std::move(data), std::move(senderTitle), onlyIfPresent};
  const auto same = std::find_if(waiting_.begin(), waiting_.end(), [&copy](const Copy& waiting) {
    return waiting.kind == copy.kind && waiting.title == copy.title;
  });
  if (same != waiting_.end()) {
    *same = std::move(copy);
    ++counters_.replaced;
  } else {
    waiting_.push_back(std::move(copy));
  }
  if (!thread_.joinable()) {
    thread_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "ririr-copies");
      Run();
    });
  }
  ready_.Set();
}

void CCopyDataSender::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    waiting_.clear();
  }
  stop_.Set();
  // The copy under way ends with its answer or its time-out.
  if (thread_.joinable()) thread_.join();
}

CCopyDataSender::Counters CCopyDataSender::GetCounters() const {
  std::lock_guard lock(mutex_);
  return counters_;
}

void CCopyDataSender::Run() {
  for (;;) {
    if (WaitForAny({&stop_, &ready_}, kWaitForever) == 0) return;
    for (;;) {
      Copy copy;
      {
        std::lock_guard lock(mutex_);
        if (stopped_ || waiting_.empty()) break;
        copy = std::move(waiting_.front());
        waiting_.pop_front();
      }
      bool skipped = false;
      MessageStatus status = MessageStatus::kNoWindow;
      if (copy.onlyIfPresent && !bus_.IsWindowPresent(copy.title)) {
        skipped = true;
      } else {
        status = bus_.CopyDataToWindow(copy.title, copy.kind, copy.data, timeoutMs_, copy.senderTitle).status;
      }
      std::lock_guard lock(mutex_);
      if (skipped) {
        ++counters_.skipped;
      } else if (status == MessageStatus::kHandled) {
        ++counters_.answered;
      } else {
        ++counters_.failed;
      }
    }
  }
}

}  // namespace ririr
