// Named messages: window messages identified by a name, and the message
// paths between the program and other programs of the same user.
//
// Within a process every name gets one id in 0xC000–0xFFFF (the same name
// always the same id). Between processes only the name travels, over the
// D-Bus session bus; each receiving process maps it back to its own id and
// delivers it to its windows through the window-message path:
//
//   bus names   org.ririr.Ezudoror.Window_<hex of the UTF-8 title>, owned by
//               the process whose window has that title (titles of more than
//               100 bytes use "H" + the SHA-256 of the title in hex instead)
//   object      /org/ririr/Ezudoror
//   interface   org.ririr.Ezudoror.Messages
//     signal Broadcast(s name, t wParam, x lParam)       to every window
//     method Post(s title, s name, t wParam, x lParam)   queued, no reply
//     method Send(s title, s name, t wParam, x lParam) -> x
//     method CopyData(s title, s senderTitle, t kind, ay data) -> x
//
// A name a process has not registered is not delivered there (no window of
// it could know the message). lParam crosses as a number; a pointer means
// nothing in another process, which is why data goes by CopyData.
//
// Without a session bus everything keeps working inside the process; what
// would need another process fails with false (or kNoBus), and the debug log
// says so once per CNamedMessageBus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/qt/window_messages.h"

namespace ririr {

inline constexpr uint32_t kFirstNamedMessageId = 0xC000;
inline constexpr uint32_t kLastNamedMessageId = 0xFFFF;

// The id of `name` in this process, registering it on first use; names
// compare without regard to ASCII case. 0 for an empty name or when all ids
// are taken. Any thread.
uint32_t RegisterNamedMessage(std::string_view name);
// The id of a registered name, 0 when it was never registered.
uint32_t FindNamedMessage(std::string_view name);
// Registers a name whose messages carry pointers into this process (lParam
// pointing to a record): they are delivered only within the process, and
// one arriving from the bus is dropped, since another program could hand
// the window any address.
uint32_t RegisterProcessOnlyMessage(std::string_view name);
// The id of a registered name that may come from the bus: 0 when unknown or
// registered process-only.
uint32_t FindBusMessage(std::string_view name);
// The name (as first registered) of a named-message id; empty when unknown.
std::string NamedMessageName(uint32_t id);

inline constexpr const char* kMessagesInterface = "org.ririr.Ezudoror.Messages";
inline constexpr const char* kMessagesObjectPath = "/org/ririr/Ezudoror";
inline constexpr const char* kWindowBusNamePrefix = "org.ririr.Ezudoror.Window_";
inline constexpr const char* kNoSuchWindowError = "org.ririr.Ezudoror.Error.NoSuchWindow";
inline constexpr int kDefaultCopyTimeoutMs = 1500;

// The most bytes one data copy carries to another process. A D-Bus array
// holds at most 64 MiB and libdbus aborts the whole process on a larger one,
// so a copy over this is refused before it is sent; the margin leaves room
// for the call's header and other arguments.
inline constexpr size_t kMaxBusCopyBytes = size_t{64} * 1024 * 1024 - size_t{64} * 1024;

// What the bus answered when a call to another process failed: the D-Bus
// error name (such as org.ririr.Ezudoror.Error.UnknownMessage) and its text.
// Both are empty when the call did not fail with an error reply.
struct BusError {
  std::string name;
  std::string message;
};

// The well-known bus name that the owner of a window titled `title` holds.
std::string WindowBusName(std::string_view title);

// One process's presence on the session bus: its titled windows, the
// broadcasts it receives and the messages it sends. Create it on the UI
// thread after the QCoreApplication; the first one alive is Default().
// Senders may call from any thread.
class CNamedMessageBus {
 public:
  // Connects to the session bus, or to the bus at `busAddress` when given.
  explicit CNamedMessageBus(const std::string& busAddress = {});
  ~CNamedMessageBus();
  CNamedMessageBus(const CNamedMessageBus&) = delete;
  CNamedMessageBus& operator=(const CNamedMessageBus&) = delete;

  static CNamedMessageBus* Default();

  bool IsConnected() const;
  // This connection's unique bus name (":1.42"); empty without a bus.
  std::string UniqueName() const;

  enum class Registration {
    kRegistered,  // reachable by title from this and other processes
    kLocalOnly,   // reachable here and by broadcasts; no bus, or another process owns the title
    kRejected,    // empty title, or a window of this process has it already
  };
  // Lets the target receive broadcasts and messages addressed to `title`
  // until UnregisterWindow or the target's end. UI thread.
  Registration RegisterWindow(std::string_view title, CMessageTarget& target);
  bool UnregisterWindow(std::string_view title);

  // A window of this process with exactly this title (an empty handle if none).
  MessageTargetHandle FindLocalWindow(std::string_view title) const;
  // Whether a window with this title exists here or in another process.
  bool IsWindowPresent(std::string_view title) const;

  // Posts the named message to every registered window of every process of
  // ours; this process's own windows get it only with includeThisProcess.
  // True when the broadcast went out on the bus.
  bool Broadcast(std::string_view name, uintptr_t wParam, intptr_t lParam, bool includeThisProcess = false);

  // Posts the named message to the window with exactly this title, here or
  // in another process. False when there is no such window.
  bool PostToWindow(std::string_view title, std::string_view name, uintptr_t wParam, intptr_t lParam);

  // Sends the named message to the window with this title and waits at most
  // timeoutMs for its handler's result. When the bus answers with an error,
  // `error` (if given) receives it.
  MessageResult SendToWindow(std::string_view title, std::string_view name, uintptr_t wParam, intptr_t lParam,
                             int timeoutMs = kDefaultCopyTimeoutMs, BusError* error = nullptr);

  // Hands `data` with the kind number to the handler of the window with this
  // title as kWmCopyData (lParam = CopyDataStruct*) and returns its result.
  // Never waits longer than timeoutMs; kNoWindow when nobody has the title;
  // kTooLarge, without sending anything, when the window is in another
  // process and `data` is over kMaxBusCopyBytes. When the bus answers with an
  // error, `error` (if given) receives it.
  MessageResult CopyDataToWindow(std::string_view title, uintptr_t kind, std::span<const uint8_t> data,
                                 int timeoutMs = kDefaultCopyTimeoutMs, std::string_view senderTitle = {},
                                 BusError* error = nullptr);

  // Returns once everything sent so far has reached the bus (a program that
  // broadcasts and exits calls it; the destructor does too).
  void Flush();

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ririr
