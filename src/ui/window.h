// The base of the program's skinned windows: a frameless top-level window
// whose content is built from a layout resource, with a paint manager that
// delivers the window's notifications. "windowinit" is sent once, after the
// first layout; "windowsize" comes from the root control whenever the window
// is resized. Modal windows run a nested event loop (timers and messages keep
// flowing) until Close(code).
#pragma once

#include <QEventLoop>
#include <QWidget>
#include <string>
#include <string_view>

#include "ui/dialog_builder.h"
#include "ui/paint_manager.h"
#include "ui/ui_types.h"

namespace ririr {

class CControlUI;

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

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // The part of the window (96-dpi units, "l,t,r,b" of <Window caption>) that
  // drags the window; a bottom of 0 means no caption.
  QRect CaptionRect() const;

 private:
  void LayoutRoot();
  void SendWindowInit();

  CPaintManagerUI manager_;
  QSize baseSize_;
  Edges caption_;
  bool initPending_ = false;
  bool initSent_ = false;
  bool closingFromCode_ = false;
  QEventLoop* modalLoop_ = nullptr;
  int closeCode_ = 0;
};

}  // namespace ririr
