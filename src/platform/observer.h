// A subject that hands one kind of value to every receiver subscribed to it,
// and the receivers' side of the subscription.
//
// The observer keeps its receivers in the order they subscribed and calls
// them in that order. A receiver keeps the observers it is subscribed to, so
// that it can leave them all: a ReceiverImpl that goes away unsubscribes
// itself, and an ObserverImpl that goes away forgets its receivers, so
// neither side is ever left holding a pointer to the other after it is gone.
//
// Every operation of an observer holds its lock (a recursive one: a receiver
// may subscribe or unsubscribe receivers, itself included, while it is being
// called). A receiver that is called from another thread than the one that
// destroys it must unsubscribe (UnsubscribeAll) at the start of its own
// destructor, before the members its Receive uses are gone; the base
// destructor does it as well, but only after the derived parts are gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace ririr {

template <typename ReturnT, typename ParamT>
class ReceiverImplBase;

template <typename ReturnT, typename ParamT>
class ObserverImplBase {
 public:
  virtual ~ObserverImplBase() = default;
  virtual void AddReceiver(ReceiverImplBase<ReturnT, ParamT>* receiver) = 0;
  virtual void RemoveReceiver(ReceiverImplBase<ReturnT, ParamT>* receiver) = 0;
  // Calls every receiver's Receive, in the order they subscribed; returns
  // how many were called.
  virtual size_t Broadcast(ParamT param) = 0;
  // Calls every receiver's Respond, in the same order; returns how many
  // were called.
  virtual size_t Notify(ParamT param) = 0;
};

template <typename ReturnT, typename ParamT>
class ReceiverImplBase {
 public:
  virtual ~ReceiverImplBase() = default;
  // Records an observer this receiver is subscribed to; returns how many it
  // has recorded (the observer calls this).
  virtual int AddObserver(ObserverImplBase<ReturnT, ParamT>* observer) = 0;
  // Forgets an observer (the observer calls this when it lets the receiver go).
  virtual void RemoveObserver(ObserverImplBase<ReturnT, ParamT>* observer) = 0;
  virtual ReturnT Receive(ParamT /*param*/) { return ReturnT{}; }
  virtual ReturnT Respond(ParamT /*param*/) { return ReturnT{}; }
};

template <typename ReturnT, typename ParamT>
class ObserverImpl : public ObserverImplBase<ReturnT, ParamT> {
 public:
  using Receiver = ReceiverImplBase<ReturnT, ParamT>;

  ObserverImpl() = default;
  ObserverImpl(const ObserverImpl&) = delete;
  ObserverImpl& operator=(const ObserverImpl&) = delete;

  // The receivers that are still subscribed forget this observer.
  ~ObserverImpl() override {
    std::map<uint64_t, Receiver*> receivers;
    {
      std::lock_guard lock(mutex_);
      receivers.swap(receivers_);
    }
    for (auto& [order, receiver] : receivers) receiver->RemoveObserver(this);
  }

  // The process-wide observer of this kind of value, made on first use and
  // kept for the rest of the process (receivers that outlive static
  // destruction can still leave it).
  static ObserverImpl& Instance() {
    static ObserverImpl* const instance = new ObserverImpl;
    return *instance;
  }

  // Subscribes a receiver once; a second call for the same one does nothing.
  void AddReceiver(Receiver* receiver) override {
    if (receiver == nullptr) return;
    std::lock_guard lock(mutex_);
    for (const auto& [order, known] : receivers_) {
      if (known == receiver) return;
    }
    receivers_.emplace(nextOrder_++, receiver);
    receiver->AddObserver(this);
  }

  void RemoveReceiver(Receiver* receiver) override {
    if (receiver == nullptr) return;
    std::lock_guard lock(mutex_);
    bool found = false;
    for (auto it = receivers_.begin(); it != receivers_.end();) {
      if (it->second == receiver) {
        it = receivers_.erase(it);
        found = true;
      } else {
        ++it;
      }
    }
    if (found) receiver->RemoveObserver(this);
  }

  size_t Broadcast(ParamT param) override {
    return CallEach([&param](Receiver& receiver) { receiver.Receive(param); });
  }

  size_t Notify(ParamT param) override {
    return CallEach([&param](Receiver& receiver) { receiver.Respond(param); });
  }

  size_t ReceiverCount() const {
    std::lock_guard lock(mutex_);
    return receivers_.size();
  }

  bool HasReceiver(const Receiver* receiver) const {
    std::lock_guard lock(mutex_);
    for (const auto& [order, known] : receivers_) {
      if (known == receiver) return true;
    }
    return false;
  }

 private:
  // Calls `call` for each receiver subscribed when the call began that is
  // still subscribed when its turn comes (a receiver may unsubscribe or
  // destroy another one from its Receive).
  template <typename Call>
  size_t CallEach(Call call) {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<uint64_t, Receiver*>> snapshot(receivers_.begin(), receivers_.end());
    size_t called = 0;
    for (const auto& [order, receiver] : snapshot) {
      const auto it = receivers_.find(order);
      if (it == receivers_.end() || it->second != receiver) continue;
      call(*receiver);
      ++called;
    }
    return called;
  }

  mutable std::recursive_mutex mutex_;
  std::map<uint64_t, Receiver*> receivers_;  // by order of subscription
  uint64_t nextOrder_ = 0;
};

template <typename ReturnT, typename ParamT>
class ReceiverImpl : public ReceiverImplBase<ReturnT, ParamT> {
 public:
  using Observer = ObserverImplBase<ReturnT, ParamT>;

  ReceiverImpl() = default;
  ReceiverImpl(const ReceiverImpl&) = delete;
  ReceiverImpl& operator=(const ReceiverImpl&) = delete;

  ~ReceiverImpl() override { UnsubscribeAll(); }

  int AddObserver(Observer* observer) override {
    std::lock_guard lock(mutex_);
    observers_.emplace(counter_++, observer);
    return static_cast<int>(observers_.size());
  }

  void RemoveObserver(Observer* observer) override {
    std::lock_guard lock(mutex_);
    for (auto it = observers_.begin(); it != observers_.end();) {
      it = it->second == observer ? observers_.erase(it) : std::next(it);
    }
  }

  // Leaves every observer this receiver is subscribed to.
  void UnsubscribeAll() {
    std::map<int, Observer*> observers;
    {
      std::lock_guard lock(mutex_);
      observers = observers_;
    }
    // Each observer calls RemoveObserver back, which empties the map.
    for (auto& [key, observer] : observers) observer->RemoveReceiver(this);
    std::lock_guard lock(mutex_);
    observers_.clear();
  }

  size_t ObserverCount() const {
    std::lock_guard lock(mutex_);
    return observers_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::map<int, Observer*> observers_;  // by the counter value at subscription
  int counter_ = 0;
};

}  // namespace ririr
