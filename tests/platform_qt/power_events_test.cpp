/*
 * Tests CPowerEvents against a fake logind on the private session bus named by
 * DBUS_SESSION_BUS_ADDRESS. FakeLogind takes the login1 name on its own connection and emits
 * PrepareForSleep signals. Each test then runs the Qt event loop through LoopUntilDone until the
 * expected callbacks or window messages arrive. The tests check three things: each transition
 * reaches the callbacks once and on the test's thread, a window target gets the matching
 * power-broadcast codes, and an unreachable bus gives no callbacks and no error.
 */
#include "platform/qt/power_events.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QThread>
#include <cstdlib>
#include <string>
#include <vector>

#include "qt_test_util.h"

namespace ririr {
namespace {

using testing::DrainEvents;
using testing::LoopUntilDone;

// An unset variable yields an empty string, which SetUp takes to mean there is no bus and skips.
std::string SessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address != nullptr ? address : "";
}

// Plays logind on the test's private bus.
class FakeLogind {
 public:
  explicit FakeLogind(const std::string& address)
      : connection_(QDBusConnection::connectToBus(QString::fromStdString(address), QStringLiteral("fake-logind"))) {
    // Fails when another connection already owns the name; only the first test asserts ownership.
    owned_ = connection_.registerService(QStringLiteral("org.freedesktop.login1"));
  }
  ~FakeLogind() {
    connection_.unregisterService(QStringLiteral("org.freedesktop.login1"));
    // Disconnects by the connection name given at construction, so the next test can connect again
    // under the same name.
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
  }
  bool Owned() const { return owned_; }

  void PrepareForSleep(bool sleeping) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    // The single boolean argument is true before sleep and false on resume.
    signal << sleeping;
    connection_.send(signal);
  }

 private:
  QDBusConnection connection_;
  bool owned_ = false;
};

class PowerEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SessionBusAddress().empty()) GTEST_SKIP() << "needs a session bus (the test runs under dbus-run-session)";
  }
};

TEST_F(PowerEvents, SuspendAndResumeArriveOnTheUiThreadOnceEach) {
  FakeLogind logind(SessionBusAddress());
  ASSERT_TRUE(logind.Owned());
  std::vector<std::string> calls;
  std::vector<QThread*> threads;
  // Null between phases, so a late callback cannot signal a loop that has already finished.
  LoopUntilDone* waiting = nullptr;
  const auto note = [&](const char* what) {
    calls.emplace_back(what);
    threads.push_back(QThread::currentThread());
    if (waiting != nullptr) waiting->Done();
  };
  CPowerEvents power({[&] { note("suspending"); }, [&] { note("resumed"); }}, SessionBusAddress());
  ASSERT_TRUE(power.IsAvailable());
  EXPECT_FALSE(power.IsAsleep());

  LoopUntilDone suspended;
  waiting = &suspended;
  logind.PrepareForSleep(true);
  ASSERT_TRUE(suspended.Run());
  EXPECT_TRUE(power.IsAsleep());

  LoopUntilDone resumed;
  waiting = &resumed;
  // The second true arrives while already asleep and must add no entry to calls.
  logind.PrepareForSleep(true);  // a repeat is not a second suspend
  logind.PrepareForSleep(false);
  ASSERT_TRUE(resumed.Run());
  waiting = nullptr;
  // Delivers anything still queued, so a duplicate callback would show up in calls before the
  // checks.
  DrainEvents();
  EXPECT_FALSE(power.IsAsleep());
  EXPECT_EQ(calls, (std::vector<std::string>{"suspending", "resumed"}));
  // Every callback must have run on this thread, the one running the event loop.
  for (QThread* thread : threads) EXPECT_EQ(thread, QThread::currentThread());
}

TEST_F(PowerEvents, AWindowReceivesThemAsPowerBroadcasts) {
  FakeLogind logind(SessionBusAddress());
  std::vector<std::pair<uint32_t, uintptr_t>> received;
  LoopUntilDone done;
  CMessageTarget window([&](uint32_t msg, uintptr_t wParam, intptr_t) -> intptr_t {
    received.emplace_back(msg, wParam);
    // Stops the loop once both the suspend and the resume message have arrived.
    if (received.size() == 2) done.Done();
    return 1;
  });
  CPowerEvents power(CPowerEvents::SendToTarget(window.Handle()), SessionBusAddress());
  logind.PrepareForSleep(true);
  logind.PrepareForSleep(false);
  ASSERT_TRUE(done.Run());
  const std::vector<std::pair<uint32_t, uintptr_t>> expected = {{kWmPowerBroadcast, kPbtApmSuspend},
                                                                 {kWmPowerBroadcast, kPbtApmResumeAutomatic}};
  EXPECT_EQ(received, expected);
}

TEST(PowerEventsWithoutBus, NeverAsleepAndNoError) {
  int calls = 0;
  // The socket path does not exist, so construction must fail quietly and report unavailable.
  CPowerEvents power({[&] { ++calls; }, [&] { ++calls; }}, "unix:path=/nonexistent/ririr-no-system-bus");
  EXPECT_FALSE(power.IsAvailable());
  EXPECT_FALSE(power.IsAsleep());
  DrainEvents();
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace ririr
