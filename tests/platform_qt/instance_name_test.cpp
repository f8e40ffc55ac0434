// The single instance on the session bus: the first connection to claim the
// name owns it, another one is told that the program runs, the name is free
// again once its owner's connection is gone, and without a bus the caller
// is told to check another way.
#include "platform/qt/instance_name.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <cstdlib>

#include "support/wait_until.h"

namespace ririr {
namespace {

constexpr const char* kTestName = "org.ririr.Ezudoror.InstanceForTests";

bool HaveSessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address != nullptr && *address != '\0';
}

// A connection of its own, as another process of the session would have.
QDBusConnection Connect(const char* connectionName) {
  return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(connectionName));
}

TEST(InstanceName, OneOwnerPerSessionUntilItsConnectionEnds) {
  if (!HaveSessionBus()) GTEST_SKIP() << "needs a session bus (the test runs under dbus-run-session)";
  QDBusConnection second = Connect("instance-second");
  ASSERT_TRUE(second.isConnected());
  {
    // The connection closes only once no object refers to it any more.
    QDBusConnection first = Connect("instance-first");
    ASSERT_TRUE(first.isConnected());
    EXPECT_EQ(ClaimInstanceName(first, kTestName), InstanceClaim::kFirst);
    EXPECT_EQ(ClaimInstanceName(second, kTestName), InstanceClaim::kAlreadyRunning);
  }
  // A second claim is never queued: the first owner's end frees the name
  // for whoever asks next, not for the one that asked before.
  QDBusConnection::disconnectFromBus(QStringLiteral("instance-first"));
  ASSERT_TRUE(testing::WaitUntil(
      [&] { return !second.interface()->isServiceRegistered(QString::fromLatin1(kTestName)).value(); }));
  EXPECT_EQ(ClaimInstanceName(second, kTestName), InstanceClaim::kFirst);
  QDBusConnection::disconnectFromBus(QStringLiteral("instance-second"));
}

TEST(InstanceName, WithoutABusTheCallerChecksAnotherWay) {
  const QDBusConnection none =
      QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/ririr-test-bus"), QStringLiteral("no-bus"));
  EXPECT_EQ(ClaimInstanceName(none, kTestName), InstanceClaim::kNoBus);
  QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

}  // namespace
}  // namespace ririr
