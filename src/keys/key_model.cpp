/*
 * Translates assignment codes to and from the panel view, and to labels for the device pictures.
 * Decode copies the previous view and fills only the controls of the category chosen by the code's
 * type (and, for keyboard codes, by param1), then reports whether the device kind offers that
 * category. Encode reads the selected category back into a code, keeping the shown code for a
 * choice not made and falling back to the default code when there is no category. CodeLabel picks
 * table rows with a type-specific match, and Display joins the language keys it returns. The
 * capture and modifier look-ups index the same keyboard table, whose first kModifierRowCount rows
 * are the modifiers.
 */
#include "keys/key_model.h"

#include "keys/key_tables.h"

namespace ririr {
namespace {

// The first row of a table whose code has these parameters (and, with
// `type`, this type); kNoSelection when none has.
template <typename Rows>
int FindRow(const Rows& rows, uint8_t param1, uint8_t param2) {
  // Rows are matched on param1 and param2 alone and scanned in order, so the lowest matching index
  // is returned.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].code.param1 == param1 && rows[i].code.param2 == param2) return static_cast<int>(i);
  }
  return kNoSelection;
}

// Same scan over the combination codes; Encode turns the index it returns back into the whole
// code, type included.
int FindCombination(uint8_t param1, uint8_t param2) {
  for (size_t i = 0; i < kCombinationCodes.size(); ++i) {
    if (kCombinationCodes[i].param1 == param1 && kCombinationCodes[i].param2 == param2) return static_cast<int>(i);
  }
  return kNoSelection;
}

// The code of a selected table row; `keep` when no row (or one past the
// table) is selected.
template <typename Rows>
AssignmentCode RowCode(const Rows& rows, int row, const AssignmentCode& keep) {
  // The negative test comes first, so kNoSelection (-1) returns `keep` before the cast to size_t
  // could make it a huge index.
  if (row < 0 || static_cast<size_t>(row) >= rows.size()) return keep;
  return rows[static_cast<size_t>(row)].code;
}

// Keeps the low eight bits: 300 gives 44 and -1 gives 255.
uint8_t LowByte(int value) { return static_cast<uint8_t>(static_cast<unsigned>(value) & 0xFFu); }

// delay << 4 | speed, four bits each.
uint8_t DelaySpeed(int delay, int speed) {
  // Delay 3 and speed 5 give 0x35; delay 17 is masked to 1, so with speed 5 it gives 0x15.
  return static_cast<uint8_t>((static_cast<unsigned>(delay) & 0x0Fu) << 4 | (static_cast<unsigned>(speed) & 0x0Fu));
}

void DecodeKeyboardKey(const AssignmentCode& code, DecodeResult& result) {
  KeyPanelView& view = result.view;
  // The whole table is scanned, but the param1 == 0 test skips the modifier rows; a usage with no
  // row clears the label and the modifier and zeroes both shown parameters, so the panel holds an
  // empty key.
  if (code.param1 == 0) {
    // A key without modifiers: the row of the usage, or nothing at all.
    for (const KeyboardRow& row : kKeyboardRows) {
      if (row.code.param1 == 0 && row.code.param2 == code.param2) {
        view.keyLabel = std::string(row.label);
        view.modifierOption = 0;
        return;
      }
    }
    view.keyLabel.clear();
    view.modifierOption = kNoSelection;
    result.shown.param1 = 0;
    result.shown.param2 = 0;
    return;
  }
  // One modifier (left or right) with a key or alone. Modifiers that are not
  // exactly one modifier row are not shown and drop out of the code.
  view.modifierOption = 0;
  // Option 0 stays when no modifier row's param1 equals the code's exactly. It works as a marker
  // because ModifierOptionOfRow gives 1 to 4 for every modifier row, so the test below zeroes the
  // shown modifiers only when nothing matched.
  for (size_t r = 0; r < kModifierRowCount; ++r) {
    if (kKeyboardRows[r].code.param1 == code.param1) {
      view.modifierOption = ModifierOptionOfRow(r);
      break;
    }
  }
  if (view.modifierOption == 0) result.shown.param1 = 0;
  view.keyLabel.clear();
  // Only rows past the modifiers are searched for the usage; an unknown usage leaves the label
  // empty but keeps shown.param2, which Encode then zeroes because the key label is empty.
  for (size_t r = kModifierRowCount; r < kKeyboardRows.size(); ++r) {
    const KeyboardRow& row = kKeyboardRows[r];
    if (row.code.param1 == 0 && row.code.param2 == code.param2) {
      view.keyLabel = std::string(row.label);
      break;
    }
  }
}

}  // namespace

bool IsCategoryOffered(int deviceKind, int category) {
  // Category 0 fails this range test, so a kTypeNone code is decoded with the editor hidden and
  // the function combo left as it was.
  if (category < kCategoryMouse || category > kCategoryCombination) return false;
  if (deviceKind == kKeyPanelKeyboard && (category == kCategoryDpi || category == kCategoryGun)) return false;
  return true;
}

DecodeResult Decode(const AssignmentCode& code, const KeyPanelView& before, size_t macroCount, int deviceKind) {
  DecodeResult result;
  // Starting from `before` keeps every other category's controls as they were; only the decoded
  // category's fields are overwritten below.
  result.view = before;
  result.shown = code;
  KeyPanelView& view = result.view;
  int category = kNoSelection;
  switch (code.type) {
    case kTypeNone:
      category = kCategoryNone;
      break;
    case kTypeMouseButton:
      category = kCategoryMouse;
      view.mouseRow = FindRow(kMouseButtonRows, code.param1, code.param2);
      break;
    case kTypeSwing:
      category = kCategorySwing;
      // param1 0x35 and param2 0x83 give delay 3, speed 5, count 3 and direction 1 (right).
      view.swingDelay = code.param1 >> 4;
      view.swingSpeed = code.param1 & 0x0F;
      view.swingCount = code.param2 & 0x7F;
      view.swingDirection = (code.param2 & 0x80) != 0 ? 1 : 0;
      break;
    case kTypeWheel:
      category = kCategoryWheel;
      view.wheelDelay = code.param1 >> 4;
      view.wheelSpeed = code.param1 & 0x0F;
      // A downward count is stored as bit 7 plus 128 - count: param2 0xFD has low bits 125 and
      // gives count 3, while 0x80 gives count 128.
      if ((code.param2 & 0x80) != 0) {
        view.wheelCount = 128 - (code.param2 & 0x7F);
        view.wheelDirection = 1;
      } else {
        view.wheelCount = code.param2;
        view.wheelDirection = 0;
      }
      break;
    case kTypeDpiStep:
      category = kCategoryDpi;
      view.dpiRow = FindRow(kDpiRows, code.param1, code.param2);
      break;
    case kTypeFireKey:
      category = kCategoryFire;
      view.fireInterval = code.param1;
      view.fireCount = code.param2;
      break;
    case kTypeKeyboardKey:
      // Values 0x81 ... 0xFF are looked up as combination codes; 128 itself, the lone right Win
      // bit, still decodes as a keyboard key.
      if (code.param1 > 128) {
        category = kCategoryCombination;
        view.combinationRow = FindCombination(code.param1, code.param2);
      } else {
        category = kCategoryKeyboard;
        DecodeKeyboardKey(code, result);
      }
      break;
    case kTypeMedia:
      category = kCategoryMedia;
      view.mediaRow = FindRow(kMediaRows, code.param1, code.param2);
      break;
    case kTypeSystem:
      category = kCategorySystem;
      view.systemRow = FindRow(kSystemRows, code.param1, code.param2);
      break;
    case kTypeMacro:
      category = kCategoryMacro;
      // An index outside the macro list clears both the macro and the run mode; a param2 of
      // kRunModeItemCount or more leaves the run mode unselected.
      if (code.param1 < macroCount) {
        view.macroRow = code.param1;
        view.runModeItem = code.param2 < kRunModeItemCount ? code.param2 : kNoSelection;
      } else {
        view.macroRow = kNoSelection;
        view.runModeItem = kNoSelection;
      }
      view.cycleShown = false;
      break;
    case kTypeMacroRepeat:
      category = kCategoryMacro;
      // A repeat code always selects the repeat item and shows the count layout, whatever param2
      // holds.
      view.macroRow = code.param1 < macroCount ? code.param1 : kNoSelection;
      view.cycleShown = true;
      view.cycleCount = code.param2;
      view.runModeItem = kRunModeRepeatItem;
      break;
    case kTypeGunKey:
      category = kCategoryGun;
      view.gunRow = code.param1 < kGunCount ? code.param1 : kNoSelection;
      break;
    // Only the category is set here; combinationRow keeps its value from `before`.
    case kTypeCombination:
      category = kCategoryCombination;
      break;
    // This also covers the DPI shift, edit shortcut, show window, special and M key types: the
    // category stays empty and editorShown stays false.
    default:
      // A type the panel cannot edit: the editor is hidden, nothing changes.
      result.view = before;
      result.shown = code;
      return result;
  }
  result.category = category;
  // A category with no item for the device (0, or DPI and gun on a keyboard) still has its
  // controls filled, but the function combo keeps its previous item.
  result.editorShown = IsCategoryOffered(deviceKind, category);
  if (result.editorShown) view.category = category;
  return result;
}

AssignmentCode Encode(const KeyPanelView& view, const AssignmentCode& shown, const AssignmentCode& defaults,
                      size_t macroCount) {
  // Only view.category chooses the branch and the other categories' fields are ignored;
  // kCategoryNone and kNoSelection both fall to `defaults`.
  switch (view.category) {
    case kCategoryMouse:
      return RowCode(kMouseButtonRows, view.mouseRow, shown);
    case kCategorySwing: {
      // Direction 1 sets bit 7, and any other value, kNoSelection included, clears it; a count of
      // 200 keeps its low seven bits, 72.
      const uint8_t count = view.swingDirection == 1 ? static_cast<uint8_t>(LowByte(view.swingCount) | 0x80)
                                                     : static_cast<uint8_t>(LowByte(view.swingCount) & 0x7F);
      return AssignmentCode{kTypeSwing, DelaySpeed(view.swingDelay, view.swingSpeed), count};
    }
    case kCategoryWheel: {
      // Inverse of Decode: a downward count of 3 gives 125 | 0x80 = 0xFD.
      const uint8_t count = view.wheelDirection == 1 ? static_cast<uint8_t>(LowByte(128 - view.wheelCount) | 0x80)
                                                     : static_cast<uint8_t>(LowByte(view.wheelCount) & 0x7F);
      return AssignmentCode{kTypeWheel, DelaySpeed(view.wheelDelay, view.wheelSpeed), count};
    }
    case kCategoryDpi:
      return RowCode(kDpiRows, view.dpiRow, shown);
    case kCategoryFire:
      return AssignmentCode{kTypeFireKey, LowByte(view.fireInterval), LowByte(view.fireCount)};
    case kCategoryKeyboard: {
      // Starting from `shown` keeps its usage in param2 while param1 is rebuilt from the option: 1
      // gives 0x01, 2 gives 0x02, 3 gives 0x04 and 4 gives 0x08; 0 or kNoSelection gives 0.
      AssignmentCode code = shown;
      code.type = kTypeKeyboardKey;
      const int option = view.modifierOption;
      code.param1 = static_cast<uint8_t>(option >= 1 && option < kModifierOptionCount ? 1u << (option - 1) : 0u);
      if (view.keyLabel.empty()) code.param2 = 0;
      return code;
    }
    case kCategoryMedia:
      return RowCode(kMediaRows, view.mediaRow, shown);
    case kCategorySystem:
      return RowCode(kSystemRows, view.systemRow, shown);
    case kCategoryMacro: {
      // Without a macro of the list chosen the code stays as it is.
      if (macroCount == 0 || view.macroRow < 0 || static_cast<size_t>(view.macroRow) >= macroCount ||
          view.macroRow > 0xFF) {
        return shown;
      }
      // The index is below 256 here, so it fits param1 as it is; a repeat code carries the low
      // byte of the cycle count in param2.
      if (view.runModeItem == kRunModeRepeatItem) {
        return AssignmentCode{kTypeMacroRepeat, static_cast<uint8_t>(view.macroRow), LowByte(view.cycleCount)};
      }
      // No run mode chosen yet: the first.
      const int mode = view.runModeItem >= 0 && view.runModeItem < kRunModeRepeatItem ? view.runModeItem : 0;
      return AssignmentCode{kTypeMacro, static_cast<uint8_t>(view.macroRow), static_cast<uint8_t>(mode)};
    }
    case kCategoryGun:
      // A gun code has the row as param1 and always 0 in param2; an unselected or out-of-range row
      // keeps `shown`.
      if (view.gunRow < 0 || view.gunRow >= kGunCount) return shown;
      return AssignmentCode{kTypeGunKey, static_cast<uint8_t>(view.gunRow), 0};
    case kCategoryCombination:
      if (view.combinationRow < 0 || static_cast<size_t>(view.combinationRow) >= kCombinationCodes.size()) {
        return shown;
      }
      // The table entry is returned whole, so the result takes its type from the table rather than
      // from `shown`.
      return kCombinationCodes[static_cast<size_t>(view.combinationRow)];
    default:
      return defaults;
  }
}

// ---------------------------------------------------------------------------

std::string KeyLabel::Display(const std::function<std::string(std::string_view)>& translate) const {
  // kUnchanged gives "" and a macro name is returned untranslated; only language keys fall through
  // to the joining loop.
  switch (kind) {
    case Kind::kUnchanged:
      return {};
    case Kind::kMacroName:
      return parts.empty() ? std::string() : parts.front();
    case Kind::kLanguageKeys:
      break;
  }
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += '+';
    // Without a translate function the raw keys are joined, giving e.g.
    // "keyboard_key_LCtrl+keyboard_key_A".
    text += translate ? translate(part) : part;
  }
  return text;
}

namespace {

KeyLabel Keys(std::string_view key) { return KeyLabel{KeyLabel::Kind::kLanguageKeys, {std::string(key)}}; }

template <typename Rows, typename Match>
KeyLabel LabelOfRow(const Rows& rows, Match match) {
  // Rows are tried in table order and the first match wins; with no match the default KeyLabel,
  // kind kUnchanged, leaves the key its own label.
  for (const auto& row : rows) {
    if (match(row.code)) return Keys(row.label);
  }
  return {};
}

KeyLabel KeyboardKeyLabel(const AssignmentCode& code) {
  // An exact row (both parameters equal) is preferred, so a lone modifier or a plain key gets its
  // single row label before any composing.
  for (const KeyboardRow& row : kKeyboardRows) {
    if (row.code.param1 == code.param1 && row.code.param2 == code.param2) return Keys(row.label);
  }
  // A code with both parameters zero and no row of its own reads as the close label.
  if (code.param1 == 0 && code.param2 == 0) return Keys(kCloseLabel);
  // Modifiers with a key: every modifier whose bit is set, then the key of
  // the usage, in table order.
  KeyLabel label{KeyLabel::Kind::kLanguageKeys, {}};
  for (size_t r = 0; r < kKeyboardRows.size(); ++r) {
    const KeyboardRow& row = kKeyboardRows[r];
    // Only rows of the code's own type take part. A modifier row needs all of its bits inside
    // param1, so param1 0x03 lists every modifier row whose bits lie within 0x03; a key row needs
    // a nonzero usage equal to param2.
    if (row.code.type != code.type) continue;
    const bool modifier = r < kModifierRowCount && (code.param1 & row.code.param1) == row.code.param1;
    const bool key = r >= kModifierRowCount && row.code.param1 == 0 && code.param2 != 0 &&
                     row.code.param2 == code.param2;
    if (modifier || key) label.parts.emplace_back(row.label);
  }
  // When nothing matched, the result is unchanged rather than an empty language-key label.
  if (label.parts.empty()) return {};
  return label;
}

}  // namespace

KeyLabel CodeLabel(const AssignmentCode& code, std::span<const std::string> macroNames) {
  // Several types compare both parameters through this predicate; the others below match on param1
  // alone or on the whole code.
  const auto sameParams = [&code](const AssignmentCode& row) {
    return row.param1 == code.param1 && row.param2 == code.param2;
  };
  switch (code.type) {
    case kTypeNone:
    case kTypeKeyboardKey:
      return KeyboardKeyLabel(code);
    case kTypeMouseButton:
      // Mouse buttons and DPI steps match on param1 only; param2 plays no part.
      return LabelOfRow(kMouseButtonRows, [&code](const AssignmentCode& row) { return row.param1 == code.param1; });
    case kTypeSwing:
      // Swing and wheel labels show only the direction from bit 7, not the delay, speed or count.
      return Keys((code.param2 & 0x80) != 0 ? kSwingRightLabel : kSwingLeftLabel);
    case kTypeWheel:
      return Keys((code.param2 & 0x80) != 0 ? kWheelDownLabel : kWheelUpLabel);
    case kTypeDpiStep:
      return LabelOfRow(kDpiRows, [&code](const AssignmentCode& row) { return row.param1 == code.param1; });
    case kTypeFireKey:
      return Keys(kFireKeyLabel);
    case kTypeDpiShift:
      // The first function row of the DPI shift type names it, whatever its parameters.
      return LabelOfRow(kFunctionRows, [](const AssignmentCode& row) { return row.type == kTypeDpiShift; });
    case kTypeEditShortcut:
      return LabelOfRow(kEditShortcutRows, sameParams);
    case kTypeShowWindow:
      return LabelOfRow(kFunctionRows, [&code](const AssignmentCode& row) { return row == code; });
    case kTypeMedia:
      return LabelOfRow(kMediaRows, sameParams);
    case kTypeSystem:
      return LabelOfRow(kSystemRows, sameParams);
    case kTypeMacro:
    case kTypeMacroRepeat:
      // Both macro types are named by using param1 as an index into macroNames; an index past the
      // list keeps the key's own label.
      if (code.param1 >= macroNames.size()) return {};
      return KeyLabel{KeyLabel::Kind::kMacroName, {macroNames[code.param1]}};
    case kTypeGunKey:
      if (code.param1 >= kGunLabels.size()) return {};
      return Keys(kGunLabels[code.param1]);
    case kTypeSpecial:
    case kTypeMKey: {
      // A function row with the same type and param1 wins; otherwise a keyboard row equal to the
      // whole code is tried.
      KeyLabel label = LabelOfRow(kFunctionRows, [&code](const AssignmentCode& row) {
        return row.type == code.type && row.param1 == code.param1;
      });
      if (label.kind != KeyLabel::Kind::kUnchanged) return label;
      return LabelOfRow(kKeyboardRows, [&code](const AssignmentCode& row) { return row == code; });
    }
    case kTypeMouseMove:
    case 0x21:
    case 0x50:
    case 0x60:
    case kTypeCombination:
    case 0xC0:
      // These types keep the key's own label, while any type not listed here at all reads as the
      // close label.
      return {};
    default:
      return Keys(kCloseLabel);
  }
}

// ---------------------------------------------------------------------------

std::optional<size_t> FindCaptureRow(uint32_t scanCode, bool extended) {
  // Only the first kCaptureRowCount rows are searched, and both the scan code and the extended
  // flag must match.
  for (size_t r = 0; r < kCaptureRowCount; ++r) {
    if (kKeyboardRows[r].scanCode == scanCode && kKeyboardRows[r].extended == extended) return r;
  }
  return std::nullopt;
}

int ModifierOptionOfRow(size_t row) {
  if (row >= kModifierRowCount) return kNoSelection;
  const int r = static_cast<int>(row);
  // Row 4 gives (5 % 5) + 5 / 5 = 1 and row 6 gives (7 % 5) + 7 / 5 = 3, the same options as rows
  // 0 and 2.
  return ((r + 1) % 5) + (r + 1) / 5;
}

}  // namespace ririr
