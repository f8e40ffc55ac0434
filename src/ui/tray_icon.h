// The program's icon in the system tray. Clicks on it reach the owner as a
// posted window message (the id the owner chose, e.g. 0x401) with wParam 0
// and lParam kTrayLeftButtonUp or kTrayRightButtonUp, on the UI thread.
//
// Where the desktop has no system tray (no tray host, the offscreen
// platform) the icon degrades to a record of what was asked: IsAvailable()
// is false, Show and Hide change nothing visible, and no click ever comes —
// except through SimulateClick, which runs the same path a real click takes.
#pragma once

#include <QIcon>
#include <QObject>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/qt/window_messages.h"

class QSystemTrayIcon;

namespace ririr {

inline constexpr uint32_t kWmTrayNotify = 0x0401;
inline constexpr intptr_t kTrayLeftButtonUp = 0x0202;
inline constexpr intptr_t kTrayRightButtonUp = 0x0205;

class CTrayIcon : public QObject {
  Q_OBJECT

 public:
  CTrayIcon();
  ~CTrayIcon() override;

  // Ties the icon to the target that receives `message` on clicks. Creates
  // the tray entry when a tray exists; returns IsAvailable().
  bool Create(const MessageTargetHandle& owner, uint32_t message, const QIcon& icon, std::string_view toolTip);

  // Whether a system tray shows the icon.
  bool IsAvailable() const { return tray_ != nullptr; }

  void SetIcon(const QIcon& icon);
  // An image file (absolute, or under the skin folder); false when it cannot be read.
  bool SetIconFile(std::string_view file);
  void SetToolTip(std::string_view toolTip);
  const std::string& GetToolTip() const { return toolTip_; }

  void Show();
  void Hide();
  // Whether the icon is asked to be shown (it is seen only where IsAvailable()).
  bool IsShown() const { return shown_; }
  // Takes the icon out of the tray for good (the window's destroy handler).
  void Remove();

  enum class Button { kLeft, kRight };
  // Delivers a click as a real one would be delivered. False when the owner
  // is gone (or Create was not called).
  bool SimulateClick(Button button);

 private:
  bool Deliver(intptr_t mouseMessage);

  std::unique_ptr<QSystemTrayIcon> tray_;
  MessageTargetHandle owner_;
  uint32_t message_ = kWmTrayNotify;
  QIcon icon_;
  std::string toolTip_;
  bool shown_ = false;
  bool created_ = false;
};

}  // namespace ririr
