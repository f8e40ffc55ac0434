/*
 * Keeps the program's tray icon and turns clicks on it into window messages posted to an owner
 * target. Create records the owner, message id, icon and tooltip, and makes a QSystemTrayIcon only
 * when a system tray exists. Each setter stores its value and then updates the live icon if there
 * is one, so the requested state is kept even without a tray. Real activations and SimulateClick
 * both go through Deliver, which posts only while created_ is set; Remove, which the destructor
 * also runs, clears it.
 */
#include "ui/tray_icon.h"

#include <QPixmap>
#include <QSystemTrayIcon>

#include "platform/debug_log.h"
#include "ui/resource_manager.h"
#include "ui/ui_types.h"

namespace ririr {

CTrayIcon::CTrayIcon() = default;

CTrayIcon::~CTrayIcon() { Remove(); }

bool CTrayIcon::Create(const MessageTargetHandle& owner, uint32_t message, const QIcon& icon,
                       std::string_view toolTip) {
  owner_ = owner;
  message_ = message;
  icon_ = icon;
  toolTip_ = std::string(toolTip);
  created_ = true;
  // A repeated Create keeps the existing tray entry rather than making a second one.
  if (tray_ == nullptr && QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = std::make_unique<QSystemTrayIcon>(icon_);
    tray_->setToolTip(ToQString(toolTip_));
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      // A left click arrives as Trigger once the button is released; the
      // context request is the right button's.
      if (reason == QSystemTrayIcon::Trigger) Deliver(kTrayLeftButtonUp);
      else if (reason == QSystemTrayIcon::Context) Deliver(kTrayRightButtonUp);
    });
    // Show may have been called before Create; shown_ carries that request, so the new entry
    // appears at once.
    if (shown_) tray_->show();
  } else if (tray_ == nullptr) {
    DebugLog("tray icon: no system tray on this desktop");
  }
  // False when no tray exists, although the owner and message are recorded and SimulateClick can
  // still deliver clicks.
  return IsAvailable();
}

void CTrayIcon::SetIcon(const QIcon& icon) {
  icon_ = icon;
  if (tray_ != nullptr) tray_->setIcon(icon_);
}

bool CTrayIcon::SetIconFile(std::string_view file) {
  const QPixmap pixmap(ToQString(CResourceManager::Instance().SkinPath(file)));
  // A file Qt cannot load as an image gives a null pixmap and leaves the current icon untouched.
  if (pixmap.isNull()) return false;
  SetIcon(QIcon(pixmap));
  return true;
}

void CTrayIcon::SetToolTip(std::string_view toolTip) {
  toolTip_ = std::string(toolTip);
  if (tray_ != nullptr) tray_->setToolTip(ToQString(toolTip_));
}

void CTrayIcon::Show() {
  shown_ = true;
  if (tray_ != nullptr) tray_->show();
}

void CTrayIcon::Hide() {
  shown_ = false;
  if (tray_ != nullptr) tray_->hide();
}

void CTrayIcon::Remove() {
  shown_ = false;
  if (tray_ != nullptr) {
    tray_->hide();
    tray_.reset();
  }
  // After Remove, Deliver refuses clicks until Create runs again.
  created_ = false;
}

bool CTrayIcon::SimulateClick(Button button) {
  return Deliver(button == Button::kLeft ? kTrayLeftButtonUp : kTrayRightButtonUp);
}

bool CTrayIcon::Deliver(intptr_t mouseMessage) {
  if (!created_) return false;
  // wParam is 0 and the click kind goes in lParam; the result is PostMessage's, so a gone owner
  // gives false.
  return PostMessage(owner_, message_, 0, mouseMessage);
}

}  // namespace ririr
