/*
 * Implements the per-window manager. It keeps the root control (not owned), a list of notifiers
 * fed by SendNotify, the window's dpi, and look-ups by name that walk the control tree from the
 * root. SendNotify first passes each message to the optional observer, then to a snapshot of the
 * notifiers. It skips any notifier removed in the meantime and stops once the sender has been
 * destroyed. SetDPI re-applies the manager to the root at a new scale, and ControlDestroyed drops
 * pointers to a control that is going away.
 */
#include "ui/paint_manager.h"

#include <QPointer>
#include <algorithm>

#include "ui/container.h"
#include "ui/control.h"

namespace ririr {
namespace {

// Depth-first with the parent before its children, so matches come out in tree order; only
// containers are descended into.
void CollectByName(CControlUI* control, std::string_view name, std::vector<CControlUI*>& out) {
  if (control == nullptr) return;
  if (NameEquals(control->GetName(), name)) out.push_back(control);
  if (auto* container = qobject_cast<CContainerUI*>(control)) {
    for (int i = 0; i < container->GetCount(); ++i) CollectByName(container->GetItemAt(i), name, out);
  }
}

}  // namespace

CPaintManagerUI::CPaintManagerUI(QWidget* window) : window_(window) {}

CPaintManagerUI::~CPaintManagerUI() = default;

void CPaintManagerUI::AttachRoot(CControlUI* root) {
  // Passing null clears the root without telling the old root anything.
  root_ = root;
  if (root != nullptr) root->SetManager(this);
}

void CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
  if (notifier == nullptr) return;
  // A notifier added twice is kept once, so it gets each message only once.
  if (std::find(notifiers_.begin(), notifiers_.end(), notifier) == notifiers_.end()) {
    notifiers_.push_back(notifier);
  }
}

void CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
  notifiers_.erase(std::remove(notifiers_.begin(), notifiers_.end(), notifier), notifiers_.end());
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg) {
  if (observer_) observer_(msg);
  // The QPointer becomes null when the sender QObject is destroyed, which is how the loop notices
  // that a handler deleted it.
  const QPointer<CControlUI> sender(msg.pSender);
  // A message without a sender would otherwise look like one whose sender was destroyed.
  const bool hadSender = msg.pSender != nullptr;
  // A snapshot: notifiers may come and go while the message is delivered.
  const std::vector<INotifyUI*> snapshot = notifiers_;
  for (INotifyUI* notifier : snapshot) {
    // Skips notifiers removed by an earlier handler during this delivery; notifiers added during
    // it first receive the next message.
    if (std::find(notifiers_.begin(), notifiers_.end(), notifier) == notifiers_.end()) continue;
    notifier->Notify(msg);
    // A handler destroyed the sender: the others would see a dangling pointer.
    if (hadSender && sender.isNull()) break;
  }
}

void CPaintManagerUI::SendNotify(CControlUI* sender, std::string_view type, uintptr_t wParam, intptr_t lParam) {
  TNotifyUI msg;
  msg.sType = std::string(type);
  msg.pSender = sender;
  msg.wParam = wParam;
  msg.lParam = lParam;
  SendNotify(msg);
}

CControlUI* CPaintManagerUI::FindControl(std::string_view name) const {
  return root_ != nullptr ? root_->FindControl(name) : nullptr;
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, std::string_view name) {
  return parent != nullptr ? parent->FindControl(name) : nullptr;
}

std::vector<CControlUI*> CPaintManagerUI::FindControls(std::string_view name) const {
  std::vector<CControlUI*> found;
  CollectByName(root_, name, found);
  return found;
}

bool IsSupportedDpi(int dpi) {
  static constexpr int kSupported[] = {48, 72, 96, 120, 144, 168, 192};
  return std::find(std::begin(kSupported), std::end(kSupported), dpi) != std::end(kSupported);
}

bool CPaintManagerUI::SetDPI(int dpi) {
  if (!IsSupportedDpi(dpi)) return false;
  // The same scale again causes no new layout.
  if (dpi_ == dpi) return true;
  dpi_ = dpi;
  if (root_ != nullptr) {
    root_->SetManager(this);  // fonts are rebuilt at the new scale
    if (auto* container = qobject_cast<CContainerUI*>(root_)) container->DoLayout();
  }
  return true;
}

void CPaintManagerUI::ControlDestroyed(CControlUI* control) {
  if (root_ == control) root_ = nullptr;
  // A control that is also a notifier is unregistered, so SendNotify never calls into it after
  // destruction.
  if (auto* notifier = dynamic_cast<INotifyUI*>(control)) RemoveNotifier(notifier);
}

}  // namespace ririr
