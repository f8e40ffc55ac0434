/*
 * Tests CEvent in manual-reset mode, which stays set until Reset, and in auto-reset mode, where a
 * successful wait clears it, together with WaitForAny over several events. A timeout of 0 polls
 * and kWaitForever blocks until an event is set. The thread cases check that a Set from another
 * thread wakes the right waiters and that no wake-up is lost.
 */
#include "platform/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace ririr {
namespace {

using Mode = CEvent::Mode;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(Event, ManualResetStaysSetUntilReset) {
  CEvent event(Mode::kManualReset);
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.IsSet());
  event.Reset();
  EXPECT_FALSE(event.Wait(0));
}

TEST(Event, AutoResetReleasesExactlyOneWait) {
  CEvent event(Mode::kAutoReset, /*initiallySet=*/true);
  EXPECT_TRUE(event.IsSet());
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  event.Set();  // setting twice is still one release
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
}

TEST(Event, WaitTimesOutWhenNothingIsSet) {
  // A default CEvent starts unset, and the wait must last the full 30 ms before it gives up.
  CEvent event;
  const auto start = steady_clock::now();
  EXPECT_FALSE(event.Wait(30));
  EXPECT_GE(steady_clock::now() - start, milliseconds(30));
}

TEST(Event, WaitForAnyReturnsTheLowestSetIndex) {
  CEvent a;
  CEvent b;
  CEvent c(Mode::kAutoReset);
  // The result is the index of the lowest set event or -1 on timeout; only the chosen auto-reset
  // event is consumed, and null entries are skipped.
  EXPECT_EQ(WaitForAny({&a, &b, &c}, 0), -1);
  c.Set();
  b.Set();
  EXPECT_EQ(WaitForAny({&a, &b, &c}, 0), 1);
  EXPECT_TRUE(c.IsSet()) << "an auto-reset event that was not chosen stays set";
  b.Reset();
  EXPECT_EQ(WaitForAny({&a, &b, &c}, 0), 2);
  EXPECT_FALSE(c.IsSet());
  EXPECT_EQ(WaitForAny({nullptr, &a}, 0), -1);
  a.Set();
  EXPECT_EQ(WaitForAny({nullptr, &a}, kWaitForever), 1);
}

TEST(Event, SetFromAnotherThreadWakesAWaiter) {
  for (const Mode mode : {Mode::kManualReset, Mode::kAutoReset}) {
    CEvent stop(mode);
    CEvent other;
    std::atomic<int> woke{-2};
    // The waiter may begin before or after the Set; either way it must return 1, the index of
    // stop.
    std::thread waiter([&] { woke = WaitForAny({&other, &stop}, kWaitForever); });
    stop.Set();
    waiter.join();
    EXPECT_EQ(woke.load(), 1);
    EXPECT_EQ(stop.IsSet(), mode == Mode::kManualReset);
  }
}

TEST(Event, ManualResetWakesAllWaitersAutoResetOnlyOne) {
  constexpr int kWaiters = 4;
  CEvent manual(Mode::kManualReset);
  std::atomic<int> woken{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kWaiters; ++i) {
    threads.emplace_back([&] {
      // A manual-reset event stays set, so threads that start waiting only after the Set also
      // pass.
      if (manual.Wait(kWaitForever)) ++woken;
    });
  }
  manual.Set();
  for (auto& t : threads) t.join();
  EXPECT_EQ(woken.load(), kWaiters);

  // Each Set of an auto-reset event lets exactly one waiter through; the
  // `done` event ends the waiters that are left.
  CEvent automatic(Mode::kAutoReset);
  CEvent done(Mode::kManualReset);
  CEvent passed(Mode::kAutoReset);
  std::atomic<int> released{0};
  threads.clear();
  for (int i = 0; i < kWaiters; ++i) {
    threads.emplace_back([&] {
      if (WaitForAny({&automatic, &done}, kWaitForever) == 0) {
        ++released;
        passed.Set();
      }
    });
  }
  automatic.Set();
  // Waiting on passed before the second Set keeps the two Sets from merging into a single release,
  // since setting an already set auto-reset event releases only one wait.
  ASSERT_TRUE(passed.Wait(10000));
  automatic.Set();
  ASSERT_TRUE(passed.Wait(10000));
  // Setting done wakes the two waiters still blocked; they get index 1 and are not counted.
  done.Set();
  for (auto& t : threads) t.join();
  EXPECT_EQ(released.load(), 2);
}

TEST(Event, ManyRoundTripsBetweenTwoThreadsLoseNoWakeUp) {
  CEvent ping(Mode::kAutoReset);
  CEvent pong(Mode::kAutoReset);
  // A lost wake-up would leave one side waiting until its 10-second timeout and fail that round.
  constexpr int kRounds = 2000;
  std::thread partner([&] {
    for (int i = 0; i < kRounds; ++i) {
      ASSERT_TRUE(ping.Wait(10000));
      pong.Set();
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    ping.Set();
    ASSERT_TRUE(pong.Wait(10000)) << "round " << i;
  }
  partner.join();
}

}  // namespace
}  // namespace ririr
