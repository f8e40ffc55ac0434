// The fixed table of mouse events a macro can hold: the five buttons pressed
// and released, the four move directions and the cursor. Recording and
// insertion pick rows by mouse message; the editor names mouse events by it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "macro/macro_event.h"

namespace ririr::macro {

struct MouseEventRow {
  uint16_t message;  // the mouse message the row stands for; for moves the event type (4, 5)
  uint8_t xButton;   // for 0x20B / 0x20C: which X button (1 or 2); 0 otherwise
  uint8_t kind;      // the assignment type byte the row belongs to (0x10 buttons, 0x15 moves, 0x12 cursor)
  uint8_t button;    // "Button" of the event (the mouse-button bit); 0 for moves and the cursor
  uint8_t typeByte;  // "Type" in the low 7 bits, bit 7 set for "down"
  std::string_view label;  // language key of the row's name
};

inline constexpr size_t kMouseEventRowCount = 15;
// Rows 0-9 are the button rows, 10-13 the moves; row 14, the cursor, is never
// matched by recording, insertion or naming.
inline constexpr size_t kMouseButtonRowsEnd = 10;
inline constexpr size_t kMouseMoveRowsEnd = 14;

const std::array<MouseEventRow, kMouseEventRowCount>& MouseEventTable();

// The row of a mouse message as recording sees it: 0x201-0x208 (left, right,
// middle down/up) give rows 0-5; 0x20B / 0x20C (X button down/up) give rows
// 6-7 for X button 2 and rows 8-9 for X button 1; anything else gives none.
std::optional<size_t> MouseEventRowOfMessage(uint16_t message, uint16_t xButton);

// The language key naming an event in the editor: for a mouse button
// (type 1) the last button row whose button equals "Button"; for a move
// (types 4, 5) the move row whose type byte equals "Type" | 0x80 when down;
// none for every other event (types 2 and 3 have no name; key events are
// named from the keyboard table).
std::optional<std::string_view> MouseEventLabel(const MacroEvent& event);

}  // namespace ririr::macro
