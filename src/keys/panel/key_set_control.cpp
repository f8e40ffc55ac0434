/*
 * Implements the key assignment panel. Its named child controls are looked up lazily into a
 * Controls struct of QPointers, so a destroyed control reads as absent instead of dangling.
 * Reading goes from the controls through ReadView to a KeyPanelView, which Encode turns into a
 * code on top of the record on show. Showing runs the other way: Decode turns a record into a
 * view, and ApplyView writes back only the fields that differ from the controls' current state. A
 * captured hook key is matched against the keyboard rows and goes through the same option and
 * label setters before the code is read.
 */
#include "keys/panel/key_set_control.h"

#include <QPointer>
#include <array>
#include <cctype>
#include <climits>
#include <string_view>

#include "keys/key_tables.h"
#include "platform/number_text.h"
#include "ui/button.h"
#include "ui/combo.h"
#include "ui/dialog_builder.h"
#include "ui/paint_manager.h"
#include "ui/ui_types.h"

namespace ririr {

namespace {

// The fixed height of each macro item that SetMacroNames creates.
constexpr int kMacroItemHeight = 30;

// The number an edit holds: optional blanks and sign, then decimal digits;
// 0 when there are none. Kept within ±1,000,000 so that it cannot overflow.
int ParseNumber(std::string_view text) { return static_cast<int>(ParseLeadingInteger(text, 1000000)); }

// The category number of a function item (its user data); kNoSelection when
// it is not a number.
int CategoryOf(const CControlUI* item) {
  if (item == nullptr) return kNoSelection;
  const std::string& data = item->GetUserData();
  // At most three characters, and all of them digits: "7" and "07" give 7, while "", "1a" and
  // "1234" give kNoSelection.
  if (data.empty() || data.size() > 3) return kNoSelection;
  for (const char c : data) {
    // The cast avoids passing a negative char to isdigit, whose behaviour is undefined for such
    // values.
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return kNoSelection;
  }
  return ParseNumber(data);
}

}  // namespace

// A QPointer becomes null when its control is destroyed, so every accessor below falls back to
// unselected or 0 instead of touching freed memory.
struct CKeySetControlUI::Controls {
  // Set only by BindControls; until then, Bound() triggers a bind on first use.
  bool bound = false;
  QPointer<CControlUI> layout;
  QPointer<CComboUI> function;
  QPointer<CTabLayoutUI> pages;
  QPointer<CControlUI> defaultButton;
  QPointer<CControlUI> saveButton;
  QPointer<CControlUI> cancelButton;
  QPointer<CComboUI> mouse;
  QPointer<CComboUI> swing;
  QPointer<CControlUI> swingNum;
  QPointer<CControlUI> swingDelay;
  QPointer<CControlUI> swingSpeed;
  QPointer<CComboUI> wheel;
  QPointer<CControlUI> wheelNum;
  QPointer<CControlUI> wheelDelay;
  QPointer<CControlUI> wheelSpeed;
  QPointer<CComboUI> dpi;
  QPointer<CControlUI> fireInterval;
  QPointer<CControlUI> fireNum;
  QPointer<CControlUI> keyEdit;
  std::array<QPointer<COptionUI>, kModifierOptionCount> modifiers;
  QPointer<CComboUI> media;
  QPointer<CComboUI> system;
  QPointer<CComboUI> macro;
  QPointer<CComboUI> runMode;
  QPointer<CControlUI> cycleLayout;
  QPointer<CControlUI> cycleEdit;
  QPointer<CComboUI> gun;
  QPointer<CComboUI> combination;

  static int Selection(const QPointer<CComboUI>& combo) { return combo ? combo->GetCurSel() : kNoSelection; }
  static void Select(const QPointer<CComboUI>& combo, int index) {
    if (!combo) return;
    // An out-of-range index clears the selection instead of picking a neighbour: index 5 on a
    // three-item combo selects nothing.
    if (index < 0 || index >= combo->GetCount()) index = kNoSelection;
    combo->SelectItem(index, false, false);
  }
  // A missing edit reads as 0, just like an empty one.
  static int Number(const QPointer<CControlUI>& edit) { return edit ? ParseNumber(edit->GetText()) : 0; }
  static void SetNumber(const QPointer<CControlUI>& edit, int value) {
    if (edit) edit->SetText(std::to_string(value));
  }
};

// Nothing is looked up here; the first operation that needs a control binds them all.
CKeySetControlUI::CKeySetControlUI(QWidget* parent)
    : CVerticalLayoutUI(parent), controls_(std::make_unique<Controls>()) {}

CKeySetControlUI::~CKeySetControlUI() = default;

// Only a CKeySetControlUI is kept. Any other top control the builder returns is deleted, so it
// does not leak, and the caller gets nullptr.
CKeySetControlUI* CKeySetControlUI::Build(IDialogBuilderCallback* callback, CPaintManagerUI* manager) {
  CControlUI* built = CDialogBuilder::Create(kLayout, callback, manager);
  auto* panel = qobject_cast<CKeySetControlUI*>(built);
  if (panel == nullptr) delete built;
  return panel;
}

std::string CKeySetControlUI::GetClass() const { return "KeySetControl"; }

CControlUI* CKeySetControlUI::GetInterface(std::string_view name) {
  // Answers for its own short name and leaves every other name to the base layout.
  if (NameEquals(name, "KeySetControl")) return this;
  return CVerticalLayoutUI::GetInterface(name);
}

void CKeySetControlUI::BindControls() {
  Controls& c = *controls_;
  // The search is limited to controls beneath this panel.
  const auto find = [this](std::string_view name) { return CPaintManagerUI::FindSubControlByName(this, name); };
  const auto combo = [&find](std::string_view name) { return qobject_cast<CComboUI*>(find(name)); };
  c.layout = find("keyset_layout");
  c.function = combo("keyset_function_combo");
  c.pages = qobject_cast<CTabLayoutUI*>(find("function_switch_tablayout"));
  c.defaultButton = find("key_butt_keydefalut");
  c.saveButton = find("key_butt_keysave");
  c.cancelButton = find("key_butt_keycancel");
  c.mouse = combo("keyset_mousekey_combo");
  c.swing = combo("keyset_mouseswing_combo");
  c.swingNum = find("keyset_mouseswing_num_edit");
  c.swingDelay = find("keyset_mouseswing_delay_edit");
  c.swingSpeed = find("keyset_mouseswing_speed_edit");
  c.wheel = combo("keyset_mousewheel_combo");
  c.wheelNum = find("keyset_mousewheel_num_edit");
  c.wheelDelay = find("keyset_mousewheel_delay_edit");
  c.wheelSpeed = find("keyset_mousewheel_speed_edit");
  c.dpi = combo("keyset_mousedpi_combo");
  c.fireInterval = find("keyset_mousefire_interval_edit");
  c.fireNum = find("keyset_mousefire_num_edit");
  c.keyEdit = find("keyset_keyboard_text_edit");
  for (int i = 0; i < kModifierOptionCount; ++i) {
    c.modifiers[static_cast<size_t>(i)] = qobject_cast<COptionUI*>(find("key_ComBox_check_" + std::to_string(i)));
  }
  c.media = combo("keyset_media_combo");
  c.system = combo("keyset_system_combo");
  c.macro = combo("keyset_macro_combo");
  c.runMode = combo("keyset_macro_over_combo");
  c.cycleLayout = find("keyset_macro_cycle_layout");
  c.cycleEdit = find("keyset_macro_cycle_edit");
  c.gun = combo("keyset_gunkey_combo");
  c.combination = combo("keyset_combokey_combo");
  // bound is set before the two calls below, because both go through Bound(), which would
  // otherwise call BindControls again.
  c.bound = true;
  // The key edit holds a label key and shows its text.
  if (c.keyEdit) c.keyEdit->SetResourceText(true);
  // Reapplies the stored kind and macro names to the freshly found controls, including values set
  // before any binding.
  SetDeviceKind(kind_);
  SetMacroNames(macroNames_);
}

CKeySetControlUI::Controls& CKeySetControlUI::Bound() {
  if (!controls_->bound) BindControls();
  return *controls_;
}

void CKeySetControlUI::SetDeviceKind(int kind) {
  // The kind is stored even when the combo is missing, so a later bind still applies it.
  kind_ = kind;
  const QPointer<CComboUI>& function = Bound().function;
  if (!function) return;
  for (int i = 0; i < function->GetCount(); ++i) {
    CControlUI* item = function->GetItemAt(i);
    const int category = CategoryOf(item);
    // Only items whose category lies between mouse and combination are subject to the kind; every
    // other item stays visible.
    const bool offered = category < kCategoryMouse || category > kCategoryCombination ||
                         IsCategoryOffered(kind_, category);
    item->SetVisible(offered);
  }
}

void CKeySetControlUI::SetMacroNames(const std::vector<std::string>& names) {
  // BindControls passes macroNames_ itself, so the copy is skipped when the argument is the stored
  // vector.
  if (&names != &macroNames_) macroNames_ = names;
  const QPointer<CComboUI>& macro = Bound().macro;
  if (!macro) return;
  // The combo is rebuilt from scratch on every call.
  macro->RemoveAll();
  for (const std::string& name : macroNames_) {
    auto* item = new CListLabelElementUI;
    item->SetText(name);
    item->SetFixedHeight(kMacroItemHeight);
    // An item the combo does not accept is deleted here.
    if (!macro->Add(item)) delete item;
  }
  // Clearing the selection keeps an old index from pointing at a different name after the refill.
  macro->SelectItem(kNoSelection, false, false);
}

void CKeySetControlUI::ShowKey(const AssignmentRecord& current, const AssignmentRecord& defaults) {
  // Both records are kept so that ShowDefault and ShowCurrent can show them again later.
  current_ = current;
  default_ = defaults;
  Show(current_);
}

// Derives both records from the key through the model helpers.
void CKeySetControlUI::ShowKey(const KeyRecord& key) { ShowKey(CurrentRecordOf(key), DefaultRecordOf(key)); }

void CKeySetControlUI::ShowDefault() { Show(default_); }

void CKeySetControlUI::ShowCurrent() { Show(current_); }

AssignmentRecord CKeySetControlUI::ReadCode() {
  const KeyPanelView view = ReadView();
  // Encode receives the code on show, the default code and the number of macros alongside the
  // view; its result replaces both the record on show and the current record.
  shown_.code = Encode(view, shown_.code, default_.code, macroNames_.size());
  current_ = shown_;
  return current_;
}

void CKeySetControlUI::SetCapturedKey(const AssignmentRecord& record) {
  // The controls are left untouched, so they may not match shown_ until the next Show.
  current_ = record;
  shown_ = record;
}

void CKeySetControlUI::EnableButtons(bool on) {
  Controls& c = Bound();
  // Iterates over copies of the three QPointers and skips any button that is missing.
  for (const QPointer<CControlUI>& button : {c.defaultButton, c.saveButton, c.cancelButton}) {
    if (button) button->SetEnabled(on);
  }
}

void CKeySetControlUI::OnCategoryChosen() {
  const int category = ReadView().category;
  // A negative category (no usable item selected) changes nothing.
  if (category < 0) return;
  ShowPage(category);
  // The keyboard page starts empty, with no label and no option, so a later plain-key capture
  // picks option 0.
  if (category == kCategoryKeyboard) {
    SetKeyLabel("");
    for (const QPointer<COptionUI>& option : Bound().modifiers) {
      if (option) option->Selected(false, false);
    }
  }
}

bool CKeySetControlUI::OnModifierOption(int option) {
  if (option < 0 || option >= kModifierOptionCount) return false;
  Controls& c = Bound();
  for (int i = 0; i < kModifierOptionCount; ++i) {
    // Every option is set explicitly, so only the chosen one remains selected.
    if (const QPointer<COptionUI>& box = c.modifiers[static_cast<size_t>(i)]) box->Selected(i == option, false);
  }
  return true;
}

void CKeySetControlUI::OnRunModeChosen(int item) {
  if (const QPointer<CControlUI>& cycle = Bound().cycleLayout) cycle->SetVisible(item == kRunModeRepeatItem);
}

bool CKeySetControlUI::CaptureKey(uint32_t scanCode, bool extended) {
  // Unknown scan codes are rejected before any panel state changes.
  const std::optional<size_t> row = FindCaptureRow(scanCode, extended);
  if (!row) return false;
  // A captured key is a keyboard key, whichever page was on show.
  if (ReadView().category != kCategoryKeyboard && SelectCategoryItem(kCategoryKeyboard)) {
    ShowPage(kCategoryKeyboard);
  }
  const KeyboardRow& key = kKeyboardRows[*row];
  // Modifier rows come first in the table.
  const bool modifier = *row < kModifierRowCount;
  if (modifier) {
    OnModifierOption(ModifierOptionOfRow(*row));
    // Reading here folds the newly selected option into shown_.code, whose param1 the assignment
    // below keeps.
    ReadCode();
    SetKeyLabel("");
  } else {
    // A plain key with no option chosen gets option 0, so the view always carries a modifier
    // option.
    if (ReadView().modifierOption == kNoSelection) OnModifierOption(0);
    ReadCode();
    SetKeyLabel(std::string(key.label));
  }
  // The key's usage (none for a modifier); the modifier comes from the
  // selected option when the code is read.
  shown_.code = AssignmentCode{kTypeKeyboardKey, shown_.code.param1, modifier ? uint8_t{0} : key.code.param2};
  current_ = shown_;
  // This second read encodes the final state of the controls; current_ and shown_ are updated, and
  // the returned record is not needed here.
  ReadCode();
  return true;
}

bool CKeySetControlUI::CaptureHookKey(uintptr_t wParam, const KbdLlHookStruct& record) {
  // Only key-down messages count, so a release cannot replace the captured key.
  if (wParam != kWmKeyDown && wParam != kWmSysKeyDown) return false;
  return CaptureKey(record.scanCode, (record.flags & kLlkhfExtended) != 0);
}

KeyPanelView CKeySetControlUI::ReadView() {
  Controls& c = Bound();
  KeyPanelView view;
  // When nothing is selected, CategoryOf turns a null item into kNoSelection.
  if (c.function) view.category = CategoryOf(c.function->GetItemAt(c.function->GetCurSel()));
  view.mouseRow = Controls::Selection(c.mouse);
  view.swingDirection = Controls::Selection(c.swing);
  view.swingCount = Controls::Number(c.swingNum);
  view.swingDelay = Controls::Number(c.swingDelay);
  view.swingSpeed = Controls::Number(c.swingSpeed);
  view.wheelDirection = Controls::Selection(c.wheel);
  view.wheelCount = Controls::Number(c.wheelNum);
  view.wheelDelay = Controls::Number(c.wheelDelay);
  view.wheelSpeed = Controls::Number(c.wheelSpeed);
  view.dpiRow = Controls::Selection(c.dpi);
  view.fireInterval = Controls::Number(c.fireInterval);
  view.fireCount = Controls::Number(c.fireNum);
  // The first selected option wins; if none is selected, the view's default remains.
  for (int i = 0; i < kModifierOptionCount; ++i) {
    const QPointer<COptionUI>& option = c.modifiers[static_cast<size_t>(i)];
    if (option && option->IsSelected()) {
      view.modifierOption = i;
      break;
    }
  }
  if (c.keyEdit && !c.keyEdit->GetText().empty()) {
    // The label key on show, or what was put there some other way.
    view.keyLabel = c.keyEdit->GetRawText().empty() ? c.keyEdit->GetText() : c.keyEdit->GetRawText();
  }
  view.mediaRow = Controls::Selection(c.media);
  view.systemRow = Controls::Selection(c.system);
  view.macroRow = Controls::Selection(c.macro);
  view.runModeItem = Controls::Selection(c.runMode);
  // A missing layout reads as hidden.
  view.cycleShown = c.cycleLayout && c.cycleLayout->IsVisible();
  view.cycleCount = Controls::Number(c.cycleEdit);
  view.gunRow = Controls::Selection(c.gun);
  view.combinationRow = Controls::Selection(c.combination);
  return view;
}

bool CKeySetControlUI::IsEditorShown() {
  const QPointer<CControlUI>& layout = Bound().layout;
  return layout && layout->IsVisible();
}

void CKeySetControlUI::Show(const AssignmentRecord& record) {
  // This snapshot is both Decode's starting point and ApplyView's baseline for spotting changes.
  const KeyPanelView before = ReadView();
  const DecodeResult result = Decode(record.code, before, macroNames_.size(), kind_);
  // shown_ keeps the record's key index together with the code Decode reports as shown.
  shown_ = AssignmentRecord{record.keyIndex, result.shown};
  ApplyView(before, result.view);
  bool editor = false;
  if (result.category) {
    ShowPage(*result.category);
    // The editor appears only when Decode asks for it and the category has a visible item; a
    // category hidden for this device kind shows its page with the editor hidden.
    editor = result.editorShown && SelectCategoryItem(*result.category);
  }
  // When no category is decoded, the editor stays hidden.
  if (const QPointer<CControlUI>& layout = Bound().layout) layout->SetVisible(editor);
}

void CKeySetControlUI::ApplyView(const KeyPanelView& before, const KeyPanelView& after) {
  Controls& c = Bound();
  // Writes happen only when a value changed, so controls that already match are left alone.
  const auto combo = [](const QPointer<CComboUI>& control, int was, int now) {
    if (was != now) Controls::Select(control, now);
  };
  const auto number = [](const QPointer<CControlUI>& control, int was, int now) {
    if (was != now) Controls::SetNumber(control, now);
  };
  combo(c.mouse, before.mouseRow, after.mouseRow);
  combo(c.swing, before.swingDirection, after.swingDirection);
  number(c.swingNum, before.swingCount, after.swingCount);
  number(c.swingDelay, before.swingDelay, after.swingDelay);
  number(c.swingSpeed, before.swingSpeed, after.swingSpeed);
  combo(c.wheel, before.wheelDirection, after.wheelDirection);
  number(c.wheelNum, before.wheelCount, after.wheelCount);
  number(c.wheelDelay, before.wheelDelay, after.wheelDelay);
  number(c.wheelSpeed, before.wheelSpeed, after.wheelSpeed);
  combo(c.dpi, before.dpiRow, after.dpiRow);
  number(c.fireInterval, before.fireInterval, after.fireInterval);
  number(c.fireNum, before.fireCount, after.fireCount);
  // All options are rewritten together, and only when the chosen option differs.
  if (before.modifierOption != after.modifierOption) {
    for (int i = 0; i < kModifierOptionCount; ++i) {
      const QPointer<COptionUI>& option = c.modifiers[static_cast<size_t>(i)];
      if (option) option->Selected(i == after.modifierOption, false);
    }
  }
  if (before.keyLabel != after.keyLabel) SetKeyLabel(after.keyLabel);
  combo(c.media, before.mediaRow, after.mediaRow);
  combo(c.system, before.systemRow, after.systemRow);
  combo(c.macro, before.macroRow, after.macroRow);
  combo(c.runMode, before.runModeItem, after.runModeItem);
  if (before.cycleShown != after.cycleShown && c.cycleLayout) c.cycleLayout->SetVisible(after.cycleShown);
  number(c.cycleEdit, before.cycleCount, after.cycleCount);
  combo(c.gun, before.gunRow, after.gunRow);
  combo(c.combination, before.combinationRow, after.combinationRow);
}

bool CKeySetControlUI::SelectCategoryItem(int category) {
  const QPointer<CComboUI>& function = Bound().function;
  if (!function) return false;
  for (int i = 0; i < function->GetCount(); ++i) {
    CControlUI* item = function->GetItemAt(i);
    // The first item that both matches and is visible is selected.
    if (CategoryOf(item) == category && item->IsVisible()) {
      function->SelectItem(i, false, false);
      return true;
    }
  }
  return false;
}

void CKeySetControlUI::ShowPage(int category) {
  // Pages are indexed directly by category number.
  if (const QPointer<CTabLayoutUI>& pages = Bound().pages) pages->SelectItem(category);
}

void CKeySetControlUI::SetKeyLabel(const std::string& label) {
  if (const QPointer<CControlUI>& edit = Bound().keyEdit) edit->SetText(label);
}

}  // namespace ririr
