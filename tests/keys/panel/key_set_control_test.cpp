// The key assignment panel built from the skin's KeySetControl.xml: what it
// shows for a code of every category and the code it reads back, the
// keyboard's missing categories, the odd codes through the real controls,
// key capture, the modifier options, and a layout without its controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "keys/key_tables.h"
#include "keys/panel/key_panel_register.h"
#include "keys/panel/key_set_control.h"
#include "support/notification_recorder.h"
#include "ui/button.h"
#include "ui/combo.h"
#include "ui/dialog_builder.h"
#include "ui/edit.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace ririr {
namespace {

// The repository's skin folder.
std::string SkinFolder() { return std::string(RIRIR_FIXTURES_DIR) + "/../../data/skin/"; }

// Codes are compared as "TT PP QQ" strings so that a failure prints readable bytes. The eight
// characters plus the terminator fit the 16-byte buffer.
std::string Hex(const AssignmentCode& code) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X %02X %02X", code.type, code.param1, code.param2);
  return text;
}

AssignmentRecord Record(uint16_t key, uint8_t type, uint8_t param1, uint8_t param2) {
  return AssignmentRecord{key, AssignmentCode{type, param1, param2}};
}

// Each test gets a fresh panel built from the skin, attached to its own paint manager and
// notification recorder.
class KeyPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skin folder and the control registration are set before Build, as every other build in
    // these files does.
    CResourceManager::Instance().SetSkinFolder(SkinFolder());
    RegisterKeyPanelControls();
    panel = CKeySetControlUI::Build(nullptr, &manager);
    ASSERT_NE(panel, nullptr) << CDialogBuilder::LastError();
    // root takes ownership of the panel. Members are destroyed in reverse order, so root and the
    // panel go before notes and manager.
    root.reset(panel);
    manager.AttachRoot(panel);
    // The recorder's log is checked at the end of some tests to prove that showing and capturing
    // codes raise no notifications.
    manager.AddNotifier(&notes);
    panel->resize(292, 330);
    panel->show();
    // Controls are bound after the panel is sized and shown, following the order used by every
    // test in this fixture.
    panel->BindControls();
  }

  CControlUI* Find(std::string_view name) {
    CControlUI* control = CPaintManagerUI::FindSubControlByName(panel, name);
    // A missing control is recorded as a failure without stopping the test, and null is returned
    // to the caller.
    EXPECT_NE(control, nullptr) << "no control " << name;
    return control;
  }
  // qobject_cast gives null when the control found has another class.
  CComboUI* Combo(std::string_view name) { return qobject_cast<CComboUI*>(Find(name)); }
  COptionUI* Modifier(int i) { return qobject_cast<COptionUI*>(Find("key_ComBox_check_" + std::to_string(i))); }
  int Selected(std::string_view combo) { return Combo(combo)->GetCurSel(); }
  // The user data of the selected function item.
  std::string Category() {
    // The category is read from the selected item's user data. "(none)" means no item sits at the
    // current selection.
    CComboUI* function = Combo("keyset_function_combo");
    CControlUI* item = function->GetItemAt(function->GetCurSel());
    return item != nullptr ? item->GetUserData() : "(none)";
  }
  int Page() { return qobject_cast<CTabLayoutUI*>(Find("function_switch_tablayout"))->GetCurSel(); }
  std::string Text(std::string_view name) { return Find(name)->GetText(); }
  // The raw text is the label as the tables hold it, such as keyboard_key_A, and not a translated
  // string.
  std::string KeyText() { return Find("keyset_keyboard_text_edit")->GetRawText(); }
  // All selected indexes are collected, so a test can tell exactly one option from none or from
  // several.
  std::vector<int> SelectedModifiers() {
    std::vector<int> selected;
    for (int i = 0; i < kModifierOptionCount; ++i) {
      if (Modifier(i)->IsSelected()) selected.push_back(i);
    }
    return selected;
  }
  // Chooses a category as the user does: the item, then the panel's reaction.
  void ChooseCategory(int category) {
    CComboUI* function = Combo("keyset_function_combo");
    // The item whose user data is the category's number is selected. If no item matches, the
    // selection stays as it was.
    for (int i = 0; i < function->GetCount(); ++i) {
      if (function->GetItemAt(i)->GetUserData() == std::to_string(category)) function->SelectItem(i);
    }
    // Selecting the item does not run the panel's reaction in this test, so it is called directly,
    // as a user's choice would trigger it.
    panel->OnCategoryChosen();
  }

  CPaintManagerUI manager;
  testing::NotificationRecorder notes;
  CKeySetControlUI* panel = nullptr;
  std::unique_ptr<CControlUI> root;
};

TEST_F(KeyPanelTest, LayoutHasEveryControlAndTheTablesInOrder) {
  EXPECT_EQ(panel->GetClass(), "KeySetControl");
  EXPECT_EQ(panel->GetName(), "KeySetControlItem");
  for (const char* name :
       {"keyset_layout", "keyset_function_combo", "function_switch_tablayout", "key_butt_keydefalut", "key_butt_keysave",
        "key_butt_keycancel", "key_butt_prosave", "keyset_mousekey_combo", "keyset_mouseswing_combo",
        "keyset_mouseswing_num_edit", "keyset_mouseswing_delay_edit", "keyset_mouseswing_speed_edit",
        "keyset_mousewheel_combo", "keyset_mousewheel_num_edit", "keyset_mousewheel_delay_edit",
        "keyset_mousewheel_speed_edit", "keyset_mousedpi_combo", "keyset_mousefire_interval_edit",
        "keyset_mousefire_num_edit", "keyset_keyboard_text_edit", "keyset_media_combo", "keyset_system_combo",
        "keyset_macro_combo", "keyset_macro_over_combo", "keyset_macro_cycle_layout", "keyset_macro_cycle_edit",
        "keyset_gunkey_combo", "keyset_combokey_combo"}) {
    Find(name);
  }
  for (int i = 0; i < kModifierOptionCount; ++i) {
    ASSERT_NE(Modifier(i), nullptr);
    EXPECT_TRUE(Modifier(i)->GetGroup().empty()) << "the panel keeps its options exclusive itself";
  }
  CComboUI* function = Combo("keyset_function_combo");
  ASSERT_EQ(function->GetCount(), 11);
  // The function items carry "1" to "11" in order, which Category and ChooseCategory depend on.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(function->GetItemAt(i)->GetUserData(), std::to_string(i + 1));
  EXPECT_EQ(qobject_cast<CTabLayoutUI*>(Find("function_switch_tablayout"))->GetCount(), kCategoryCount);

  // This generic lambda takes any table whose rows have a label. It checks the count first, so the
  // per-item loop never indexes past the combo.
  const auto expectLabels = [this](std::string_view name, const auto& rows) {
    CComboUI* combo = Combo(name);
    ASSERT_EQ(static_cast<size_t>(combo->GetCount()), rows.size()) << name;
    for (size_t i = 0; i < rows.size(); ++i) {
      CControlUI* item = combo->GetItemAt(static_cast<int>(i));
      EXPECT_EQ(item->GetRawText(), rows[i].label) << name << " item " << i;
      EXPECT_TRUE(item->IsResourceText()) << name << " item " << i;
    }
  };
  expectLabels("keyset_mousekey_combo", kMouseButtonRows);
  expectLabels("keyset_mousedpi_combo", kDpiRows);
  expectLabels("keyset_media_combo", kMediaRows);
  expectLabels("keyset_system_combo", kSystemRows);
  // Tables without labels, and combos filled without a table, are compared by item count only.
  EXPECT_EQ(Combo("keyset_combokey_combo")->GetCount(), static_cast<int>(kCombinationCodes.size()));
  EXPECT_EQ(Combo("keyset_gunkey_combo")->GetCount(), kGunCount);
  EXPECT_EQ(Combo("keyset_macro_over_combo")->GetCount(), kRunModeItemCount);
  EXPECT_EQ(Combo("keyset_mouseswing_combo")->GetCount(), 2);
  EXPECT_EQ(Combo("keyset_mousewheel_combo")->GetCount(), 2);
}

TEST_F(KeyPanelTest, ShowsACodeOfEveryCategoryAndReadsItBack) {
  panel->SetDeviceKind(kKeyPanelMouse);
  panel->SetMacroNames({"one", "two", "three"});
  const struct {
    AssignmentCode code;
    int category;
    std::function<void()> check;
  } cases[] = {
      {{0x10, 0x10, 0x00}, 1, [&] { EXPECT_EQ(Selected("keyset_mousekey_combo"), 3); }},
      {{0x11, 0x42, 0x85},
       2,
       [&] {
         // The swing code 11 42 85 splits as follows. param1 42 gives delay 4 in the high nibble
         // and speed 2 in the low nibble. param2 85 gives item 1 from bit 7 and count 5 from the
         // low seven bits.
         EXPECT_EQ(Selected("keyset_mouseswing_combo"), 1);
         EXPECT_EQ(Text("keyset_mouseswing_num_edit"), "5");
         EXPECT_EQ(Text("keyset_mouseswing_delay_edit"), "4");
         EXPECT_EQ(Text("keyset_mouseswing_speed_edit"), "2");
       }},
      {{0x12, 0x13, 0x07},
       3,
       [&] {
         // In the wheel code 12 13 07, param1 13 gives delay 1 and speed 3, and param2 07 is a
         // positive count of 7, so item 0 is selected.
         EXPECT_EQ(Selected("keyset_mousewheel_combo"), 0);
         EXPECT_EQ(Text("keyset_mousewheel_num_edit"), "7");
         EXPECT_EQ(Text("keyset_mousewheel_delay_edit"), "1");
         EXPECT_EQ(Text("keyset_mousewheel_speed_edit"), "3");
       }},
      {{0x13, 0x02, 0x00}, 4, [&] { EXPECT_EQ(Selected("keyset_mousedpi_combo"), 1); }},
      {{0x14, 0x78, 0x02},
       5,
       [&] {
         // The fire interval is param1, 0x78 = 120, and the count is param2, 2.
         EXPECT_EQ(Text("keyset_mousefire_interval_edit"), "120");
         EXPECT_EQ(Text("keyset_mousefire_num_edit"), "2");
       }},
      {{0x20, 0x04, 0x2C},
       6,
       [&] {
         // param2 2C names the key. param1 04 selects modifier option 3.
         EXPECT_EQ(KeyText(), "keyboard_key_Space");
         EXPECT_EQ(SelectedModifiers(), std::vector<int>{3});
       }},
      {{0x30, 0xE9, 0x00}, 7, [&] { EXPECT_EQ(Selected("keyset_media_combo"), 6); }},
      {{0x40, 0x02, 0x00}, 8, [&] { EXPECT_EQ(Selected("keyset_system_combo"), 1); }},
      {{0x70, 0x02, 0x03},
       9,
       [&] {
         // For type 70, param1 is the macro's index and param2 the run mode item. The cycle count
         // field stays hidden.
         EXPECT_EQ(Selected("keyset_macro_combo"), 2);
         EXPECT_EQ(Selected("keyset_macro_over_combo"), 3);
         EXPECT_FALSE(Find("keyset_macro_cycle_layout")->IsVisible());
       }},
      {{0x71, 0x01, 0x0C},
       9,
       [&] {
         // Type 71 selects run mode item 4, which shows the cycle field holding param2: 0C = 12.
         EXPECT_EQ(Selected("keyset_macro_combo"), 1);
         EXPECT_EQ(Selected("keyset_macro_over_combo"), 4);
         EXPECT_TRUE(Find("keyset_macro_cycle_layout")->IsVisible());
         EXPECT_EQ(Text("keyset_macro_cycle_edit"), "12");
       }},
      {{0x72, 0x03, 0x00}, 10, [&] { EXPECT_EQ(Selected("keyset_gunkey_combo"), 3); }},
      {{0xB0, 0x00, 0x00}, 11, [] {}},
  };
  // Each code is shown after the one before it, as the user clicks through keys.
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.code));
    // The second record is the key's default code, which is shown by ShowDefault and read when no
    // category is chosen.
    panel->ShowKey(AssignmentRecord{4, c.code}, Record(4, 0x10, 0x01, 0x00));
    EXPECT_TRUE(panel->IsEditorShown());
    EXPECT_EQ(Category(), std::to_string(c.category));
    EXPECT_EQ(Page(), c.category);
    c.check();
    const AssignmentRecord read = panel->ReadCode();
    EXPECT_EQ(read.keyIndex, 4);
    // Reading the controls rebuilds the same bytes. ReadCode also stores them as the current
    // record, which the next line checks.
    EXPECT_EQ(Hex(read.code), Hex(c.code));
    EXPECT_EQ(panel->GetCurrentRecord(), read);
  }
  // The streamed message, and so front(), is evaluated only when the assertion fails, which means
  // the log is not empty.
  EXPECT_TRUE(notes.log.empty()) << "showing codes notifies nothing; first: " << notes.log.front();
}

TEST_F(KeyPanelTest, KeyboardHasNoDpiAndNoGunKeys) {
  panel->SetDeviceKind(kKeyPanelKeyboard);
  CComboUI* function = Combo("keyset_function_combo");
  for (int i = 0; i < function->GetCount(); ++i) {
    const std::string data = function->GetItemAt(i)->GetUserData();
    // On a keyboard, the DPI (4) and gun (10) items are hidden. Every other item stays visible.
    EXPECT_EQ(function->GetItemAt(i)->IsVisible(), data != "4" && data != "10") << data;
  }
  panel->ShowKey(Record(0, 0x30, 0xCD, 0x00), Record(0, 0x20, 0x00, 0x04));
  ASSERT_TRUE(panel->IsEditorShown());
  for (const AssignmentCode& code : {AssignmentCode{0x13, 0x01, 0x00}, AssignmentCode{0x72, 0x00, 0x00}}) {
    panel->ShowKey(AssignmentRecord{0, code}, Record(0, 0x20, 0x00, 0x04));
    // A code whose category is hidden leaves the editor unshown.
    EXPECT_FALSE(panel->IsEditorShown()) << Hex(code);
  }
  // A mouse offers them again.
  panel->SetDeviceKind(kKeyPanelMouse);
  for (int i = 0; i < function->GetCount(); ++i) EXPECT_TRUE(function->GetItemAt(i)->IsVisible());
  panel->ShowKey(Record(0, 0x13, 0x01, 0x00), Record(0, 0x10, 0x01, 0x00));
  EXPECT_TRUE(panel->IsEditorShown());
  EXPECT_EQ(Category(), "4");
}

TEST_F(KeyPanelTest, KeyboardKeysWithOddModifiers) {
  panel->SetDeviceKind(kKeyPanelKeyboard);
  panel->ShowKey(Record(1, 0x20, 0x00, 0x04), Record(1, 0x20, 0x00, 0x04));
  EXPECT_EQ(Category(), "6");
  EXPECT_EQ(SelectedModifiers(), std::vector<int>{0});
  EXPECT_EQ(KeyText(), "keyboard_key_A");

  panel->ShowKey(Record(1, 0x20, 0x01, 0x04), Record(1, 0x20, 0x00, 0x04));
  EXPECT_EQ(SelectedModifiers(), std::vector<int>{1});
  EXPECT_EQ(KeyText(), "keyboard_key_A");

  // Two modifiers: option 0, and they are gone once the key is saved.
  panel->ShowKey(Record(1, 0x20, 0x03, 0x04), Record(1, 0x20, 0x00, 0x04));
  EXPECT_EQ(SelectedModifiers(), std::vector<int>{0});
  EXPECT_EQ(KeyText(), "keyboard_key_A");
  EXPECT_EQ(Hex(panel->GetCurrentRecord().code), "20 03 04");  // not saved yet
  EXPECT_EQ(Hex(panel->ReadCode().code), "20 00 04");

  // Right Ctrl alone is the Ctrl option and comes back as left Ctrl.
  panel->ShowKey(Record(1, 0x20, 0x10, 0x00), Record(1, 0x20, 0x00, 0x04));
  EXPECT_EQ(SelectedModifiers(), std::vector<int>{1});
  EXPECT_EQ(KeyText(), "");
  EXPECT_EQ(Hex(panel->ReadCode().code), "20 01 00");

  // Modifier bits above 128: the combination page without a row.
  panel->ShowKey(Record(1, 0x20, 0x81, 0x04), Record(1, 0x20, 0x00, 0x04));
  EXPECT_EQ(Category(), "11");
  EXPECT_EQ(Page(), 11);
  // The combination combo has no row for 20 81 04, yet the read returns the shown code unchanged.
  EXPECT_EQ(Selected("keyset_combokey_combo"), kNoSelection);
  EXPECT_EQ(Hex(panel->ReadCode().code), "20 81 04");

  // A usage outside the table: no modifier, an empty key, both parameters gone.
  panel->ShowKey(Record(1, 0x20, 0x00, 0xEE), Record(1, 0x20, 0x00, 0x04));
  EXPECT_EQ(Category(), "6");
  EXPECT_TRUE(SelectedModifiers().empty());
  EXPECT_EQ(KeyText(), "");
  EXPECT_EQ(Hex(panel->ReadCode().code), "20 00 00");
}

TEST_F(KeyPanelTest, WheelSwingAndMacroEdgesThroughTheControls) {
  panel->SetDeviceKind(kKeyPanelMouse);
  panel->SetMacroNames({"m0", "m1", "m2", "m3", "m4"});
  panel->ShowKey(Record(2, 0x10, 0x01, 0x00), Record(2, 0x10, 0x01, 0x00));

  ChooseCategory(kCategoryWheel);
  EXPECT_EQ(Page(), kCategoryWheel);
  Combo("keyset_mousewheel_combo")->SelectItem(1);
  Find("keyset_mousewheel_num_edit")->SetText("3");
  Find("keyset_mousewheel_delay_edit")->SetText("0");
  Find("keyset_mousewheel_speed_edit")->SetText("0");
  // Item 1 makes the wheel count negative: 3 is written as FD, the byte of -3. Delay 0 and speed 0
  // give param1 00.
  EXPECT_EQ(Hex(panel->ReadCode().code), "12 00 FD");
  // Showing the record just saved proves the signed count round-trips: FD comes back as item 1
  // with count 3.
  panel->ShowKey(panel->GetCurrentRecord(), Record(2, 0x10, 0x01, 0x00));
  EXPECT_EQ(Text("keyset_mousewheel_num_edit"), "3");
  EXPECT_EQ(Selected("keyset_mousewheel_combo"), 1);

  ChooseCategory(kCategorySwing);
  Combo("keyset_mouseswing_combo")->SelectItem(0);
  Find("keyset_mouseswing_num_edit")->SetText("200");
  Find("keyset_mouseswing_delay_edit")->SetText("x7");  // not a number: 0
  Find("keyset_mouseswing_speed_edit")->SetText("17");  // four bits: 1
  // Count 200 keeps its low seven bits, 48, and item 0 leaves bit 7 clear. Delay 0 and speed 1
  // give param1 01.
  EXPECT_EQ(Hex(panel->ReadCode().code), "11 01 48");

  // A macro beyond the list: nothing selected, and saving keeps the code.
  panel->ShowKey(Record(2, 0x70, 0x01, 0x01), Record(2, 0x10, 0x01, 0x00));
  EXPECT_EQ(Selected("keyset_macro_combo"), 1);
  EXPECT_EQ(Selected("keyset_macro_over_combo"), 1);
  panel->ShowKey(Record(2, 0x70, 0x07, 0x02), Record(2, 0x10, 0x01, 0x00));
  EXPECT_EQ(Category(), "9");
  EXPECT_EQ(Selected("keyset_macro_combo"), kNoSelection);
  EXPECT_EQ(Selected("keyset_macro_over_combo"), kNoSelection);
  // Nothing is selected, yet saving keeps the shown code.
  EXPECT_EQ(Hex(panel->ReadCode().code), "70 07 02");
  // Choosing a macro and the repeat item saves the repeat count.
  Combo("keyset_macro_combo")->SelectItem(4);
  Combo("keyset_macro_over_combo")->SelectItem(4);
  // The run mode reaction is called directly, as ChooseCategory does for categories. Choosing item
  // 4 turns the type into 71 with the cycle count in param2.
  panel->OnRunModeChosen(4);
  EXPECT_TRUE(Find("keyset_macro_cycle_layout")->IsVisible());
  Find("keyset_macro_cycle_edit")->SetText("6");
  EXPECT_EQ(Hex(panel->ReadCode().code), "71 04 06");
  panel->OnRunModeChosen(2);
  EXPECT_FALSE(Find("keyset_macro_cycle_layout")->IsVisible());

  // Fewer macros than the index: unselected again.
  panel->SetMacroNames({"only"});
  // Replacing the names refills the macro combo and drops its selection.
  EXPECT_EQ(Combo("keyset_macro_combo")->GetCount(), 1);
  EXPECT_EQ(Selected("keyset_macro_combo"), kNoSelection);
  panel->ShowKey(Record(2, 0x71, 0x04, 0x06), Record(2, 0x10, 0x01, 0x00));
  EXPECT_EQ(Selected("keyset_macro_combo"), kNoSelection);
  EXPECT_EQ(Hex(panel->ReadCode().code), "71 04 06");
}

TEST_F(KeyPanelTest, KeysTheEditorCannotShowHideIt) {
  panel->SetDeviceKind(kKeyPanelKeyboard);
  panel->ShowKey(Record(3, 0x30, 0xB5, 0x00), Record(3, 0xA0, 0x01, 0x00));
  ASSERT_TRUE(panel->IsEditorShown());
  for (const AssignmentCode& code : {AssignmentCode{0xA0, 0x01, 0x00}, AssignmentCode{0x00, 0x00, 0x00},
                                     AssignmentCode{0xD0, 0xA2, 0x02}, AssignmentCode{0x23, 0x00, 0x00}}) {
    // This covers an A0 code, the all-zero code, a D0 code and code 23 00 00. Each hides the
    // editor while the button key_butt_prosave stays visible.
    panel->ShowKey(AssignmentRecord{3, code}, Record(3, 0xA0, 0x01, 0x00));
    EXPECT_FALSE(panel->IsEditorShown()) << Hex(code);
    EXPECT_EQ(Find("key_butt_prosave")->IsVisible(), true);
  }
  // Fn: the media page stays as it was underneath.
  EXPECT_EQ(Selected("keyset_media_combo"), 4);
}

TEST_F(KeyPanelTest, DefaultAndCancelShowTheRecordsWithoutSaving) {
  panel->SetDeviceKind(kKeyPanelKeyboard);
  panel->ShowKey(Record(5, 0x30, 0xCD, 0x00), Record(5, 0x20, 0x00, 0x04));
  // Showing the default changes the controls only. The current record keeps 30 CD 00 until a read.
  panel->ShowDefault();
  EXPECT_EQ(Category(), "6");
  EXPECT_EQ(KeyText(), "keyboard_key_A");
  EXPECT_EQ(Hex(panel->GetCurrentRecord().code), "30 CD 00");
  panel->ShowCurrent();
  EXPECT_EQ(Category(), "7");
  EXPECT_EQ(Selected("keyset_media_combo"), 1);
  // Saving the default keeps its key.
  panel->ShowDefault();
  EXPECT_EQ(Hex(panel->ReadCode().code), "20 00 04");
  EXPECT_EQ(Hex(panel->GetCurrentRecord().code), "20 00 04");

  // Only the three buttons that act on the single key are disabled. key_butt_prosave stays
  // enabled.
  panel->EnableButtons(false);
  EXPECT_FALSE(Find("key_butt_keydefalut")->IsEnabled());
  EXPECT_FALSE(Find("key_butt_keysave")->IsEnabled());
  EXPECT_FALSE(Find("key_butt_keycancel")->IsEnabled());
  EXPECT_TRUE(Find("key_butt_prosave")->IsEnabled());
  panel->EnableButtons(true);
  EXPECT_TRUE(Find("key_butt_keysave")->IsEnabled());
}

TEST_F(KeyPanelTest, ChoosingTheKeyboardCategoryEmptiesTheKey) {
  panel->SetDeviceKind(kKeyPanelKeyboard);
  // Usage 1D is Z in the letter run. param1 02 is also shown.
  panel->ShowKey(Record(6, 0x20, 0x02, 0x1D), Record(6, 0x20, 0x00, 0x04));
  ChooseCategory(kCategoryMedia);
  EXPECT_EQ(Page(), kCategoryMedia);
  EXPECT_EQ(KeyText(), "keyboard_key_Z");  // other categories leave it
  ChooseCategory(kCategoryKeyboard);
  EXPECT_EQ(Page(), kCategoryKeyboard);
  EXPECT_EQ(KeyText(), "");
  EXPECT_TRUE(SelectedModifiers().empty());
  EXPECT_EQ(Hex(panel->ReadCode().code), "20 00 00");
}

// Unlike ShowKey, a successful capture stores the new code as the current record at once.
TEST_F(KeyPanelTest, CaptureKeys) {
  panel->SetDeviceKind(kKeyPanelKeyboard);
  panel->ShowKey(Record(7, 0x30, 0xCD, 0x00), Record(7, 0x20, 0x00, 0x04));

  // 'A' from another category: the keyboard page, option 0, the key's name.
  EXPECT_TRUE(panel->CaptureKey(0x1E, false));
  EXPECT_EQ(Category(), "6");
  EXPECT_EQ(Page(), 6);
  EXPECT_EQ(SelectedModifiers(), std::vector<int>{0});
  EXPECT_EQ(KeyText(), "keyboard_key_A");
  EXPECT_EQ(panel->GetCurrentRecord(), Record(7, 0x20, 0x00, 0x04));

  // Right Ctrl: the Ctrl option, no key.
  EXPECT_TRUE(panel->CaptureKey(0x1D, true));
  EXPECT_EQ(SelectedModifiers(), std::vector<int>{1});
  EXPECT_EQ(KeyText(), "");
  EXPECT_EQ(panel->GetCurrentRecord(), Record(7, 0x20, 0x01, 0x00));

  // A key after it keeps the modifier.
  EXPECT_TRUE(panel->CaptureKey(0x3B, false));  // F1
  EXPECT_EQ(SelectedModifiers(), std::vector<int>{1});
  EXPECT_EQ(KeyText(), "keyboard_key_F1");
  EXPECT_EQ(panel->GetCurrentRecord(), Record(7, 0x20, 0x01, 0x3A));

  // A key outside the capture rows changes nothing.
  const KeyPanelView before = panel->ReadView();
  // Scan code 5E extended and A extended match no capture row, so both return false and leave the
  // view and the record as they were.
  EXPECT_FALSE(panel->CaptureKey(0x5E, true));
  EXPECT_FALSE(panel->CaptureKey(0x1E, true));
  EXPECT_EQ(panel->ReadView(), before);
  EXPECT_EQ(panel->GetCurrentRecord(), Record(7, 0x20, 0x01, 0x3A));

  // Hook messages: key-downs only (a system key-down counts).
  KbdLlHookStruct key;
  key.scanCode = 0x38;  // right Alt
  key.flags = kLlkhfExtended | kLlkhfUp;
  // Key-up messages are refused whether or not they are system messages.
  EXPECT_FALSE(panel->CaptureHookKey(kWmKeyUp, key));
  EXPECT_FALSE(panel->CaptureHookKey(kWmSysKeyUp, key));
  EXPECT_EQ(panel->GetCurrentRecord(), Record(7, 0x20, 0x01, 0x3A));
  key.flags = kLlkhfExtended;
  // The extended form of scan code 38 is right Alt. It becomes option 3 with left Alt's bit 04,
  // and the key is cleared as with right Ctrl.
  EXPECT_TRUE(panel->CaptureHookKey(kWmSysKeyDown, key));
  EXPECT_EQ(SelectedModifiers(), std::vector<int>{3});
  EXPECT_EQ(panel->GetCurrentRecord(), Record(7, 0x20, 0x04, 0x00));
  EXPECT_TRUE(notes.log.empty()) << "capture notifies nothing; first: " << notes.log.front();
}

TEST_F(KeyPanelTest, ModifierOptionsAreExclusive) {
  panel->ShowKey(Record(8, 0x20, 0x00, 0x2C), Record(8, 0x20, 0x00, 0x2C));
  // The return value says whether the index was accepted. Here 0 to 4 are taken, while 5 and -1
  // are refused and leave the selection unchanged.
  EXPECT_TRUE(panel->OnModifierOption(3));
  EXPECT_EQ(SelectedModifiers(), std::vector<int>{3});
  EXPECT_EQ(Hex(panel->ReadCode().code), "20 04 2C");
  EXPECT_TRUE(panel->OnModifierOption(0));
  EXPECT_EQ(SelectedModifiers(), std::vector<int>{0});
  EXPECT_FALSE(panel->OnModifierOption(5));
  EXPECT_FALSE(panel->OnModifierOption(-1));
  EXPECT_EQ(SelectedModifiers(), std::vector<int>{0});
  // A click on an option of its own leaves the others for the panel to clear.
  panel->OnModifierOption(1);
  // Activate selects option 4 alongside option 1. The panel's reaction then clears option 1, and
  // option 4 reads as bit 08.
  Modifier(4)->Activate();
  panel->OnModifierOption(4);
  EXPECT_EQ(SelectedModifiers(), std::vector<int>{4});
  EXPECT_EQ(Hex(panel->ReadCode().code), "20 08 2C");
}

TEST_F(KeyPanelTest, TwoPanelsInOneWindowKeepTheirOwnOptions) {
  // The mouse and keyboard pages each hold a panel under the same root.
  CKeySetControlUI* second = CKeySetControlUI::Build(nullptr, &manager);
  ASSERT_NE(second, nullptr);
  panel->Add(second);
  second->BindControls();
  panel->OnModifierOption(2);
  second->OnModifierOption(4);
  // The second panel's choice and capture leave the first panel's option 2 alone. Its own capture
  // of left Ctrl gives 20 01 00.
  EXPECT_EQ(SelectedModifiers(), std::vector<int>{2});
  second->CaptureKey(0x1D, false);
  EXPECT_EQ(SelectedModifiers(), std::vector<int>{2});
  EXPECT_EQ(second->GetCurrentRecord().code, (AssignmentCode{0x20, 0x01, 0x00}));
}

TEST(KeyPanelWithoutControls, EveryOperationIsHarmless) {
  RegisterKeyPanelControls();
  CPaintManagerUI manager;
  // The layout holds only keyset_layout, so every other named control of the panel is missing.
  std::unique_ptr<CControlUI> root(CDialogBuilder::CreateFromText(
      "<Window><KeySetControl name=\"bare\"><Label name=\"keyset_layout\"/></KeySetControl></Window>", nullptr,
      &manager));
  auto* panel = qobject_cast<CKeySetControlUI*>(root.get());
  ASSERT_NE(panel, nullptr);
  panel->SetDeviceKind(kKeyPanelKeyboard);
  panel->SetMacroNames({"a", "b"});
  panel->ShowKey(Record(1, 0x20, 0x01, 0x04), Record(1, 0x10, 0x02, 0x00));
  // Nothing can be shown, so the view stays equal to a default-constructed one.
  EXPECT_FALSE(panel->IsEditorShown());  // no category item to show
  EXPECT_EQ(panel->ReadView(), KeyPanelView{});
  panel->ShowDefault();
  panel->ShowCurrent();
  panel->EnableButtons(false);
  panel->OnCategoryChosen();
  panel->OnRunModeChosen(4);
  // An option index in range is still accepted when there are no option controls.
  EXPECT_TRUE(panel->OnModifierOption(2));
  // Without a category the key's default code is read.
  EXPECT_EQ(panel->ReadCode(), Record(1, 0x10, 0x02, 0x00));
  // Capture still reports whether the scan code matches a capture row: A does, 5E does not.
  EXPECT_TRUE(panel->CaptureKey(0x1E, false));
  EXPECT_FALSE(panel->CaptureKey(0x5E, false));
}

}  // namespace
}  // namespace ririr
