/*
 * Subscribes to logind's PrepareForSleep signal on a private D-Bus connection and turns each
 * change of its boolean into the suspending or resumed callback. Impl owns the connection and a
 * QObject receiver whose slot only forwards to Impl::OnPrepareForSleep, and asleep_ keeps the last
 * state so a repeated value is dropped. When no bus is reached the constructor logs once and
 * leaves available_ false, so no callback ever runs.
 */
#include "platform/qt/power_events.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <atomic>

#include "platform/debug_log.h"

namespace ririr {
namespace {

constexpr const char* kLogindService = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";

// Gives each instance its own connection name: connectToBus returns an existing connection when
// the name is taken, and one destructor's disconnectFromBus would then close another instance's
// connection.
std::atomic<int> g_connectionCounter{0};

}  // namespace

class PowerSignalReceiver final : public QObject {
  Q_OBJECT

 public:
  explicit PowerSignalReceiver(CPowerEvents::Impl& impl) : impl_(impl) {}

 public Q_SLOTS:
  void OnPrepareForSleep(bool sleeping);

 private:
  CPowerEvents::Impl& impl_;
};

class CPowerEvents::Impl {
 public:
  Impl(Callbacks callbacks, const std::string& busAddress)
      : callbacks_(std::move(callbacks)),
        connectionName_(QStringLiteral("ririr-power-events-%1").arg(g_connectionCounter.fetch_add(1))),
        connection_(busAddress.empty()
                        ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, connectionName_)
                        : QDBusConnection::connectToBus(QString::fromStdString(busAddress), connectionName_)),
        receiver_(*this) {
    if (!connection_.isConnected()) {
      DebugLog("power events: no system bus; sleep and resume are not reported");
      return;
    }
    // available_ becomes true only when the signal match was actually added, which IsAvailable
    // reports and the destructor relies on to undo it.
    available_ = connection_.connect(QLatin1String(kLogindService), QLatin1String(kLogindPath),
                                     QLatin1String(kLogindManager), QStringLiteral("PrepareForSleep"), &receiver_,
                                     SLOT(OnPrepareForSleep(bool)));
  }

  ~Impl() {
    if (available_) {
      connection_.disconnect(QLatin1String(kLogindService), QLatin1String(kLogindPath), QLatin1String(kLogindManager),
                             QStringLiteral("PrepareForSleep"), &receiver_, SLOT(OnPrepareForSleep(bool)));
    }
    // Runs even when the bus was not reached, closing whatever connection was opened under this
    // instance's name.
    QDBusConnection::disconnectFromBus(connectionName_);
  }

  void OnPrepareForSleep(bool sleeping) {
    // logind repeats nothing, but guard against a duplicate all the same so
    // that every "suspending" is followed by exactly one "resumed".
    if (sleeping == asleep_.load()) return;
    // Set before the callback runs, so IsAsleep inside the callback already reports the new state.
    // With signals true, true, false, suspending runs once and resumed once.
    asleep_ = sleeping;
    DebugLog(sleeping ? "power events: suspending" : "power events: resumed");
    const auto& callback = sleeping ? callbacks_.suspending : callbacks_.resumed;
    if (callback) callback();
  }

  bool Available() const { return available_; }
  bool Asleep() const { return asleep_.load(); }

 private:
  Callbacks callbacks_;
  const QString connectionName_;
  QDBusConnection connection_;
  PowerSignalReceiver receiver_;
  bool available_ = false;
  std::atomic<bool> asleep_{false};
};

void PowerSignalReceiver::OnPrepareForSleep(bool sleeping) { impl_.OnPrepareForSleep(sleeping); }

CPowerEvents::CPowerEvents(Callbacks callbacks, const std::string& busAddress)
    : impl_(std::make_unique<Impl>(std::move(callbacks), busAddress)) {}

CPowerEvents::~CPowerEvents() = default;

bool CPowerEvents::IsAvailable() const { return impl_->Available(); }

bool CPowerEvents::IsAsleep() const { return impl_->Asleep(); }

// Each lambda holds its own copy of the handle, so the callbacks stay usable after the caller's
// handle goes away.
CPowerEvents::Callbacks CPowerEvents::SendToTarget(MessageTargetHandle target) {
  Callbacks callbacks;
  callbacks.suspending = [target] { SendMessage(target, kWmPowerBroadcast, kPbtApmSuspend, 0); };
  callbacks.resumed = [target] { SendMessage(target, kWmPowerBroadcast, kPbtApmResumeAutomatic, 0); };
  return callbacks;
}

}  // namespace ririr

#include "power_events.moc"
