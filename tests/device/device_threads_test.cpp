// The stop protocol of a worker thread: a cooperative body ends and is
// logged, a body that overruns is logged as timed out and still joined, a
// stop from the worker itself fails at once, and the wake-up is called after
// the stop event is set.
#include "device/device_threads.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <string>
#include <string_view>

#include "platform/event.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

namespace ririr {
namespace {

using testing::LogCapture;
using testing::WaitUntil;

constexpr std::string_view kEndedLine = "线程退出：：对象处于激发状态";
constexpr std::string_view kTimedOutLine = "线程退出：：对象处于非激发状态，超时";

TEST(WorkerThread, StopEndsACooperativeBodyAndLogsIt) {
  LogCapture log;
  CWorkerThread worker;
  std::atomic<int> passes{0};
  ASSERT_TRUE(worker.Start([&](CEvent& stop) {
    while (!stop.Wait(1)) ++passes;
  }));
  EXPECT_FALSE(worker.Start([](CEvent&) {}));  // one body at a time
  ASSERT_TRUE(WaitUntil([&] { return passes.load() > 0; }));
  EXPECT_TRUE(worker.IsRunning());
  EXPECT_EQ(worker.Stop(1000), StopOutcome::kEnded);
  EXPECT_FALSE(worker.IsAttached());
  EXPECT_EQ(log.Count(kEndedLine), 1);
  EXPECT_EQ(worker.Stop(1000), StopOutcome::kNotRunning);
  EXPECT_EQ(log.Lines().size(), 1U);
  // It can be started again.
  EXPECT_TRUE(worker.Start([](CEvent& stop) { stop.Wait(); }));
  EXPECT_EQ(worker.Stop(1000, {}), StopOutcome::kEnded);
}

TEST(WorkerThread, CarriesItsNameCutToWhatTheSystemKeeps) {
  struct Case {
    const char* given;
    std::string seen;
  };
  for (const Case& c : {Case{"ririr-scan", "ririr-scan"}, Case{"ririr-a-long-thread-name", "ririr-a-long-th"}}) {
    CWorkerThread worker;
    std::string seen;
    ASSERT_TRUE(worker.Start(
        [&](CEvent&) {
          char name[16] = {};
          pthread_getname_np(pthread_self(), name, sizeof name);
          seen = name;
        },
        c.given));
    EXPECT_EQ(worker.Stop(1000), StopOutcome::kEnded);
    EXPECT_EQ(seen, c.seen);
  }
}

TEST(WorkerThread, ABodyThatOverrunsIsLoggedAsTimedOutAndStillJoined) {
  LogCapture log;
  CEvent release;
  // The body leaves only once the time-out has been logged: it is waited for, not killed.
  log.OnLine([&](std::string_view line) {
    if (line == kTimedOutLine) release.Set();
  });
  std::atomic<bool> left{false};
  CWorkerThread worker;
  ASSERT_TRUE(worker.Start([&](CEvent& stop) {
    stop.Wait();
    release.Wait();
    left = true;
  }));
  EXPECT_EQ(worker.Stop(1), StopOutcome::kTimedOut);
  EXPECT_TRUE(left.load());
  EXPECT_FALSE(worker.IsAttached());
}

TEST(WorkerThread, StopFromTheWorkerItselfFailsWithoutWaiting) {
  LogCapture log;
  CWorkerThread worker;
  std::atomic<int> inner{-1};
  CEvent started;
  ASSERT_TRUE(worker.Start([&](CEvent& stop) {
    started.Wait();
    inner = static_cast<int>(worker.Stop(1000));
    stop.Wait();
  }));
  started.Set();
  ASSERT_TRUE(WaitUntil([&] { return inner.load() >= 0; }));
  EXPECT_EQ(inner.load(), static_cast<int>(StopOutcome::kFailed));
  EXPECT_EQ(log.Count("线程退出：：错误"), 1);
  EXPECT_EQ(worker.Stop(1000), StopOutcome::kEnded);
}

TEST(WorkerThread, WakeIsCalledAfterTheStopEventIsSet) {
  CWorkerThread worker;
  CEvent blocker;  // stands for a read without time limit
  ASSERT_TRUE(worker.Start([&](CEvent& stop) {
    while (!stop.IsSet()) blocker.Wait();
  }));
  int wakes = 0;
  EXPECT_EQ(worker.Stop(1000,
                        [&] {
                          ++wakes;
                          blocker.Set();
                        }),
            StopOutcome::kEnded);
  EXPECT_EQ(wakes, 1);
}

}  // namespace
}  // namespace ririr
