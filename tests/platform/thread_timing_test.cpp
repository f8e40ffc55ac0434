// Timer slack: set for the calling thread only, and never reset to the
// process default by a zero.
#include "platform/thread_timing.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <thread>

namespace ririr {
namespace {

long CurrentSlack() { return prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0); }

TEST(ThreadTiming, SlackChangesOnlyTheCallingThread) {
  const long before = CurrentSlack();
  long inWorker = -1;
  long afterZero = -1;
  std::thread worker([&] {
    ASSERT_TRUE(SetThreadTimerSlack(std::chrono::microseconds(3)));
    inWorker = CurrentSlack();
    ASSERT_TRUE(SetThreadTimerSlack(std::chrono::nanoseconds(0)));
    afterZero = CurrentSlack();
  });
  worker.join();
  EXPECT_EQ(inWorker, 3000);
  EXPECT_EQ(afterZero, 1);
  EXPECT_EQ(CurrentSlack(), before);
}

}  // namespace
}  // namespace ririr
