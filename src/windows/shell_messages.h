// Private messages between the main window and its sub-windows.
#pragma once

#include <cstdint>

namespace ririr {

// To the main window: apply the language at wParam (an index into
// "Language.config"). From the main window to each open sub-window, after a
// language was applied (wParam 0): texts built by code are made again.
inline constexpr uint32_t kWmLanguageChanged = 0x0C11;
// To the main window: the settings button no longer marks an update.
inline constexpr uint32_t kWmClearUpdateBadge = 0x0C16;

}  // namespace ririr
