#include "platform/qt/window_messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <atomic>
#include <mutex>
#include <utility>

namespace ririr {
namespace {

const QEvent::Type kPostedEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kSentEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// One message sent from another thread: shared by the waiting sender and the
// queued event, so that either side may go first.
struct SendCall {
  enum class State { kQueued, kRunning, kDone, kWithdrawn };

  SendCall(uint32_t m, uintptr_t w, intptr_t l, CEvent* stop, std::shared_ptr<const void> keep)
      : msg(m), wParam(w), lParam(l), stopEvent(stop), keepAlive(std::move(keep)) {}

  const uint32_t msg;
  const uintptr_t wParam;
  const intptr_t lParam;
  // The sender's stop event (may be null). Valid while the call is queued:
  // the sender is still waiting inside SendMessage then.
  CEvent* const stopEvent;
  const std::shared_ptr<const void> keepAlive;

  std::mutex mutex;
  State state = State::kQueued;
  MessageResult result;
  CEvent done{CEvent::Mode::kManualReset};

  // Under no lock. Ends the call unless it was withdrawn or ended already.
  void Finish(MessageStatus status, intptr_t value) {
    {
      std::lock_guard lock(mutex);
      if (state == State::kDone || state == State::kWithdrawn) return;
      state = State::kDone;
      result = MessageResult{status, value};
    }
    done.Set();
  }
};

class PostedMessageEvent final : public QEvent {
 public:
  PostedMessageEvent(uint32_t m, uintptr_t w, intptr_t l) : QEvent(kPostedEventType), msg(m), wParam(w), lParam(l) {}
  const uint32_t msg;
  const uintptr_t wParam;
  const intptr_t lParam;
};

class SentMessageEvent final : public QEvent {
 public:
  explicit SentMessageEvent(std::shared_ptr<SendCall> c) : QEvent(kSentEventType), call(std::move(c)) {}
  // Qt deletes queued events of a receiver that goes away; the sender then
  // learns that the target is gone instead of waiting forever.
  ~SentMessageEvent() override { call->Finish(MessageStatus::kNoTarget, 0); }
  const std::shared_ptr<SendCall> call;
};

}  // namespace

namespace detail {

class TargetReceiver;

// Shared between a target and its handles. `receiver` is cleared (under the
// mutex) when the target goes, so a poster either queues before that — and
// the queued event is deleted with the receiver — or sees no receiver.
struct TargetCore {
  std::mutex mutex;
  TargetReceiver* receiver = nullptr;
  QThread* const thread = QThread::currentThread();

  static std::shared_ptr<TargetCore> Lock(const MessageTargetHandle& handle) { return handle.core_.lock(); }
  static intptr_t Dispatch(CMessageTarget& target, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    return target.HandleMessage(msg, wParam, lParam);
  }
  static std::shared_ptr<TargetCore> CoreOf(const CMessageTarget& target) { return target.core_; }

  // Queues an event for the receiver; false (and the event deleted) when
  // the target is gone.
  bool Queue(QEvent* event);
};

// The Qt object through which queued messages reach a target. It outlives
// the target when the target is destroyed inside its own handler.
class TargetReceiver final : public QObject {
 public:
  explicit TargetReceiver(CMessageTarget* target) : owner(target) {}
  // Queued events that Qt deletes with the receiver were posted before this.
  ~TargetReceiver() override { Take(); }

  // An event crosses from the posting thread to the target's inside Qt,
  // where thread checkers cannot see the hand-over; each post releases and
  // each delivery acquires this counter, which makes it explicit.
  void Publish() { published_.fetch_add(1, std::memory_order_release); }
  void Take() const { (void)published_.load(std::memory_order_acquire); }

  bool event(QEvent* e) override {
    Take();
    if (e->type() == kPostedEventType) {
      auto* posted = static_cast<PostedMessageEvent*>(e);
      if (owner != nullptr) Run(posted->msg, posted->wParam, posted->lParam);
      return true;
    }
    if (e->type() == kSentEventType) {
      const std::shared_ptr<SendCall>& call = static_cast<SentMessageEvent*>(e)->call;
      {
        std::lock_guard lock(call->mutex);
        if (call->state != SendCall::State::kQueued) return true;  // withdrawn by the sender
        if (owner == nullptr) return true;  // the event's destructor reports kNoTarget
        // A sender stopped before its message came up never has it run, even
        // when it has not woken yet to withdraw the message itself.
        if (call->stopEvent != nullptr && call->stopEvent->IsSet()) {
          call->state = SendCall::State::kWithdrawn;
          return true;
        }
        call->state = SendCall::State::kRunning;
      }
      const intptr_t value = Run(call->msg, call->wParam, call->lParam);
      call->Finish(MessageStatus::kHandled, value);
      return true;
    }
    return QObject::event(e);
  }

  intptr_t Run(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    ++depth;
    const intptr_t value = TargetCore::Dispatch(*owner, msg, wParam, lParam);
    --depth;
    return value;
  }

  CMessageTarget* owner;  // null once the target is destroyed
  int depth = 0;          // handlers of this target running on the stack

 private:
  std::atomic<uint64_t> published_{0};
};

bool TargetCore::Queue(QEvent* event) {
  std::lock_guard lock(mutex);
  if (receiver == nullptr) {
    delete event;
    return false;
  }
  receiver->Publish();
  QCoreApplication::postEvent(receiver, event);
  return true;
}

}  // namespace detail

const char* MessageStatusName(MessageStatus status) {
  switch (status) {
    case MessageStatus::kHandled: return "handled";
    case MessageStatus::kCancelled: return "cancelled";
    case MessageStatus::kNoTarget: return "no target";
    case MessageStatus::kNoWindow: return "no such window";
    case MessageStatus::kTimeout: return "time-out";
    case MessageStatus::kNoBus: return "no session bus";
    case MessageStatus::kUnknownMessage: return "unknown message";
    case MessageStatus::kTooLarge: return "too large";
    case MessageStatus::kFailed: return "failed";
  }
  return "unknown";
}

bool MessageTargetHandle::IsAlive() const {
  const auto core = core_.lock();
  if (!core) return false;
  std::lock_guard lock(core->mutex);
  return core->receiver != nullptr;
}

bool MessageTargetHandle::operator==(const MessageTargetHandle& other) const {
  return !core_.owner_before(other.core_) && !other.core_.owner_before(core_);
}

CMessageTarget::CMessageTarget(MessageHandler handler)
    : core_(std::make_shared<detail::TargetCore>()), handler_(std::move(handler)) {
  core_->receiver = new detail::TargetReceiver(this);
}

CMessageTarget::~CMessageTarget() {
  detail::TargetReceiver* receiver;
  {
    std::lock_guard lock(core_->mutex);
    receiver = std::exchange(core_->receiver, nullptr);
  }
  receiver->owner = nullptr;
  if (receiver->depth > 0) {
    // A handler of this target is still on the stack; its receiver must
    // outlive it. Messages still queued find no owner and are dropped.
    receiver->deleteLater();
  } else {
    delete receiver;  // deletes the queued messages with it
  }
}

MessageTargetHandle CMessageTarget::Handle() const { return MessageTargetHandle(core_); }

void CMessageTarget::SetHandler(MessageHandler handler) { handler_ = std::move(handler); }

QThread* CMessageTarget::OwnerThread() const { return core_->thread; }

QObject* CMessageTarget::QtObject() const {
  std::lock_guard lock(core_->mutex);
  return core_->receiver;
}

intptr_t CMessageTarget::HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  return handler_ ? handler_(msg, wParam, lParam) : 0;
}

bool PostMessage(const MessageTargetHandle& target, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  const auto core = detail::TargetCore::Lock(target);
  return core && core->Queue(new PostedMessageEvent(msg, wParam, lParam));
}

bool PostMessage(const CMessageTarget& target, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  return PostMessage(target.Handle(), msg, wParam, lParam);
}

MessageResult SendMessage(const MessageTargetHandle& target, uint32_t msg, uintptr_t wParam, intptr_t lParam,
                          CEvent* stopEvent) {
  return detail::SendMessageWithLimit(target, msg, wParam, lParam, stopEvent, kWaitForever, nullptr);
}

MessageResult SendMessage(const CMessageTarget& target, uint32_t msg, uintptr_t wParam, intptr_t lParam,
                          CEvent* stopEvent) {
  return SendMessage(target.Handle(), msg, wParam, lParam, stopEvent);
}

namespace detail {

MessageResult SendMessageWithLimit(const MessageTargetHandle& target, uint32_t msg, uintptr_t wParam, intptr_t lParam,
                                   CEvent* stopEvent, int timeoutMs, std::shared_ptr<const void> keepAlive) {
  const auto core = TargetCore::Lock(target);
  if (!core) return {MessageStatus::kNoTarget, 0};

  if (QThread::currentThread() == core->thread) {
    // The target's own thread: a direct call, as a window procedure would be.
    TargetReceiver* receiver;
    {
      std::lock_guard lock(core->mutex);
      receiver = core->receiver;
    }
    if (receiver == nullptr || receiver->owner == nullptr) return {MessageStatus::kNoTarget, 0};
    return {MessageStatus::kHandled, receiver->Run(msg, wParam, lParam)};
  }

  auto call = std::make_shared<SendCall>(msg, wParam, lParam, stopEvent, std::move(keepAlive));
  if (!core->Queue(new SentMessageEvent(call))) return {MessageStatus::kNoTarget, 0};

  const int which = WaitForAny({&call->done, stopEvent}, timeoutMs);
  if (which != 0) {
    const MessageStatus gaveUp = which < 0 ? MessageStatus::kTimeout : MessageStatus::kCancelled;
    std::unique_lock lock(call->mutex);
    if (call->state == SendCall::State::kWithdrawn) return {gaveUp, 0};  // the receiver saw the stop first
    if (call->state == SendCall::State::kQueued || (call->state == SendCall::State::kRunning && call->keepAlive)) {
      call->state = SendCall::State::kWithdrawn;
      return {gaveUp, 0};
    }
    lock.unlock();
    // The handler runs and may read lParam: wait for it to return.
    call->done.Wait(kWaitForever);
  }
  std::lock_guard lock(call->mutex);
  return call->result;
}

}  // namespace detail
}  // namespace ririr
