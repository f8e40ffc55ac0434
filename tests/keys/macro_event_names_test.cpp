// The names of macro events in the editor and the key inputs the recorder
// gets for hooked keys, both read from the keyboard and mouse event tables.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "keys/key_tables.h"
#include "keys/macro_event_names.h"

namespace ririr {
namespace {

macro::MacroEvent Event(int type, int button, bool down = true) {
  macro::MacroEvent event;
  event.type = type;
  event.button = button;
  event.down = down;
  return event;
}

TEST(MacroEventLabel, NamesKeysModifiersAndMouseEvents) {
  struct Case {
    macro::MacroEvent event;
    std::optional<std::string_view> label;
  };
  const Case cases[] = {
      {Event(10, 0x04), "keyboard_key_A"},
      {Event(10, 0x28, false), "keyboard_key_Enter"},
      {Event(10, 0x58), "keyboard_key_Num Enter"},
      // A usage only the rows beyond the capture rows hold is named as well.
      {Event(10, 0x32), "keyboard_key_K42"},
      // Usage 1 is the high byte of a media row (type 0x30), not a key.
      {Event(10, 0x01), std::nullopt},
      {Event(10, 0x00), std::nullopt},
      {Event(10, 0x104), std::nullopt},
      {Event(9, 0x01), "keyboard_key_LCtrl"},
      {Event(9, 0x40, false), "keyboard_key_RAlt"},
      {Event(9, 0x80), "keyboard_key_RWin"},
      // Two modifier bits are no single modifier row.
      {Event(9, 0x03), std::nullopt},
      // A usage as modifier bits: the modifier rows only.
      {Event(9, 0x04), "keyboard_key_LAlt"},
      {Event(9, 0x00), std::nullopt},
      {Event(1, 0x01), "mouse_key_left"},
      {Event(1, 0x02, false), "mouse_key_right"},
      {Event(1, 0x04), "mouse_key_middle"},
      {Event(1, 0x10), "mouse_key_forward"},
      {Event(1, 0x08, false), "mouse_key_back"},
      {Event(1, 0x20), std::nullopt},
      {Event(4, 20, true), "mouse_move_to_left_text"},
      {Event(4, 20, false), "mouse_move_to_right_text"},
      {Event(5, 7, true), "mouse_move_to_up_text"},
      {Event(5, 7, false), "mouse_move_to_down_text"},
      {Event(2, 0x01), std::nullopt},
      {Event(3, 0x01), std::nullopt},
      {Event(0, 0x04), std::nullopt},
      {Event(11, 0x04), std::nullopt},
      {Event(-1, 0x04), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MacroEventLabel(c.event), c.label) << "type " << c.event.type << " button " << c.event.button;
  }
}

TEST(KeyInputOf, MapsHookedKeysToTheRecordersInput) {
  struct Case {
    uint32_t scan;
    bool extended;
    int type;
    int button;
  };
  const Case cases[] = {
      {0x1E, false, 10, 0x04},  // A
      {0x1D, false, 9, 0x01},   // left Ctrl
      {0x1D, true, 9, 0x10},    // right Ctrl
      {0x38, true, 9, 0x40},    // right Alt
      {0x38, false, 9, 0x04},   // left Alt
      {0x1C, false, 10, 0x28},  // Enter
      {0x1C, true, 10, 0x58},   // keypad Enter
      {0x72, false, 10, 0x90},  // the last capture row (K151)
      {0x1E, true, 0, 0},       // A has no extended form
      {0x00, false, 0, 0},
      {0x59, false, 0, 0},
      {0x11E, false, 0, 0},
  };
  for (const Case& c : cases) {
    for (const bool down : {true, false}) {
      const macro::KeyInput input = KeyInputOf(c.scan, c.extended, down);
      SCOPED_TRACE(::testing::Message() << std::hex << c.scan << (c.extended ? "+E" : "") << (down ? " down" : " up"));
      EXPECT_EQ(input.scanCode, c.scan);
      EXPECT_EQ(input.extended, c.extended);
      EXPECT_EQ(input.down, down);
      EXPECT_EQ(input.type, c.type);
      EXPECT_EQ(input.button, c.button);
    }
  }
}

TEST(KeyInputOf, EveryCaptureRowNamesItselfBack) {
  // A recorded key shows the name of the row it was captured from.
  for (size_t r = 0; r < kCaptureRowCount; ++r) {
    const KeyboardRow& row = kKeyboardRows[r];
    const macro::KeyInput input = KeyInputOf(row.scanCode, row.extended, true);
    ASSERT_NE(input.type, 0) << row.label;
    EXPECT_EQ(MacroEventLabel(Event(input.type, input.button)), row.label);
  }
}

}  // namespace
}  // namespace ririr
