// A notifier for tests of the skin layer and the controls built on it: it
// keeps every notification a window hands it, in order. Qt test programs only.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/ui_types.h"

namespace ririr::testing {

// One notification as the recorder keeps it: the sender by name, since the
// control may be gone by the time the test looks.
struct RecordedNotification {
  std::string type;
  std::string sender;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  bool operator==(const RecordedNotification&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const RecordedNotification& r) {
  return out << "{" << r.type << " from '" << r.sender << "' " << static_cast<intptr_t>(r.wParam) << ", " << r.lParam
             << "}";
}

class NotificationRecorder : public INotifyUI {
 public:
  void Notify(TNotifyUI& msg) override {
    log.push_back({msg.sType, msg.pSender != nullptr ? msg.pSender->GetName() : "", msg.wParam, msg.lParam});
    if (onNotify) onNotify(msg);
  }

  // The notifications of one type, in the order they came.
  std::vector<RecordedNotification> OfType(const std::string& type) const {
    std::vector<RecordedNotification> out;
    for (const RecordedNotification& r : log) {
      if (r.type == type) out.push_back(r);
    }
    return out;
  }

  std::vector<RecordedNotification> log;
  // Called after each notification is recorded.
  std::function<void(TNotifyUI&)> onNotify;
};

}  // namespace ririr::testing
