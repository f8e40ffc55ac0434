// The macro panel built from the skin's MacroControl.xml: the macro list and
// its operations on the files, the action rows and how they look, row
// operations and the save that follows, hand insertion, delay edits, and a
// panel without macros or without a selection.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "macro/macro_editing.h"
#include "macro_panel_fixture.h"

namespace ririr {
namespace {

using testing::Ev;
using testing::MacroPanelTest;
using testing::ReadText;
using testing::WriteText;

// Distinct delays of 10 to 50 keep each event recognisable after rows are moved; by the looks test
// below, types 10 and 9 show keyboard names, type 1 a mouse button and type 4 a horizontal move.
const macro::MacroEvent kA{10, 0x04, true, 10};
const macro::MacroEvent kB{10, 0x05, false, 20};
const macro::MacroEvent kC{9, 0x02, true, 30};
const macro::MacroEvent kD{1, 0x01, false, 40};
const macro::MacroEvent kE{4, 20, true, 50};

// Before InitMacroList nothing is listed or selected, so every control that needs a macro starts
// disabled; the fixed delay of 50 is the delay that inserted events take in later tests.
TEST_F(MacroPanelTest, TheLayoutHasItsControlsAndStartsWithoutAMacro) {
  EXPECT_EQ(panel->GetClass(), "MacroControl");
  EXPECT_EQ(panel->GetName(), "MacroControlItem");
  EXPECT_EQ(panel->GetInterface("MacroControl"), panel);
  EXPECT_NE(panel->GetInterface("HorizontalLayout"), nullptr);
  panel->InitMacroList();
  EXPECT_EQ(Names()->GetCount(), 0);
  EXPECT_EQ(panel->GetSelectedMacroIndex(), -1);
  for (const char* name :
       {"macro_action_layout", "mouse_move_layout", "macro_btn_export", "macro_btn_name_sub", "macro_btn_name_edit"}) {
    EXPECT_FALSE(Enabled(name)) << name;
  }
  EXPECT_TRUE(Find("macro_btn_starredio")->IsVisible());
  EXPECT_FALSE(Find("macro_btn_stopredio")->IsVisible());
  EXPECT_EQ(panel->GetFixedDelay(), 50u);
}

// The list file holds three elements but only two usable names, so shown index 1 is file position
// 2, which GetSelectedMacroPosition reports; each list item keeps its macro's guid in its user
// data.
TEST_F(MacroPanelTest, TheListShowsUsableEntriesAndTellsTheirMacroIndex) {
  ASSERT_TRUE(macro::WriteMacroFile(folder.Path(), "first", "g0", {kA}));
  ASSERT_TRUE(macro::WriteMacroFile(folder.Path(), "third", "g2", {kB, kC}));
  // The second element names no macro; it keeps its index all the same.
  WriteText(macro::MacroListPath(folder.Path()),
            R"({"MacroInfo": [{"MacroName": "first", "Guid": "g0"}, {"MacroName": 7},
                              {"MacroName": "third", "Guid": "g2"}]})");
  panel->InitMacroList();
  EXPECT_EQ(NameTexts(), (std::vector<std::string>{"first", "third"}));
  EXPECT_EQ(panel->GetMacroNames(), NameTexts());
  EXPECT_EQ(Names()->GetItemAt(1)->GetUserData(), "g2");
  EXPECT_EQ(Names()->GetItemAt(1)->GetFixedHeight(), 30);
  EXPECT_EQ(Names()->GetCurSel(), -1);
  EXPECT_TRUE(panel->Rows().empty());

  // Selecting loads the rows from the file of that guid, g2, and enables the controls that were
  // disabled before.
  ASSERT_TRUE(panel->SelectMacro(1));
  EXPECT_EQ(panel->GetSelectedMacroIndex(), 1);
  EXPECT_EQ(panel->GetSelectedMacroPosition(), 2u);
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{kB, kC}));
  ExpectRowsShown();
  for (const char* name :
       {"macro_action_layout", "mouse_move_layout", "macro_btn_export", "macro_btn_name_sub", "macro_btn_name_edit"}) {
    EXPECT_TRUE(Enabled(name)) << name;
  }
  // An index past the shown list is refused and the current selection stays.
  EXPECT_FALSE(panel->SelectMacro(2));
  EXPECT_EQ(panel->GetSelectedMacroIndex(), 1);
  // Selecting nothing shows no rows and disables what needs a macro.
  ASSERT_TRUE(panel->SelectMacro(-1));
  EXPECT_TRUE(panel->Rows().empty());
  EXPECT_EQ(ShownRowCount(), 0u);
  EXPECT_FALSE(Enabled("macro_action_layout"));
  EXPECT_EQ(panel->GetSelectedMacroPosition(), std::nullopt);
}

TEST_F(MacroPanelTest, ActionRowsLookAsTheirEventsSay) {
  CLabelUI keyboardStyle, mouseStyle, textStyle;
  keyboardStyle.SetAttribute("style", "macro_label_keyboard_style");
  mouseStyle.SetAttribute("style", "macro_label_mouse_style");
  textStyle.SetAttribute("style", "macro_label_text_style");
  // Colours must differ between the styles, else the colour checks below could not tell keyboard
  // rows from mouse rows.
  ASSERT_NE(keyboardStyle.GetTextColor(), mouseStyle.GetTextColor()) << "the styles tell the kinds apart";
  struct Case {
    macro::MacroEvent event;
    const char* name;       // language key of the name label, "" for none
    bool mouseStyle;        // the name label has the mouse style
    const char* direction;  // raw text of the direction label
  };
  // Type 10 code 0x01 has no name key, so its label is empty and not resource text; moves show
  // their distance in place of a direction key; types 2 and 3 get no name but still take the mouse
  // colour.
  const Case cases[] = {
      {Ev(10, 0x04, true, 300), "keyboard_key_A", false, "macro_action_down"},
      {Ev(10, 0x58, false, 0), "keyboard_key_Num Enter", false, "macro_action_up"},
      {Ev(9, 0x20, true, 5), "keyboard_key_RShift", false, "macro_action_down"},
      {Ev(10, 0x01, true, 5), "", false, "macro_action_down"},
      {Ev(1, 0x08, true, 7), "mouse_key_back", true, "macro_action_down"},
      {Ev(1, 0x02, false, 7), "mouse_key_right", true, "macro_action_up"},
      {Ev(4, 20, true, 1), "mouse_move_to_left_text", true, "20"},
      {Ev(5, 255, false, 1), "mouse_move_to_down_text", true, "255"},
      {Ev(2, 1, true, 1), "", true, "macro_action_down"},
      {Ev(3, 1, false, 1), "", true, "macro_action_up"},
  };
  std::vector<macro::MacroEvent> events;
  for (const Case& c : cases) events.push_back(c.event);
  ShowMacro(events);
  ExpectRowsShown();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(::testing::Message() << "row " << i);
    const Case& c = cases[i];
    EXPECT_EQ(Row(i)->GetClass(), "ListContainerElement");
    EXPECT_EQ(Row(i)->GetFixedHeight(), 30);
    // Each row holds exactly three children in order: name label, direction label and delay edit;
    // the helpers below read them by that position.
    ASSERT_EQ(Row(i)->GetCount(), 3);
    EXPECT_EQ(NameLabel(i)->GetRawText(), c.name);
    // A name label is resource text exactly when it has a key, so an empty name never becomes a
    // lookup.
    EXPECT_EQ(NameLabel(i)->IsResourceText(), *c.name != '\0');
    EXPECT_EQ(NameLabel(i)->GetTextPadding().left, 3);
    EXPECT_EQ(NameLabel(i)->GetTextColor(), (c.mouseStyle ? mouseStyle : keyboardStyle).GetTextColor());
    EXPECT_EQ(DirectionLabel(i)->GetRawText(), c.direction);
    CEditUI* delay = DelayEdit(i);
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->GetName(), "macro_delay");
    EXPECT_EQ(delay->GetMaxChar(), 6);
    EXPECT_TRUE(delay->IsNumberOnly());
    // The delay edit is limited to six number-only characters, one more than 65535 needs, so
    // longer values such as 999999 can be typed and are clamped on save.
    EXPECT_EQ(delay->GetBkColor(), 0xFF444444u);
    EXPECT_EQ(delay->GetFixedHeight(), 25);
    EXPECT_EQ(delay->GetTextColor(), textStyle.GetTextColor());
  }
}

// What a row shows, for comparing rows built at different times.
struct RowLook {
  std::string nameKey, direction, delay, data;
  bool nameResource = false, directionResource = false;
  uint32_t nameColour = 0, directionColour = 0;
  int nameFont = 0, directionFont = 0, directionAlign = 0, directionRound = 0, directionWidth = 0;
  // Defaulted equality compares every field, so any difference in text, resource flag, colour,
  // font, alignment, rounding or width between a reused row and a freshly built one fails the
  // comparison.
  bool operator==(const RowLook&) const = default;
};

// Reads only as many list items as Rows() holds, so rows built but hidden are left out; each item
// is taken as a container with the three children checked above.
std::vector<RowLook> LooksOf(CMacroControlUI* panel) {
  auto* list = qobject_cast<CListUI*>(CPaintManagerUI::FindSubControlByName(panel, "macro_action_list"));
  std::vector<RowLook> looks;
  for (size_t i = 0; i < panel->Rows().size(); ++i) {
    auto* row = qobject_cast<CContainerUI*>(list->GetItemAt(static_cast<int>(i)));
    CControlUI* name = row->GetItemAt(0);
    CControlUI* direction = row->GetItemAt(1);
    looks.push_back({name->GetRawText(), direction->GetRawText(), row->GetItemAt(2)->GetText(), row->GetUserData(),
                     name->IsResourceText(), direction->IsResourceText(), name->GetTextColor(),
                     direction->GetTextColor(), name->GetFont(), direction->GetFont(), direction->GetTextAlign(),
                     direction->GetBorderRound(), direction->GetFixedWidth()});
  }
  return looks;
}

TEST_F(MacroPanelTest, RowsShownAgainLookLikeNewOnes) {
  const std::vector<macro::MacroEvent> first{Ev(4, 20, true, 5), Ev(10, 4, true, 6), Ev(1, 1, false, 7),
                                             Ev(5, 3, false, 8), Ev(9, 1, true, 9)};
  const std::vector<macro::MacroEvent> second{Ev(1, 2, true, 1), Ev(4, 9, false, 2), Ev(9, 2, false, 3),
                                              Ev(10, 5, false, 4), Ev(2, 0, true, 5), Ev(1, 4, true, 6),
                                              Ev(5, 1, true, 7)};
  // The first macro has five rows and the second seven, with the kinds at each index changed, so
  // showing the second after the first restyles reused rows into other kinds and builds two more.
  WriteMacros({{"first", first}, {"second", second}});
  panel->InitMacroList();
  // The second macro fills the rows the first one left, in other kinds.
  ASSERT_TRUE(panel->SelectMacro(0));
  ASSERT_TRUE(panel->SelectMacro(1));
  ExpectRowsShown();

  // A second panel on its own paint manager and the same folder builds its rows once from scratch,
  // giving a reference look for every kind.
  CPaintManagerUI freshManager;
  std::unique_ptr<CControlUI> freshRoot(CMacroControlUI::Build(nullptr, &freshManager));
  auto* fresh = qobject_cast<CMacroControlUI*>(freshRoot.get());
  ASSERT_NE(fresh, nullptr);
  fresh->SetMacroFolder(folder.Path());
  fresh->InitMacroList();
  ASSERT_TRUE(fresh->SelectMacro(1));
  EXPECT_EQ(LooksOf(panel), LooksOf(fresh));

  // A row deleted in the middle is shown again for the next insertion.
  ASSERT_TRUE(panel->SelectRow(1));
  panel->DeleteRow();
  ASSERT_TRUE(panel->SelectRow(3));
  ASSERT_TRUE(panel->InsertMouseEvent(0x200, 0));
  EXPECT_EQ(Actions()->GetCount(), 7) << "no row was built";
  EXPECT_EQ(panel->SelectedRow(), 4u);
  std::vector<macro::MacroEvent> expected = second;
  expected.erase(expected.begin() + 1);
  // The inserted move takes the fixed delay of 50 and the distance 10 stated here.
  expected.insert(expected.begin() + 4, Ev(4, 10, true, 50));
  EXPECT_EQ(panel->Rows(), expected);
  ExpectRowsShown();
  // The fresh panel then reloads macro 1 from the saved file, so equal looks also show that the
  // save wrote these rows.
  ASSERT_EQ(panel->SaveMacro(), CMacroControlUI::SaveResult::kSaved);
  ASSERT_TRUE(fresh->SelectMacro(1));
  EXPECT_EQ(LooksOf(panel), LooksOf(fresh));
  // Fewer rows hide the rest.
  ASSERT_TRUE(panel->SelectMacro(0));
  EXPECT_EQ(ShownRowCount(), first.size());
  ExpectRowsShown();
}

TEST_F(MacroPanelTest, MissingOrMalformedMacroFilesShowAnEmptyMacro) {
  const std::string valid = R"({"Events": [{"Type": 10, "Button": 4, "Action": "down", "Delay": "300"}]})";
  struct Case {
    const char* name;
    std::optional<std::string> content;  // none: no file
    bool usable;
    std::vector<macro::MacroEvent> rows;
  };
  // Only a JSON object whose Events is an array is usable; elements that are not objects are
  // skipped, Delay is read from text or a number, and a delay past 65535 is kept at 65535.
  const Case cases[] = {
      {"missing", std::nullopt, false, {}},
      {"not JSON", "{\"Events\": [", false, {}},
      {"an array", "[]", false, {}},
      {"events not an array", R"({"Events": 5})", false, {}},
      {"no events", R"({"MacroName": "x"})", false, {}},
      {"valid", valid, true, {Ev(10, 4, true, 300)}},
      {"odd elements skipped, long delays kept at 65535",
       R"({"Events": [1, {"Type": 1, "Button": 1, "Action": "up", "Delay": "70000"}, "x",
                      {"Type": 10, "Button": 5, "Action": "down", "Delay": 12}]})",
       true,
       {Ev(1, 1, false, 65535), Ev(10, 5, true, 12)}},
  };
  const std::string path = folder.Path() + "file.mac";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows of an earlier file must not survive.
    WriteText(path, valid);
    ASSERT_TRUE(panel->LoadMacroActions(path));
    std::filesystem::remove(path);
    if (c.content) WriteText(path, *c.content);
    // The return value tells whether the file was usable, yet the rows are replaced in every case,
    // by nothing when it was not.
    EXPECT_EQ(panel->LoadMacroActions(path), c.usable);
    EXPECT_EQ(panel->Rows(), c.rows);
    ExpectRowsShown();
  }
  // A listed macro whose file is broken shows as empty and stays usable.
  WriteMacros({{"m", {kA}}});
  // The list still names the macro, so selecting succeeds with no rows and the action controls
  // stay enabled for editing it.
  WriteText(MacroPath(0), "garbage");
  panel->InitMacroList();
  ASSERT_TRUE(panel->SelectMacro(0));
  EXPECT_TRUE(panel->Rows().empty());
  EXPECT_TRUE(Enabled("macro_action_layout"));
}

TEST_F(MacroPanelTest, AddTakesTheFirstFreeNameAndShowsTheNewMacro) {
  // Trace: macro_1 and MACRO_2 are taken, the case of the name not counting, and macro_3 is the
  // first free number even though macro_4 exists, so it is added at the end at index 3 and
  // selected with no rows.
  WriteMacros({{"macro_1", {kA}}, {"MACRO_2", {kB}}, {"macro_4", {kC}}});
  panel->InitMacroList();
  ASSERT_TRUE(panel->SelectMacro(0));
  const macro::MacroListChange change = panel->AddMacro();
  ASSERT_EQ(change.result, macro::MacroListResult::kOk);
  EXPECT_EQ(change.name, "macro_3");
  EXPECT_EQ(change.index, 3u);
  EXPECT_EQ(NameTexts(), (std::vector<std::string>{"macro_1", "MACRO_2", "macro_4", "macro_3"}));
  EXPECT_EQ(panel->GetSelectedMacroIndex(), 3);
  EXPECT_EQ(Names()->GetItemAt(3)->GetUserData(), change.guid);
  EXPECT_TRUE(panel->Rows().empty());
  EXPECT_TRUE(Enabled("macro_btn_name_sub"));
  ASSERT_EQ(macro::ReadMacroList(folder.Path()).size(), 4u);
  EXPECT_EQ(macro::ReadMacroList(folder.Path())[3].guid, change.guid);

  // At 50 macros nothing changes.
  while (macro::ReadMacroList(folder.Path()).size() < macro::kMacroLimit) {
    ASSERT_EQ(panel->AddMacro().result, macro::MacroListResult::kOk);
  }
  // A copy of the list file and a selection of another macro let the refused add show that it
  // writes nothing and keeps selection and rows.
  const std::string list = ReadText(macro::MacroListPath(folder.Path()));
  ASSERT_TRUE(panel->SelectMacro(1));
  EXPECT_EQ(panel->AddMacro().result, macro::MacroListResult::kLimitReached);
  EXPECT_EQ(ReadText(macro::MacroListPath(folder.Path())), list);
  EXPECT_EQ(Names()->GetCount(), 50);
  EXPECT_EQ(panel->GetSelectedMacroIndex(), 1);
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{kB}));
}

TEST_F(MacroPanelTest, RenameRefusesNamesInUseWithoutRegardToCase) {
  WriteMacros({{"macro_1", {kA}}, {"macro_2", {kB}}});
  panel->InitMacroList();
  CEditUI* edit = FindAs<CEditUI>("macro_edit_macroname");
  edit->SetText("anything");
  // No macro is selected yet, so renaming is refused before the edit text is looked at.
  EXPECT_EQ(panel->RenameMacro().result, macro::MacroListResult::kNoSuchMacro);
  ASSERT_TRUE(panel->SelectMacro(0));
  struct Case {
    const char* name;
    macro::MacroListResult result;
  };
  // Cases run in order on macro 0: after Fire is accepted, fire clashes with the macro's own new
  // name; text made only of whitespace counts as empty.
  const Case cases[] = {
      {"Macro_2", macro::MacroListResult::kNameInUse},
      {"MACRO_1", macro::MacroListResult::kNameInUse},  // its own name counts too
      {"", macro::MacroListResult::kNameEmpty},
      {" \t ", macro::MacroListResult::kNameEmpty},
      {"Fire", macro::MacroListResult::kOk},
      {"fire", macro::MacroListResult::kNameInUse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string listBefore = ReadText(macro::MacroListPath(folder.Path()));
    edit->SetText(c.name);
    const macro::MacroListChange change = panel->RenameMacro();
    EXPECT_EQ(change.result, c.result);
    if (c.result == macro::MacroListResult::kOk) {
      EXPECT_EQ(change.index, 0u);
      // An accepted name clears the edit, while a refused one stays in it and leaves the list file
      // as it was.
      EXPECT_EQ(edit->GetText(), "");
    } else {
      EXPECT_EQ(edit->GetText(), c.name) << "a refused name stays for correction";
      EXPECT_EQ(ReadText(macro::MacroListPath(folder.Path())), listBefore);
    }
  }
  EXPECT_EQ(NameTexts(), (std::vector<std::string>{"Fire", "macro_2"}));
  EXPECT_EQ(panel->GetMacroNames(), NameTexts());
  EXPECT_EQ(macro::ReadMacroList(folder.Path())[0].name, "Fire");
  EXPECT_EQ(panel->GetSelectedMacroIndex(), 0);
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{kA}));
}

TEST_F(MacroPanelTest, DeleteShowsTheFirstMacroAndDisablesAtEmpty) {
  WriteMacros({{"one", {kA}}, {"two", {kB}}, {"three", {kC, kD}}});
  panel->InitMacroList();
  // Nothing is selected, so there is nothing to delete.
  EXPECT_EQ(panel->DeleteMacro().result, macro::MacroListResult::kNoSuchMacro);
  ASSERT_TRUE(panel->SelectMacro(1));
  const macro::MacroListChange change = panel->DeleteMacro();
  ASSERT_EQ(change.result, macro::MacroListResult::kOk);
  EXPECT_EQ(change.index, 1u);
  // The change reports the removed macro's index and guid, and its file is deleted from the
  // folder.
  EXPECT_EQ(change.guid, "g1");
  EXPECT_FALSE(std::filesystem::exists(MacroPath(1)));
  EXPECT_EQ(NameTexts(), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(panel->GetSelectedMacroIndex(), 0);
  // The first macro's rows are shown, so that a save keeps them.
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{kA}));
  ExpectRowsShown();
  ASSERT_EQ(panel->SaveMacro(), CMacroControlUI::SaveResult::kSaved);
  EXPECT_EQ(Saved(0), (std::vector<macro::MacroEvent>{kA}));
  // The notes collected by the fixture hold no itemselect notification, so selecting the first
  // macro after a delete is done quietly by the panel.
  EXPECT_TRUE(notes.OfType("itemselect").empty()) << "the panel selects without notifying";

  // Macro 0, one, is now selected; deleting it leaves three, whose two rows are shown, and
  // deleting that empties the list, so the selection becomes -1 and the controls are disabled
  // again.
  EXPECT_EQ(panel->DeleteMacro().result, macro::MacroListResult::kOk);
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{kC, kD}));
  EXPECT_EQ(panel->DeleteMacro().result, macro::MacroListResult::kOk);
  EXPECT_EQ(Names()->GetCount(), 0);
  EXPECT_EQ(panel->GetSelectedMacroIndex(), -1);
  EXPECT_TRUE(panel->Rows().empty());
  for (const char* name :
       {"macro_action_layout", "mouse_move_layout", "macro_btn_export", "macro_btn_name_sub", "macro_btn_name_edit"}) {
    EXPECT_FALSE(Enabled(name)) << name;
  }
  EXPECT_TRUE(macro::ReadMacroList(folder.Path()).empty());
}

TEST_F(MacroPanelTest, ImportShowsTheCopyAndExportCopiesTheSavedFile) {
  WriteMacros({{"m", {kA}}});
  panel->InitMacroList();
  const std::string source = folder.Path() + "outside.mac";
  // The macro file is named from its guid in the folder, so writing with guid outside creates the
  // source path above for importing.
  ASSERT_TRUE(macro::WriteMacroFile(folder.Path(), "imported", "outside", {kB, kC}));
  const macro::MacroListChange change = panel->ImportMacro(source);
  ASSERT_EQ(change.result, macro::MacroListResult::kOk);
  EXPECT_EQ(panel->GetSelectedMacroIndex(), 1);
  EXPECT_EQ(NameTexts(), (std::vector<std::string>{"m", "imported"}));
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{kB, kC}));
  // The imported macro gets its own guid, and its file is a byte-for-byte copy of the source.
  EXPECT_EQ(ReadText(*macro::MacroFilePath(folder.Path(), change.guid)), ReadText(source));

  WriteText(source, "not a macro");
  // A source that is not a macro file is refused with no change to the list or the selection.
  EXPECT_EQ(panel->ImportMacro(source).result, macro::MacroListResult::kNotAMacroFile);
  EXPECT_EQ(Names()->GetCount(), 2);
  EXPECT_EQ(panel->GetSelectedMacroIndex(), 1);

  // Export writes the saved state, not unsaved edits.
  ASSERT_TRUE(panel->SelectMacro(0));
  panel->SelectRow(0);
  panel->DeleteRow();
  const std::string target = folder.Path() + "exported.mac";
  ASSERT_EQ(panel->ExportMacro(target), macro::MacroListResult::kOk);
  EXPECT_EQ(ReadText(target), ReadText(MacroPath(0)));
  EXPECT_EQ(macro::ReadMacroFileEvents(target), (std::vector<macro::MacroEvent>{kA}));
  ASSERT_TRUE(panel->SelectMacro(-1));
  // With no selection nothing is exported and no target file is created.
  EXPECT_EQ(panel->ExportMacro(target + "2"), macro::MacroListResult::kNoSuchMacro);
  EXPECT_FALSE(std::filesystem::exists(target + "2"));
}

TEST_F(MacroPanelTest, RowOperationsMoveTheSelectedRowAndTheSaveFollows) {
  // Plain functions rather than pointers to members: the undefined-behaviour
  // sanitizer of the compiler in use misreads calls through the latter.
  using Op = void (*)(CMacroControlUI&);
  struct Case {
    const char* name;
    Op op;
    std::optional<size_t> selected;
    std::vector<macro::MacroEvent> rows;
    std::optional<size_t> selectedAfter;
  };
  // Each case gives the selected row before the operation, the rows expected after, and where the
  // selection ends; for example, bottom from row 1 moves kB to the end and the selection follows
  // it to 4, and deleting the last row moves the selection to the new last row, 3.
  const Case cases[] = {
      {"up", [](CMacroControlUI& p) { p.MoveRowUp(); }, 2, {kA, kC, kB, kD, kE}, 1},
      {"first up", [](CMacroControlUI& p) { p.MoveRowUp(); }, 0, {kA, kB, kC, kD, kE}, 0},
      {"down", [](CMacroControlUI& p) { p.MoveRowDown(); }, 1, {kA, kC, kB, kD, kE}, 2},
      {"last down", [](CMacroControlUI& p) { p.MoveRowDown(); }, 4, {kA, kB, kC, kD, kE}, 4},
      {"top", [](CMacroControlUI& p) { p.MoveRowTop(); }, 3, {kD, kA, kB, kC, kE}, 0},
      {"bottom", [](CMacroControlUI& p) { p.MoveRowBottom(); }, 1, {kA, kC, kD, kE, kB}, 4},
      {"delete", [](CMacroControlUI& p) { p.DeleteRow(); }, 2, {kA, kB, kD, kE}, 2},
      {"delete last", [](CMacroControlUI& p) { p.DeleteRow(); }, 4, {kA, kB, kC, kD}, 3},
      {"delete all", [](CMacroControlUI& p) { p.DeleteAllRows(); }, 2, {}, std::nullopt},
      {"up without selection", [](CMacroControlUI& p) { p.MoveRowUp(); }, std::nullopt, {kA, kB, kC, kD, kE}, std::nullopt},
      {"delete without selection", [](CMacroControlUI& p) { p.DeleteRow(); }, std::nullopt, {kA, kB, kC, kD, kE}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts again from the same five rows, so the cases do not depend on each other.
    ShowMacro({kA, kB, kC, kD, kE});
    ASSERT_TRUE(panel->SelectRow(c.selected));
    c.op(*panel);
    EXPECT_EQ(panel->Rows(), c.rows);
    EXPECT_EQ(panel->SelectedRow(), c.selectedAfter);
    ExpectRowsShown();
    // Only the row reported by SelectedRow looks selected; every other row, and every row when
    // there is no selection, looks unselected.
    for (int i = 0; i < Actions()->GetCount(); ++i) {
      auto* row = dynamic_cast<IListItemUI*>(Actions()->GetItemAt(i));
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->IsSelected(), c.selectedAfter == static_cast<size_t>(i)) << "selected look of row " << i;
    }
    // Saving right after the operation writes exactly the rows now shown.
    ASSERT_EQ(panel->SaveMacro(), CMacroControlUI::SaveResult::kSaved);
    EXPECT_EQ(Saved(), c.rows);
  }
}

// Typed delays are read into the rows before the move: row 0 keeps 123 and the empty delay of row
// 2 becomes 0, and both travel with their events.
TEST_F(MacroPanelTest, RowOperationsKeepDelaysTypedBeforeThem) {
  ShowMacro({kA, kB, kC});
  SetDelayText(0, "123");
  SetDelayText(2, "");
  ASSERT_TRUE(panel->SelectRow(0));
  panel->MoveRowBottom();
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{kB, Ev(9, 0x02, true, 0), Ev(10, 0x04, true, 123)}));
  ExpectRowsShown();
}

TEST_F(MacroPanelTest, DelayEditsAreSavedAsNumbersWithinRange) {
  struct Case {
    const char* typed;
    uint32_t saved;
  };
  // Empty text saves 0, leading zeros are dropped, and anything above 65535 is kept at 65535.
  const Case cases[] = {{"", 0}, {"0050", 50}, {"65535", 65535}, {"70000", 65535}, {"999999", 65535}, {"7", 7}};
  std::vector<macro::MacroEvent> rows(std::size(cases), kA);
  ShowMacro(rows);
  for (size_t i = 0; i < std::size(cases); ++i) SetDelayText(i, cases[i].typed);
  ASSERT_EQ(panel->SaveMacro(), CMacroControlUI::SaveResult::kSaved);
  const std::vector<macro::MacroEvent> saved = Saved();
  ASSERT_EQ(saved.size(), std::size(cases));
  Json::Value file;
  ASSERT_TRUE(ParseJsonText(ReadText(MacroPath(0)), file));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].typed);
    EXPECT_EQ(saved[i].delay, cases[i].saved);
    // The file stores each delay as decimal text rather than a number, and the edit is rewritten
    // with the same clamped value.
    EXPECT_EQ(file["Events"][static_cast<Json::ArrayIndex>(i)]["Delay"], Json::Value(std::to_string(cases[i].saved)));
    EXPECT_EQ(DelayEdit(i)->GetText(), std::to_string(cases[i].saved));
    EXPECT_EQ(panel->Rows()[i].delay, cases[i].saved);
  }
  ExpectRowsShown();
}

TEST_F(MacroPanelTest, AFailedSaveKeepsTheFileAndTheRows) {
  ShowMacro({kA, kB});
  const std::string before = ReadText(MacroPath(0));
  ASSERT_TRUE(panel->SelectRow(0));
  panel->DeleteRow();
  SetDelayText(0, "77");
  {
    // Inside this block the save reports kWriteFailed; once the block ends, writes go through
    // again.
    testing::FailingWrites failing(".mac");
    EXPECT_EQ(panel->SaveMacro(), CMacroControlUI::SaveResult::kWriteFailed);
  }
  // The failed save leaves the old file text, while the rows keep both the deletion and the typed
  // delay of 77, so the next save succeeds with them.
  EXPECT_EQ(ReadText(MacroPath(0)), before);
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{Ev(10, 0x05, false, 77)}));
  ExpectRowsShown();
  EXPECT_EQ(panel->SaveMacro(), CMacroControlUI::SaveResult::kSaved);
  EXPECT_EQ(Saved(), panel->Rows());
}

TEST_F(MacroPanelTest, MenuItemsInsertMouseEventsAfterTheSelectedRow) {
  const macro::MacroEvent kLeftDown = Ev(1, 0x01, true, 50);
  const macro::MacroEvent kLeftUp = Ev(1, 0x01, false, 50);
  // "left_click" after row 3: down at 4, up at 5, the up row selected.
  ShowMacro({kA, kB, kC, kD, kE});
  ASSERT_TRUE(panel->SelectRow(3));
  ASSERT_TRUE(panel->InsertMenuEvent("left_click"));
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{kA, kB, kC, kD, kLeftDown, kLeftUp, kE}));
  EXPECT_EQ(panel->SelectedRow(), 5u);
  ExpectRowsShown();

  struct Case {
    const char* item;
    std::vector<macro::MacroEvent> events;
  };
  // Items ending in _down or _up insert one event and items ending in _click insert a down then an
  // up, all with the fixed delay of 50; any other name inserts nothing and returns false.
  const Case cases[] = {
      {"left_down", {kLeftDown}},
      {"left_up", {kLeftUp}},
      {"right_down", {Ev(1, 0x02, true, 50)}},
      {"right_up", {Ev(1, 0x02, false, 50)}},
      {"middle_down", {Ev(1, 0x04, true, 50)}},
      {"middle_up", {Ev(1, 0x04, false, 50)}},
      {"forward_down", {Ev(1, 0x10, true, 50)}},
      {"forward_up", {Ev(1, 0x10, false, 50)}},
      {"back_down", {Ev(1, 0x08, true, 50)}},
      {"back_up", {Ev(1, 0x08, false, 50)}},
      {"right_click", {Ev(1, 0x02, true, 50), Ev(1, 0x02, false, 50)}},
      {"middle_click", {Ev(1, 0x04, true, 50), Ev(1, 0x04, false, 50)}},
      {"forward_click", {Ev(1, 0x10, true, 50), Ev(1, 0x10, false, 50)}},
      {"back_click", {Ev(1, 0x08, true, 50), Ev(1, 0x08, false, 50)}},
      {"macro_action_edit", {}},
      {"left", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    ShowMacro({kA});
    ASSERT_TRUE(panel->SelectRow(0));
    EXPECT_EQ(panel->InsertMenuEvent(c.item), !c.events.empty());
    std::vector<macro::MacroEvent> expected{kA};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(panel->Rows(), expected);
    ExpectRowsShown();
  }
}

TEST_F(MacroPanelTest, InsertingWithoutSelectionGoesToTheSecondRowOrTheFirst) {
  ShowMacro({});
  // Into an empty macro the first event goes to row 0 and becomes selected.
  ASSERT_TRUE(panel->InsertMouseEvent(0x201, 0));
  ASSERT_TRUE(panel->SelectRow(std::nullopt));
  ASSERT_TRUE(panel->InsertMouseEvent(0x204, 0));
  ASSERT_TRUE(panel->SelectRow(std::nullopt));
  // Without a selection an insertion goes to index 1, so this event lands before the 0x204 row,
  // pushing it to index 2, and row 1 ends selected.
  ASSERT_TRUE(panel->InsertMouseEvent(0x207, 0));
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{Ev(1, 1, true, 50), Ev(1, 4, true, 50), Ev(1, 2, true, 50)}));
  EXPECT_EQ(panel->SelectedRow(), 1u);
  ExpectRowsShown();
  // Other messages and variants insert nothing.
  for (const auto& [message, variant] : std::vector<std::pair<uint16_t, int>>{
           {0x203, 0}, {0x20A, 0}, {0x20B, 2}, {0x200, 4}, {0x200, -1}, {0, 0}}) {
    EXPECT_FALSE(panel->InsertMouseEvent(message, variant)) << std::hex << message << " " << variant;
  }
  EXPECT_EQ(panel->Rows().size(), 3u);
}

TEST_F(MacroPanelTest, MouseMovesTakeTheirDistanceClampedToOneByte) {
  struct Case {
    int variant;
    const char* edit;
    const char* typed;
    macro::MacroEvent event;
  };
  // The variant picks both the edit read and the event: 0 and 1 give type 4 with down true and
  // false, 2 and 3 give type 5; empty text gives 0 and anything above 255 gives 255.
  const Case cases[] = {
      {0, "mouse_x_left_edit", "20", Ev(4, 20, true, 50)},
      {1, "mouse_x_right_edit", "300", Ev(4, 255, false, 50)},
      {2, "mouse_y_up_edit", "", Ev(5, 0, true, 50)},
      {3, "mouse_y_down_edit", "255", Ev(5, 255, false, 50)},
      {3, "mouse_y_down_edit", "999", Ev(5, 255, false, 50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.edit << " " << c.typed);
    ShowMacro({kA});
    FindAs<CEditUI>(c.edit)->SetText(c.typed);
    ASSERT_TRUE(panel->InsertMouseEvent(0x200, c.variant));
    EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{kA, c.event}));
    // A move row shows its distance as plain text where other rows show a direction.
    EXPECT_EQ(DirectionLabel(1)->GetText(), std::to_string(c.event.button));
    ASSERT_EQ(panel->SaveMacro(), CMacroControlUI::SaveResult::kSaved);
    EXPECT_EQ(Saved()[1].button, c.event.button);
  }
}

TEST_F(MacroPanelTest, InsertedEventsTakeTheFixedDelayReadLast) {
  ShowMacro({kA});
  FindAs<CEditUI>("macro_fixed_time_edit")->SetText("120");
  ASSERT_TRUE(panel->InsertMouseEvent(0x201, 0));
  // Typing into the fixed delay edit alone changes nothing; the next insertion still takes 50.
  EXPECT_EQ(panel->Rows().back().delay, 50u) << "the edit counts once it is read";
  // ReadFixedDelay takes the typed 120, which the next insertion then uses.
  EXPECT_EQ(panel->ReadFixedDelay(), 120u);
  ASSERT_TRUE(panel->InsertMouseEvent(0x202, 0));
  EXPECT_EQ(panel->Rows().back().delay, 120u);
}

TEST_F(MacroPanelTest, NothingHappensWithoutMacrosOrSelection) {
  // No folder set at all: nothing is read or written anywhere.
  panel->SetMacroFolder("");
  panel->InitMacroList();
  EXPECT_NE(panel->AddMacro().result, macro::MacroListResult::kOk);
  panel->SetMacroFolder(folder.Path());
  panel->InitMacroList();
  // Each operation runs on an empty list with no selection; clearing the row selection is the only
  // one that reports success.
  const std::vector<std::function<void()>> operations = {
      [&] { panel->OnMacroSelected(); },
      [&] { EXPECT_EQ(panel->SaveMacro(), CMacroControlUI::SaveResult::kNothingToSave); },
      [&] { EXPECT_EQ(panel->RenameMacro().result, macro::MacroListResult::kNoSuchMacro); },
      [&] { EXPECT_EQ(panel->DeleteMacro().result, macro::MacroListResult::kNoSuchMacro); },
      [&] { EXPECT_EQ(panel->ExportMacro(folder.Path() + "x.mac"), macro::MacroListResult::kNoSuchMacro); },
      [&] { panel->MoveRowUp(); },
      [&] { panel->MoveRowDown(); },
      [&] { panel->MoveRowTop(); },
      [&] { panel->MoveRowBottom(); },
      [&] { panel->DeleteRow(); },
      [&] { panel->DeleteAllRows(); },
      [&] { EXPECT_FALSE(panel->InsertMouseEvent(0x201, 0)); },
      [&] { EXPECT_FALSE(panel->InsertMenuEvent("left_click")); },
      [&] { EXPECT_FALSE(panel->SelectRow(0)); },
      [&] { EXPECT_TRUE(panel->SelectRow(std::nullopt)); },
      [&] { EXPECT_FALSE(panel->SelectMacro(0)); },
      [&] { EXPECT_EQ(panel->StopRecording(), CMacroControlUI::SaveResult::kNothingToSave); },
  };
  for (size_t i = 0; i < operations.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "operation " << i);
    operations[i]();
    EXPECT_TRUE(panel->Rows().empty());
    EXPECT_EQ(panel->GetSelectedMacroIndex(), -1);
  }
  // No operation creates the list file, and the folder stays empty of any file.
  EXPECT_FALSE(std::filesystem::exists(macro::MacroListPath(folder.Path())));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), 0);
}

TEST_F(MacroPanelTest, APanelWithoutItsListsDoesNothing) {
  CPaintManagerUI otherManager;
  // A layout holding only the name edit, with neither the macro list nor the action list.
  std::unique_ptr<CControlUI> bare(CDialogBuilder::CreateFromText(
      R"(<Window><MacroControl name="MacroControlItem"><Edit name="macro_edit_macroname"/></MacroControl></Window>)",
      nullptr, &otherManager));
  auto* empty = qobject_cast<CMacroControlUI*>(bare.get());
  ASSERT_NE(empty, nullptr);
  WriteMacros({{"m", {kA}}});
  empty->SetMacroFolder(folder.Path());
  empty->InitMacroList();
  // Names are still read from the folder, but selecting, saving, inserting and recording all
  // refuse, and the macro file keeps its single event.
  EXPECT_TRUE(empty->GetMacroNames() == std::vector<std::string>{"m"});
  EXPECT_FALSE(empty->SelectMacro(0));
  EXPECT_EQ(empty->GetSelectedMacroIndex(), -1);
  EXPECT_EQ(empty->SaveMacro(), CMacroControlUI::SaveResult::kNothingToSave);
  EXPECT_FALSE(empty->InsertMouseEvent(0x201, 0));
  empty->StartRecording(macro::RecordVariant::kWhole, macro::DelayMode::kIgnoreTime);
  EXPECT_FALSE(empty->IsRecording());
  EXPECT_EQ(Saved(), (std::vector<macro::MacroEvent>{kA}));
}

}  // namespace
}  // namespace ririr
