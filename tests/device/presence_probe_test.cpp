// The presence probe: requests that come while a check runs share the next
// check, every answer names what it covers, and stopping wakes a check that
// waits for a silent receiver and leaves its answer unsent.
#include "device/presence_probe.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "support/wait_until.h"

namespace ririr {
namespace {

using testing::WaitUntil;

// A receiver behind the probe: each check waits until released (or woken,
// as the transport's abort wakes a read) and answers as set.
class FakeReceiver {
 public:
  bool Check() {
    std::unique_lock lock(mutex_);
    ++checksStarted_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return releases_ > 0 || woken_; });
    if (woken_) return false;
    --releases_;
    return online_;
  }
  void Release(bool online) {
    std::lock_guard lock(mutex_);
    online_ = online;
    ++releases_;
    changed_.notify_all();
  }
  void Wake() {
    std::lock_guard lock(mutex_);
    woken_ = true;
    changed_.notify_all();
  }
  int ChecksStarted() {
    std::lock_guard lock(mutex_);
    return checksStarted_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int checksStarted_ = 0;
  int releases_ = 0;
  bool online_ = false;
  bool woken_ = false;
};

struct Answer {
  uint32_t purposes;
  uint64_t ticket;
  uint32_t online;
  bool operator==(const Answer&) const = default;
};

class PresenceProbeTest : public ::testing::Test {
 protected:
  std::vector<Answer> Answers() {
    std::lock_guard lock(mutex_);
    return answers_;
  }

  FakeReceiver receiver;
  std::mutex mutex_;
  std::vector<Answer> answers_;
  // Purpose 8 stands for a check that never finds the product.
  CPresenceProbe probe{[this](uint32_t purposes) { return receiver.Check() ? purposes & ~8U : 0U; },
                       [this](uint32_t purposes, uint64_t ticket, uint32_t online) {
                         std::lock_guard lock(mutex_);
                         answers_.push_back({purposes, ticket, online});
                       }};
};

TEST_F(PresenceProbeTest, RequestsDuringACheckShareTheNextCheck) {
  EXPECT_EQ(probe.Request(0), 0U);  // nothing asked: no check
  EXPECT_EQ(probe.Request(1), 1U);
  ASSERT_TRUE(WaitUntil([&] { return receiver.ChecksStarted() == 1; }));
  // The receiver is slow: three more requests come meanwhile.
  EXPECT_EQ(probe.Request(2), 2U);
  EXPECT_EQ(probe.Request(4), 3U);
  EXPECT_EQ(probe.Request(8), 4U);
  receiver.Release(false);
  ASSERT_TRUE(WaitUntil([&] { return receiver.ChecksStarted() == 2; }));
  receiver.Release(true);
  ASSERT_TRUE(WaitUntil([&] { return Answers().size() == 2; }));
  EXPECT_EQ(Answers(), (std::vector<Answer>{{1, 1, 0}, {14, 4, 6}}));
  EXPECT_EQ(probe.ChecksRun(), 2U);
}

TEST_F(PresenceProbeTest, StopWakesAWaitingCheckAndSendsNoAnswer) {
  ASSERT_NE(probe.Request(1), 0U);
  ASSERT_TRUE(WaitUntil([&] { return receiver.ChecksStarted() == 1; }));
  probe.Request(2);  // waits behind the check; dropped by the stop
  EXPECT_EQ(probe.Stop(1000, [&] { receiver.Wake(); }), StopOutcome::kEnded);
  EXPECT_TRUE(Answers().empty());
  EXPECT_EQ(receiver.ChecksStarted(), 1);
  // Stopped for good: nothing answers a later request.
  EXPECT_EQ(probe.Request(1), 0U);
}

}  // namespace
}  // namespace ririr
