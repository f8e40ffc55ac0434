// The code tables row by row where it matters: the ends of every table, the
// runs of letters, digits, function keys and keypad digits, the boundary of
// the rows that carry scan codes, and the forms of a code.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "keys/assignment_code.h"
#include "keys/key_tables.h"

namespace ririr {
namespace {

// Builds a code from its three bytes in the order type, param1, param2, so each expectation below
// reads as the code's bytes in hex.
constexpr AssignmentCode Code(uint8_t type, uint8_t param1, uint8_t param2) { return {type, param1, param2}; }

// Only the first and last rows of each small table are pinned, plus one chosen middle row in some
// of them. A row inserted or dropped before an indexed row or the back() row moves that row and
// fails here.
TEST(KeyTables, SmallTablesHaveTheirRowsInOrder) {
  EXPECT_EQ(kMouseButtonRows.front().code, Code(0x10, 0x01, 0x00));
  EXPECT_EQ(kMouseButtonRows.front().label, "mouse_key_left");
  EXPECT_EQ(kMouseButtonRows[1].code, Code(0x10, 0x04, 0x00));
  EXPECT_EQ(kMouseButtonRows[1].label, "mouse_key_middle");
  EXPECT_EQ(kMouseButtonRows.back().code, Code(0x10, 0x08, 0x00));
  EXPECT_EQ(kMouseButtonRows.back().label, "mouse_key_back");

  EXPECT_EQ(kDpiRows.front().code, Code(0x13, 0x01, 0x00));
  EXPECT_EQ(kDpiRows.front().label, "mouse_key_DPI_add");
  EXPECT_EQ(kDpiRows.back().code, Code(0x13, 0x03, 0x00));
  EXPECT_EQ(kDpiRows.back().label, "mouse_key_DPI_loop");

  EXPECT_EQ(kMediaRows.front().code, Code(0x30, 0x83, 0x01));
  EXPECT_EQ(kMediaRows.front().label, "media_text");
  EXPECT_EQ(kMediaRows[10].code, Code(0x30, 0x26, 0x02));
  EXPECT_EQ(kMediaRows[10].label, "wed_stop");
  EXPECT_EQ(kMediaRows.back().code, Code(0x30, 0x8A, 0x01));
  EXPECT_EQ(kMediaRows.back().label, "media_mail");

  EXPECT_EQ(kSystemRows.front().code, Code(0x40, 0x01, 0x00));
  EXPECT_EQ(kSystemRows.front().label, "system_power");
  EXPECT_EQ(kSystemRows.back().code, Code(0x40, 0x04, 0x00));
  EXPECT_EQ(kSystemRows.back().label, "system_wake_up");

  // The combination table holds bare codes with no labels, so only the codes are compared.
  EXPECT_EQ(kCombinationCodes.front(), Code(0x20, 0x01, 0x12));
  EXPECT_EQ(kCombinationCodes[8], Code(0x20, 0x01, 0x04));
  EXPECT_EQ(kCombinationCodes.back(), Code(0x20, 0x01, 0x2E));

  EXPECT_EQ(kEditShortcutRows.front().code, Code(0x22, 0x00, 0x00));
  EXPECT_EQ(kEditShortcutRows.front().label, "custem_cut");
  EXPECT_EQ(kEditShortcutRows.back().code, Code(0x22, 0x00, 0x08));
  EXPECT_EQ(kEditShortcutRows.back().label, "custem_open");

  // The function table starts with the same code as the mouse button table, so one code can sit in
  // more than one table.
  EXPECT_EQ(kFunctionRows.front().code, Code(0x10, 0x01, 0x00));
  EXPECT_EQ(kFunctionRows[5].code, Code(0x14, 0x50, 0x02));
  EXPECT_EQ(kFunctionRows[9].label, "close_text");
  EXPECT_EQ(kFunctionRows[9].code, Code(0xA0, 0x00, 0x00));
  EXPECT_EQ(kFunctionRows.back().code, Code(0x23, 0x00, 0x00));
  EXPECT_EQ(kFunctionRows.back().label, "show_window");
}

TEST(KeyTables, KeyboardTableEndsAndModifiers) {
  // This is an ASSERT rather than an EXPECT because the cases below index the table directly up to
  // row 141, and a shorter table would be read past its end.
  ASSERT_EQ(kKeyboardRows.size(), 142u);
  // Each case pins all five columns of one row. In modifier rows 0 to 7, param1 holds one bit and
  // param2 is 0. In other key rows, param1 is 0 and param2 is the usage. Some pairs share a scan
  // code and differ only by the extended flag: left and right Ctrl (1D), Enter and Num Enter (1C),
  // Pause and Num Lock (45). Rows 103 and 104 hold usages 65 and 64, so the table is not in usage
  // order.
  const struct {
    size_t row;
    const char* label;
    AssignmentCode code;
    uint16_t vk;
    uint8_t scan;
    bool extended;
  } cases[] = {
      {0, "keyboard_key_LCtrl", Code(0x20, 0x01, 0x00), 0xA2, 0x1D, false},
      {3, "keyboard_key_LWin", Code(0x20, 0x08, 0x00), 0x5B, 0x5B, true},
      {4, "keyboard_key_RCtrl", Code(0x20, 0x10, 0x00), 0xA3, 0x1D, true},
      {5, "keyboard_key_RShift", Code(0x20, 0x20, 0x00), 0xA1, 0x36, true},
      {7, "keyboard_key_RWin", Code(0x20, 0x80, 0x00), 0x5C, 0x5C, true},
      {44, "keyboard_key_Enter", Code(0x20, 0x00, 0x28), 0x0D, 0x1C, false},
      {53, "keyboard_key_xiegang", Code(0x20, 0x00, 0x31), 0xDC, 0x2B, false},
      {57, "keyboard_key_<", Code(0x20, 0x00, 0x36), 0xBC, 0x33, false},
      {60, "keyboard_key_Caplk", Code(0x20, 0x00, 0x39), 0x14, 0x3A, false},
      {73, "keyboard_key_Print Scr", Code(0x20, 0x00, 0x46), 0x2C, 0x37, true},
      {75, "keyboard_key_Pause", Code(0x20, 0x00, 0x48), 0x13, 0x45, false},
      {86, "keyboard_key_Num Lock", Code(0x20, 0x00, 0x53), 0x90, 0x45, true},
      {91, "keyboard_key_Num Enter", Code(0x20, 0x00, 0x58), 0x101, 0x1C, true},
      {101, "keyboard_key_Num 0", Code(0x20, 0x00, 0x62), 0x60, 0x52, false},
      {103, "keyboard_key_App", Code(0x20, 0x00, 0x65), 0x5D, 0x5D, true},
      {104, "keyboard_key_K45", Code(0x20, 0x00, 0x64), 0xE2, 0x56, false},
      {112, "keyboard_key_K151", Code(0x20, 0x00, 0x90), 0xFF, 0x72, false},
      {113, "keyboard_key_K42", Code(0x20, 0x00, 0x32), 0xBF, 0, false},
      {114, "keyboard_key_Launch App2", Code(0x30, 0x92, 0x01), 0xB7, 0, false},
      {130, "wed_stop", Code(0x30, 0x26, 0x02), 0xA9, 0, false},
      {131, "keyboard_key_Launch Media Select", Code(0x30, 0x83, 0x01), 0xB5, 0, false},
      {132, "keyboard_key_Power", Code(0x40, 0x01, 0x00), 0x103, 0, false},
      {134, "keyboard_key_Wakeup", Code(0x40, 0x04, 0x00), 0x105, 0, false},
      {135, "keyboard_key_M1", Code(0xD0, 0xA2, 0x01), 0, 0, false},
      {139, "keyboard_key_M5", Code(0xD0, 0xA2, 0x05), 0, 0, false},
      {140, "keyboard_key_FN", Code(0xA0, 0x01, 0x00), 0, 0, false},
      {141, "keyboard_key_GM", Code(0xA0, 0x1B, 0x00), 0, 0, false},
  };
  for (const auto& c : cases) {
    // The trace names the case's row, so a failing field says which row it came from.
    SCOPED_TRACE("row " + std::to_string(c.row));
    const KeyboardRow& row = kKeyboardRows[c.row];
    EXPECT_EQ(row.label, c.label);
    EXPECT_EQ(row.code, c.code);
    EXPECT_EQ(row.virtualKey, c.vk);
    EXPECT_EQ(row.scanCode, c.scan);
    EXPECT_EQ(row.extended, c.extended);
  }
}

TEST(KeyTables, KeyboardRunsOfLettersDigitsFunctionKeysAndKeypad) {
  // A ... Z: rows 8 ... 33, usages 04 ... 1D, virtual keys 'A' ... 'Z'.
  const uint8_t letterScans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                   0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  // Letter i sits at row 8+i with usage 04+i and virtual key 'A'+i. For example, Z is i=25: row
  // 33, usage 1D, scan code 2C.
  for (int i = 0; i < 26; ++i) {
    const KeyboardRow& row = kKeyboardRows[static_cast<size_t>(8 + i)];
    SCOPED_TRACE(std::string(1, static_cast<char>('A' + i)));
    EXPECT_EQ(row.label, "keyboard_key_" + std::string(1, static_cast<char>('A' + i)));
    EXPECT_EQ(row.code, Code(0x20, 0, static_cast<uint8_t>(0x04 + i)));
    EXPECT_EQ(row.virtualKey, 'A' + i);
    EXPECT_EQ(row.scanCode, letterScans[i]);
    EXPECT_FALSE(row.extended);
  }
  // 1 ... 9, 0: rows 34 ... 43, usages 1E ... 27, scan codes 02 ... 0B.
  const char digits[] = "1234567890";
  // The virtual key equals the digit character. '0' comes last: i=9 gives row 43, usage 27, scan
  // code 0B.
  for (int i = 0; i < 10; ++i) {
    const KeyboardRow& row = kKeyboardRows[static_cast<size_t>(34 + i)];
    EXPECT_EQ(row.label, "keyboard_key_" + std::string(1, digits[i]));
    EXPECT_EQ(row.code, Code(0x20, 0, static_cast<uint8_t>(0x1E + i)));
    EXPECT_EQ(row.virtualKey, digits[i]);
    EXPECT_EQ(row.scanCode, 0x02 + i);
  }
  // F1 ... F10 in one run, F11 and F12 apart (scan codes 57 and 58).
  for (int i = 0; i < 12; ++i) {
    // F keys sit at row 61+i with usage 3A+i and virtual key 70+i. F1 gets scan code 3B. F11
    // (i=10) takes the second branch and gets 57+0 = 57, and F12 gets 58, at row 72 with usage 45.
    const KeyboardRow& row = kKeyboardRows[static_cast<size_t>(61 + i)];
    EXPECT_EQ(row.label, "keyboard_key_F" + std::to_string(i + 1));
    EXPECT_EQ(row.code, Code(0x20, 0, static_cast<uint8_t>(0x3A + i)));
    EXPECT_EQ(row.virtualKey, 0x70 + i);
    EXPECT_EQ(row.scanCode, i < 10 ? 0x3B + i : 0x57 + (i - 10));
  }
  // Num 1 ... Num 9: rows 92 ... 100, the keypad's scan codes bottom row first.
  const uint8_t keypadScans[9] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  // Num 1 is row 92, usage 59, virtual key 61, scan code 4F. Num 9 is row 100, usage 61, virtual
  // key 69, scan code 49.
  for (int i = 0; i < 9; ++i) {
    const KeyboardRow& row = kKeyboardRows[static_cast<size_t>(92 + i)];
    EXPECT_EQ(row.label, "keyboard_key_Num " + std::to_string(i + 1));
    EXPECT_EQ(row.code, Code(0x20, 0, static_cast<uint8_t>(0x59 + i)));
    EXPECT_EQ(row.virtualKey, 0x61 + i);
    EXPECT_EQ(row.scanCode, keypadScans[i]);
    EXPECT_FALSE(row.extended);
  }
}

// Zero serves as the mark of a row without a scan code. Together with the cases above (row 112
// with scan code 72, row 113 with 0), this pins kCaptureRowCount at the row boundary.
TEST(KeyTables, OnlyTheFirst113RowsCarryScanCodes) {
  for (size_t r = 0; r < kKeyboardRows.size(); ++r) {
    SCOPED_TRACE(kKeyboardRows[r].label);
    if (r < kCaptureRowCount) {
      EXPECT_NE(kKeyboardRows[r].scanCode, 0);
    } else {
      // Rows past the boundary may also not be flagged extended, since they have no scan code to
      // extend.
      EXPECT_EQ(kKeyboardRows[r].scanCode, 0);
      EXPECT_FALSE(kKeyboardRows[r].extended);
    }
  }
}

TEST(KeyTables, LabelsAreUniqueKeyboardKeysExceptWedStop) {
  std::set<std::string> labels;
  for (const KeyboardRow& row : kKeyboardRows) {
    const std::string label(row.label);
    // insert returns false in .second when the label is already in the set, so a duplicate fails
    // and the streamed label names it.
    EXPECT_TRUE(labels.insert(label).second) << label;
    // wed_stop is the one keyboard row that reuses a media table label as it stands, without the
    // keyboard_key_ prefix. rfind with position 0 checks the prefix only.
    if (label != "wed_stop") {
      EXPECT_EQ(label.rfind("keyboard_key_", 0), 0u) << label;
    }
  }
}

TEST(KeyTables, KeyboardMediaRowsAreTheMediaTable) {
  // The keyboard's consumer keys are the same 18 codes the media table lists.
  std::set<uint32_t> keyboardMedia;
  for (const KeyboardRow& row : kKeyboardRows) {
    // ToJson turns each code into one ordered integer to use as a set key. Because sets are
    // compared, row order does not matter and repeated codes collapse into one.
    if (row.code.type == kTypeMedia) keyboardMedia.insert(row.code.ToJson());
  }
  std::set<uint32_t> media;
  for (const CodeRow& row : kMediaRows) media.insert(row.code.ToJson());
  EXPECT_EQ(keyboardMedia, media);
}

TEST(AssignmentCode, JsonDeviceAndRecordForms) {
  const AssignmentCode code{0x20, 0x01, 0x04};
  // The packing is type << 16 | param1 << 8 | param2, so 20 01 04 becomes 0x200104.
  EXPECT_EQ(code.ToJson(), 0x200104u);
  EXPECT_EQ(AssignmentCode::FromJson(0x200104), code);
  // Only the low 24 bits are read. 0x7F700702 gives 70 07 02, and the 7F is dropped.
  EXPECT_EQ(AssignmentCode::FromJson(0x7F700702), (AssignmentCode{0x70, 0x07, 0x02}));  // bits above 24 ignored
  EXPECT_EQ(code.ToDevice(), (std::array<uint8_t, 3>{0x20, 0x01, 0x04}));
  EXPECT_EQ(AssignmentCode::FromDevice({0x12, 0x35, 0xFD}), (AssignmentCode{0x12, 0x35, 0xFD}));

  const AssignmentRecord record{0x0102, {0x30, 0xCD, 0x00}};
  // The key index is written low byte first (0x0102 becomes 02 01), then the three code bytes,
  // then a trailing zero.
  EXPECT_EQ(record.ToBytes(), (std::array<uint8_t, 6>{0x02, 0x01, 0x30, 0xCD, 0x00, 0x00}));
  const std::array<uint8_t, 6> bytes{0x0A, 0x00, 0x14, 0x78, 0x02, 0x99};
  // The sixth byte, 99, is not read back. Bytes 0A 00 give key index 10.
  EXPECT_EQ(AssignmentRecord::FromBytes(bytes), (AssignmentRecord{10, {0x14, 0x78, 0x02}}));
  const std::array<uint8_t, 5> tooShort{0x0A, 0x00, 0x14, 0x78, 0x02};
  // With fewer than six bytes, the result is a default-constructed record.
  EXPECT_EQ(AssignmentRecord::FromBytes(tooShort), AssignmentRecord{});

  KeyRecord key;
  key.index = 7;
  key.assignment = 0x700302;
  key.defaultAssignment = 0x100100;
  // The stored assignment splits by the same 24-bit layout as FromJson: 0x700302 becomes 70 03 02
  // under the key's index.
  EXPECT_EQ(CurrentRecordOf(key), (AssignmentRecord{7, {0x70, 0x03, 0x02}}));
  EXPECT_EQ(DefaultRecordOf(key), (AssignmentRecord{7, {0x10, 0x01, 0x00}}));
}

}  // namespace
}  // namespace ririr
