// Macro events seen through the keyboard table: the language key that names
// an event in the macro editor, and the recorder's key input for a key the
// input hook reported by its scan code.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "macro/macro_event.h"
#include "macro/macro_recorder.h"

namespace ririr {

// The language key naming an event in the macro editor:
//   type 10 (key)       the last keyboard row from row 8 on whose code is a
//                       plain keyboard key (0x20, no modifier) with the
//                       event's "Button" as usage;
//   type 9 (modifier)   the last modifier row (0-7) whose modifier bit is
//                       "Button";
//   types 1, 4, 5       the mouse event table's name (MouseEventLabel);
// nothing for every other event, and for a key or modifier the table does
// not hold.
std::optional<std::string_view> MacroEventLabel(const macro::MacroEvent& event);

// The recorder's input for a key event of the hook: the first of keyboard
// rows 0-112 with this set-1 scan code and extended flag gives type 10 with
// its usage, or, for a row without usage, type 9 with its modifier bit. A
// key outside those rows gives type 0 (and button 0): the recorder's
// auto-repeat memory still sees it, then drops it.
macro::KeyInput KeyInputOf(uint32_t scanCode, bool extended, bool down);

}  // namespace ririr
