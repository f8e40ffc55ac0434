// The light-frame worker: the latest frame wins, a frame the product holds
// is not sent again but repeated as a keep-alive, a failed send pauses and
// is tried again, and the worker stops promptly even while a send waits.
#include "device/light_frame_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "support/wait_until.h"

namespace ririr {
namespace {

using testing::WaitUntil;
using Frame = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int kNoKeepAlive = 60000;

// A product behind the worker: records what it is sent and when, can hold
// a send until released, and can refuse sends.
class FakeProduct {
 public:
  int Send(const uint8_t* frame, size_t length) {
    std::unique_lock lock(mutex_);
    calls_.push_back({Frame(frame, frame + length), Clock::now()});
    changed_.notify_all();
    changed_.wait(lock, [this] { return !holding_ || woken_; });
    if (failuresLeft_ > 0) {
      --failuresLeft_;
      return 0;
    }
    return woken_ ? 0 : 1;
  }

  void Hold() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    holding_ = false;
    changed_.notify_all();
  }
  // What the transport's abort does to a waiting send.
  void Wake() {
    std::lock_guard lock(mutex_);
    woken_ = true;
    changed_.notify_all();
  }
  void FailNext(int count) {
    std::lock_guard lock(mutex_);
    failuresLeft_ = count;
  }

  size_t CallCount() const {
    std::lock_guard lock(mutex_);
    return calls_.size();
  }
  std::vector<Frame> Frames() const {
    std::lock_guard lock(mutex_);
    std::vector<Frame> frames;
    for (const Call& call : calls_) frames.push_back(call.frame);
    return frames;
  }
  Clock::time_point CallTime(size_t index) const {
    std::lock_guard lock(mutex_);
    return calls_.at(index).at;
  }

  CLightFrameWorker::Sender Sender() {
    return [this](const uint8_t* frame, size_t length) { return Send(frame, length); };
  }

 private:
  struct Call {
    Frame frame;
    Clock::time_point at;
  };
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
  bool holding_ = false;
  bool woken_ = false;
  int failuresLeft_ = 0;
};

void Submit(CLightFrameWorker& worker, const Frame& frame) { worker.Submit(frame.data(), frame.size()); }

const Frame kRed = {255, 0, 0, 255, 0, 0};
const Frame kGreen = {0, 255, 0, 0, 255, 0};
const Frame kBlue = {0, 0, 255, 0, 0, 255};
const Frame kWhite = {255, 255, 255, 255, 255, 255};

// Starts the worker and lets it send red to a product that holds the send
// until released.
void StartWithRedUnderWay(CLightFrameWorker& worker, FakeProduct& product) {
  ASSERT_TRUE(worker.Start());
  product.Hold();
  Submit(worker, kRed);
  ASSERT_TRUE(WaitUntil([&] { return product.CallCount() == 1; }));
}

TEST(LightFrameWorker, TheNewestFrameReplacesOnesThatWaitAndNothingIsQueued) {
  FakeProduct product;
  CLightFrameWorker worker(product.Sender(), {kNoKeepAlive, 200});
  StartWithRedUnderWay(worker, product);
  // The product is busy with red; three frames come while it is.
  Submit(worker, kGreen);
  Submit(worker, kBlue);
  Submit(worker, kWhite);
  product.Release();
  ASSERT_TRUE(WaitUntil([&] { return worker.GetCounters().sent == 2; }));
  EXPECT_EQ(product.Frames(), (std::vector<Frame>{kRed, kWhite}));
  EXPECT_EQ(worker.GetCounters().replaced, 2U);
  EXPECT_EQ(worker.Stop(1000), StopOutcome::kEnded);
}

TEST(LightFrameWorker, AFrameTheProductHoldsIsNotSentAgain) {
  FakeProduct product;
  CLightFrameWorker worker(product.Sender(), {kNoKeepAlive, 200});
  ASSERT_TRUE(worker.Start());
  Submit(worker, kRed);
  ASSERT_TRUE(WaitUntil([&] { return worker.GetCounters().sent == 1; }));
  for (int i = 0; i < 100; ++i) Submit(worker, kRed);
  Submit(worker, kGreen);
  ASSERT_TRUE(WaitUntil([&] { return worker.GetCounters().sent == 2; }));
  const CLightFrameWorker::Counters counters = worker.GetCounters();
  EXPECT_EQ(counters.handedOver, 102U);
  EXPECT_EQ(counters.unchanged, 100U);
  EXPECT_EQ(product.Frames(), (std::vector<Frame>{kRed, kGreen}));
}

TEST(LightFrameWorker, GoingBackToTheFrameUnderWayDropsTheOneInBetween) {
  FakeProduct product;
  CLightFrameWorker worker(product.Sender(), {kNoKeepAlive, 200});
  StartWithRedUnderWay(worker, product);
  Submit(worker, kGreen);
  Submit(worker, kRed);  // red is on its way: green is no longer wanted
  product.Release();
  ASSERT_TRUE(WaitUntil([&] { return worker.GetCounters().sent == 1; }));
  EXPECT_EQ(worker.Stop(1000), StopOutcome::kEnded);
  EXPECT_EQ(product.Frames(), (std::vector<Frame>{kRed}));
}

TEST(LightFrameWorker, TheLastFrameIsRepeatedAsAKeepAliveWhenNothingChanges) {
  FakeProduct product;
  CLightFrameWorker worker(product.Sender(), {30, 200});
  ASSERT_TRUE(worker.Start());
  Submit(worker, kBlue);
  ASSERT_TRUE(WaitUntil([&] { return worker.GetCounters().keepAlives >= 2; }));
  EXPECT_EQ(worker.Stop(1000), StopOutcome::kEnded);
  for (const Frame& frame : product.Frames()) EXPECT_EQ(frame, kBlue);
  // The repeats keep their distance.
  EXPECT_GE(product.CallTime(1) - product.CallTime(0), std::chrono::milliseconds(30));
}

TEST(LightFrameWorker, NothingIsSentBeforeTheFirstFrame) {
  FakeProduct product;
  CLightFrameWorker worker(product.Sender(), {5, 200});
  ASSERT_TRUE(worker.Start());
  Submit(worker, {});  // an empty frame is no frame
  EXPECT_FALSE(WaitUntil([&] { return product.CallCount() > 0; }, 100));
  EXPECT_EQ(worker.GetCounters().handedOver, 0U);
}

TEST(LightFrameWorker, AFailedSendPausesAndThenSendsTheNewestFrame) {
  FakeProduct product;
  CLightFrameWorker worker(product.Sender(), {kNoKeepAlive, 150});
  ASSERT_TRUE(worker.Start());
  product.FailNext(1);
  Submit(worker, kRed);
  ASSERT_TRUE(WaitUntil([&] { return worker.GetCounters().failed == 1; }));
  // Frames that come during the pause wait for its end; the newest goes out.
  Submit(worker, kGreen);
  Submit(worker, kBlue);
  ASSERT_TRUE(WaitUntil([&] { return worker.GetCounters().sent == 1; }));
  EXPECT_GE(product.CallTime(1) - product.CallTime(0), std::chrono::milliseconds(150));
  EXPECT_EQ(product.Frames(), (std::vector<Frame>{kRed, kBlue}));
}

TEST(LightFrameWorker, AFailedFrameIsTriedAgainWithALongerPauseEachTime) {
  FakeProduct product;
  CLightFrameWorker worker(product.Sender(), {kNoKeepAlive, 40, 100});
  ASSERT_TRUE(worker.Start());
  product.FailNext(4);
  Submit(worker, kRed);
  // Nothing else comes: the frame that failed is the one tried again.
  ASSERT_TRUE(WaitUntil([&] { return worker.GetCounters().sent == 1; }));
  EXPECT_EQ(product.Frames(), (std::vector<Frame>(5, kRed)));
  EXPECT_EQ(worker.GetCounters().failed, 4U);
  // 40, 80, then 100 and 100 ms: doubled up to the longest pause.
  EXPECT_GE(product.CallTime(1) - product.CallTime(0), std::chrono::milliseconds(40));
  EXPECT_GE(product.CallTime(2) - product.CallTime(1), std::chrono::milliseconds(80));
  EXPECT_GE(product.CallTime(3) - product.CallTime(2), std::chrono::milliseconds(100));
  EXPECT_GE(product.CallTime(4) - product.CallTime(3), std::chrono::milliseconds(100));
  EXPECT_LT(product.CallTime(4) - product.CallTime(3), std::chrono::milliseconds(160 * 4));
  // Forgotten (the product went away): the retries end.
  product.FailNext(1000);
  Submit(worker, kBlue);
  ASSERT_TRUE(WaitUntil([&] { return worker.GetCounters().failed == 5; }));
  worker.Forget();
  const size_t calls = product.CallCount();
  EXPECT_FALSE(WaitUntil([&] { return product.CallCount() > calls + 1; }, 400));
}

TEST(LightFrameWorker, ASendThatFailsAfterAForgetIsNotTriedAgain) {
  FakeProduct product;
  CLightFrameWorker worker(product.Sender(), {kNoKeepAlive, 10});
  ASSERT_TRUE(worker.Start());
  product.Hold();
  product.FailNext(1);
  Submit(worker, kRed);
  ASSERT_TRUE(WaitUntil([&] { return product.CallCount() == 1; }));
  worker.Forget();  // unplugged while the frame is on its way
  product.Release();
  ASSERT_TRUE(WaitUntil([&] { return worker.GetCounters().failed == 1; }));
  EXPECT_FALSE(WaitUntil([&] { return product.CallCount() > 1; }, 150));
}

TEST(LightFrameWorker, AFrameThatWentOutInPartIsSentAgainAtOnce) {
  std::vector<Frame> sent;
  std::mutex mutex;
  int calls = 0;
  CLightFrameWorker worker(
      [&](const uint8_t* frame, size_t length) {
        std::lock_guard lock(mutex);
        sent.emplace_back(frame, frame + length);
        return ++calls == 1 ? CLightFrameWorker::kFramePartlySent : CLightFrameWorker::kFrameSent;
      },
      {kNoKeepAlive, 60000});
  ASSERT_TRUE(worker.Start());
  Submit(worker, kGreen);
  // No failure pause (60 s here) comes between the two sends.
  ASSERT_TRUE(WaitUntil([&] { return worker.GetCounters().sent == 1; }, 5000));
  EXPECT_EQ(worker.GetCounters().partial, 1U);
  EXPECT_EQ(worker.GetCounters().failed, 0U);
  std::lock_guard lock(mutex);
  EXPECT_EQ(sent, (std::vector<Frame>{kGreen, kGreen}));
}

TEST(LightFrameWorker, AfterAFailureOrAForgetTheSameFrameGoesOutAgain) {
  FakeProduct product;
  CLightFrameWorker worker(product.Sender(), {kNoKeepAlive, 20});
  ASSERT_TRUE(worker.Start());
  product.FailNext(1);
  Submit(worker, kRed);
  ASSERT_TRUE(WaitUntil([&] { return worker.GetCounters().failed == 1; }));
  Submit(worker, kRed);
  ASSERT_TRUE(WaitUntil([&] { return worker.GetCounters().sent == 1; }));
  // Opened again: what the product holds is no longer known.
  worker.Forget();
  Submit(worker, kRed);
  ASSERT_TRUE(WaitUntil([&] { return worker.GetCounters().sent == 2; }));
  EXPECT_EQ(product.Frames(), (std::vector<Frame>{kRed, kRed, kRed}));
}

TEST(LightFrameWorker, ForgetEndsTheKeepAlivesAndDropsAWaitingFrame) {
  FakeProduct product;
  CLightFrameWorker worker(product.Sender(), {20, 200});
  ASSERT_TRUE(worker.Start());
  Submit(worker, kRed);
  ASSERT_TRUE(WaitUntil([&] { return worker.GetCounters().keepAlives >= 1; }));
  product.Hold();
  ASSERT_TRUE(WaitUntil([&] { return worker.GetCounters().keepAlives >= 1 && product.CallCount() >= 3; }));
  Submit(worker, kGreen);  // waits behind the keep-alive under way
  worker.Forget();
  product.Release();
  const size_t calls = product.CallCount();
  EXPECT_FALSE(WaitUntil([&] { return product.CallCount() > calls; }, 150));
  for (const Frame& frame : product.Frames()) EXPECT_EQ(frame, kRed);
}

TEST(LightFrameWorker, StopEndsASendThatWaitsThroughTheWake) {
  FakeProduct product;
  CLightFrameWorker worker(product.Sender(), {kNoKeepAlive, 200});
  StartWithRedUnderWay(worker, product);
  Submit(worker, kGreen);
  EXPECT_EQ(worker.Stop(1000, [&] { product.Wake(); }), StopOutcome::kEnded);
  EXPECT_FALSE(worker.IsRunning());
  // The waiting frame was dropped, not sent after the stop.
  EXPECT_EQ(product.CallCount(), 1U);
}

TEST(LightFrameWorker, StopsDuringTheFailurePauseAndStartsAgainKnowingNothing) {
  FakeProduct product;
  CLightFrameWorker worker(product.Sender(), {kNoKeepAlive, 60000});
  ASSERT_TRUE(worker.Start());
  EXPECT_FALSE(worker.Start());
  product.FailNext(1);
  Submit(worker, kRed);
  ASSERT_TRUE(WaitUntil([&] { return worker.GetCounters().failed == 1; }));
  const auto before = Clock::now();
  EXPECT_EQ(worker.Stop(1000), StopOutcome::kEnded);
  EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(1000));

  ASSERT_TRUE(worker.Start());
  Submit(worker, kBlue);
  ASSERT_TRUE(WaitUntil([&] { return worker.GetCounters().sent == 1; }));
  Submit(worker, kBlue);
  EXPECT_EQ(worker.Stop(1000), StopOutcome::kEnded);
  EXPECT_EQ(product.Frames(), (std::vector<Frame>{kRed, kBlue}));
}

}  // namespace
}  // namespace ririr
