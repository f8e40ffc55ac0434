/*
 * Looks up the keyboard row table in two directions: from a recorded macro event to the label that
 * names it, and from a hook scan code to the recorder's key input. Modifier rows sit before
 * kModifierRowCount, and plain keys follow them, so each search covers only its own half of the
 * table.
 */
#include "keys/macro_event_names.h"

#include "keys/key_model.h"
#include "keys/key_tables.h"
#include "macro/mouse_events.h"

namespace ririr {

std::optional<std::string_view> MacroEventLabel(const macro::MacroEvent& event) {
  std::optional<std::string_view> label;
  switch (event.type) {
    case macro::kEventKey:
      // The loop does not stop at a match, so when several rows carry the same usage, the last one
      // wins.
      for (size_t r = kModifierRowCount; r < kKeyboardRows.size(); ++r) {
        const AssignmentCode& code = kKeyboardRows[r].code;
        if (code.type == kTypeKeyboardKey && code.param1 == 0 && code.param2 == event.button) {
          label = kKeyboardRows[r].label;
        }
      }
      return label;
    case macro::kEventModifierKey:
      for (size_t r = 0; r < kModifierRowCount; ++r) {
        const AssignmentCode& code = kKeyboardRows[r].code;
        if (code.type == kTypeKeyboardKey && code.param1 == event.button && code.param2 == 0) {
          label = kKeyboardRows[r].label;
        }
      }
      return label;
    case macro::kEventMouseButton:
    case macro::kEventMouseMoveX:
    case macro::kEventMouseMoveY:
      // Mouse events are named entirely by the mouse event table.
      return macro::MouseEventLabel(event);
    default:
      return std::nullopt;
  }
}

macro::KeyInput KeyInputOf(uint32_t scanCode, bool extended, bool down) {
  macro::KeyInput input;
  input.scanCode = scanCode;
  input.extended = extended;
  input.down = down;
  const std::optional<size_t> row = FindCaptureRow(scanCode, extended);
  // With no capture row, the scan code, extended flag and direction are still filled in, while
  // type and button keep their default values.
  if (!row) return input;
  const AssignmentCode& code = kKeyboardRows[*row].code;
  // Usage is checked before the modifier bit, so a row carrying both is recorded as a plain key,
  // and a row with neither leaves the type at its default.
  if (code.param2 != 0) {
    input.type = macro::kEventKey;
    input.button = code.param2;
  } else if (code.param1 != 0) {
    input.type = macro::kEventModifierKey;
    input.button = code.param1;
  }
  return input;
}

}  // namespace ririr
