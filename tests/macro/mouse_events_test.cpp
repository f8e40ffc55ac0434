/*
 * Checks the mouse event table and the two lookups that read it. The table test fixes its layout:
 * button rows in down/up pairs before kMouseButtonRowsEnd, move rows up to kMouseMoveRowsEnd, and
 * a row 14 with message 0x20A. MouseEventRowOfMessage maps a message plus an X button word to a
 * row index or none, and MouseEventLabel maps a recorded event to its row's label key or none.
 */
#include "macro/mouse_events.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace ririr::macro {
namespace {

TEST(MouseEventTable, ButtonRowsPairDownAndUpOfOneButton) {
  const auto& table = MouseEventTable();
  // Even rows are presses with 0x80 set in typeByte and odd rows releases with it clear; a pair
  // shares button, label and X button word, and the release message is the press message plus one,
  // as 0x201 and 0x202 for rows 0 and 1 below.
  for (size_t row = 0; row < kMouseButtonRowsEnd; row += 2) {
    SCOPED_TRACE(row);
    const MouseEventRow& down = table[row];
    const MouseEventRow& up = table[row + 1];
    EXPECT_EQ(down.kind, 0x10);
    EXPECT_EQ(down.typeByte, 0x80 | kEventMouseButton);
    EXPECT_EQ(up.typeByte, kEventMouseButton);
    EXPECT_EQ(down.button, up.button);
    EXPECT_EQ(down.label, up.label);
    EXPECT_EQ(up.message, down.message + 1);
    EXPECT_EQ(down.xButton, up.xButton);
  }
  // Each of the five mouse-button bits once.
  unsigned bits = 0;
  for (size_t row = 0; row < kMouseButtonRowsEnd; row += 2) bits |= table[row].button;
  EXPECT_EQ(bits, 0x1Fu);
  // Move rows keep their message in the low seven bits of typeByte, so masking with 0x7F gives
  // back the message whatever the top bit holds.
  for (size_t row = kMouseButtonRowsEnd; row < kMouseMoveRowsEnd; ++row) {
    EXPECT_EQ(table[row].kind, 0x15);
    EXPECT_EQ(table[row].typeByte & 0x7F, table[row].message);
  }
  // Row 14 lies past both checked ranges; its message 0x20A maps to no row in the lookup test
  // below.
  EXPECT_EQ(table[14].message, 0x20A);
  EXPECT_EQ(table[14].label, "mouse_cursor_text");
}

TEST(MouseEventRowOfMessage, MessagesAndXButtons) {
  struct Case {
    uint16_t message;
    uint16_t xButton;
    std::optional<size_t> row;
  };
  // Only 0x20B and 0x20C depend on the X button word: 2 picks rows 6 and 7, 1 picks rows 8 and 9,
  // and 0 or 3 give none.
  const Case cases[] = {
      {0x201, 0, 0}, {0x202, 0, 1}, {0x204, 0, 2}, {0x205, 0, 3}, {0x207, 0, 4}, {0x208, 0, 5},
      // The X button word does not matter to the plain buttons.
      {0x201, 2, 0},
      {0x20B, 2, 6}, {0x20C, 2, 7}, {0x20B, 1, 8}, {0x20C, 1, 9},
      {0x20B, 0, std::nullopt}, {0x20C, 3, std::nullopt},
      // Double clicks, the wheel, moves and the cursor are not recorded rows.
      {0x203, 0, std::nullopt}, {0x200, 0, std::nullopt}, {0x20A, 0, std::nullopt},
      {0x20E, 0, std::nullopt}, {4, 0, std::nullopt}, {5, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(MouseEventRowOfMessage(c.message, c.xButton), c.row);
  }
}

TEST(MouseEventLabel, NamesButtonsAndMoves) {
  struct Case {
    MacroEvent event;
    std::optional<std::string_view> label;
  };
  // Button events are named by their bit alone, down or up; for moves the down flag picks the side
  // and the distance in button plays no part.
  const Case cases[] = {
      {{kEventMouseButton, 0x01, true, 0}, "mouse_key_left"},
      {{kEventMouseButton, 0x01, false, 0}, "mouse_key_left"},
      {{kEventMouseButton, 0x02, true, 0}, "mouse_key_right"},
      {{kEventMouseButton, 0x04, false, 0}, "mouse_key_middle"},
      {{kEventMouseButton, 0x08, true, 0}, "mouse_key_back"},
      {{kEventMouseButton, 0x10, false, 0}, "mouse_key_forward"},
      {{kEventMouseButton, 0x03, true, 0}, std::nullopt},
      {{kEventMouseButton, 0x00, true, 0}, std::nullopt},
      {{kEventMouseMoveX, 20, true, 0}, "mouse_move_to_left_text"},
      {{kEventMouseMoveX, 20, false, 0}, "mouse_move_to_right_text"},
      {{kEventMouseMoveY, 3, true, 0}, "mouse_move_to_up_text"},
      {{kEventMouseMoveY, 3, false, 0}, "mouse_move_to_down_text"},
      // No names for the types without a producer, keys, or the cursor row.
      {{2, 0x01, true, 0}, std::nullopt},
      {{3, 0x01, false, 0}, std::nullopt},
      {{kEventKey, 4, true, 0}, std::nullopt},
      {{kEventModifierKey, 1, true, 0}, std::nullopt},
      {{0, 0, false, 0}, std::nullopt},
      {{-1, 1, true, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.event.type << "/" << c.event.button << "/" << c.event.down);
    EXPECT_EQ(MouseEventLabel(c.event), c.label);
  }
}

}  // namespace
}  // namespace ririr::macro
