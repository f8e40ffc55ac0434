// The program's single instance per login session: a well-known name on the
// session bus that only one connection can own. Owning it is atomic, needs
// no file, and ends with the connection however the process ends.
#pragma once

#include <QDBusConnection>

namespace ririr {

inline constexpr const char* kInstanceBusName = "org.ririr.Ezudoror.Instance";

enum class InstanceClaim {
  kFirst,           // this connection owns the name now
  kAlreadyRunning,  // another connection owns it
  kNoBus,           // no bus, or the bus refused: the caller checks another way
};

// Asks the bus for the name without queueing for it and without letting
// another connection take it over later.
InstanceClaim ClaimInstanceName(const QDBusConnection& connection, const char* name = kInstanceBusName);

}  // namespace ririr
