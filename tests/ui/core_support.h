// Helpers for tests of the skin layer: a notifier that records what it is
// told, and a root built from layout text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/container.h"
#include "ui/dialog_builder.h"
#include "ui/paint_manager.h"

namespace ririr::testing {

struct Recorded {
  std::string type;
  std::string sender;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  bool operator==(const Recorded&) const = default;
};

class RecordingNotifier : public INotifyUI {
 public:
  void Notify(TNotifyUI& msg) override {
    log.push_back({msg.sType, msg.pSender != nullptr ? msg.pSender->GetName() : "", msg.wParam, msg.lParam});
    if (onNotify) onNotify(msg);
  }
  std::vector<Recorded> OfType(const std::string& type) const {
    std::vector<Recorded> out;
    for (const auto& r : log) {
      if (r.type == type) out.push_back(r);
    }
    return out;
  }
  std::vector<Recorded> log;
  std::function<void(TNotifyUI&)> onNotify;
};

}  // namespace ririr::testing
