// Helpers for the tests of the windows of the skin layer: the fixture skin,
// a window that records the messages it receives, real mouse clicks, and
// running code once a modal window is up.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/resource_manager.h"
#include "ui/window.h"
#include "ui/window_registry.h"

namespace ririr::windows_testing {

inline std::string FixtureSkin() { return std::string(RIRIR_FIXTURES_DIR) + "/skin/windows/"; }

struct Message {
  uint32_t msg = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// A window built from "XML_OWNER" that keeps every message and notification.
class RecordingWindow : public WindowImplBase {
 public:
  std::string GetWindowClassName() const override { return "RecordingWnd"; }
  std::string GetSkinFile() const override { return "XML_OWNER"; }
  void Notify(TNotifyUI& msg) override {
    notifications.push_back(msg.sType);
    if (onNotify) onNotify(msg);
  }
  CControlUI* CreateControl(std::string_view className) override {
    return createControl ? createControl(className) : nullptr;
  }
  std::vector<Message> messages;
  std::vector<std::string> notifications;
  // Runs inside HandleCustomMessage; sets `handled` itself.
  std::function<intptr_t(const Message&, bool& handled)> onMessage;
  std::function<void(TNotifyUI&)> onNotify;
  std::function<CControlUI*(std::string_view)> createControl;

  size_t CountOf(uint32_t msg) const {
    size_t n = 0;
    for (const Message& m : messages) n += m.msg == msg ? 1 : 0;
    return n;
  }

 protected:
  intptr_t HandleCustomMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam, bool& handled) override {
    const Message m{msg, wParam, lParam};
    messages.push_back(m);
    if (onMessage) return onMessage(m, handled);
    return 0;
  }
};

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { CResourceManager::Instance().SetSkinFolder(FixtureSkin()); }
  void TearDown() override {
    CResourceManager::Instance().SetTextProvider({});
    CResourceManager::Instance().SetFontProvider({});
  }
};

inline void Drain() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

inline void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &event);
}

// A left click in the middle of the widget, as the mouse gives it.
inline void ClickCentre(QWidget* target) {
  const QPoint centre = target->rect().center();
  SendMouse(target, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
  SendMouse(target, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
}

// Calls `action` once, from the event loop, as soon as a modal window of the
// class is up. A window still open after the hang bound is closed, so a
// failing test ends instead of hanging.
class WhenModal {
 public:
  WhenModal(std::string className, std::function<void(WindowImplBase&)> action)
      : className_(std::move(className)), action_(std::move(action)) {
    poll_.setInterval(1);
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      for (WindowImplBase* window : AllWindows()) {
        if (window->GetWindowClassName() == className_ && window->IsModal() && window->isVisible()) {
          poll_.stop();
          ran_ = true;
          action_(*window);
          return;
        }
      }
    });
    poll_.start();
    guard_.setSingleShot(true);
    QObject::connect(&guard_, &QTimer::timeout, [this] {
      for (WindowImplBase* window : AllWindows()) {
        if (window->GetWindowClassName() == className_ && window->IsModal()) window->Close(-99);
      }
    });
    guard_.start(10000);
  }
  bool Ran() const { return ran_; }

 private:
  std::string className_;
  std::function<void(WindowImplBase&)> action_;
  QTimer poll_;
  QTimer guard_;
  bool ran_ = false;
};

}  // namespace ririr::windows_testing
