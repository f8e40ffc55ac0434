// The per-window side of the skin layer: the root control, the notifiers that
// receive every notification of the window, the window's scale, and look-up
// of controls by name.
#pragma once

#include <algorithm>
#include <cstdint>

#include <QWidget>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui_types.h"

namespace ririr {

class CControlUI;

// The window scales the skin supports: 48, 72, 96, 120, 144, 168 and 192 dpi.
bool IsSupportedDpi(int dpi);

class CPaintManagerUI {
 public:
  explicit CPaintManagerUI(QWidget* window = nullptr);
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  QWidget* GetPaintWindow() const { return window_; }
  void SetPaintWindow(QWidget* window) { window_ = window; }

  // The root control; the manager does not own it (the window's widget tree does).
  CControlUI* GetRoot() const { return root_; }
  void AttachRoot(CControlUI* root);

  // --- notifications
  void AddNotifier(INotifyUI* notifier);
  void RemoveNotifier(INotifyUI* notifier);
  // Delivers to every notifier, in the order they were added. A notifier may
  // add or remove notifiers (or destroy the sender) while it runs.
  void SendNotify(TNotifyUI& msg);
  void SendNotify(CControlUI* sender, std::string_view type, uintptr_t wParam = 0, intptr_t lParam = 0);
  // Every notification sent so far can be observed (tests, scenario runner).
  using NotifyObserver = std::function<void(const TNotifyUI&)>;
  void SetNotifyObserver(NotifyObserver observer) { observer_ = std::move(observer); }

  // --- look-up
  // The first control with that name (without regard to case) under the root.
  CControlUI* FindControl(std::string_view name) const;
  // Under a given control.
  static CControlUI* FindSubControlByName(CControlUI* parent, std::string_view name);
  // Every control with that name under the root.
  std::vector<CControlUI*> FindControls(std::string_view name) const;

  // --- scale (dots per inch; 96 is 100 %)
  int GetDPI() const { return dpi_; }
  // Accepts the supported scales (IsSupportedDpi); anything else is refused
  // (returns false and keeps the scale).
  bool SetDPI(int dpi);
  // A layout may ask for any length; lengths are kept within a million
  // pixels, so that scaling (and the sums a layout makes of them) cannot
  // overflow.
  static constexpr int kMaxLength = 1000000;
  int Scale(int length) const {
    const int64_t scaled = int64_t{length} * dpi_ / 96;
    return static_cast<int>(std::clamp<int64_t>(scaled, -kMaxLength, kMaxLength));
  }
  double ScaleFactor() const { return dpi_ / 96.0; }

  // Called by CControlUI when a control is destroyed, so that nothing keeps
  // pointing at it.
  void ControlDestroyed(CControlUI* control);

 private:
  QWidget* window_;
  CControlUI* root_ = nullptr;
  std::vector<INotifyUI*> notifiers_;
  NotifyObserver observer_;
  int dpi_ = 96;
};

}  // namespace ririr
