// The base of the program's skinned windows: a frameless top-level window
// whose content is built from a layout resource, with a paint manager that
// delivers the window's notifications. "windowinit" is sent once, after the
// first layout; "windowsize" comes from the root control whenever the window
// is resized. Modal windows run a nested event loop (timers and messages keep
// flowing) until Close(code).
//
// Every window is a message target: messages posted or sent to GetHandle()
// reach HandleCustomMessage on the UI thread. A window with a title also
// receives the named messages addressed to that title (and broadcasts) when
// the process has a named-message bus. While a window exists it is listed in
// the window registry (window_registry.h), which applies a new scale and a
// new language to all windows at once.
#pragma once

#include <QEventLoop>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/qt/window_messages.h"
#include "ui/dialog_builder.h"
#include "ui/paint_manager.h"
#include "ui/ui_types.h"

class QTimer;

namespace ririr {

class CControlUI;

// Window messages the base handles when the window's own handler leaves them.
inline constexpr uint32_t kWmClose = 0x0010;  // asks the window to close (OnCloseRequest decides)
inline constexpr uint32_t kWmTimer = 0x0113;  // a window timer fired; wParam is its id

class WindowImplBase : public QWidget, public INotifyUI, public IDialogBuilderCallback {
  Q_OBJECT

 public:
  WindowImplBase();
  ~WindowImplBase() override;

  // --- what a window is made of
  virtual std::string GetWindowClassName() const = 0;
  // The layout: a resource id of "res.xml" or a file under the skin folder.
  virtual std::string GetSkinFile() const = 0;
  // After the layout was built and attached, before "windowinit".
  virtual void InitWindow() {}
  // The window manager asks to close (title-bar button, Alt+F4). True lets
  // the window close with code 0.
  virtual bool OnCloseRequest() { return true; }

  // Builds the layout into this window. `size` is in 96-dpi units; an empty
  // size takes the layout's <Window size="w,h">. False when the layout cannot
  // be built.
  bool Create(QWidget* owner, std::string_view title, QSize size = QSize(), bool toolWindow = false);
  bool IsCreated() const { return GetRoot() != nullptr; }
  void SetWindowText(std::string_view title);
  std::string GetWindowText() const;
  void CenterWindow();
  void ShowWindow(bool show = true, bool activate = true);
  // Shows the window modally and returns the code given to Close.
  int ShowModal();
  // Hides the window; a modal window's ShowModal returns `code`.
  void Close(int code = 0);
  bool IsModal() const { return modalLoop_ != nullptr; }
  int GetCloseCode() const { return closeCode_; }

  CPaintManagerUI& PaintManager() { return manager_; }
  CControlUI* GetRoot() const { return manager_.GetRoot(); }
  CControlUI* FindControl(std::string_view name) const { return manager_.FindControl(name); }
  template <typename T>
  T* FindControlAs(std::string_view name) const {
    return qobject_cast<T*>(manager_.FindControl(name));
  }

  // --- scale: 96 is 100 %; the window and its content grow with it.
  int GetDPI() const { return manager_.GetDPI(); }
  bool SetDPI(int dpi);
  // The size the window has at 96 dpi.
  QSize GetBaseSize() const { return baseSize_; }

  // --- INotifyUI / IDialogBuilderCallback
  void Notify(TNotifyUI& msg) override;
  CControlUI* CreateControl(std::string_view className) override;

  // Runs "windowinit" now if it is still pending (tests and start-up code
  // that must not wait for the event loop).
  void FlushWindowInit();

  // --- messages: the stand-in for the window handle. Any thread may keep
  // and use it; messages to a destroyed window are refused.
  MessageTargetHandle GetHandle() const;
  CMessageTarget& MessageTarget() { return *target_; }

  // --- window timers: kWmTimer with the id as wParam reaches
  // HandleCustomMessage until the timer is killed; arming an id again
  // restarts it.
  bool SetTimer(uint32_t id, uint32_t elapseMs);
  void KillTimer(uint32_t id);
  bool HasTimer(uint32_t id) const { return timers_.count(id) != 0; }

 protected:
  // Every message to the window, on the UI thread. Set `handled` to keep the
  // base from acting on it; the result goes back to a sender. Unhandled
  // kWmClose closes the window as the window manager's close button does.
  virtual intptr_t HandleCustomMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam, bool& handled);
  // Whether the window takes part in named messages under its title (true).
  virtual bool ReceivesNamedMessages() const { return true; }
  // Replaces the 96-dpi size the window keeps across scale changes and
  // resizes the window to it at the current scale.
  void SetBaseSize(QSize size);

  // The caption's "minbtn", "maxbtn" and "restorebtn" minimise, maximise and
  // restore the window; true when `name` is one of them.
  bool OnCaptionButton(std::string_view name);
  // When the layout shows "maxbtn" or "restorebtn", the pair follows the
  // window's state from now on: "maxbtn" while it is not maximised,
  // "restorebtn" while it is. Called once the layout is built.
  void FollowMaximisedState();

  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Escape closes a modal window as the window manager's close button does
  // (the window decides, the result is 0).
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // The part of the window (96-dpi units, "l,t,r,b" of <Window caption>) that
  // drags the window; a bottom of 0 means no caption.
  QRect CaptionRect() const;

 private:
  void LayoutRoot();
  void SendWindowInit();
  intptr_t RouteMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);
  void UpdateNamedRegistration();
  void DropNamedRegistration();

  CPaintManagerUI manager_;
  QSize baseSize_;
  Edges caption_;
  bool initPending_ = false;
  bool initSent_ = false;
  bool closingFromCode_ = false;
  bool swapsMaximiseButtons_ = false;
  QEventLoop* modalLoop_ = nullptr;
  int closeCode_ = 0;
  std::unique_ptr<CMessageTarget> target_;
  std::string namedTitle_;  // the title registered for named messages ("" when none)
  std::map<uint32_t, QTimer*> timers_;
};

}  // namespace ririr
