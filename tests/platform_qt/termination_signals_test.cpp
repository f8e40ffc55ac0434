#include "platform/qt/termination_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "qt_test_util.h"

namespace ririr {
namespace {

using testing::DrainEvents;
using testing::LoopUntilDone;

// The handlers stay installed once a watcher made them, so raising the
// signals below never ends the test program.
TEST(TerminationSignals, EachSignalReachesTheCallbackOnTheEventLoop) {
  for (const int signalNumber : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signalNumber);
    std::vector<int> received;
    LoopUntilDone loop;
    CTerminationSignals watcher([&](int number) {
      received.push_back(number);
      loop.Done();
    });
    ASSERT_TRUE(watcher.IsWatching());
    ASSERT_EQ(::raise(signalNumber), 0);
    // The handler only wrote to the pipe; the callback waits for the loop.
    EXPECT_TRUE(received.empty());
    ASSERT_TRUE(loop.Run());
    EXPECT_EQ(received, std::vector<int>{signalNumber});
  }
}

TEST(TerminationSignals, SignalsArrivingTogetherGiveOneCallWithTheFirst) {
  int calls = 0;
  int first = 0;
  LoopUntilDone loop;
  CTerminationSignals watcher([&](int number) {
    ++calls;
    first = number;
    loop.Done();
  });
  ASSERT_TRUE(watcher.IsWatching());
  ASSERT_EQ(::raise(SIGINT), 0);
  ASSERT_EQ(::raise(SIGTERM), 0);
  ASSERT_TRUE(loop.Run());
  DrainEvents();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(first, SIGINT);
}

TEST(TerminationSignals, OneWatcherAtATimeAndSignalsWithoutOneAreDropped) {
  int firstCalls = 0;
  int secondCalls = 0;
  {
    CTerminationSignals first([&](int) { ++firstCalls; });
    ASSERT_TRUE(first.IsWatching());
    CTerminationSignals second([&](int) { ++secondCalls; });
    EXPECT_EQ(second.GetStatus(), CTerminationSignals::Status::kWatchedElsewhere);
    EXPECT_FALSE(second.IsWatching());
  }
  // No watcher now: the handler stays, the signal is swallowed.
  ASSERT_EQ(::raise(SIGTERM), 0);
  DrainEvents();

  LoopUntilDone loop;
  int thirdCalls = 0;
  CTerminationSignals third([&](int) {
    ++thirdCalls;
    loop.Done();
  });
  ASSERT_TRUE(third.IsWatching());
  DrainEvents();
  EXPECT_EQ(thirdCalls, 0) << "a signal from before the watcher reached it";
  ASSERT_EQ(::raise(SIGTERM), 0);
  ASSERT_TRUE(loop.Run());
  EXPECT_EQ(thirdCalls, 1);
  EXPECT_EQ(firstCalls, 0);
  EXPECT_EQ(secondCalls, 0);
}

}  // namespace
}  // namespace ririr
