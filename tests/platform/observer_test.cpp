// The observer and its receivers: calls in the order of subscription, one
// subscription per receiver, and no pointer left behind when either side
// goes away — also when a receiver goes away while a broadcast is under way.
#include "platform/observer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ririr {
namespace {

using Observer = ObserverImpl<int, std::string>;
using Receiver = ReceiverImpl<int, std::string>;

// Test receiver that appends "<name> receives/responds <param>" to a log owned by the test, so
// calls across receivers can be checked as one ordered vector. Receive returns 1 and Respond 2,
// which tells an override apart from the base forms that return 0.
class Recorder : public Receiver {
 public:
  // The log is borrowed, not owned: the vector must outlive the Recorder.
  Recorder(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  int Receive(std::string param) override {
    log_->push_back(name_ + " receives " + param);
    // Runs after the log entry, so a test can make a receiver remove itself or destroy another
    // receiver in mid-broadcast while the log still shows this call.
    if (onReceive) onReceive();
    return 1;
  }
  int Respond(std::string param) override {
    log_->push_back(name_ + " responds " + param);
    return 2;
  }
  // Empty unless a test needs a side effect during a broadcast.
  std::function<void()> onReceive;

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

TEST(ObserverTest, BroadcastAndNotifyReachEveryReceiverInSubscriptionOrder) {
  std::vector<std::string> log;
  Observer observer;
  // Declared before "a" and subscribed first, so the log order below follows subscription order,
  // not names.
  Recorder second(&log, "b");
  Recorder first(&log, "a");
  observer.AddReceiver(&second);
  observer.AddReceiver(&first);
  observer.AddReceiver(&second);  // once only
  // The repeated add changed neither the observer's receiver count nor the receiver's observer
  // count.
  EXPECT_EQ(observer.ReceiverCount(), 2u);
  EXPECT_EQ(second.ObserverCount(), 1u);

  // Broadcast calls Receive and Notify calls Respond; each returns how many receivers it reached.
  EXPECT_EQ(observer.Broadcast("x"), 2u);
  EXPECT_EQ(observer.Notify("y"), 2u);
  EXPECT_EQ(log, (std::vector<std::string>{"b receives x", "a receives x", "b responds y", "a responds y"}));
}

TEST(ObserverTest, TheBaseFormsOfReceiveAndRespondDoNothing) {
  // The calls go through the base type, so what is checked is the base behaviour of a plain
  // Receiver: both return 0.
  ReceiverImplBase<int, std::string>* plain = nullptr;
  Receiver receiver;
  plain = &receiver;
  EXPECT_EQ(plain->Receive("x"), 0);
  EXPECT_EQ(plain->Respond("x"), 0);
}

TEST(ObserverTest, ARemovedReceiverIsNotCalledAndForgetsTheObserver) {
  std::vector<std::string> log;
  Observer observer;
  Recorder a(&log, "a");
  Recorder b(&log, "b");
  observer.AddReceiver(&a);
  observer.AddReceiver(&b);
  // Removal is two-sided: the observer drops a, and a drops the observer.
  observer.RemoveReceiver(&a);
  EXPECT_EQ(a.ObserverCount(), 0u);
  EXPECT_FALSE(observer.HasReceiver(&a));
  EXPECT_EQ(observer.Broadcast("x"), 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"b receives x"}));
}

TEST(ObserverTest, AReceiverDestroyedBeforeABroadcastHasLeftTheObserver) {
  std::vector<std::string> log;
  Observer observer;
  Recorder kept(&log, "kept");
  auto gone = std::make_unique<Recorder>(&log, "gone");
  observer.AddReceiver(gone.get());
  observer.AddReceiver(&kept);
  // Saved before the reset so HasReceiver can be asked about an address that no longer holds an
  // object; it is only compared.
  const Receiver* address = gone.get();
  // The receiver's destructor takes it off the observer, so kept is the only one left.
  gone.reset();
  EXPECT_FALSE(observer.HasReceiver(address));
  EXPECT_EQ(observer.ReceiverCount(), 1u);
  EXPECT_EQ(observer.Broadcast("x"), 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"kept receives x"}));
}

TEST(ObserverTest, AReceiverOnSeveralObserversLeavesThemAll) {
  Observer one;
  Observer two;
  auto receiver = std::make_unique<Receiver>();
  one.AddReceiver(receiver.get());
  two.AddReceiver(receiver.get());
  EXPECT_EQ(receiver->ObserverCount(), 2u);
  // One destruction leaves both observers.
  receiver.reset();
  EXPECT_EQ(one.ReceiverCount(), 0u);
  EXPECT_EQ(two.ReceiverCount(), 0u);
}

TEST(ObserverTest, AnObserverDestroyedFirstIsForgottenByItsReceivers) {
  Receiver receiver;
  {
    Observer observer;
    observer.AddReceiver(&receiver);
    EXPECT_EQ(receiver.ObserverCount(), 1u);
  }
  // The observer's destructor told the receiver it was gone.
  EXPECT_EQ(receiver.ObserverCount(), 0u);
  // Leaving now touches no observer (a dangling one would fail under ASan).
  receiver.UnsubscribeAll();
}

TEST(ObserverTest, AReceiverDestroyedByAnotherDuringABroadcastIsNotCalled) {
  std::vector<std::string> log;
  Observer observer;
  Recorder first(&log, "first");
  auto second = std::make_unique<Recorder>(&log, "second");
  Recorder third(&log, "third");
  observer.AddReceiver(&first);
  observer.AddReceiver(second.get());
  observer.AddReceiver(&third);
  // While the broadcast is between first and third, first destroys second; second must be skipped
  // and third still reached, so the count is 2.
  first.onReceive = [&] { second.reset(); };
  EXPECT_EQ(observer.Broadcast("x"), 2u);
  EXPECT_EQ(log, (std::vector<std::string>{"first receives x", "third receives x"}));
}

TEST(ObserverTest, AReceiverMayLeaveWhileItIsCalled) {
  std::vector<std::string> log;
  Observer observer;
  Recorder once(&log, "once");
  // The receiver removes itself inside its own Receive; the first broadcast completes and the
  // second reaches no one.
  once.onReceive = [&] { observer.RemoveReceiver(&once); };
  observer.AddReceiver(&once);
  observer.Broadcast("1");
  observer.Broadcast("2");
  EXPECT_EQ(log, (std::vector<std::string>{"once receives 1"}));
}

TEST(ObserverTest, TheProcessWideObserverIsOneObjectMadeOnFirstUse) {
  Observer& a = Observer::Instance();
  Observer& b = Observer::Instance();
  EXPECT_EQ(&a, &b);
  Receiver receiver;
  a.AddReceiver(&receiver);
  EXPECT_TRUE(b.HasReceiver(&receiver));
  // The process-wide instance outlives this test, so the local receiver is taken off it before it
  // goes.
  a.RemoveReceiver(&receiver);
}

// Receivers come and go on other threads while broadcasts run: none is
// called after it left (the receiver checks that it is alive when called).
TEST(ObserverTest, ReceiversLeavingOnOtherThreadsAreNeverCalledAfterwards) {
  // Records any Receive that arrives after its destructor has begun.
  struct Checked : Receiver {
    explicit Checked(std::atomic<int>* failures) : failures_(failures) {}
    ~Checked() override {
      UnsubscribeAll();  // before `alive_` goes, as a receiver on other threads must
      // Turns false only after unsubscribing, so a call that sees false came after the receiver
      // had left.
      alive_ = false;
    }
    int Receive(std::string) override {
      // The counter is atomic because Receive runs on the broadcasting main thread while receivers
      // are made and destroyed on churn.
      if (!alive_) ++*failures_;
      return 1;
    }
    std::atomic<bool> alive_{true};
    std::atomic<int>* failures_;
  };
  Observer observer;
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  // Each of 2000 receivers joins and is destroyed at once, racing the broadcasts on the main
  // thread.
  std::thread churn([&] {
    for (int i = 0; i < 2000; ++i) {
      auto receiver = std::make_unique<Checked>(&failures);
      observer.AddReceiver(receiver.get());
      receiver.reset();
    }
    // Set after the loop, so broadcasts keep running through the whole churn.
    stop = true;
  });
  while (!stop) observer.Broadcast("x");
  churn.join();
  // Every receiver left when destroyed, so none is left.
  EXPECT_EQ(observer.ReceiverCount(), 0u);
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace ririr
