/*
 * Checks the named-message registry and CNamedMessageBus. Names map to ids in a fixed range,
 * windows register under titles, and messages are posted, sent, broadcast or copied as data to
 * titled windows, either within the process or over the D-Bus session bus. RecordingWindow
 * collects what a window receives and runs the event loop until a given count has arrived.
 * RemoteWindow puts a second bus participant on its own thread, so a call that blocks the test
 * thread can still be answered there. Tests that need a bus skip when DBUS_SESSION_BUS_ADDRESS is
 * unset. The bus-less tests point the bus at a socket path that does not exist.
 */
#include "platform/qt/named_messages.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qt_test_util.h"
#include "support/log_capture.h"

namespace ririr {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using testing::DrainEvents;
using testing::LogCapture;
using testing::LoopUntilDone;
using Registration = CNamedMessageBus::Registration;

// These names are shared by several tests. A receiver delivers a bus message only if the name is
// registered in its own process, which is why the bus tests register them first.
constexpr const char* kGameStart = "Game_Start";
constexpr const char* kGameEnd = "Game_End";
constexpr const char* kLightRequest = "{7C21B04E-5D3A-4f8e-A61C-2B9E4D07AF17}";

// A variable that is set but empty counts as no bus, just like an unset one.
bool HaveSessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address != nullptr && *address != '\0';
}

// This is a macro rather than a function because GTEST_SKIP returns from the test body itself. Use
// it as the first statement of a test.
#define REQUIRE_SESSION_BUS() \
  if (!HaveSessionBus()) GTEST_SKIP() << "needs a session bus (the test runs under dbus-run-session)"

// One received message. The id is resolved back to its name, so expectations compare names rather
// than ids that vary from process to process. The defaulted == lets whole vectors be compared.
struct Got {
  std::string name;
  uintptr_t wParam;
  intptr_t lParam;
  bool operator==(const Got&) const = default;
};

// A titled window that records the named messages it receives and ends a
// wait when the expected count is reached.
class RecordingWindow {
 public:
  // The handler returns wParam + lParam, so a sender can check that the result came back:
  // SendToWindow with 5 and 6 yields 11. It ends the loop only while a wait is active and the
  // total count has been reached.
  RecordingWindow()
      : target_([this](uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
          got.push_back({NamedMessageName(msg), wParam, lParam});
          if (loop_ && got.size() >= expected_) loop_->Done();
          return static_cast<intptr_t>(wParam) + lParam;
        }) {}

  // Runs the event loop until `count` messages have arrived in all.
  bool WaitFor(size_t count) {
    // Without this early return, the loop would start after the last expected message had already
    // been handled, and nothing later would call Done.
    if (got.size() >= count) return true;
    LoopUntilDone loop;
    loop_ = &loop;
    expected_ = count;
    const bool done = loop.Run();
    // Clears the pointer so that a message arriving after the wait never calls Done on a loop
    // object that is gone.
    loop_ = nullptr;
    return done;
  }

  CMessageTarget& Target() { return target_; }
  std::vector<Got> got;

 private:
  CMessageTarget target_;
  LoopUntilDone* loop_ = nullptr;
  size_t expected_ = 0;
};

// Another participant on the bus with a window, running on a thread of its
// own so that a call that blocks the test's thread can still be answered.
// Work reaches that thread as sent window messages.
class RemoteWindow {
 public:
  // All of the participant's objects are created on the new thread. The constructor blocks on
  // ready_ until the title's registration result is known, so the caller can read registration as
  // soon as construction returns.
  RemoteWindow(std::string title, MessageHandler handler) {
    thread_ = std::thread([this, title = std::move(title), handler = std::move(handler)]() mutable {
      QEventLoop loop;
      // lParam carries the address of the std::function that Run was given. Calling it here
      // executes that work on the participant's thread.
      CMessageTarget runner([](uint32_t, uintptr_t, intptr_t lParam) -> intptr_t {
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 0;
      });
      runner_ = runner.Handle();
      loop_ = &loop;
      bus_ = std::make_unique<CNamedMessageBus>();
      window_ = std::make_unique<CMessageTarget>(std::move(handler));
      registration = bus_->RegisterWindow(title, *window_);
      // Signalled only after runner_, loop_ and registration are set, so the owning thread reads
      // finished values.
      ready_.Set();
      loop.exec();
    });
    ready_.Wait(kWaitForever);
  }
  ~RemoteWindow() {
    // The teardown runs on the participant's thread: the window first, then the bus, then quit.
    // loop.exec then returns, and join can finish.
    Run([this] {
      window_.reset();
      bus_.reset();
      loop_->quit();
    });
    thread_.join();
  }

  // Set on the participant's thread before ready_ fires. kRejected stays only if RegisterWindow
  // returned it.
  Registration registration = Registration::kRejected;

 private:
  void Run(const std::function<void()>& work) {
    // The runner ignores the message number and wParam; only lParam, the address of the work,
    // matters.
    SendMessage(runner_, kWmUser, 0, reinterpret_cast<intptr_t>(&work));
  }

  CEvent ready_;
  std::thread thread_;
  MessageTargetHandle runner_;
  QEventLoop* loop_ = nullptr;
  std::unique_ptr<CNamedMessageBus> bus_;
  std::unique_ptr<CMessageTarget> window_;
};

// --- ids and names ----------------------------------------------------------------

TEST(NamedMessageIds, SameNameSameIdDistinctNamesDistinctIdsInTheNamedRange) {
  // A mixed set of names: a title, a braced name, a hook name and two game names. Each new id is
  // compared with every earlier one to show that the ids are distinct.
  const char* names[] = {"Ririr ezudoror", kLightRequest, "WM_HOOK_KEY_SINGLEKEY_MSG", kGameStart, kGameEnd};
  std::vector<uint32_t> ids;
  for (const char* name : names) {
    const uint32_t id = RegisterNamedMessage(name);
    EXPECT_GE(id, kFirstNamedMessageId) << name;
    EXPECT_LE(id, kLastNamedMessageId) << name;
    EXPECT_EQ(RegisterNamedMessage(name), id) << name;
    EXPECT_EQ(FindNamedMessage(name), id) << name;
    EXPECT_EQ(NamedMessageName(id), name);
    for (const uint32_t other : ids) EXPECT_NE(other, id) << name;
    ids.push_back(id);
  }
}

// Lookups ignore case. The name kept is the spelling used at first registration, so
// NamedMessageName still gives "Game_Kill" after "GAME_KILL" has been registered.
TEST(NamedMessageIds, NamesCompareWithoutCaseAndKeepTheFirstSpelling) {
  const uint32_t id = RegisterNamedMessage("Game_Kill");
  EXPECT_EQ(RegisterNamedMessage("GAME_KILL"), id);
  EXPECT_EQ(FindNamedMessage("game_kill"), id);
  EXPECT_EQ(NamedMessageName(id), "Game_Kill");
}

TEST(NamedMessageIds, EmptyAndUnknownNamesAndIds) {
  // An empty name gets 0, the same value FindNamedMessage uses for "not found".
  EXPECT_EQ(RegisterNamedMessage(""), 0u);
  EXPECT_EQ(FindNamedMessage("never registered anywhere"), 0u);
  // Ids without a registered name give an empty string, including 0 and the range's last id.
  EXPECT_EQ(NamedMessageName(0), "");
  EXPECT_EQ(NamedMessageName(0x0C12), "");
  EXPECT_EQ(NamedMessageName(kLastNamedMessageId), "");
}

TEST(NamedMessageIds, WindowBusNamesAreValidAndDistinct) {
  // The bus name is the fixed prefix followed by a form of the title built only from characters
  // that D-Bus accepts.
  EXPECT_EQ(WindowBusName("Ririr ezudoror"), "org.ririr.Ezudoror.Window_526972697220657a75646f726f72");
  EXPECT_EQ(WindowBusName("WorkTool"), "org.ririr.Ezudoror.Window_576f726b546f6f6c");
  const std::string longTitle(150, 'x');
  const std::string longName = WindowBusName(longTitle);
  // A long title does not lengthen the name. A 150-character title gives the prefix, one separator
  // and 64 characters, and a title differing only at its end still gives a different name.
  EXPECT_EQ(longName.size(), std::string(kWindowBusNamePrefix).size() + 1 + 64);
  EXPECT_NE(longName, WindowBusName(longTitle + "y"));
  // A non-ASCII title and a long title must both come out within the 255-character D-Bus limit,
  // using only letters, digits, underscores and dots.
  for (const auto& name : {WindowBusName("语言 ✓"), longName}) {
    EXPECT_LE(name.size(), 255u);
    for (const char c : name) {
      EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.')
          << name;
    }
  }
}

// --- without a bus ------------------------------------------------------------------

TEST(NamedMessagesWithoutBus, EverythingLocalWorksAndCrossProcessFailsCleanlyLoggedOnce) {
  // The capture outlives the bus, so a message logged while the bus exists or as it is destroyed
  // is counted. It must appear exactly once, even though several calls fail.
  LogCapture log;
  {
    // A socket path that does not exist yields an unconnected bus with no unique name.
    CNamedMessageBus bus("unix:path=/nonexistent/ririr-no-bus");
    EXPECT_FALSE(bus.IsConnected());
    EXPECT_EQ(bus.UniqueName(), "");

    RecordingWindow window;
    // Without a bus, a title registers only within the process. The same title a second time and
    // an empty title are both rejected.
    EXPECT_EQ(bus.RegisterWindow("Ririr ezudoror", window.Target()), Registration::kLocalOnly);
    EXPECT_EQ(bus.RegisterWindow("Ririr ezudoror", window.Target()), Registration::kRejected);
    EXPECT_EQ(bus.RegisterWindow("", window.Target()), Registration::kRejected);

    // Local paths deliver.
    EXPECT_TRUE(bus.PostToWindow("Ririr ezudoror", "Ririr ezudoror", 0, 1));
    // Returns false because nothing went over the bus. With includeThisProcess set, the local
    // window still receives the message.
    EXPECT_FALSE(bus.Broadcast(kGameStart, 2, 3, /*includeThisProcess=*/true));
    ASSERT_TRUE(window.WaitFor(2));
    EXPECT_EQ(window.got, (std::vector<Got>{{"Ririr ezudoror", 0, 1}, {kGameStart, 2, 3}}));
    // The recording handler returns 5 + 6 = 11 through the local send.
    EXPECT_EQ(bus.SendToWindow("Ririr ezudoror", kGameEnd, 5, 6).value, 11);
    EXPECT_TRUE(bus.IsWindowPresent("Ririr ezudoror"));

    // Other processes cannot be reached.
    EXPECT_FALSE(bus.PostToWindow("WorkTool", kGameEnd, 0, 0));
    // kNoBus tells "no bus at all" apart from "no such window".
    EXPECT_EQ(bus.SendToWindow("WorkTool", kGameEnd, 0, 0).status, MessageStatus::kNoBus);
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(bus.CopyDataToWindow("WorkTool", 5, bytes).status, MessageStatus::kNoBus);
    EXPECT_FALSE(bus.IsWindowPresent("WorkTool"));
  }
  EXPECT_EQ(log.CountContaining("no D-Bus session bus"), 1);
}

TEST(NamedMessagesWithoutBus, LocalDataCopyHandsBytesKindAndSender) {
  CNamedMessageBus bus("unix:path=/nonexistent/ririr-no-bus");
  std::vector<uint8_t> received;
  uintptr_t kind = 0;
  std::string sender;
  // The record behind lParam is only read inside the handler, so the bytes and sender title are
  // copied out before it returns.
  CMessageTarget window([&](uint32_t msg, uintptr_t, intptr_t lParam) -> intptr_t {
    if (msg != kWmCopyData) return -1;
    const auto* copy = reinterpret_cast<const CopyDataStruct*>(lParam);
    const auto* data = static_cast<const uint8_t*>(copy->lpData);
    received.assign(data, data + copy->cbData);
    kind = copy->dwData;
    sender = std::string(copy->senderTitle);
    return 77;
  });
  ASSERT_EQ(bus.RegisterWindow("Ririr ezudororAUDIORECORD", window), Registration::kLocalOnly);
  const std::vector<uint8_t> bytes = {10, 0, 0, 0, 20, 0, 0, 0};
  // Kind 10, a 1500 ms wait and a sender title, all of which the handler must see unchanged.
  const MessageResult result = bus.CopyDataToWindow("Ririr ezudororAUDIORECORD", 10, bytes, 1500, "Ririr ezudoror");
  EXPECT_EQ(result.status, MessageStatus::kHandled);
  EXPECT_EQ(result.value, 77);
  EXPECT_EQ(received, bytes);
  EXPECT_EQ(kind, 10u);
  EXPECT_EQ(sender, "Ririr ezudoror");
}

// --- over the session bus, between connections ----------------------------------------

TEST(NamedMessagesOnBus, BroadcastReachesOtherParticipantsButNotTheSender) {
  REQUIRE_SESSION_BUS();
  RegisterNamedMessage(kGameStart);
  RegisterNamedMessage(kGameEnd);
  // Two buses in one process act as separate participants, each with its own unique name.
  CNamedMessageBus a;
  CNamedMessageBus b;
  ASSERT_TRUE(a.IsConnected());
  ASSERT_TRUE(b.IsConnected());
  EXPECT_NE(a.UniqueName(), b.UniqueName());
  RecordingWindow windowA;
  RecordingWindow windowB;
  ASSERT_EQ(a.RegisterWindow("Window A", windowA.Target()), Registration::kRegistered);
  ASSERT_EQ(b.RegisterWindow("Window B", windowB.Target()), Registration::kRegistered);

  // A negative lParam must cross the bus unchanged.
  ASSERT_TRUE(a.Broadcast(kGameStart, 2, -7));
  ASSERT_TRUE(windowB.WaitFor(1));
  // B answers after receiving; had A seen its own broadcast, it would have
  // arrived before B's.
  ASSERT_TRUE(b.Broadcast(kGameEnd, 0xFFFFFFFFull, -1));
  ASSERT_TRUE(windowA.WaitFor(1));
  // Delivers anything still queued, so an extra message, such as A receiving its own broadcast,
  // would show up in got.
  DrainEvents();
  EXPECT_EQ(windowB.got, (std::vector<Got>{{kGameStart, 2, -7}}));
  EXPECT_EQ(windowA.got, (std::vector<Got>{{kGameEnd, 0xFFFFFFFFull, -1}}));

  // Asked to, the sender's own windows get it as well.
  ASSERT_TRUE(a.Broadcast(kGameStart, 9, 9, /*includeThisProcess=*/true));
  ASSERT_TRUE(windowA.WaitFor(2));
  ASSERT_TRUE(windowB.WaitFor(2));
  EXPECT_EQ(windowA.got.back(), (Got{kGameStart, 9, 9}));
  EXPECT_EQ(windowB.got.back(), (Got{kGameStart, 9, 9}));
}

TEST(NamedMessagesOnBus, NamesUnknownToTheReceiverAreNotDelivered) {
  REQUIRE_SESSION_BUS();
  RegisterNamedMessage(kGameEnd);
  CNamedMessageBus a;
  CNamedMessageBus b;
  RecordingWindow windowB;
  ASSERT_EQ(b.RegisterWindow("Window B", windowB.Target()), Registration::kRegistered);
  // Both broadcasts succeed at the sender. The receiver drops the name it never registered, and
  // Game_End arrives alone.
  ASSERT_TRUE(a.Broadcast("A name nobody here registered", 1, 1));
  ASSERT_TRUE(a.Broadcast(kGameEnd, 2, 2));
  ASSERT_TRUE(windowB.WaitFor(1));
  DrainEvents();
  EXPECT_EQ(windowB.got, (std::vector<Got>{{kGameEnd, 2, 2}}));
  // Neither sending nor receiving the name registered it in this process.
  EXPECT_EQ(FindNamedMessage("A name nobody here registered"), 0u);
}

// Messages whose lParam points into the process are never taken from the
// bus: another program could hand the window any address.
TEST(NamedMessagesOnBus, ProcessOnlyMessagesFromTheBusAreDropped) {
  REQUIRE_SESSION_BUS();
  constexpr const char* kPointerMessage = "A message whose lParam points to a record";
  // A process-only name has a local id, but FindBusMessage gives 0 for it. An ordinary name has
  // the same id both ways.
  const uint32_t id = RegisterProcessOnlyMessage(kPointerMessage);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(FindNamedMessage(kPointerMessage), id);
  EXPECT_EQ(FindBusMessage(kPointerMessage), 0u);
  RegisterNamedMessage(kGameEnd);
  EXPECT_EQ(FindBusMessage(kGameEnd), FindNamedMessage(kGameEnd));

  RemoteWindow remote("Pointer target", [](uint32_t, uintptr_t, intptr_t) -> intptr_t { return 1; });
  ASSERT_EQ(remote.registration, Registration::kRegistered);
  CNamedMessageBus a;
  CNamedMessageBus b;
  RecordingWindow windowB;
  ASSERT_EQ(b.RegisterWindow("Window B", windowB.Target()), Registration::kRegistered);
  // The broadcast and the direct post both succeed at the sender. Game_End goes last, so once it
  // has arrived and the queue is drained, any delivered pointer message would already be in got.
  ASSERT_TRUE(a.Broadcast(kPointerMessage, 0x100, 4096));
  ASSERT_TRUE(a.PostToWindow("Window B", kPointerMessage, 0x100, 4096));
  ASSERT_TRUE(a.Broadcast(kGameEnd, 2, 2));
  ASSERT_TRUE(windowB.WaitFor(1));
  DrainEvents();
  EXPECT_EQ(windowB.got, (std::vector<Got>{{kGameEnd, 2, 2}}));
  // A blocking send is refused with kUnknownMessage, so the sender learns that the message was not
  // taken.
  EXPECT_EQ(a.SendToWindow("Pointer target", kPointerMessage, 0x100, 4096, 5000).status,
            MessageStatus::kUnknownMessage);
}

TEST(NamedMessagesOnBus, PostToATitleReachesOnlyThatWindow) {
  REQUIRE_SESSION_BUS();
  RegisterNamedMessage(kLightRequest);
  RegisterNamedMessage(kGameStart);
  CNamedMessageBus a;
  CNamedMessageBus b;
  CNamedMessageBus sender;
  RecordingWindow windowA;
  RecordingWindow windowB;
  ASSERT_EQ(a.RegisterWindow("Ririr ezudoror", windowA.Target()), Registration::kRegistered);
  ASSERT_EQ(b.RegisterWindow("Ririr ezudoror 2", windowB.Target()), Registration::kRegistered);

  // Sending needs no window of the sender's own. Each title reaches only its own window, although
  // one title is a prefix of the other.
  ASSERT_TRUE(sender.PostToWindow("Ririr ezudoror 2", kLightRequest, 1, 0));
  ASSERT_TRUE(windowB.WaitFor(1));
  ASSERT_TRUE(sender.PostToWindow("Ririr ezudoror", kGameStart, 3, 4));
  ASSERT_TRUE(windowA.WaitFor(1));
  DrainEvents();
  EXPECT_EQ(windowB.got, (std::vector<Got>{{kLightRequest, 1, 0}}));
  EXPECT_EQ(windowA.got, (std::vector<Got>{{kGameStart, 3, 4}}));

  // Matching is exact: a prefix of a registered title reaches nobody.
  EXPECT_FALSE(sender.PostToWindow("Ririr ezudoro", kGameStart, 0, 0)) << "titles match exactly";
  EXPECT_FALSE(sender.PostToWindow("Nobody", kGameStart, 0, 0));
}

TEST(NamedMessagesOnBus, ATitleBelongsToOneParticipantAndIsReleasedWithItsWindow) {
  REQUIRE_SESSION_BUS();
  CNamedMessageBus a;
  CNamedMessageBus b;
  CNamedMessageBus observer;
  CMessageTarget first;
  auto second = std::make_unique<CMessageTarget>();
  ASSERT_EQ(a.RegisterWindow("WorkTool", first), Registration::kRegistered);
  // Another participant already holds the title on the bus, so this registration is kept within
  // its own process only.
  EXPECT_EQ(b.RegisterWindow("WorkTool", *second), Registration::kLocalOnly);
  EXPECT_TRUE(observer.IsWindowPresent("WorkTool"));
  EXPECT_TRUE(a.UnregisterWindow("WorkTool"));
  // A second removal of the same title reports false.
  EXPECT_FALSE(a.UnregisterWindow("WorkTool"));
  EXPECT_FALSE(observer.IsWindowPresent("WorkTool"));

  ASSERT_EQ(b.RegisterWindow("Temporary", *second), Registration::kRegistered);
  EXPECT_TRUE(observer.IsWindowPresent("Temporary"));
  // Destroying the window releases its bus name without a call to UnregisterWindow. The local
  // lookup then gives a handle that is no longer alive.
  second.reset();
  EXPECT_FALSE(observer.IsWindowPresent("Temporary"));
  EXPECT_FALSE(b.FindLocalWindow("Temporary").IsAlive());
}

TEST(NamedMessagesOnBus, DataCopyReturnsTheHandlersResult) {
  REQUIRE_SESSION_BUS();
  std::mutex mutex;
  std::vector<uint8_t> received;
  uintptr_t receivedKind = 0;
  std::string sender;
  // The handler runs on the remote thread, so its writes are guarded by the mutex, and the test
  // reads them under the same lock.
  RemoteWindow remote("Ririr ezudorore copy target", [&](uint32_t msg, uintptr_t, intptr_t lParam) -> intptr_t {
    if (msg != kWmCopyData) return -1;
    const auto* copy = reinterpret_cast<const CopyDataStruct*>(lParam);
    const auto* data = static_cast<const uint8_t*>(copy->lpData);
    std::lock_guard lock(mutex);
    received.assign(data, data + copy->cbData);
    receivedKind = copy->dwData;
    sender = std::string(copy->senderTitle);
    return static_cast<intptr_t>(copy->cbData) * 2;
  });
  ASSERT_EQ(remote.registration, Registration::kRegistered);

  CNamedMessageBus local;
  std::vector<uint8_t> block(1024, 0);
  // The bytes follow i * 7 truncated to 8 bits, so a shifted or truncated copy fails the
  // comparison.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
  const MessageResult result = local.CopyDataToWindow("Ririr ezudorore copy target", 5, block, 5000, "Ririr ezudoror");
  ASSERT_EQ(result.status, MessageStatus::kHandled);
  // The handler returns twice the byte count: 2 × 1024 = 2048.
  EXPECT_EQ(result.value, 2048);
  std::lock_guard lock(mutex);
  EXPECT_EQ(received, block);
  EXPECT_EQ(receivedKind, 5u);
  EXPECT_EQ(sender, "Ririr ezudoror");
}

TEST(NamedMessagesOnBus, SendToATitleReturnsTheResultOrSaysWhyNot) {
  REQUIRE_SESSION_BUS();
  RegisterNamedMessage(kGameStart);
  RemoteWindow remote("Send target", [](uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
    return msg == FindNamedMessage(kGameStart) ? static_cast<intptr_t>(wParam) * 100 + lParam : -1;
  });
  ASSERT_EQ(remote.registration, Registration::kRegistered);
  CNamedMessageBus local;
  // The handler gives wParam * 100 + lParam, so 3 * 100 - 4 = 296.
  const MessageResult result = local.SendToWindow("Send target", kGameStart, 3, -4, 5000);
  EXPECT_EQ(result.status, MessageStatus::kHandled);
  EXPECT_EQ(result.value, 296);
  // A title that exists but a message the receiver lacks gives kUnknownMessage. A title nobody
  // owns gives kNoWindow.
  EXPECT_EQ(local.SendToWindow("Send target", "Not a message of the receiver", 0, 0, 5000).status,
            MessageStatus::kUnknownMessage);
  EXPECT_EQ(local.SendToWindow("Nobody", kGameStart, 0, 0, 5000).status, MessageStatus::kNoWindow);
}

// Zero-filled memory of the given size that costs nothing until it is read.
class ZeroPages {
 public:
  // Private anonymous pages mapped read-only with MAP_NORESERVE read as zero and take memory only
  // when touched. That lets hundreds of MiB be handed over as a span. Ok() is false if the mapping
  // failed.
  explicit ZeroPages(size_t size)
      : size_(size), data_(::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)) {}
  ~ZeroPages() {
    if (data_ != MAP_FAILED) ::munmap(data_, size_);
  }
  ZeroPages(const ZeroPages&) = delete;
  ZeroPages& operator=(const ZeroPages&) = delete;
  bool Ok() const { return data_ != MAP_FAILED; }
  std::span<const uint8_t> Bytes() const { return {static_cast<const uint8_t*>(data_), size_}; }

 private:
  size_t size_;
  void* data_;
};

TEST(NamedMessagesOnBus, DataCopiesOverTheBusLimitAreRefusedUnsent) {
  REQUIRE_SESSION_BUS();
  // Atomic because the handler updates them on the remote thread.
  std::atomic<size_t> copies{0};
  std::atomic<size_t> lastSize{0};
  RemoteWindow remote("Large copy target", [&](uint32_t msg, uintptr_t, intptr_t lParam) -> intptr_t {
    if (msg != kWmCopyData) return -1;
    lastSize = reinterpret_cast<const CopyDataStruct*>(lParam)->cbData;
    ++copies;
    return 1;
  });
  ASSERT_EQ(remote.registration, Registration::kRegistered);
  CNamedMessageBus local;

  // Just over the limit and far over the 64 MiB that one D-Bus array can
  // hold (libdbus would abort the process on those): refused before sending.
  for (const size_t size : {kMaxBusCopyBytes + 1, size_t{64} * 1024 * 1024 + 1, size_t{200} * 1024 * 1024}) {
    SCOPED_TRACE(size);
    const ZeroPages data(size);
    ASSERT_TRUE(data.Ok());
    // Pre-filled with stale text to show that the refusal clears the error rather than leaving it.
    BusError error{"stale name", "stale text"};
    EXPECT_EQ(local.CopyDataToWindow("Large copy target", 3, data.Bytes(), 5000, {}, &error).status,
              MessageStatus::kTooLarge);
    EXPECT_EQ(error.name, "");
    EXPECT_EQ(error.message, "");
  }
  // No handler call happened, so every oversized copy was refused before anything was sent.
  EXPECT_EQ(copies.load(), 0u);

  // A copy well within the limit still goes through. (One of exactly the
  // limit takes QtDBus half a minute, too long for a test.)
  const std::vector<uint8_t> megabyte(1024 * 1024, 0x5A);
  // A 30000 ms wait gives the 1 MiB transfer room to finish.
  const MessageResult result = local.CopyDataToWindow("Large copy target", 3, megabyte, 30000);
  EXPECT_EQ(result.status, MessageStatus::kHandled);
  EXPECT_EQ(result.value, 1);
  EXPECT_EQ(copies.load(), 1u);
  EXPECT_EQ(lastSize.load(), megabyte.size());
}

TEST(NamedMessagesOnBus, AFailedCallReportsTheBusErrorNameAndText) {
  REQUIRE_SESSION_BUS();
  RegisterNamedMessage(kGameStart);
  RemoteWindow remote("Error target", [](uint32_t, uintptr_t, intptr_t) -> intptr_t { return 7; });
  ASSERT_EQ(remote.registration, Registration::kRegistered);
  CNamedMessageBus local;
  const uint8_t bytes[] = {1};
  struct Case {
    const char* what;
    std::function<MessageResult(BusError*)> call;
    MessageStatus status;
    // Either D-Bus error name is accepted for a title that nobody owns. The text must contain the
    // title's bus name.
    std::vector<std::string> names;  // any of these
    std::string messagePart;
  };
  const Case cases[] = {
      {"unknown message",
       [&](BusError* error) { return local.SendToWindow("Error target", "Not_Taken_Here", 0, 0, 5000, error); },
       MessageStatus::kUnknownMessage, {"org.ririr.Ezudoror.Error.UnknownMessage"},
       "\"Not_Taken_Here\" is not a message here"},
      {"send to nobody",
       [&](BusError* error) { return local.SendToWindow("Nobody here", kGameStart, 0, 0, 5000, error); },
       MessageStatus::kNoWindow,
       {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner"},
       WindowBusName("Nobody here")},
      {"copy to nobody",
       [&](BusError* error) { return local.CopyDataToWindow("Nobody here", 1, bytes, 5000, {}, error); },
       MessageStatus::kNoWindow,
       {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner"},
       WindowBusName("Nobody here")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BusError error;
    EXPECT_EQ(c.call(&error).status, c.status);
    EXPECT_NE(std::find(c.names.begin(), c.names.end(), error.name), c.names.end()) << error.name;
    EXPECT_NE(error.message.find(c.messagePart), std::string::npos) << error.message;
    // Without a place for the error the call behaves the same.
    EXPECT_EQ(c.call(nullptr).status, c.status);
  }
  // A call that succeeds leaves the error empty.
  BusError error{"stale name", "stale text"};
  EXPECT_EQ(local.SendToWindow("Error target", kGameStart, 0, 0, 5000, &error).status, MessageStatus::kHandled);
  EXPECT_EQ(error.name, "");
  EXPECT_EQ(error.message, "");
}

TEST(NamedMessagesOnBus, DataCopyToATitleNobodyOwnsFailsAtOnce) {
  REQUIRE_SESSION_BUS();
  CNamedMessageBus local;
  const uint8_t bytes[] = {1};
  const auto start = steady_clock::now();
  // A title with no owner fails at once, well under the 10000 ms wait. The test allows 5000 ms.
  EXPECT_EQ(local.CopyDataToWindow("WorkTool", 5, bytes, 10000).status, MessageStatus::kNoWindow);
  EXPECT_LT(steady_clock::now() - start, milliseconds(5000)) << "must not wait for the time-out";
}

TEST(NamedMessagesOnBus, DataCopyToAWindowThatDoesNotAnswerEndsWithTheTimeOut) {
  REQUIRE_SESSION_BUS();
  CEvent release;
  // The handler blocks for up to 10 s, which is far longer than the 200 ms wait given to the copy.
  RemoteWindow remote("Busy window", [&release](uint32_t, uintptr_t, intptr_t) -> intptr_t {
    release.Wait(10000);  // the window is stuck until the test lets go
    return 1;
  });
  ASSERT_EQ(remote.registration, Registration::kRegistered);
  CNamedMessageBus local;
  const uint8_t bytes[] = {1, 2};
  const auto start = steady_clock::now();
  const MessageResult result = local.CopyDataToWindow("Busy window", 1, bytes, 200);
  const auto elapsed = steady_clock::now() - start;
  // Set only after measuring. Without it, the remote thread would stay stuck in the handler and
  // the RemoteWindow destructor would wait for it.
  release.Set();
  EXPECT_EQ(result.status, MessageStatus::kTimeout);
  // The call must give up near its 200 ms wait, not return early and not hang.
  EXPECT_GE(elapsed, milliseconds(150));
  EXPECT_LT(elapsed, milliseconds(5000));
}

TEST(NamedMessagesWithoutBus, DefaultIsTheFirstLiveBus) {
  // Needs no bus connection. Default is null with no bus alive, stays with the first bus while
  // both exist, and is null again once both are gone.
  EXPECT_EQ(CNamedMessageBus::Default(), nullptr);
  {
    CNamedMessageBus first;
    CNamedMessageBus second;
    EXPECT_EQ(CNamedMessageBus::Default(), &first);
  }
  EXPECT_EQ(CNamedMessageBus::Default(), nullptr);
}

}  // namespace
}  // namespace ririr
