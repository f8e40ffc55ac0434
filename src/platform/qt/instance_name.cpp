#include "platform/qt/instance_name.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QString>

#include "platform/debug_log.h"

namespace ririr {

InstanceClaim ClaimInstanceName(const QDBusConnection& connection, const char* name) {
  if (!connection.isConnected() || connection.interface() == nullptr) return InstanceClaim::kNoBus;
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = connection.interface()->registerService(
      QString::fromLatin1(name), QDBusConnectionInterface::DontQueueService,
      QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid()) {
    DebugLogF("single instance: the bus refused %s: %s", name, reply.error().message().toStdString().c_str());
    return InstanceClaim::kNoBus;
  }
  switch (reply.value()) {
    case QDBusConnectionInterface::ServiceRegistered:
      return InstanceClaim::kFirst;
    case QDBusConnectionInterface::ServiceNotRegistered:
    case QDBusConnectionInterface::ServiceQueued:
      return InstanceClaim::kAlreadyRunning;
  }
  return InstanceClaim::kNoBus;
}

}  // namespace ririr
