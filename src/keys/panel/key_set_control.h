// The key assignment panel (class "KeySetControl"), built from
// "XML\\CustomControlXML\\KeySetControl.xml": it shows the assignment code of
// the selected key of a mouse or keyboard and builds a new one from what the
// user chooses. Each mouse and keyboard page holds one.
//
// The panel keeps three records (key index and code): the current record
// (the key's code as the profile holds it), the default record, and the
// record on show (the current or the default one, as the controls show it).
// Reading the code (ReadCode) builds a code from the controls on top of the
// record on show, and the result becomes both the current record and the
// record on show.
//
// Controls, looked up by name inside the panel:
//   "keyset_layout"                       the editor, shown or hidden
//   "keyset_function_combo"               the category (item user data 1 ... 11)
//   "function_switch_tablayout"           one page per category 0 ... 11
//   "key_butt_keydefalut", "key_butt_keysave", "key_butt_keycancel",
//   "key_butt_prosave"                    default, save, cancel, write the profile
//   "keyset_mousekey_combo", "keyset_mousedpi_combo", "keyset_media_combo",
//   "keyset_system_combo", "keyset_combokey_combo"   rows of the code tables
//   "keyset_mouseswing_combo" (0 left, 1 right) with "keyset_mouseswing_num_edit",
//   "keyset_mouseswing_delay_edit", "keyset_mouseswing_speed_edit"
//   "keyset_mousewheel_combo" (0 up, 1 down) with "keyset_mousewheel_num_edit",
//   "keyset_mousewheel_delay_edit", "keyset_mousewheel_speed_edit"
//   "keyset_mousefire_interval_edit", "keyset_mousefire_num_edit"
//   "keyset_keyboard_text_edit"           the captured key (a resource text)
//   "key_ComBox_check_" 0 ... 4           modifier options: none, Ctrl, Shift, Alt, Win
//   "keyset_macro_combo"                  macro names
//   "keyset_macro_over_combo"             run mode 0 ... 3, item 4 = repeat
//   "keyset_macro_cycle_layout", "keyset_macro_cycle_edit"   the repeat count
//   "keyset_gunkey_combo"                 gun 0 ... 3
// A control that is missing reads as unselected (combos, options) or 0
// (edits), and showing something in it does nothing.
//
// Everything the panel changes itself is changed without notifications; the
// main window reacts to the user's notifications, calls the On... operations
// and saves through ReadCode.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "keys/assignment_code.h"
#include "keys/key_model.h"
#include "platform/qt/hook_messages.h"
#include "ui/container.h"

namespace ririr {

class IDialogBuilderCallback;

class CKeySetControlUI : public CVerticalLayoutUI {
  Q_OBJECT

 public:
  static constexpr const char* kLayout = "XML\\CustomControlXML\\KeySetControl.xml";

  explicit CKeySetControlUI(QWidget* parent = nullptr);
  ~CKeySetControlUI() override;

  // Builds the panel's layout; nullptr when it cannot be built or its top
  // element is not a "KeySetControl".
  static CKeySetControlUI* Build(IDialogBuilderCallback* callback, CPaintManagerUI* manager);

  std::string GetClass() const override;  // "KeySetControl"
  CControlUI* GetInterface(std::string_view name) override;

  // Finds the controls by name in the panel. The other operations bind on
  // first use as well; bind again after replacing controls.
  void BindControls();

  // 1 keyboard, 2 mouse. A keyboard's function combo hides DPI (4) and gun
  // keys (10); any other kind shows every category.
  void SetDeviceKind(int kind);
  int GetDeviceKind() const { return kind_; }

  // Fills the macro combo with one item per name (30 high), none selected.
  void SetMacroNames(const std::vector<std::string>& names);
  const std::vector<std::string>& GetMacroNames() const { return macroNames_; }

  // Stores the key's records and shows the current one.
  void ShowKey(const AssignmentRecord& current, const AssignmentRecord& defaults);
  void ShowKey(const KeyRecord& key);
  // Shows the default record ("key_butt_keydefalut"; saved only by a later
  // ReadCode) or the current one again ("key_butt_keycancel").
  void ShowDefault();
  void ShowCurrent();
  // Builds the code from the controls; it becomes the current record.
  AssignmentRecord ReadCode();
  // Replaces the current record (and the record on show) without showing it.
  void SetCapturedKey(const AssignmentRecord& record);
  // Enables or disables the default, save and cancel buttons.
  void EnableButtons(bool on);

  // The user chose a category in "keyset_function_combo": its page is shown;
  // the keyboard category also empties the key edit and clears the modifier
  // options. The caller saves afterwards (ReadCode).
  void OnCategoryChosen();
  // The user clicked modifier option `option` (0 ... 4): it alone is
  // selected. False (nothing changes) for another number.
  bool OnModifierOption(int option);
  // The user chose run-mode item `item`: the repeat count is shown for the
  // repeat item (4) only.
  void OnRunModeChosen(int item);

  // A key captured by the global hook, by its set-1 scan code and extended
  // flag. A key outside the capture rows is ignored (false). Otherwise the
  // keyboard category is shown, a modifier key selects its option and
  // empties the key edit, another key shows its name (with option 0 when
  // none is selected), and the code is read (ReadCode): true, and the caller
  // stores the current record and refreshes the labels.
  bool CaptureKey(uint32_t scanCode, bool extended);
  // A key message of the hook (wParam and record): key-downs go to
  // CaptureKey; releases are ignored (false), so that letting go of a
  // modifier after the key does not replace the key.
  bool CaptureHookKey(uintptr_t wParam, const KbdLlHookStruct& record);

  const AssignmentRecord& GetCurrentRecord() const { return current_; }
  const AssignmentRecord& GetDefaultRecord() const { return default_; }
  const AssignmentRecord& GetShownRecord() const { return shown_; }

  // The controls' state as the key model sees it.
  KeyPanelView ReadView();
  // Whether "keyset_layout" is shown.
  bool IsEditorShown();

 private:
  struct Controls;
  Controls& Bound();
  // Shows a code as the record on show.
  void Show(const AssignmentRecord& record);
  // Puts a view into the controls, touching only what differs from `before`.
  void ApplyView(const KeyPanelView& before, const KeyPanelView& after);
  // Selects the function item of a category; false when it has no visible item.
  bool SelectCategoryItem(int category);
  void ShowPage(int category);
  void SetKeyLabel(const std::string& label);

  std::unique_ptr<Controls> controls_;
  int kind_ = 0;
  std::vector<std::string> macroNames_;
  AssignmentRecord current_;
  AssignmentRecord default_;
  AssignmentRecord shown_;
};

}  // namespace ririr
