// Decode, Encode, labels and capture look-up of the key model: every table
// row round-trips through the panel's view, and the odd cases keep their
// documented outcome.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "keys/key_model.h"
#include "keys/key_tables.h"

namespace ririr {
namespace {

// Macro count passed to Decode and Encode in most tests; macro indexes at or above it are outside
// the list.
constexpr size_t kFiveMacros = 5;
// Encode returns this code when the view has no category, so a round trip that lost its category
// would come back as 10 01 00.
const AssignmentCode kSomeDefault{0x10, 0x01, 0x00};

// Failure messages show bytes, for example {0x20, 0x00, 0x04} as "20 00 04"; the 8 characters and
// the terminator fit in the buffer.
std::string Hex(const AssignmentCode& code) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X %02X %02X", code.type, code.param1, code.param2);
  return text;
}

// Shows a code on a fresh panel and saves it again.
AssignmentCode RoundTrip(const AssignmentCode& code, int kind = kKeyPanelMouse, size_t macros = kFiveMacros) {
  // Decoding starts from an empty view, so whatever Encode reads comes from the code; the shown
  // code is Encode's fallback for anything the view leaves unchosen.
  const DecodeResult shown = Decode(code, KeyPanelView{}, macros, kind);
  return Encode(shown.view, shown.shown, kSomeDefault, macros);
}

TEST(KeyModelRoundTrip, EveryRowOfTheEditableTables) {
  std::vector<AssignmentCode> codes;
  for (const CodeRow& row : kMouseButtonRows) codes.push_back(row.code);
  for (const CodeRow& row : kDpiRows) codes.push_back(row.code);
  for (const CodeRow& row : kMediaRows) codes.push_back(row.code);
  for (const CodeRow& row : kSystemRows) codes.push_back(row.code);
  for (const AssignmentCode& code : kCombinationCodes) codes.push_back(code);
  // Keyboard keys without modifiers, the left modifiers alone, the
  // keyboard's media and system keys.
  for (size_t r = 0; r < kKeyboardRows.size(); ++r) {
    const AssignmentCode& code = kKeyboardRows[r].code;
    // Rows before kModifierRowCount are the modifier rows; only those up to kModLeftWin, the left
    // ones, are included, since right modifiers come back as left ones.
    if (code.type == kTypeKeyboardKey && (r >= kModifierRowCount || code.param1 <= kModLeftWin)) codes.push_back(code);
    if (code.type == kTypeMedia || code.type == kTypeSystem) codes.push_back(code);
  }
  // Each gun index from 0 to kGunCount - 1.
  for (uint8_t gun = 0; gun < kGunCount; ++gun) codes.push_back({kTypeGunKey, gun, 0});
  for (uint8_t macro = 0; macro < kFiveMacros; ++macro) {
    // Run modes 0 to 3 for each macro, then repeat with cycle counts 0 and 200.
    for (uint8_t mode = 0; mode < 4; ++mode) codes.push_back({kTypeMacro, macro, mode});
    codes.push_back({kTypeMacroRepeat, macro, 0});
    codes.push_back({kTypeMacroRepeat, macro, 200});
  }
  // A combination with no table row must still come back as it was.
  codes.push_back({kTypeCombination, 0x12, 0x34});
  codes.push_back({kTypeKeyboardKey, 0x81, 0x04});  // shown as a combination without a row: kept
  for (const AssignmentCode& code : codes) {
    // Compared as hex text so that a failure shows the bytes.
    EXPECT_EQ(Hex(RoundTrip(code)), Hex(code)) << "code " << Hex(code);
  }
}

TEST(KeyModelRoundTrip, EverySwingWheelAndFireCode) {
  // All 65 536 parameter pairs of each of the three types are round-tripped. The test stops at the
  // first mismatch, so one fault gives one message rather than thousands.
  for (int param1 = 0; param1 < 256; ++param1) {
    for (int param2 = 0; param2 < 256; ++param2) {
      for (const uint8_t type : {kTypeSwing, kTypeWheel, kTypeFireKey}) {
        const AssignmentCode code{type, static_cast<uint8_t>(param1), static_cast<uint8_t>(param2)};
        const AssignmentCode back = RoundTrip(code);
        if (back != code) {
          ADD_FAILURE() << Hex(code) << " came back as " << Hex(back);
          return;
        }
      }
    }
  }
}

TEST(KeyModelDecode, CategoriesAndControlsOfEachType) {
  const DecodeResult mouse = Decode({0x10, 0x02, 0x00}, {}, kFiveMacros, kKeyPanelMouse);
  EXPECT_EQ(mouse.category, kCategoryMouse);
  EXPECT_EQ(mouse.view.mouseRow, 2);  // right is the third row

  // Swing packs delay and speed into the two nibbles of param1 (0x35: delay 3, speed 5), and the
  // direction and count into param2 (0x87: bit 7 set, count 7).
  const DecodeResult swing = Decode({0x11, 0x35, 0x87}, {}, kFiveMacros, kKeyPanelMouse);
  EXPECT_EQ(swing.category, kCategorySwing);
  EXPECT_EQ(swing.view.swingDelay, 3);
  EXPECT_EQ(swing.view.swingSpeed, 5);
  EXPECT_EQ(swing.view.swingCount, 7);
  EXPECT_EQ(swing.view.swingDirection, 1);

  // Wheel packs delay and speed into the two nibbles of param1 as swing does. param2 is a signed
  // count whose sign gives the direction, so 0x05 is up, five steps.
  const DecodeResult wheelUp = Decode({0x12, 0x21, 0x05}, {}, kFiveMacros, kKeyPanelMouse);
  EXPECT_EQ(wheelUp.view.wheelDirection, 0);
  EXPECT_EQ(wheelUp.view.wheelCount, 5);
  EXPECT_EQ(wheelUp.view.wheelDelay, 2);
  EXPECT_EQ(wheelUp.view.wheelSpeed, 1);

  // The fire interval is param1 as an unsigned byte (0x78 is 120) and the count is param2.
  const DecodeResult fire = Decode({0x14, 0x78, 0x02}, {}, kFiveMacros, kKeyPanelMouse);
  EXPECT_EQ(fire.category, kCategoryFire);
  EXPECT_EQ(fire.view.fireInterval, 120);
  EXPECT_EQ(fire.view.fireCount, 2);

  const DecodeResult media = Decode({0x30, 0xE2, 0x00}, {}, kFiveMacros, kKeyPanelKeyboard);
  EXPECT_EQ(media.category, kCategoryMedia);
  EXPECT_EQ(media.view.mediaRow, 7);
  EXPECT_TRUE(media.editorShown);

  // Type 0x71 is repeat: param1 is the macro row and param2 the cycle count.
  const DecodeResult repeat = Decode({0x71, 0x02, 0x09}, {}, kFiveMacros, kKeyPanelMouse);
  EXPECT_EQ(repeat.category, kCategoryMacro);
  EXPECT_EQ(repeat.view.macroRow, 2);
  EXPECT_EQ(repeat.view.runModeItem, kRunModeRepeatItem);
  EXPECT_TRUE(repeat.view.cycleShown);
  EXPECT_EQ(repeat.view.cycleCount, 9);

  const DecodeResult gun = Decode({0x72, 0x03, 0x00}, {}, kFiveMacros, kKeyPanelMouse);
  EXPECT_EQ(gun.category, kCategoryGun);
  EXPECT_EQ(gun.view.gunRow, 3);
}

TEST(KeyModelDecode, OnlyTheCategoryControlsChange) {
  KeyPanelView before;
  before.category = kCategoryFire;
  before.fireInterval = 40;
  before.wheelCount = 9;
  before.keyLabel = "keyboard_key_Q";
  // param1 0x10 selects the fourth mouse row. Fire, wheel and key-label values set by an earlier
  // code survive, because Decode changes only the current category's controls.
  const DecodeResult result = Decode({0x10, 0x10, 0x00}, before, kFiveMacros, kKeyPanelMouse);
  KeyPanelView expected = before;
  expected.category = kCategoryMouse;
  expected.mouseRow = 3;
  EXPECT_EQ(result.view, expected);
}

TEST(KeyModelDecode, UnknownTypeHidesTheEditorAndChangesNothing) {
  KeyPanelView before;
  before.category = kCategoryMedia;
  before.mediaRow = 4;
  // These types have no category, so the view stays as given and the code itself is reported as
  // shown.
  for (const int type : {0x15, 0x16, 0x22, 0x23, 0xA0, 0xD0, 0xFF}) {
    const AssignmentCode code{static_cast<uint8_t>(type), 0x01, 0x00};
    const DecodeResult result = Decode(code, before, kFiveMacros, kKeyPanelMouse);
    EXPECT_FALSE(result.category.has_value()) << type;
    EXPECT_FALSE(result.editorShown);
    EXPECT_EQ(result.view, before);
    EXPECT_EQ(result.shown, code);
  }
}

TEST(KeyModelDecode, CategoriesWithoutAnItemHideTheEditor) {
  KeyPanelView before;
  before.category = kCategoryMacro;
  // No function: category 0 has a page but no item.
  const DecodeResult none = Decode({0x00, 0x00, 0x00}, before, kFiveMacros, kKeyPanelMouse);
  // Type 0 is category None, which has no item, so the editor hides and the view keeps its earlier
  // category.
  EXPECT_EQ(none.category, kCategoryNone);
  EXPECT_FALSE(none.editorShown);
  EXPECT_EQ(none.view.category, kCategoryMacro);
  // A keyboard offers neither DPI steps nor gun keys.
  for (const AssignmentCode& code : {AssignmentCode{0x13, 0x01, 0x00}, AssignmentCode{0x72, 0x01, 0x00}}) {
    const DecodeResult keyboard = Decode(code, before, kFiveMacros, kKeyPanelKeyboard);
    EXPECT_FALSE(keyboard.editorShown) << Hex(code);
    EXPECT_EQ(keyboard.view.category, kCategoryMacro);
    // The same codes on a mouse panel do show the editor.
    EXPECT_TRUE(Decode(code, before, kFiveMacros, kKeyPanelMouse).editorShown) << Hex(code);
  }
  // Categories 1 to 11 are offered on a mouse panel and the keyboard panel drops 4 and 10;
  // category 0 and anything above 11 are never offered.
  for (int category = 0; category < kCategoryCount + 1; ++category) {
    const bool mouse = category >= 1 && category <= 11;
    EXPECT_EQ(IsCategoryOffered(kKeyPanelMouse, category), mouse) << category;
    EXPECT_EQ(IsCategoryOffered(kKeyPanelKeyboard, category), mouse && category != 4 && category != 10) << category;
  }
}

// The keyboard-key cases: modifiers, unknown usages, combinations.
TEST(KeyModelDecode, KeyboardKeys) {
  // Options 1 to 4 stand for modifier bit n-1 or bit n+3, so 0x04 and 0x40 both give option 3 and
  // 0x10 gives 1. The label names the key usage and is empty for usage 0. The shown code is what
  // the panel would save.
  const struct {
    AssignmentCode code;
    int category;
    int option;
    const char* label;
    AssignmentCode shown;
  } cases[] = {
      {{0x20, 0x00, 0x04}, kCategoryKeyboard, 0, "keyboard_key_A", {0x20, 0x00, 0x04}},
      {{0x20, 0x01, 0x04}, kCategoryKeyboard, 1, "keyboard_key_A", {0x20, 0x01, 0x04}},
      {{0x20, 0x02, 0x04}, kCategoryKeyboard, 2, "keyboard_key_A", {0x20, 0x02, 0x04}},
      {{0x20, 0x04, 0x04}, kCategoryKeyboard, 3, "keyboard_key_A", {0x20, 0x04, 0x04}},
      {{0x20, 0x08, 0x04}, kCategoryKeyboard, 4, "keyboard_key_A", {0x20, 0x08, 0x04}},
      {{0x20, 0x40, 0x29}, kCategoryKeyboard, 3, "keyboard_key_Esc", {0x20, 0x40, 0x29}},
      {{0x20, 0x80, 0x00}, kCategoryKeyboard, 4, "", {0x20, 0x80, 0x00}},
      // Two modifiers match no modifier row: option 0, modifiers dropped.
      {{0x20, 0x03, 0x04}, kCategoryKeyboard, 0, "keyboard_key_A", {0x20, 0x00, 0x04}},
      // Right Ctrl alone is option 1.
      {{0x20, 0x10, 0x00}, kCategoryKeyboard, 1, "", {0x20, 0x10, 0x00}},
      // A usage outside the table: nothing selected, both parameters cleared.
      {{0x20, 0x00, 0xEE}, kCategoryKeyboard, kNoSelection, "", {0x20, 0x00, 0x00}},
      {{0x20, 0x00, 0x00}, kCategoryKeyboard, kNoSelection, "", {0x20, 0x00, 0x00}},
      // The keypad Enter is a key of its own (row 91).
      {{0x20, 0x00, 0x58}, kCategoryKeyboard, 0, "keyboard_key_Num Enter", {0x20, 0x00, 0x58}},
      // Modifiers above 128 are the combination category.
      {{0x20, 0x81, 0x04}, kCategoryCombination, kNoSelection, "", {0x20, 0x81, 0x04}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.code));
    const DecodeResult result = Decode(c.code, KeyPanelView{}, kFiveMacros, kKeyPanelKeyboard);
    EXPECT_EQ(result.category, c.category);
    EXPECT_TRUE(result.editorShown);
    EXPECT_EQ(result.view.modifierOption, c.option);
    EXPECT_EQ(result.view.keyLabel, c.label);
    EXPECT_EQ(Hex(result.shown), Hex(c.shown));
  }
}

TEST(KeyModelEdgeCases, ModifiersThatAreNotOneRowAreLostOnTheNextSave) {
  // Two modifiers match no option, so both are dropped.
  EXPECT_EQ(Hex(RoundTrip({0x20, 0x03, 0x04}, kKeyPanelKeyboard)), "20 00 04");
  // The right modifiers come back as the left ones.
  EXPECT_EQ(Hex(RoundTrip({0x20, 0x10, 0x00}, kKeyPanelKeyboard)), "20 01 00");
  EXPECT_EQ(Hex(RoundTrip({0x20, 0x20, 0x1D}, kKeyPanelKeyboard)), "20 02 1D");
  EXPECT_EQ(Hex(RoundTrip({0x20, 0x80, 0x00}, kKeyPanelKeyboard)), "20 08 00");
}

TEST(KeyModelEdgeCases, WheelDownCountThree) {
  KeyPanelView view;
  view.category = kCategoryWheel;
  view.wheelDirection = 1;
  view.wheelCount = 3;
  const AssignmentCode code = Encode(view, {}, kSomeDefault, 0);
  // Down is stored as a negative count, -3 as 0xFD, and param1 is 00 because the view's delay and
  // speed were left at 0.
  EXPECT_EQ(Hex(code), "12 00 FD");
  const DecodeResult back = Decode(code, {}, 0, kKeyPanelMouse);
  EXPECT_EQ(back.view.wheelCount, 3);
  EXPECT_EQ(back.view.wheelDirection, 1);
}

TEST(KeyModelEdgeCases, SwingCountAbove127LosesItsHighBit) {
  KeyPanelView view;
  view.category = kCategorySwing;
  view.swingDelay = 2;
  view.swingSpeed = 9;
  for (const int direction : {0, 1}) {
    view.swingDirection = direction;
    view.swingCount = 200;  // 0xC8
    const AssignmentCode code = Encode(view, {}, kSomeDefault, 0);
    // Delay 2 and speed 9 pack as 0x29.
    EXPECT_EQ(code.param1, 0x29);
    // Bit 7 of param2 is the direction, so only the count's low seven bits are kept: 200 & 0x7F =
    // 0x48.
    EXPECT_EQ(code.param2 & 0x7F, 0x48);
    EXPECT_EQ((code.param2 & 0x80) != 0, direction == 1);
    EXPECT_EQ(Decode(code, {}, 0, kKeyPanelMouse).view.swingCount, 0x48);
  }
}

TEST(KeyModelEdgeCases, MacroBeyondTheListIsUnselectedAndKept) {
  const AssignmentCode code{0x70, 0x07, 0x02};
  const DecodeResult shown = Decode(code, {}, kFiveMacros, kKeyPanelMouse);
  EXPECT_EQ(shown.category, kCategoryMacro);
  // Index 7 with five macros selects neither a row nor a run mode, and Encode returns the shown
  // code unchanged.
  EXPECT_EQ(shown.view.macroRow, kNoSelection);
  EXPECT_EQ(shown.view.runModeItem, kNoSelection);
  EXPECT_FALSE(shown.view.cycleShown);
  EXPECT_EQ(Hex(Encode(shown.view, shown.shown, kSomeDefault, kFiveMacros)), "70 07 02");
  // With no macros at all a chosen row is no macro either.
  KeyPanelView view = shown.view;
  view.macroRow = 0;
  view.runModeItem = 1;
  // With zero macros row 0 is outside the list too, so the shown code comes back.
  EXPECT_EQ(Hex(Encode(view, code, kSomeDefault, 0)), "70 07 02");
  // Once a macro is chosen: its index and run mode (the first when none is chosen).
  EXPECT_EQ(Hex(Encode(view, code, kSomeDefault, kFiveMacros)), "70 00 01");
  view.runModeItem = kNoSelection;
  EXPECT_EQ(Hex(Encode(view, code, kSomeDefault, kFiveMacros)), "70 00 00");
  view.runModeItem = kRunModeRepeatItem;
  view.cycleCount = 300;
  // Repeat uses type 0x71 and keeps the cycle count as one byte: 300 & 0xFF = 0x2C.
  EXPECT_EQ(Hex(Encode(view, code, kSomeDefault, kFiveMacros)), "71 00 2C");
}

TEST(KeyModelEncode, CategoriesAndTheirDefaults) {
  const AssignmentCode shown{0x20, 0x00, 0x2C};
  const AssignmentCode defaults{0x10, 0x04, 0x00};
  KeyPanelView view;
  // Without a category the key's default code.
  EXPECT_EQ(Encode(view, shown, defaults, 0), defaults);
  view.category = kCategoryNone;
  EXPECT_EQ(Encode(view, shown, defaults, 0), defaults);
  // A table category without a chosen row keeps the code.
  for (const int category : {kCategoryMouse, kCategoryDpi, kCategoryMedia, kCategorySystem, kCategoryGun,
                             kCategoryCombination}) {
    view.category = category;
    EXPECT_EQ(Encode(view, shown, defaults, 0), shown) << category;
  }
  view.category = kCategoryFire;
  view.fireInterval = 300;
  view.fireCount = 7;
  // Interval 300 wraps to 0x2C; the count 7 is kept.
  EXPECT_EQ(Hex(Encode(view, shown, defaults, 0)), "14 2C 07");
  view.category = kCategoryGun;
  view.gunRow = 2;
  EXPECT_EQ(Hex(Encode(view, shown, defaults, 0)), "72 02 00");
  view.category = kCategoryMedia;
  view.mediaRow = 17;
  // Row 17 is the media table's last row; its whole code is written.
  EXPECT_EQ(Hex(Encode(view, shown, defaults, 0)), "30 8A 01");
  view.mediaRow = 18;  // past the table
  // Past the table, the shown code is kept.
  EXPECT_EQ(Encode(view, shown, defaults, 0), shown);
}

TEST(KeyModelEncode, KeyboardKeyFromTheModifierAndTheKeyEdit) {
  const AssignmentCode shown{0x10, 0x01, 0x2C};  // a captured Space on a code of another type
  KeyPanelView view;
  view.category = kCategoryKeyboard;
  view.keyLabel = "keyboard_key_Space";
  const struct {
    int option;
    const char* expected;
  } cases[] = {{kNoSelection, "20 00 2C"}, {0, "20 00 2C"}, {1, "20 01 2C"}, {2, "20 02 2C"},
               {3, "20 04 2C"},           {4, "20 08 2C"}, {5, "20 00 2C"}};
  // Options 1 to 4 write bits 0x01, 0x02, 0x04 and 0x08. No selection, and option 5, which is
  // outside 1 to 4, write no modifier.
  for (const auto& c : cases) {
    view.modifierOption = c.option;
    EXPECT_EQ(Hex(Encode(view, shown, {}, 0)), c.expected) << c.option;
  }
  view.keyLabel.clear();
  view.modifierOption = 1;
  // The key usage comes from the label: with the label cleared, param2 is 00 although the shown
  // code holds 0x2C.
  EXPECT_EQ(Hex(Encode(view, shown, {}, 0)), "20 01 00");
}

// ---------------------------------------------------------------------------

std::string Shown(const KeyLabel& label) {
  // Macro names are printed as they are, with no translator; key labels wrap each key in brackets
  // so the '+' joins stay visible.
  switch (label.kind) {
    case KeyLabel::Kind::kUnchanged:
      return "(unchanged)";
    case KeyLabel::Kind::kMacroName:
      return "macro:" + label.Display(nullptr);
    case KeyLabel::Kind::kLanguageKeys:
      break;
  }
  return label.Display([](std::string_view key) { return "[" + std::string(key) + "]"; });
}

TEST(KeyLabels, LabelOfEveryKindOfCode) {
  const std::vector<std::string> macros = {"first", "second"};
  // Usage 0 under types 0x00 and 0x20 reads as close_text. Two modifiers list both keys in bit
  // order. An unknown value in a known type leaves the label unchanged, while types such as 0x99
  // and 0xFF read as close_text.
  const struct {
    AssignmentCode code;
    const char* label;
  } cases[] = {
      {{0x00, 0x00, 0x00}, "[close_text]"},
      {{0x20, 0x00, 0x00}, "[close_text]"},
      {{0x20, 0x00, 0x04}, "[keyboard_key_A]"},
      {{0x20, 0x10, 0x00}, "[keyboard_key_RCtrl]"},
      {{0x20, 0x01, 0x04}, "[keyboard_key_LCtrl]+[keyboard_key_A]"},
      {{0x20, 0x03, 0x04}, "[keyboard_key_LCtrl]+[keyboard_key_LShift]+[keyboard_key_A]"},
      {{0x20, 0x11, 0x00}, "[keyboard_key_LCtrl]+[keyboard_key_RCtrl]"},
      {{0x20, 0x00, 0xEE}, "(unchanged)"},
      {{0x00, 0x00, 0x04}, "[keyboard_key_A]"},
      {{0x00, 0x01, 0x05}, "(unchanged)"},
      {{0x10, 0x04, 0x00}, "[mouse_key_middle]"},
      {{0x10, 0x08, 0x07}, "[mouse_key_back]"},
      {{0x10, 0x20, 0x00}, "(unchanged)"},
      {{0x11, 0x35, 0x81}, "[mouse_key_right_Swing]"},
      {{0x11, 0x35, 0x01}, "[mouse_key_left_Swing]"},
      {{0x12, 0x00, 0xFD}, "[mouse_key_down_Swing]"},
      {{0x12, 0x00, 0x03}, "[mouse_key_up_Swing]"},
      {{0x13, 0x03, 0x00}, "[mouse_key_DPI_loop]"},
      {{0x14, 0x78, 0x02}, "[mouse_key_fire_key]"},
      {{0x16, 0x90, 0x01}, "[mouse_key_DPI_shift]"},
      {{0x22, 0x00, 0x05}, "[custem_find]"},
      {{0x22, 0x00, 0x09}, "(unchanged)"},
      {{0x23, 0x00, 0x00}, "[show_window]"},
      {{0x30, 0xCD, 0x00}, "[media_play]"},
      {{0x30, 0x26, 0x02}, "[wed_stop]"},
      {{0x40, 0x04, 0x00}, "[system_wake_up]"},
      {{0x70, 0x01, 0x00}, "macro:second"},
      {{0x71, 0x00, 0x05}, "macro:first"},
      {{0x70, 0x02, 0x00}, "(unchanged)"},
      {{0x72, 0x02, 0x00}, "[gun_3_txt]"},
      {{0x72, 0x04, 0x00}, "(unchanged)"},
      {{0xA0, 0x01, 0x00}, "[keyboard_key_FN]"},
      {{0xA0, 0x1B, 0x00}, "[keyboard_key_GM]"},
      {{0xA0, 0x02, 0x00}, "[mouse_key_smart_key]"},
      {{0xA0, 0x00, 0x00}, "[close_text]"},
      {{0xA0, 0x07, 0x00}, "(unchanged)"},
      {{0xD0, 0xA2, 0x03}, "[keyboard_key_M3]"},
      {{0x15, 0x00, 0x00}, "(unchanged)"},
      {{0x21, 0x00, 0x00}, "(unchanged)"},
      {{0x50, 0x00, 0x00}, "(unchanged)"},
      {{0x60, 0x00, 0x00}, "(unchanged)"},
      {{0xB0, 0x00, 0x00}, "(unchanged)"},
      {{0xC0, 0x00, 0x00}, "(unchanged)"},
      {{0x99, 0x00, 0x00}, "[close_text]"},
      {{0xFF, 0xFF, 0xFF}, "[close_text]"},
  };
  for (const auto& c : cases) {
    // Macro 1 of the two is "second"; index 2 is beyond the list and leaves the label unchanged.
    EXPECT_EQ(Shown(CodeLabel(c.code, macros)), c.label) << Hex(c.code);
  }
}

TEST(KeyLabels, DisplayTranslatesKeysAndKeepsMacroNames) {
  // Keeps the text after the last underscore, so keyboard_key_LAlt becomes LAlt.
  const auto upper = [](std::string_view key) { return std::string(key.substr(key.rfind('_') + 1)); };
  EXPECT_EQ(CodeLabel({0x20, 0x04, 0x1D}, {}).Display(upper), "LAlt+Z");
  const std::vector<std::string> macros = {"keyboard_key_A"};
  // A macro name is never translated, even one that looks like a key.
  EXPECT_EQ(CodeLabel({0x70, 0x00, 0x00}, macros).Display(upper), "keyboard_key_A");
  // A default-constructed label displays as empty.
  EXPECT_EQ(KeyLabel{}.Display(upper), "");
}

// ---------------------------------------------------------------------------

TEST(KeyCapture, RowsByScanCodeAndExtendedFlag) {
  // The extended flag separates rows that share a scan code: 0x1D is left Ctrl at row 0 and right
  // Ctrl at row 4, and 0x45 is Pause without the flag but Num Lock with it.
  const struct {
    uint32_t scan;
    bool extended;
    std::optional<size_t> row;
  } cases[] = {
      {0x1E, false, 8},     // A
      {0x1D, false, 0},     // left Ctrl
      {0x1D, true, 4},      // right Ctrl
      {0x36, true, 5},      // right Shift
      {0x45, false, 75},    // Pause
      {0x45, true, 86},     // Num Lock
      {0x35, false, 59},    // /
      {0x35, true, 87},     // Num /
      {0x37, true, 73},     // Print Scr
      {0x37, false, 88},    // Num *
      {0x1C, true, 91},     // Num Enter
      {0x32, false, 20},    // M, not K42 (which has no scan code)
      {0x72, false, 112},   // K151, the last row with a scan code
      {0x1E, true, std::nullopt},
      {0x5E, true, std::nullopt},
      {0x00, false, std::nullopt},
      {0x11E, false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindCaptureRow(c.scan, c.extended), c.row) << std::hex << c.scan << " " << c.extended;
  }
  // Every row with a scan code is the one found for it.
  for (size_t r = 0; r < kCaptureRowCount; ++r) {
    // Looking up each row's own scan code and flag must give that row, so no earlier row shares
    // the pair.
    EXPECT_EQ(FindCaptureRow(kKeyboardRows[r].scanCode, kKeyboardRows[r].extended), r) << kKeyboardRows[r].label;
  }
}

TEST(KeyCapture, ModifierOptionOfEachModifierRow) {
  // Rows 0 to 3 are the left modifiers and rows 4 to 7 the right ones in the same order, so rows r
  // and r+4 share an option.
  const int expected[8] = {1, 2, 3, 4, 1, 2, 3, 4};
  for (size_t r = 0; r < 8; ++r) {
    EXPECT_EQ(ModifierOptionOfRow(r), expected[r]) << r;
    // The option's left modifier bit is the bit of the left row of the same key.
    EXPECT_EQ(1 << (ModifierOptionOfRow(r) - 1), kKeyboardRows[r % 4].code.param1);
  }
  // Any row past the eight modifier rows, even one far beyond the table, gives no selection.
  EXPECT_EQ(ModifierOptionOfRow(8), kNoSelection);
  EXPECT_EQ(ModifierOptionOfRow(1000), kNoSelection);
}

}  // namespace
}  // namespace ririr
