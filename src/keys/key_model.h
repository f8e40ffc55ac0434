// What the key assignment panel shows for a code, and the code it builds
// from what it shows, as pure functions over a plain description of the
// panel (KeyPanelView); the labels of codes on the device pictures; and the
// look-up of a captured keyboard key.
//
// The panel edits one code in one of eleven categories (the user data of the
// items of its function combo, and the page of its tab layout):
//   1 mouse button, 2 swing, 3 wheel, 4 DPI, 5 fire key, 6 keyboard key,
//   7 media key, 8 system key, 9 macro, 10 gun key, 11 combination key.
// Category 0 (no function) has a page but no item. A keyboard offers neither
// DPI nor gun keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keys/assignment_code.h"

namespace ririr {

inline constexpr int kCategoryNone = 0;
inline constexpr int kCategoryMouse = 1;
inline constexpr int kCategorySwing = 2;
inline constexpr int kCategoryWheel = 3;
inline constexpr int kCategoryDpi = 4;
inline constexpr int kCategoryFire = 5;
inline constexpr int kCategoryKeyboard = 6;
inline constexpr int kCategoryMedia = 7;
inline constexpr int kCategorySystem = 8;
inline constexpr int kCategoryMacro = 9;
inline constexpr int kCategoryGun = 10;
inline constexpr int kCategoryCombination = 11;
inline constexpr int kCategoryCount = 12;  // pages 0 ... 11

// Device kinds the panel serves.
inline constexpr int kKeyPanelKeyboard = 1;
inline constexpr int kKeyPanelMouse = 2;

// Whether the function combo offers a category to a device kind: 1 ... 11,
// without DPI (4) and gun keys (10) on a keyboard.
bool IsCategoryOffered(int deviceKind, int category);

// A combo with no current item, an option group with none selected.
inline constexpr int kNoSelection = -1;
// Items of the macro run-mode combo: run modes 0 ... 3, then "repeat".
inline constexpr int kRunModeItemCount = 5;
inline constexpr int kRunModeRepeatItem = 4;
inline constexpr int kGunCount = 4;
// Modifier options: 0 none, 1 Ctrl, 2 Shift, 3 Alt, 4 Win.
inline constexpr int kModifierOptionCount = 5;

// The state of the panel's controls. Rows index the tables of key_tables.h
// (macro rows the macro name list); numbers are what the edits hold.
struct KeyPanelView {
  int category = kNoSelection;  // user data of the selected function item
  int mouseRow = kNoSelection;
  int swingDirection = kNoSelection;  // 0 left, 1 right
  int swingCount = 0;
  int swingDelay = 0;
  int swingSpeed = 0;
  int wheelDirection = kNoSelection;  // 0 up, 1 down
  int wheelCount = 0;
  int wheelDelay = 0;
  int wheelSpeed = 0;
  int dpiRow = kNoSelection;
  int fireInterval = 0;
  int fireCount = 0;
  int modifierOption = kNoSelection;
  std::string keyLabel;  // label key of the key in the key edit; "" when it is empty
  int mediaRow = kNoSelection;
  int systemRow = kNoSelection;
  int macroRow = kNoSelection;
  int runModeItem = kNoSelection;
  bool cycleShown = false;  // the repeat count's layout
  int cycleCount = 0;
  int gunRow = kNoSelection;
  int combinationRow = kNoSelection;
  bool operator==(const KeyPanelView&) const = default;
};

struct DecodeResult {
  // The category of the code's type; nothing for a type the panel does not
  // know (the editor is hidden and the view stays as it was).
  std::optional<int> category;
  // Whether the editor is shown: the category has an item for the device.
  bool editorShown = false;
  // The view after showing the code: `before` with the category's controls
  // set; the function combo changes only when the category has an item.
  KeyPanelView view;
  // The code as the panel now holds it. A keyboard key whose usage is not in
  // the table loses both parameters; one whose modifiers are not a single
  // modifier row loses the modifiers.
  AssignmentCode shown;
};

// Shows a code on top of the panel's current view.
DecodeResult Decode(const AssignmentCode& code, const KeyPanelView& before, size_t macroCount, int deviceKind);

// The code the view stands for. `shown` is the code the panel holds (the
// keyboard key starts from it, and a macro or table choice that is not made
// keeps it); `defaults` is the key's default code, the result for a view
// without a known category. Parameters are stored in their bytes: a count
// above 255 keeps its low byte, a swing or wheel count its low seven bits.
AssignmentCode Encode(const KeyPanelView& view, const AssignmentCode& shown, const AssignmentCode& defaults,
                      size_t macroCount);

// ---------------------------------------------------------------------------
// Labels of codes (the device pictures' tool tips and changed marks).

struct KeyLabel {
  enum class Kind {
    kUnchanged,    // no label: the key keeps its own
    kLanguageKeys, // `parts` are language keys, shown translated and joined by "+"
    kMacroName,    // `parts` holds the macro's name, shown as it is
  };
  Kind kind = Kind::kUnchanged;
  std::vector<std::string> parts;

  // The text: language keys through `translate`, joined by "+"; a macro name
  // as it is; "" when unchanged.
  std::string Display(const std::function<std::string(std::string_view)>& translate) const;
  bool operator==(const KeyLabel&) const = default;
};

// The label of a code. Keyboard keys with modifiers list the modifier rows
// whose bit is set and the key of the usage ("keyboard_key_LCtrl" +
// "keyboard_key_A"); a code that does nothing is "close_text"; a macro key is
// its macro's name (unchanged when the index is not in `macroNames`).
KeyLabel CodeLabel(const AssignmentCode& code, std::span<const std::string> macroNames);

// ---------------------------------------------------------------------------
// Key capture.

// The first of keyboard rows 0 ... 112 with this set-1 scan code and
// extended flag; nothing when there is none.
std::optional<size_t> FindCaptureRow(uint32_t scanCode, bool extended);
// The modifier option of modifier row r (0 ... 7): ((r + 1) mod 5) + (r + 1) / 5,
// so left and right Ctrl give 1, Shift 2, Alt 3, Win 4. kNoSelection for
// any other row.
int ModifierOptionOfRow(size_t row);

}  // namespace ririr
