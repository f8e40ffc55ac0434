#include "ui/window_registry.h"

#include "ui/paint_manager.h"

#include <algorithm>

#include "ui/control.h"
#include "ui/window.h"

namespace ririr {
namespace {

std::vector<WindowImplBase*>& Registry() {
  static std::vector<WindowImplBase*> windows;
  return windows;
}

// Runs `action` on every window that still exists when its turn comes: an
// action may close or create windows (a resize notification, a text reload).
template <typename Action>
void ForEachWindow(Action action) {
  const std::vector<WindowImplBase*> snapshot = Registry();
  for (WindowImplBase* window : snapshot) {
    if (IsWindowAlive(window)) action(*window);
  }
}

}  // namespace

namespace detail {

void AddToWindowRegistry(WindowImplBase* window) { Registry().push_back(window); }

void RemoveFromWindowRegistry(WindowImplBase* window) {
  auto& windows = Registry();
  windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

}  // namespace detail

std::vector<WindowImplBase*> AllWindows() { return Registry(); }

bool IsWindowAlive(const WindowImplBase* window) {
  const auto& windows = Registry();
  return window != nullptr && std::find(windows.begin(), windows.end(), window) != windows.end();
}

WindowImplBase* FindWindowByTitle(std::string_view title) {
  for (WindowImplBase* window : Registry()) {
    if (window->GetWindowText() == title) return window;
  }
  return nullptr;
}

WindowImplBase* FindWindowByClassName(std::string_view className) {
  for (WindowImplBase* window : Registry()) {
    if (window->GetWindowClassName() == className) return window;
  }
  return nullptr;
}

bool ApplyScaleToAllWindows(int dpi) {
  if (!IsSupportedDpi(dpi)) return false;
  ForEachWindow([dpi](WindowImplBase& window) { window.SetDPI(dpi); });
  return true;
}

void ReloadAllTexts() {
  ForEachWindow([](WindowImplBase& window) {
    if (CControlUI* root = window.GetRoot()) root->ReloadText();
  });
}

void ReloadAllFonts() {
  ForEachWindow([](WindowImplBase& window) {
    CControlUI* root = window.GetRoot();
    if (root == nullptr) return;
    // Handing the manager down again makes every control take its font id's
    // font from the table anew.
    root->SetManager(&window.PaintManager());
    root->update();
  });
}

}  // namespace ririr
