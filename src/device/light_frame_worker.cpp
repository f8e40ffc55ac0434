#include "device/light_frame_worker.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/thread_timing.h"

namespace ririr {
namespace {

constexpr int kDefaultStopBoundMs = 1000;
// A frame is sent as a train of chunks, each written and answered in turn:
// every wake-up that ends late delays the rest of the frame.
constexpr std::chrono::microseconds kFrameTimerSlack{1};

using Clock = std::chrono::steady_clock;

bool SameBytes(const std::vector<uint8_t>& held, const uint8_t* frame, size_t length) {
  return held.size() == length && std::equal(held.begin(), held.end(), frame);
}

}  // namespace

CLightFrameWorker::CLightFrameWorker(Sender sender, Timing timing) : sender_(std::move(sender)), timing_(timing) {}

CLightFrameWorker::~CLightFrameWorker() { Stop(kDefaultStopBoundMs); }

bool CLightFrameWorker::Start() {
  if (thread_.IsAttached()) return false;
  {
    std::lock_guard lock(mutex_);
    held_.clear();
  }
  return thread_.Start([this](CEvent& stop) { Run(stop); }, "ririr-frames");
}

StopOutcome CLightFrameWorker::Stop(int boundMs, const std::function<void()>& wake) {
  const StopOutcome outcome = thread_.Stop(boundMs, wake);
  std::lock_guard lock(mutex_);
  pending_.clear();
  return outcome;
}

void CLightFrameWorker::Submit(const uint8_t* frame, size_t length) {
  if (frame == nullptr || length == 0) return;
  std::lock_guard lock(mutex_);
  ++counters_.handedOver;
  if (!pending_.empty()) {
    if (SameBytes(pending_, frame, length)) {
      ++counters_.unchanged;
      return;
    }
    ++counters_.replaced;
    pending_.clear();
  }
  if (SameBytes(held_, frame, length)) {
    // The product holds this frame already (or will, once the send under
    // way ends); an older frame that was waiting is no longer wanted.
    ++counters_.unchanged;
    return;
  }
  pending_.assign(frame, frame + length);
  frameReady_.Set();
}

void CLightFrameWorker::Forget() {
  std::lock_guard lock(mutex_);
  pending_.clear();
  held_.clear();
  ++forgets_;
}

CLightFrameWorker::Counters CLightFrameWorker::GetCounters() const {
  std::lock_guard lock(mutex_);
  return counters_;
}

int CLightFrameWorker::KeepAliveWaitMs(Clock::time_point due) const {
  if (held_.empty()) return kWaitForever;
  const auto left = due - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  // Rounded up, so that the wait never ends before the keep-alive is due.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

bool CLightFrameWorker::TakeFrame(bool keepAliveDue, std::vector<uint8_t>& out, bool& isKeepAlive) {
  isKeepAlive = false;
  if (!pending_.empty()) {
    out = std::move(pending_);
    pending_.clear();
    held_ = out;
    return true;
  }
  if (keepAliveDue && !held_.empty()) {
    out = held_;
    isKeepAlive = true;
    return true;
  }
  return false;
}

void CLightFrameWorker::Run(CEvent& stop) {
  SetThreadTimerSlack(kFrameTimerSlack);
  const auto keepAlive = std::chrono::milliseconds(timing_.keepAliveMs);
  Clock::time_point lastSend = Clock::now();
  int pauseMs = timing_.failurePauseMs;
  std::vector<uint8_t> frame;
  for (;;) {
    int waitMs;
    {
      std::lock_guard lock(mutex_);
      waitMs = KeepAliveWaitMs(lastSend + keepAlive);
    }
    const int woken = WaitForAny({&stop, &frameReady_}, waitMs);
    if (woken == 0) break;
    bool isKeepAlive = false;
    uint64_t forgetsAtTake = 0;
    {
      std::lock_guard lock(mutex_);
      const bool keepAliveDue = !held_.empty() && Clock::now() >= lastSend + keepAlive;
      if (!TakeFrame(keepAliveDue, frame, isKeepAlive)) continue;
      forgetsAtTake = forgets_;
    }
    const int result = sender_(frame.data(), frame.size());
    lastSend = Clock::now();
    {
      std::lock_guard lock(mutex_);
      if (result == kFrameSent) {
        ++counters_.sent;
        if (isKeepAlive) ++counters_.keepAlives;
      } else {
        held_.clear();
        if (result == kFramePartlySent) {
          ++counters_.partial;
        } else {
          ++counters_.failed;
        }
        // Sent again (after the pause, for a failure) unless a newer frame
        // came or the frames were forgotten meanwhile.
        if (pending_.empty() && forgets_ == forgetsAtTake) {
          pending_ = frame;
          frameReady_.Set();
        }
      }
    }
    if (result == kFrameSent || result == kFramePartlySent) {
      pauseMs = timing_.failurePauseMs;
      continue;
    }
    // A product that did not take the frame gets a rest before the next one,
    // a longer one each time it fails again.
    if (stop.Wait(pauseMs)) break;
    pauseMs = std::min(pauseMs * 2, std::max(timing_.longestPauseMs, timing_.failurePauseMs));
  }
}

}  // namespace ririr
