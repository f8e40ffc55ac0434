// Window messages between the program's threads: a message target lives on
// the UI thread (the Qt event loop) and receives (message, wParam, lParam)
// triples, posted (queued, first in first out) or sent (a direct call on the
// UI thread; from a worker a blocking call that the worker's stop event can
// cut short). A window of the user interface owns a CMessageTarget, or is
// one; nothing here depends on Qt Widgets.
//
// Message ids are plain numbers: system-defined ones below kWmUser, private
// ones from kWmUser (0x0400) up to 0xBFFF, named ones (see named_messages.h)
// from 0xC000 to 0xFFFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/event.h"

class QObject;
class QThread;

namespace ririr {

inline constexpr uint32_t kWmCopyData = 0x004A;
inline constexpr uint32_t kWmPowerBroadcast = 0x0218;
inline constexpr uint32_t kWmUser = 0x0400;

// lParam of kWmCopyData points to this record for the duration of the call.
// The bytes belong to the sender; a handler that keeps them copies them.
struct CopyDataStruct {
  uintptr_t dwData = 0;        // the sender's kind number
  uint32_t cbData = 0;         // number of bytes at lpData
  const void* lpData = nullptr;
  std::string_view senderTitle;  // the sending window's title; empty when it has none
};

// How a sent message ended.
enum class MessageStatus {
  kHandled,    // the handler ran; MessageResult::value is its result
  kCancelled,  // the sender's stop event was set before the handler began
  kNoTarget,   // the target does not exist (any more)
  kNoWindow,   // no window with that title in this or any other process
  kTimeout,    // nobody answered within the time-out
  kNoBus,      // another process was needed and there is no session bus
  kUnknownMessage,  // the receiver does not take that message name from other programs
  kTooLarge,   // the data is more than one message to another process can carry; nothing was sent
  kFailed,     // the message bus refused the call for another reason
};

struct MessageResult {
  MessageStatus status = MessageStatus::kNoTarget;
  intptr_t value = 0;
  bool Handled() const { return status == MessageStatus::kHandled; }
};

const char* MessageStatusName(MessageStatus status);

using MessageHandler = std::function<intptr_t(uint32_t msg, uintptr_t wParam, intptr_t lParam)>;

namespace detail {
struct TargetCore;
}

// A copyable reference to a message target that any thread may hold and use
// after the target is gone (messages to it are then refused). The stand-in
// for a window handle.
class MessageTargetHandle {
 public:
  MessageTargetHandle() = default;
  // Whether the target still exists (it may be gone an instant later).
  bool IsAlive() const;
  bool operator==(const MessageTargetHandle& other) const;

 private:
  friend class CMessageTarget;
  friend struct detail::TargetCore;
  explicit MessageTargetHandle(std::weak_ptr<detail::TargetCore> core) : core_(std::move(core)) {}
  std::weak_ptr<detail::TargetCore> core_;
};

// Receives messages on the thread that created it (which must run a Qt event
// loop for posted and cross-thread messages to arrive). Either give it a
// handler or derive from it and override HandleMessage. Destroying the target
// drops its queued messages and ends waiting senders with kNoTarget; it may
// be destroyed from inside its own handler.
class CMessageTarget {
 public:
  explicit CMessageTarget(MessageHandler handler = {});
  virtual ~CMessageTarget();
  CMessageTarget(const CMessageTarget&) = delete;
  CMessageTarget& operator=(const CMessageTarget&) = delete;

  MessageTargetHandle Handle() const;

  // Replaces the handler; call on the target's thread.
  void SetHandler(MessageHandler handler);

  // The target's thread and its Qt object, for platform services that tie
  // their own bookkeeping to the target's life.
  QThread* OwnerThread() const;
  QObject* QtObject() const;

 protected:
  // Called on the target's thread for every message. The default calls the
  // handler (0 without one).
  virtual intptr_t HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);

 private:
  friend struct detail::TargetCore;
  std::shared_ptr<detail::TargetCore> core_;
  MessageHandler handler_;
};

// Queues the message for the target; it is handled on the target's thread
// after the messages queued before it. Any thread. False when the target is
// gone.
bool PostMessage(const MessageTargetHandle& target, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
bool PostMessage(const CMessageTarget& target, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);

// Calls the target's handler and returns its result. On the target's own
// thread this is a direct call. From another thread the message is queued
// like a post and the caller blocks until the handler has returned; when
// `stopEvent` is set first, the message is withdrawn and the call returns
// kCancelled at once, so a worker never blocks a shutdown that is waiting for
// it. A handler that has already begun is waited for, because lParam may
// point into the caller's memory.
MessageResult SendMessage(const MessageTargetHandle& target, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0,
                          CEvent* stopEvent = nullptr);
MessageResult SendMessage(const CMessageTarget& target, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0,
                          CEvent* stopEvent = nullptr);

namespace detail {
// SendMessage with a time-out (kWaitForever for none). `keepAlive` owns all
// memory that lParam reaches; with it the caller may leave on time-out or stop
// even while the handler runs, and returns kTimeout or kCancelled.
// Without it a running handler is waited for, as in SendMessage.
MessageResult SendMessageWithLimit(const MessageTargetHandle& target, uint32_t msg, uintptr_t wParam, intptr_t lParam,
                                   CEvent* stopEvent, int timeoutMs, std::shared_ptr<const void> keepAlive);
}  // namespace detail

}  // namespace ririr
