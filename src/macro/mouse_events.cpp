/*
 * Holds a fixed table of mouse events, each with the button code, type byte and label used for
 * macros, and looks rows up in it. The recorder maps a hook message, plus the X button, to a row
 * with MouseEventRowOfMessage and takes the row's type byte (bit 7 marks down) and button.
 * MouseEventLabel goes the other way, from a stored event to a label.
 */
#include "macro/mouse_events.h"

namespace ririr::macro {
namespace {

// Row order matters to the lookups. The first six rows are left, right and middle down/up, the
// X-button rows follow, and then come the move rows; each function searches only its own index
// range.
constexpr std::array<MouseEventRow, kMouseEventRowCount> kRows = {{
    {0x201, 0, 0x10, 0x01, 0x81, "mouse_key_left"},
    {0x202, 0, 0x10, 0x01, 0x01, "mouse_key_left"},
    {0x204, 0, 0x10, 0x02, 0x81, "mouse_key_right"},
    {0x205, 0, 0x10, 0x02, 0x01, "mouse_key_right"},
    {0x207, 0, 0x10, 0x04, 0x81, "mouse_key_middle"},
    {0x208, 0, 0x10, 0x04, 0x01, "mouse_key_middle"},
    {0x20B, 2, 0x10, 0x10, 0x81, "mouse_key_forward"},
    {0x20C, 2, 0x10, 0x10, 0x01, "mouse_key_forward"},
    {0x20B, 1, 0x10, 0x08, 0x81, "mouse_key_back"},
    {0x20C, 1, 0x10, 0x08, 0x01, "mouse_key_back"},
    {kEventMouseMoveX, 0, 0x15, 0x00, 0x84, "mouse_move_to_left_text"},
    {kEventMouseMoveX, 0, 0x15, 0x00, 0x04, "mouse_move_to_right_text"},
    {kEventMouseMoveY, 0, 0x15, 0x00, 0x85, "mouse_move_to_up_text"},
    {kEventMouseMoveY, 0, 0x15, 0x00, 0x05, "mouse_move_to_down_text"},
    {0x20A, 0, 0x12, 0x00, 0x00, "mouse_cursor_text"},
}};

}  // namespace

const std::array<MouseEventRow, kMouseEventRowCount>& MouseEventTable() { return kRows; }

std::optional<size_t> MouseEventRowOfMessage(uint16_t message, uint16_t xButton) {
  if (message == 0x20B || message == 0x20C) {
    // An X message with any other button index, such as 3, matches nothing.
    if (xButton != 1 && xButton != 2) return std::nullopt;
    for (size_t row = 6; row < kMouseButtonRowsEnd; ++row) {
      if (kRows[row].message == message && kRows[row].xButton == xButton) return row;
    }
    return std::nullopt;
  }
  for (size_t row = 0; row < 6; ++row) {
    // Other messages search only the first six rows, so 0x20A and the move rows are never
    // returned.
    if (kRows[row].message == message) return row;
  }
  return std::nullopt;
}

std::optional<std::string_view> MouseEventLabel(const MacroEvent& event) {
  if (event.type == kEventMouseButton) {
    std::optional<std::string_view> label;
    for (size_t row = 0; row < kMouseButtonRowsEnd; ++row) {
      // The last matching row wins. Both rows of a button share one label, so down and up give the
      // same label.
      if (kRows[row].button == event.button) label = kRows[row].label;
    }
    return label;
  }
  if (event.type == kEventMouseMoveX || event.type == kEventMouseMoveY) {
    // Bit 7 marks down, as in the table's type bytes: type 4 down gives 0x84, which matches the
    // move-left row.
    const unsigned typeByte = static_cast<unsigned>(event.type) | (event.down ? 0x80u : 0u);
    for (size_t row = kMouseButtonRowsEnd; row < kMouseMoveRowsEnd; ++row) {
      if (kRows[row].typeByte == typeByte) return kRows[row].label;
    }
  }
  return std::nullopt;
}

}  // namespace ririr::macro
