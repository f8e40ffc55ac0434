// The windows of the process. Every WindowImplBase lists itself here from
// construction to destruction, so that changes that concern the whole user
// interface reach every window at once: a new scale, a new language (texts)
// and a rebuilt font table. UI thread only.
#pragma once

#include <string_view>
#include <vector>

namespace ririr {

class WindowImplBase;

// The windows that exist now, oldest first.
std::vector<WindowImplBase*> AllWindows();

// Whether `window` still exists (a pointer kept across the event loop).
bool IsWindowAlive(const WindowImplBase* window);

// The first window with exactly that title, or with that class name; nullptr if none.
WindowImplBase* FindWindowByTitle(std::string_view title);
WindowImplBase* FindWindowByClassName(std::string_view className);

// Gives every window the scale `dpi` (48, 72, 96, 120, 144, 168 or 192):
// fonts and layout follow, and each window takes its 96-dpi size times the
// new scale. False, and nothing changes, for any other value.
bool ApplyScaleToAllWindows(int dpi);

// Re-resolves the resource texts of every control of every window (after the
// language changed).
void ReloadAllTexts();

// Applies the fonts of the font table again to every control of every window
// (after the font table was rebuilt).
void ReloadAllFonts();

namespace detail {
// Called by WindowImplBase itself.
void AddToWindowRegistry(WindowImplBase* window);
void RemoveFromWindowRegistry(WindowImplBase* window);
}  // namespace detail

}  // namespace ririr
