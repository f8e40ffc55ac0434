#include "platform/qt/window_messages.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "qt_test_util.h"

namespace ririr {
namespace {

using testing::DrainEvents;
using testing::LoopUntilDone;

constexpr uint32_t kDeviceArrived = 0x0C12;
constexpr uint32_t kDeviceRemoved = 0x0C13;
constexpr uint32_t kDeviceAvailability = 0x0D03;

// One recorded handler call. The defaulted == compares all three fields, so a wrong id, wParam or
// lParam fails the order checks.
struct Received {
  uint32_t msg;
  uintptr_t wParam;
  intptr_t lParam;
  bool operator==(const Received&) const = default;
};

// The UI thread and a worker each post 50 messages. The handler records every call and ends the
// loop once all 100 have arrived.
TEST(WindowMessages, PostsFromAnyThreadAreHandledInOrderOnTheUiThread) {
  constexpr int kEach = 50;
  LoopUntilDone loop;
  std::vector<Received> received;
  std::vector<QThread*> threads;
  // Records which thread ran each call; the last loop checks that every call ran on this test's
  // thread.
  CMessageTarget target([&](uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
    received.push_back({msg, wParam, lParam});
    threads.push_back(QThread::currentThread());
    // Done fires only at 2 * kEach = 100 calls, so loop.Run returns only after every post was
    // delivered.
    if (received.size() == 2 * kEach) loop.Done();
    return 0;
  });

  // The UI thread's own posts and a worker's arrive in the order each side
  // sent them.
  std::thread worker([handle = target.Handle()] {
    // The worker posts through the handle, not the target object. lParam -i keeps its messages
    // distinct from the UI thread's positive ones.
    for (int i = 0; i < kEach; ++i) ASSERT_TRUE(PostMessage(handle, kDeviceRemoved, static_cast<uintptr_t>(i), -i));
  });
  for (int i = 0; i < kEach; ++i) ASSERT_TRUE(PostMessage(target, kDeviceArrived, static_cast<uintptr_t>(i), i));
  // Joining before the loop runs means all 100 messages are queued before any can be delivered.
  // The empty check on the next line relies on this.
  worker.join();
  EXPECT_TRUE(received.empty()) << "posting never calls the handler directly";
  ASSERT_TRUE(loop.Run());

  std::vector<Received> fromUi;
  std::vector<Received> fromWorker;
  // Messages are split by sender, because only the order within each sender is checked, not how
  // the two streams interleave.
  for (const auto& r : received) (r.msg == kDeviceArrived ? fromUi : fromWorker).push_back(r);
  ASSERT_EQ(fromUi.size(), static_cast<size_t>(kEach));
  ASSERT_EQ(fromWorker.size(), static_cast<size_t>(kEach));
  for (int i = 0; i < kEach; ++i) {
    EXPECT_EQ(fromUi[i], (Received{kDeviceArrived, static_cast<uintptr_t>(i), i}));
    EXPECT_EQ(fromWorker[i], (Received{kDeviceRemoved, static_cast<uintptr_t>(i), -i}));
  }
  for (QThread* thread : threads) EXPECT_EQ(thread, QThread::currentThread());
}

TEST(WindowMessages, SendOnTheUiThreadIsADirectCall) {
  int depth = 0;
  CMessageTarget target;
  target.SetHandler([&](uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
    ++depth;
    // A handler may send to its own window again, as window procedures do.
    if (msg == kDeviceArrived) return SendMessage(target, kDeviceAvailability, wParam, lParam).value + 1;
    return static_cast<intptr_t>(wParam) * 10 + lParam;
  });
  // No event loop runs here, so a kHandled result can only come from a direct call.
  const MessageResult result = SendMessage(target, kDeviceArrived, 4, 2);  // no event loop runs
  EXPECT_EQ(result.status, MessageStatus::kHandled);
  EXPECT_EQ(result.value, 43);
  EXPECT_EQ(depth, 2);
}

TEST(WindowMessages, SendFromAWorkerBlocksUntilTheUiThreadHandledIt) {
  LoopUntilDone loop;
  std::atomic<bool> handled{false};
  CMessageTarget target([&](uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
    EXPECT_EQ(msg, kDeviceArrived);
    // lParam points into the waiting worker's memory.
    *reinterpret_cast<int*>(lParam) = 99;
    handled = true;
    return static_cast<intptr_t>(wParam) + 1;
  });
  MessageResult result;
  int workerValue = 0;
  bool handledBeforeReturn = false;
  CEvent stop;
  std::thread worker([&, handle = target.Handle()] {
    // Expected value is 41 + 1 = 42; handledBeforeReturn then shows that the handler finished
    // before SendMessage returned.
    result = SendMessage(handle, kDeviceArrived, 41, reinterpret_cast<intptr_t>(&workerValue), &stop);
    handledBeforeReturn = handled.load();
    loop.Done();
  });
  // The loop runs on the test thread so the queued send can be delivered; the worker calls Done
  // once its send returns.
  ASSERT_TRUE(loop.Run());
  worker.join();
  EXPECT_EQ(result.status, MessageStatus::kHandled);
  EXPECT_EQ(result.value, 42);
  EXPECT_TRUE(handledBeforeReturn);
  EXPECT_EQ(workerValue, 99);
}

TEST(WindowMessages, StopEventEndsAWorkersSendWhileTheUiThreadIsBusy) {
  int calls = 0;
  CMessageTarget target([&](uint32_t, uintptr_t, intptr_t) -> intptr_t { return ++calls; });
  CEvent stop(CEvent::Mode::kManualReset);
  CEvent sending;
  MessageResult result;
  std::thread worker([&, handle = target.Handle()] {
    sending.Set();
    result = SendMessage(handle, kDeviceArrived, 1, 2, &stop);
  });
  // The UI thread is in a shutdown: it sets the stop event and waits for the
  // worker without processing messages.
  ASSERT_TRUE(sending.Wait(10000));
  stop.Set();
  worker.join();
  EXPECT_EQ(result.status, MessageStatus::kCancelled);

  // The withdrawn message never reaches the handler later.
  DrainEvents();
  EXPECT_EQ(calls, 0);
}

TEST(WindowMessages, AStoppedSendNeverRunsEvenBeforeTheWorkerWakes) {
  // The UI thread sets the stop event and goes straight back to its event
  // loop: the queued message comes up before the worker may have woken to
  // withdraw it. Repeated to meet both orders.
  for (int round = 0; round < 20; ++round) {
    int calls = 0;
    CMessageTarget target([&](uint32_t, uintptr_t, intptr_t) -> intptr_t { return ++calls; });
    CEvent stop(CEvent::Mode::kManualReset);
    CEvent sending;
    MessageResult result;
    std::thread worker([&, handle = target.Handle()] {
      sending.Set();
      result = SendMessage(handle, kDeviceArrived, 1, 2, &stop);
    });
    ASSERT_TRUE(sending.Wait(10000));
    // The short sleep makes it likely the message is queued before stop is set. The 20 rounds vary
    // the timing around that point.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    stop.Set();
    // Draining before the join lets the queued message come up while the worker may still be
    // waking; it must still not reach the handler.
    DrainEvents();
    worker.join();
    // A second drain after the join catches anything left queued once the worker has finished.
    DrainEvents();
    EXPECT_EQ(calls, 0) << "round " << round;
    EXPECT_EQ(result.status, MessageStatus::kCancelled) << "round " << round;
  }
}

TEST(WindowMessages, AHandlerThatHasBegunIsWaitedForEvenWhenStopIsSet) {
  LoopUntilDone loop;
  CEvent stop(CEvent::Mode::kManualReset);
  CMessageTarget target([&](uint32_t, uintptr_t, intptr_t lParam) -> intptr_t {
    // Stop is set only after handling has begun, so the worker must wait and receive kHandled with
    // 7, and its variable must hold 5.
    stop.Set();  // the worker is told to stop while its message is being handled
    *reinterpret_cast<int*>(lParam) = 5;
    return 7;
  });
  MessageResult result;
  int workerValue = 0;
  std::thread worker([&, handle = target.Handle()] {
    result = SendMessage(handle, kDeviceArrived, 0, reinterpret_cast<intptr_t>(&workerValue), &stop);
    loop.Done();
  });
  ASSERT_TRUE(loop.Run());
  worker.join();
  EXPECT_EQ(result.status, MessageStatus::kHandled);
  EXPECT_EQ(result.value, 7);
  EXPECT_EQ(workerValue, 5);
}

TEST(WindowMessages, QueuedMessagesOfADestroyedTargetAreDropped) {
  // The counter is shared so it stays valid after the target, and the lambda's copy inside it, are
  // destroyed.
  auto calls = std::make_shared<int>(0);
  auto target = std::make_unique<CMessageTarget>([calls](uint32_t, uintptr_t, intptr_t) -> intptr_t {
    ++*calls;
    return 0;
  });
  const MessageTargetHandle handle = target->Handle();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(PostMessage(handle, kDeviceArrived, 0, 0));

  // A worker waiting for a send to the target learns that it went away.
  MessageResult result{MessageStatus::kHandled, 1};
  CEvent queued;
  std::thread worker([&] {
    queued.Set();
    result = SendMessage(handle, kDeviceRemoved, 0, 0);
  });
  ASSERT_TRUE(queued.Wait(10000));
  // Whether the send is queued before the target goes or finds it gone, the
  // worker is released with kNoTarget.
  target.reset();
  worker.join();
  EXPECT_EQ(result.status, MessageStatus::kNoTarget);
  DrainEvents();
  EXPECT_EQ(*calls, 0);
  // After destruction the handle reports itself dead, posting returns false, and sends return
  // kNoTarget. A default-constructed handle behaves the same way.
  EXPECT_FALSE(handle.IsAlive());
  EXPECT_FALSE(PostMessage(handle, kDeviceArrived, 0, 0));
  EXPECT_EQ(SendMessage(handle, kDeviceArrived).status, MessageStatus::kNoTarget);
  EXPECT_EQ(SendMessage(MessageTargetHandle(), kDeviceArrived).status, MessageStatus::kNoTarget);
}

TEST(WindowMessages, ATargetMayBeDestroyedInsideItsOwnHandler) {
  std::vector<uint32_t> handled;
  std::unique_ptr<CMessageTarget> target;
  target = std::make_unique<CMessageTarget>([&](uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
    handled.push_back(msg);
    // The target is reset inside its own handler while handling the second message; the third
    // message must then be dropped.
    if (msg == kDeviceRemoved) target.reset();
    return 0;
  });
  const MessageTargetHandle handle = target->Handle();
  ASSERT_TRUE(PostMessage(handle, kDeviceArrived));
  ASSERT_TRUE(PostMessage(handle, kDeviceRemoved));
  ASSERT_TRUE(PostMessage(handle, kDeviceAvailability));
  DrainEvents();
  // Qt's deferred-delete events are processed explicitly before checking that the handle is dead.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(handled, (std::vector<uint32_t>{kDeviceArrived, kDeviceRemoved}));
  EXPECT_FALSE(handle.IsAlive());
}

// Receives messages through the virtual HandleMessage override instead of a handler function. It
// counts kDeviceArrived and returns its wParam, and returns 0 for every other id.
class CountingWindow : public CMessageTarget {
 public:
  int arrivals = 0;

 protected:
  intptr_t HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t) override {
    if (msg != kDeviceArrived) return 0;
    ++arrivals;
    return static_cast<intptr_t>(wParam);
  }
};

TEST(WindowMessages, ADerivedWindowReceivesThroughItsOverride) {
  CountingWindow window;
  // A send of arrival with 3 returns 3 and counts once; a send of removal returns 0; the posted
  // arrival counts after the drain, making 2.
  EXPECT_EQ(SendMessage(window, kDeviceArrived, 3).value, 3);
  EXPECT_EQ(SendMessage(window, kDeviceRemoved, 3).value, 0);
  ASSERT_TRUE(PostMessage(window, kDeviceArrived, 1));
  DrainEvents();
  EXPECT_EQ(window.arrivals, 2);
}

TEST(WindowMessages, HandlesCompareByTarget) {
  CMessageTarget a;
  CMessageTarget b;
  // Handles are equal when taken from the same target. Two default-constructed handles are also
  // equal to each other, and neither is alive.
  EXPECT_TRUE(a.Handle() == a.Handle());
  EXPECT_FALSE(a.Handle() == b.Handle());
  EXPECT_TRUE(MessageTargetHandle() == MessageTargetHandle());
  EXPECT_TRUE(a.Handle().IsAlive());
  EXPECT_FALSE(MessageTargetHandle().IsAlive());
}

}  // namespace
}  // namespace ririr
