#include "platform/qt/named_messages.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/debug_log.h"

namespace ririr {
namespace {

// --- the process's name table -------------------------------------------------

struct NameTable {
  std::mutex mutex;
  std::vector<std::string> names;                  // index = id - kFirstNamedMessageId
  std::unordered_map<std::string, uint32_t> byKey;  // lower-case name -> id
  std::unordered_set<uint32_t> processOnly;         // ids never taken from the bus
};

NameTable& Names() {
  static NameTable table;
  return table;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string ToStd(const QString& text) { return text.toStdString(); }
QString ToQt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

constexpr const char* kBusService = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kBusInterface = "org.freedesktop.DBus";
constexpr const char* kUnknownMessageError = "org.ririr.Ezudoror.Error.UnknownMessage";
constexpr size_t kLongestHexTitle = 100;
constexpr int kBusQueryTimeoutMs = 2000;

std::atomic<CNamedMessageBus*> g_default{nullptr};
std::atomic<int> g_connectionCounter{0};

MessageStatus StatusOfError(const QString& errorName) {
  if (errorName == QLatin1String(kNoSuchWindowError) ||
      errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
      errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
      errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownObject")) {
    return MessageStatus::kNoWindow;
  }
  if (errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
      errorName == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
      errorName == QLatin1String("org.freedesktop.DBus.Error.TimedOut")) {
    return MessageStatus::kTimeout;
  }
  if (errorName == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
      errorName == QLatin1String("org.freedesktop.DBus.Error.NoServer")) {
    return MessageStatus::kNoBus;
  }
  if (errorName == QLatin1String(kUnknownMessageError)) return MessageStatus::kUnknownMessage;
  return MessageStatus::kFailed;
}

// Reads an integer argument of a bus message, whatever integer type the
// sender used (scripts often send int32).
template <typename T>
bool IntegerArgument(const QVariant& value, T& out) {
  bool ok = false;
  if constexpr (std::is_signed_v<T>) {
    out = static_cast<T>(value.toLongLong(&ok));
  } else {
    out = static_cast<T>(value.toULongLong(&ok));
  }
  return ok && value.typeId() != QMetaType::QString;
}

// A copy handed to a handler together with the bytes it points to, so that
// a sender that gives up early leaves nothing dangling.
struct CopyPayload {
  std::vector<uint8_t> bytes;
  std::string senderTitle;
  CopyDataStruct record;
};

std::shared_ptr<CopyPayload> MakeCopyPayload(uintptr_t kind, const void* data, size_t size, std::string senderTitle) {
  auto payload = std::make_shared<CopyPayload>();
  const auto* begin = static_cast<const uint8_t*>(data);
  payload->bytes.assign(begin, begin + size);
  payload->senderTitle = std::move(senderTitle);
  payload->record.dwData = kind;
  payload->record.cbData = static_cast<uint32_t>(payload->bytes.size());
  payload->record.lpData = payload->bytes.data();
  payload->record.senderTitle = payload->senderTitle;
  return payload;
}

MessageResult SendCopy(const MessageTargetHandle& target, const std::shared_ptr<CopyPayload>& payload, int timeoutMs) {
  const auto lParam = reinterpret_cast<intptr_t>(&payload->record);
  return detail::SendMessageWithLimit(target, kWmCopyData, 0, lParam, nullptr, timeoutMs, payload);
}

}  // namespace

uint32_t RegisterNamedMessage(std::string_view name) {
  if (name.empty()) return 0;
  NameTable& table = Names();
  std::lock_guard lock(table.mutex);
  const std::string key = LowerAscii(name);
  if (const auto found = table.byKey.find(key); found != table.byKey.end()) return found->second;
  if (table.names.size() > kLastNamedMessageId - kFirstNamedMessageId) return 0;
  const auto id = static_cast<uint32_t>(kFirstNamedMessageId + table.names.size());
  table.names.emplace_back(name);
  table.byKey.emplace(key, id);
  return id;
}

uint32_t FindNamedMessage(std::string_view name) {
  NameTable& table = Names();
  std::lock_guard lock(table.mutex);
  const auto found = table.byKey.find(LowerAscii(name));
  return found == table.byKey.end() ? 0 : found->second;
}

uint32_t RegisterProcessOnlyMessage(std::string_view name) {
  const uint32_t id = RegisterNamedMessage(name);
  if (id == 0) return 0;
  NameTable& table = Names();
  std::lock_guard lock(table.mutex);
  table.processOnly.insert(id);
  return id;
}

uint32_t FindBusMessage(std::string_view name) {
  const uint32_t id = FindNamedMessage(name);
  NameTable& table = Names();
  std::lock_guard lock(table.mutex);
  return table.processOnly.contains(id) ? 0 : id;
}

std::string NamedMessageName(uint32_t id) {
  NameTable& table = Names();
  std::lock_guard lock(table.mutex);
  if (id < kFirstNamedMessageId || id - kFirstNamedMessageId >= table.names.size()) return {};
  return table.names[id - kFirstNamedMessageId];
}

std::string WindowBusName(std::string_view title) {
  const QByteArray utf8(title.data(), static_cast<qsizetype>(title.size()));
  const QByteArray suffix = static_cast<size_t>(utf8.size()) <= kLongestHexTitle
                                ? utf8.toHex()
                                : "H" + QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex();
  return std::string(kWindowBusNamePrefix) + suffix.toStdString();
}

// --- the object on the bus ----------------------------------------------------

// Exported at kMessagesObjectPath. Its scriptable slots are the interface's
// methods; they run on the UI thread and hand each message to the window.
class MessagesAdaptor final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.ririr.Ezudoror.Messages")

 public:
  explicit MessagesAdaptor(CNamedMessageBus::Impl& impl) : impl_(impl) {}

 public Q_SLOTS:
  Q_SCRIPTABLE Q_NOREPLY void Post(const QString& title, const QString& name, qulonglong wParam, qlonglong lParam);
  Q_SCRIPTABLE qlonglong Send(const QString& title, const QString& name, qulonglong wParam, qlonglong lParam);
  Q_SCRIPTABLE qlonglong CopyData(const QString& title, const QString& senderTitle, qulonglong kind,
                                  const QByteArray& data);
  // Receives the Broadcast signal of every process (not exported).
  void OnBroadcast(const QDBusMessage& message);

 Q_SIGNALS:
  // Declared for introspection; sent as a bus message by Broadcast().
  Q_SCRIPTABLE void Broadcast(const QString& name, qulonglong wParam, qlonglong lParam);

 private:
  // The window for an incoming call, or an error reply and an empty handle.
  MessageTargetHandle WindowFor(const QString& title);
  intptr_t Answer(const MessageResult& result);

  CNamedMessageBus::Impl& impl_;
};

class CNamedMessageBus::Impl {
 public:
  struct Window {
    MessageTargetHandle handle;
    QObject* qtObject = nullptr;
    QMetaObject::Connection endWatch;
    bool ownsBusName = false;
  };

  explicit Impl(const std::string& busAddress)
      : connectionName_(QStringLiteral("ririr-named-messages-%1").arg(g_connectionCounter.fetch_add(1))),
        connection_(busAddress.empty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)
                                       : QDBusConnection::connectToBus(ToQt(busAddress), connectionName_)),
        adaptor_(*this) {
    connected_ = connection_.isConnected();
    if (!connected_) {
      NoteNoBusOnce();
      return;
    }
    if (!connection_.registerObject(QLatin1String(kMessagesObjectPath), &adaptor_,
                                    QDBusConnection::ExportScriptableSlots |
                                        QDBusConnection::ExportScriptableSignals)) {
      DebugLog("named messages: cannot export the message object on the bus");
    }
    if (!connection_.connect(QString(), QLatin1String(kMessagesObjectPath), QLatin1String(kMessagesInterface),
                             QStringLiteral("Broadcast"), &adaptor_, SLOT(OnBroadcast(QDBusMessage)))) {
      DebugLog("named messages: cannot subscribe to broadcasts");
    }
  }

  ~Impl() {
    std::vector<std::string> owned;
    {
      std::lock_guard lock(mutex_);
      for (auto& [title, window] : windows_) {
        QObject::disconnect(window.endWatch);
        if (window.ownsBusName) owned.push_back(title);
      }
      windows_.clear();
    }
    if (connected_) {
      for (const auto& title : owned) connection_.unregisterService(ToQt(WindowBusName(title)));
      connection_.disconnect(QString(), QLatin1String(kMessagesObjectPath), QLatin1String(kMessagesInterface),
                             QStringLiteral("Broadcast"), &adaptor_, SLOT(OnBroadcast(QDBusMessage)));
      connection_.unregisterObject(QLatin1String(kMessagesObjectPath));
      Flush();
    }
    QDBusConnection::disconnectFromBus(connectionName_);
  }

  bool Connected() const { return connected_; }
  QDBusConnection Connection() const { return connection_; }

  bool RequireBus() const {
    if (!connected_) NoteNoBusOnce();
    return connected_;
  }

  // One line in the debug log per connection attempt, however many sends
  // fail after it.
  void NoteNoBusOnce() const {
    if (!noBusNoted_.exchange(true)) {
      DebugLog("named messages: no D-Bus session bus; messages stay inside this process");
    }
  }

  // --- windows ---

  Registration RegisterWindow(std::string_view title, CMessageTarget& target) {
    if (title.empty()) return Registration::kRejected;
    const std::string key(title);
    QObject* qtObject = target.QtObject();
    {
      std::lock_guard lock(mutex_);
      auto found = windows_.find(key);
      if (found != windows_.end()) {
        if (found->second.handle.IsAlive()) return Registration::kRejected;
        QObject::disconnect(found->second.endWatch);
        windows_.erase(found);  // a window that has ended; its bus name goes with the new one
      }
      Window window;
      window.handle = target.Handle();
      window.qtObject = qtObject;
      // The title is released when the target ends.
      window.endWatch = QObject::connect(qtObject, &QObject::destroyed, &adaptor_,
                                         [this, key, qtObject] { ForgetEndedWindow(key, qtObject); });
      windows_.emplace(key, std::move(window));
    }
    if (!connected_) return Registration::kLocalOnly;
    const bool owns = connection_.registerService(ToQt(WindowBusName(title)));
    {
      std::lock_guard lock(mutex_);
      auto found = windows_.find(key);
      if (found != windows_.end() && found->second.qtObject == qtObject) found->second.ownsBusName = owns;
    }
    if (!owns) DebugLogF("named messages: the title \"%s\" belongs to another process", key.c_str());
    return owns ? Registration::kRegistered : Registration::kLocalOnly;
  }

  bool UnregisterWindow(std::string_view title) {
    Window window;
    {
      std::lock_guard lock(mutex_);
      auto found = windows_.find(std::string(title));
      if (found == windows_.end()) return false;
      window = std::move(found->second);
      windows_.erase(found);
    }
    QObject::disconnect(window.endWatch);
    if (window.ownsBusName && connected_) connection_.unregisterService(ToQt(WindowBusName(title)));
    return true;
  }

  void ForgetEndedWindow(const std::string& title, QObject* qtObject) {
    bool ownsBusName = false;
    {
      std::lock_guard lock(mutex_);
      auto found = windows_.find(title);
      if (found == windows_.end() || found->second.qtObject != qtObject) return;
      ownsBusName = found->second.ownsBusName;
      windows_.erase(found);
    }
    if (ownsBusName && connected_) connection_.unregisterService(ToQt(WindowBusName(title)));
  }

  MessageTargetHandle FindLocal(std::string_view title) const {
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(std::string(title));
    return found == windows_.end() ? MessageTargetHandle() : found->second.handle;
  }

  void PostToAllLocal(uint32_t id, uintptr_t wParam, intptr_t lParam) const {
    std::vector<MessageTargetHandle> targets;
    {
      std::lock_guard lock(mutex_);
      for (const auto& [title, window] : windows_) targets.push_back(window.handle);
    }
    for (const auto& target : targets) PostMessage(target, id, wParam, lParam);
  }

  // --- bus queries ---

  bool NameHasOwner(const std::string& busName) const {
    QDBusMessage query = QDBusMessage::createMethodCall(QLatin1String(kBusService), QLatin1String(kBusPath),
                                                        QLatin1String(kBusInterface), QStringLiteral("NameHasOwner"));
    query << ToQt(busName);
    const QDBusMessage reply = connection_.call(query, QDBus::Block, kBusQueryTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().toBool();
  }

  QDBusMessage WindowCall(std::string_view title, const char* method) const {
    QDBusMessage call = QDBusMessage::createMethodCall(ToQt(WindowBusName(title)), QLatin1String(kMessagesObjectPath),
                                                       QLatin1String(kMessagesInterface), QLatin1String(method));
    call.setAutoStartService(false);
    return call;
  }

  MessageResult CallWindow(const QDBusMessage& call, int timeoutMs, BusError* error) const {
    const QDBusMessage reply = connection_.call(call, QDBus::Block, timeoutMs < 0 ? -1 : timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
      qlonglong value = 0;
      if (reply.arguments().size() == 1 && IntegerArgument(reply.arguments().constFirst(), value)) {
        return {MessageStatus::kHandled, static_cast<intptr_t>(value)};
      }
      return {MessageStatus::kFailed, 0};
    }
    const MessageStatus status = StatusOfError(reply.errorName());
    if (error != nullptr) *error = {ToStd(reply.errorName()), ToStd(reply.errorMessage())};
    if (status == MessageStatus::kFailed) {
      DebugLogF("named messages: call failed: %s %s", ToStd(reply.errorName()).c_str(),
                ToStd(reply.errorMessage()).c_str());
    }
    return {status, 0};
  }

  void Flush() const {
    if (connected_) NameHasOwner(kBusService);
  }

 private:
  const QString connectionName_;
  mutable QDBusConnection connection_;
  bool connected_ = false;
  mutable std::atomic<bool> noBusNoted_{false};
  MessagesAdaptor adaptor_;
  mutable std::mutex mutex_;
  std::map<std::string, Window> windows_;
};

// --- adaptor ------------------------------------------------------------------

MessageTargetHandle MessagesAdaptor::WindowFor(const QString& title) {
  MessageTargetHandle window = impl_.FindLocal(ToStd(title));
  if (!window.IsAlive()) {
    sendErrorReply(QLatin1String(kNoSuchWindowError), QStringLiteral("no window titled \"%1\"").arg(title));
    return {};
  }
  return window;
}

intptr_t MessagesAdaptor::Answer(const MessageResult& result) {
  if (!result.Handled()) {
    sendErrorReply(QLatin1String(kNoSuchWindowError), QLatin1String(MessageStatusName(result.status)));
    return 0;
  }
  return result.value;
}

void MessagesAdaptor::Post(const QString& title, const QString& name, qulonglong wParam, qlonglong lParam) {
  const MessageTargetHandle window = impl_.FindLocal(ToStd(title));
  const uint32_t id = FindBusMessage(ToStd(name));
  if (id != 0) PostMessage(window, id, static_cast<uintptr_t>(wParam), static_cast<intptr_t>(lParam));
}

qlonglong MessagesAdaptor::Send(const QString& title, const QString& name, qulonglong wParam, qlonglong lParam) {
  const MessageTargetHandle window = WindowFor(title);
  if (!window.IsAlive()) return 0;
  const uint32_t id = FindBusMessage(ToStd(name));
  if (id == 0) {
    sendErrorReply(QLatin1String(kUnknownMessageError), QStringLiteral("\"%1\" is not a message here").arg(name));
    return 0;
  }
  return Answer(SendMessage(window, id, static_cast<uintptr_t>(wParam), static_cast<intptr_t>(lParam)));
}

qlonglong MessagesAdaptor::CopyData(const QString& title, const QString& senderTitle, qulonglong kind,
                                    const QByteArray& data) {
  const MessageTargetHandle window = WindowFor(title);
  if (!window.IsAlive()) return 0;
  const auto payload =
      MakeCopyPayload(static_cast<uintptr_t>(kind), data.constData(), static_cast<size_t>(data.size()), ToStd(senderTitle));
  return Answer(SendCopy(window, payload, kWaitForever));
}

void MessagesAdaptor::OnBroadcast(const QDBusMessage& message) {
  if (message.service() == impl_.Connection().baseService()) return;  // our own, already delivered if asked
  const QList<QVariant> args = message.arguments();
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  if (args.size() != 3 || args[0].typeId() != QMetaType::QString || !IntegerArgument(args[1], wParam) ||
      !IntegerArgument(args[2], lParam)) {
    return;
  }
  const uint32_t id = FindBusMessage(ToStd(args[0].toString()));
  if (id != 0) impl_.PostToAllLocal(id, wParam, lParam);
}

// --- CNamedMessageBus ---------------------------------------------------------

CNamedMessageBus::CNamedMessageBus(const std::string& busAddress) : impl_(std::make_unique<Impl>(busAddress)) {
  CNamedMessageBus* none = nullptr;
  g_default.compare_exchange_strong(none, this);
}

CNamedMessageBus::~CNamedMessageBus() {
  CNamedMessageBus* self = this;
  g_default.compare_exchange_strong(self, nullptr);
}

CNamedMessageBus* CNamedMessageBus::Default() { return g_default.load(); }

bool CNamedMessageBus::IsConnected() const { return impl_->Connected(); }

std::string CNamedMessageBus::UniqueName() const {
  return impl_->Connected() ? ToStd(impl_->Connection().baseService()) : std::string();
}

CNamedMessageBus::Registration CNamedMessageBus::RegisterWindow(std::string_view title, CMessageTarget& target) {
  return impl_->RegisterWindow(title, target);
}

bool CNamedMessageBus::UnregisterWindow(std::string_view title) { return impl_->UnregisterWindow(title); }

MessageTargetHandle CNamedMessageBus::FindLocalWindow(std::string_view title) const {
  return impl_->FindLocal(title);
}

bool CNamedMessageBus::IsWindowPresent(std::string_view title) const {
  if (impl_->FindLocal(title).IsAlive()) return true;
  return impl_->RequireBus() && impl_->NameHasOwner(WindowBusName(title));
}

bool CNamedMessageBus::Broadcast(std::string_view name, uintptr_t wParam, intptr_t lParam, bool includeThisProcess) {
  if (name.empty()) return false;
  if (includeThisProcess) {
    const uint32_t id = RegisterNamedMessage(name);
    if (id != 0) impl_->PostToAllLocal(id, wParam, lParam);
  }
  if (!impl_->RequireBus()) return false;
  QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(kMessagesObjectPath),
                                                   QLatin1String(kMessagesInterface), QStringLiteral("Broadcast"));
  signal << ToQt(name) << qulonglong{wParam} << qlonglong{lParam};
  return impl_->Connection().send(signal);
}

bool CNamedMessageBus::PostToWindow(std::string_view title, std::string_view name, uintptr_t wParam,
                                    intptr_t lParam) {
  if (name.empty()) return false;
  const MessageTargetHandle local = impl_->FindLocal(title);
  if (local.IsAlive()) {
    const uint32_t id = RegisterNamedMessage(name);
    return id != 0 && PostMessage(local, id, wParam, lParam);
  }
  if (!impl_->RequireBus() || !impl_->NameHasOwner(WindowBusName(title))) return false;
  QDBusMessage call = impl_->WindowCall(title, "Post");
  call << ToQt(title) << ToQt(name) << qulonglong{wParam} << qlonglong{lParam};
  return impl_->Connection().send(call);
}

MessageResult CNamedMessageBus::SendToWindow(std::string_view title, std::string_view name, uintptr_t wParam,
                                             intptr_t lParam, int timeoutMs, BusError* error) {
  if (error != nullptr) *error = {};
  if (name.empty()) return {MessageStatus::kUnknownMessage, 0};
  const MessageTargetHandle local = impl_->FindLocal(title);
  if (local.IsAlive()) {
    const uint32_t id = RegisterNamedMessage(name);
    if (id == 0) return {MessageStatus::kUnknownMessage, 0};
    return detail::SendMessageWithLimit(local, id, wParam, lParam, nullptr, timeoutMs, nullptr);
  }
  if (!impl_->RequireBus()) return {MessageStatus::kNoBus, 0};
  QDBusMessage call = impl_->WindowCall(title, "Send");
  call << ToQt(title) << ToQt(name) << qulonglong{wParam} << qlonglong{lParam};
  return impl_->CallWindow(call, timeoutMs, error);
}

MessageResult CNamedMessageBus::CopyDataToWindow(std::string_view title, uintptr_t kind,
                                                 std::span<const uint8_t> data, int timeoutMs,
                                                 std::string_view senderTitle, BusError* error) {
  if (error != nullptr) *error = {};
  const MessageTargetHandle local = impl_->FindLocal(title);
  if (local.IsAlive()) {
    return SendCopy(local, MakeCopyPayload(kind, data.data(), data.size(), std::string(senderTitle)), timeoutMs);
  }
  if (data.size() > kMaxBusCopyBytes) {
    DebugLogF("named messages: a data copy of %zu bytes is over the limit of %zu; not sent", data.size(),
              kMaxBusCopyBytes);
    return {MessageStatus::kTooLarge, 0};
  }
  if (!impl_->RequireBus()) return {MessageStatus::kNoBus, 0};
  QDBusMessage call = impl_->WindowCall(title, "CopyData");
  call << ToQt(title) << ToQt(senderTitle) << qulonglong{kind}
       << QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
  return impl_->CallWindow(call, timeoutMs, error);
}

void CNamedMessageBus::Flush() { impl_->Flush(); }

}  // namespace ririr

#include "named_messages.moc"
