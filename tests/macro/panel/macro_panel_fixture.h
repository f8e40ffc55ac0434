// The macro panel built from the skin's MacroControl.xml over a temporary
// data folder, with a settable clock, and helpers that write macro files and
// read back what the panel shows.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "keys/macro_event_names.h"
#include "macro/macro_event.h"
#include "macro/macro_files.h"
#include "macro/panel/macro_control.h"
#include "macro/panel/macro_panel_register.h"
#include "platform/atomic_file.h"
#include "profile/json_file.h"
#include "support/text_file.h"
#include "support/failing_writes.h"
#include "support/notification_recorder.h"
#include "support/temp_folder.h"
#include "ui/button.h"
#include "ui/dialog_builder.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/list.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace ririr::testing {

// Fields go in the order type, button, down, delay. The delay defaults to 0, so rows recorded with
// time ignored can leave it out.
inline macro::MacroEvent Ev(int type, int button, bool down, uint32_t delay = 0) {
  return macro::MacroEvent{type, button, down, delay};
}

// Each test gets a fresh panel over a new temporary folder. The panel's clock returns the `now`
// field, so a test sets the time of the next event by assigning `now`.
class MacroPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skin folder is set before the controls are registered and the panel is built. A failed
    // build stops the test here, and the builder's last error says why.
    CResourceManager::Instance().SetSkinFolder(std::string(RIRIR_FIXTURES_DIR) + "/../../data/skin/");
    RegisterMacroPanelControls();
    panel = CMacroControlUI::Build(nullptr, &manager);
    ASSERT_NE(panel, nullptr) << CDialogBuilder::LastError();
    // `root` owns the panel, while `panel` stays a plain pointer for the tests. Because `root` is
    // declared after the manager, the recorder and the folder, it is destroyed first, so the panel
    // goes before the objects it was built with.
    root.reset(panel);
    manager.AttachRoot(panel);
    manager.AddNotifier(&notes);
    // A real size and a shown widget give the controls geometry. Hit tests and scroll-position
    // checks in the recording tests need that geometry.
    panel->resize(292, 338);
    panel->show();
    panel->BindControls();
    panel->SetMacroFolder(folder.Path());
    panel->SetClock([this] { return now; });
  }

  // Writes "macro.config" with the macros "g0", "g1", … and their files.
  void WriteMacros(const std::vector<std::pair<std::string, std::vector<macro::MacroEvent>>>& macros) {
    // Macro i gets the GUID "g" + i and i as its list position. Its file is written before the
    // list that names it. An ASSERT failure here returns only from this helper, as gtest does for
    // fatal failures.
    std::vector<macro::MacroListEntry> entries;
    for (size_t i = 0; i < macros.size(); ++i) {
      entries.push_back({macros[i].first, Guid(i), i});
      ASSERT_TRUE(macro::WriteMacroFile(folder.Path(), macros[i].first, Guid(i), macros[i].second));
    }
    ASSERT_TRUE(macro::WriteMacroList(folder.Path(), entries));
  }
  // One macro "m" with these rows, listed and selected.
  void ShowMacro(const std::vector<macro::MacroEvent>& rows) {
    // Writes the single macro under GUID "g0", loads the list and selects it. The last assertion
    // checks that the rows survive a write and read through the file unchanged.
    WriteMacros({{"m", rows}});
    panel->InitMacroList();
    ASSERT_TRUE(panel->SelectMacro(0));
    ASSERT_EQ(panel->Rows(), rows);
  }
  // Gives the same GUID that WriteMacros used for index i. MacroPath and Saved therefore reach the
  // file of the i-th written macro, and MacroPath expects MacroFilePath to yield a path.
  static std::string Guid(size_t i) { return "g" + std::to_string(i); }
  std::string MacroPath(size_t i) const { return *macro::MacroFilePath(folder.Path(), Guid(i)); }
  std::vector<macro::MacroEvent> Saved(size_t i = 0) const { return macro::ReadMacroEvents(folder.Path(), Guid(i)); }

  // EXPECT rather than ASSERT: a missing control is reported, and the caller goes on with null.
  CControlUI* Find(std::string_view name) {
    CControlUI* control = CPaintManagerUI::FindSubControlByName(panel, name);
    EXPECT_NE(control, nullptr) << "no control " << name;
    return control;
  }
  template <typename T>
  T* FindAs(std::string_view name) {
    // qobject_cast yields null when the control is not a T.
    return qobject_cast<T*>(Find(name));
  }
  CListUI* Names() { return FindAs<CListUI>("macro_name_list"); }
  CListUI* Actions() { return FindAs<CListUI>("macro_action_list"); }
  std::vector<std::string> NameTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < Names()->GetCount(); ++i) texts.push_back(Names()->GetItemAt(i)->GetText());
    return texts;
  }
  // The cells are taken by position: 0 is the name label, 1 the direction label and 2 the delay
  // edit.
  CContainerUI* Row(size_t i) { return qobject_cast<CContainerUI*>(Actions()->GetItemAt(static_cast<int>(i))); }
  CControlUI* NameLabel(size_t i) { return Row(i)->GetItemAt(0); }
  CControlUI* DirectionLabel(size_t i) { return Row(i)->GetItemAt(1); }
  CEditUI* DelayEdit(size_t i) { return qobject_cast<CEditUI*>(Row(i)->GetItemAt(2)); }
  void SetDelayText(size_t i, const std::string& text) { DelayEdit(i)->SetText(text); }

  // The rows of the action list on show (hidden rows kept for reuse follow
  // them).
  size_t ShownRowCount() {
    size_t shown = 0;
    for (int i = 0; i < Actions()->GetCount(); ++i) {
      if (Actions()->GetItemAt(i)->IsVisible()) ++shown;
    }
    return shown;
  }

  // The action list shows exactly Rows(): one row per event with its name,
  // direction, delay and the event as user data, before any hidden row.
  void ExpectRowsShown() {
    // First checks that exactly the first Rows().size() items are visible. Then, for each row, it
    // checks the name, the event parsed back from the JSON user data, the delay as decimal text,
    // and the label, which is empty when MacroEventLabel has none.
    const std::vector<macro::MacroEvent>& rows = panel->Rows();
    ASSERT_GE(Actions()->GetCount(), static_cast<int>(rows.size()));
    for (int i = 0; i < Actions()->GetCount(); ++i) {
      EXPECT_EQ(Actions()->GetItemAt(i)->IsVisible(), static_cast<size_t>(i) < rows.size()) << "row " << i;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "row " << i);
      ASSERT_NE(Row(i), nullptr);
      EXPECT_EQ(Row(i)->GetName(), "macro_action");
      Json::Value data;
      ASSERT_TRUE(ParseJsonText(Row(i)->GetUserData(), data));
      EXPECT_EQ(macro::EventFromJson(data), rows[i]);
      EXPECT_EQ(DelayEdit(i)->GetText(), std::to_string(rows[i].delay));
      const std::optional<std::string_view> label = MacroEventLabel(rows[i]);
      EXPECT_EQ(NameLabel(i)->GetRawText(), label ? std::string(*label) : std::string());
    }
  }

  bool Enabled(std::string_view name) { return Find(name)->IsEnabled(); }

  testing::TempFolder folder;
  CPaintManagerUI manager;
  NotificationRecorder notes;
  CMacroControlUI* panel = nullptr;
  std::unique_ptr<CControlUI> root;
  // The clock starts at 1000, so a recording started on a fresh fixture measures from 1000.
  int64_t now = 1000;
};

}  // namespace ririr::testing
