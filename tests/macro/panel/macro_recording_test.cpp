// Recording into the macro panel from the input hook's payloads, with a set
// clock: the four variants in the three delay modes, auto-repeat, the click
// on the stop button, the locked UI, the 4000-row limit, and the save when
// recording stops. After every event the action list must show the rows.
#include <QPoint>

#include "macro_panel_fixture.h"

namespace ririr {
namespace {

using testing::Ev;
using testing::MacroPanelTest;

using macro::DelayMode;
using macro::RecordOutcome;
using macro::RecordVariant;

// Hook scan codes used as test keys. As the expected rows show, A records as type 10 button 4, B
// as 10/5, C as 10/6, and Ctrl as type 9 button 1.
constexpr uint32_t kScanA = 0x1E;
constexpr uint32_t kScanB = 0x30;
constexpr uint32_t kScanC = 0x2E;
constexpr uint32_t kScanCtrl = 0x1D;

// Rows that exist before recording. Their delays differ (11 to 44), so a test can tell which old
// row kept or changed its delay.
const macro::MacroEvent kOld0{1, 0x01, true, 11};
const macro::MacroEvent kOld1{1, 0x01, false, 22};
const macro::MacroEvent kOld2{1, 0x02, true, 33};
const macro::MacroEvent kOld3{1, 0x02, false, 44};

// Only the scan code and the extended flag are set. The extended flag makes otherwise recordable
// keys go unrecorded (see the A case in EventsThatAreNotRecorded).
KbdLlHookStruct Key(uint32_t scan, bool extended = false) {
  KbdLlHookStruct record;
  record.scanCode = scan;
  record.flags = extended ? kLlkhfExtended : 0;
  return record;
}

// The X button number goes in the high 16 bits of mouseData. The default point (-5000, -5000) lies
// off the panel, so such presses never count as a click on stop.
MouseHookStructEx Mouse(QPoint point, uint32_t xButton = 0) {
  MouseHookStructEx record;
  record.x = point.x();
  record.y = point.y();
  record.mouseData = xButton << 16;
  return record;
}

class MacroRecordingTest : public MacroPanelTest {
 public:
  // A key event at a time; checks that the rows shown follow.
  RecordOutcome KeyAt(int64_t at, uintptr_t message, uint32_t scan, RecordVariant variant = RecordVariant::kWhole,
                      bool extended = false) {
    now = at;
    const RecordOutcome outcome = panel->OnKeyEvent(variant, message, Key(scan, extended));
    ExpectRowsShown();
    return outcome;
  }
  RecordOutcome MouseAt(int64_t at, uintptr_t message, QPoint point = QPoint(-5000, -5000), uint32_t xButton = 0,
                        RecordVariant variant = RecordVariant::kWhole) {
    now = at;
    const RecordOutcome outcome = panel->OnMouseEvent(variant, message, Mouse(point, xButton));
    ExpectRowsShown();
    return outcome;
  }
  void SetFixedDelay(const std::string& text, bool on) {
    FindAs<CEditUI>("macro_fixed_time_edit")->SetText(text);
    FindAs<COptionUI>("macro_check_time")->Selected(on, false);
  }
  // The tests feed this point as the hook position to stand for a click on the stop button.
  QPoint StopButtonCentre() { return Find("macro_btn_stopredio")->GetScreenRect().center(); }
  // Whether a click at the centre of the control reaches it (or one of its
  // children): what Qt finds under the point, passing over controls that
  // take no mouse input and everything in them.
  bool TakesClicks(std::string_view name) {
    // Maps the control's centre into panel coordinates and asks Qt's childAt. A hit on the control
    // itself or on any descendant counts as taking the click.
    CControlUI* control = Find(name);
    QWidget* hit = panel->childAt(control->mapTo(panel, control->rect().center()));
    return hit != nullptr && (hit == control || control->isAncestorOf(hit));
  }
};

// Measured case: start at 1000, A down at 1100, up at 1400, Ctrl down at 1450, up at 1700. The
// rows get 1400-1100 = 300, 1450-1400 = 50 and 1700-1450 = 250, and the last row gets 0, so each
// row holds the pause to the next event. The 100 ms before the first event is not kept.
TEST_F(MacroRecordingTest, WholeMacroInTheThreeDelayModes) {
  struct Case {
    const char* name;
    DelayMode mode;
    std::vector<macro::MacroEvent> rows;
  };
  // A down at 1100, auto-repeats, A up at 1400, Ctrl down at 1450, up at 1700.
  const Case cases[] = {
      {"measured",
       DelayMode::kRecordTime,
       {Ev(10, 4, true, 300), Ev(10, 4, false, 50), Ev(9, 1, true, 250), Ev(9, 1, false, 0)}},
      {"constant", DelayMode::kConstantTime,
       {Ev(10, 4, true, 40), Ev(10, 4, false, 40), Ev(9, 1, true, 40), Ev(9, 1, false, 40)}},
      {"ignored", DelayMode::kIgnoreTime,
       {Ev(10, 4, true, 0), Ev(10, 4, false, 0), Ev(9, 1, true, 0), Ev(9, 1, false, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rewrites and reselects an empty macro, so each case starts from no rows.
    ShowMacro({});
    SetFixedDelay("40", c.mode == DelayMode::kConstantTime);
    now = 1000;
    panel->StartRecording(RecordVariant::kWhole, c.mode);
    ASSERT_TRUE(panel->IsRecording());
    EXPECT_EQ(KeyAt(1100, kWmKeyDown, kScanA), RecordOutcome::kAdded);
    // Repeated downs of a key that is already down are auto-repeat and are not recorded.
    for (int64_t t : {1130, 1160, 1190}) EXPECT_EQ(KeyAt(t, kWmKeyDown, kScanA), RecordOutcome::kIgnored);
    EXPECT_EQ(KeyAt(1400, kWmKeyUp, kScanA), RecordOutcome::kAdded);
    EXPECT_EQ(KeyAt(1450, kWmSysKeyDown, kScanCtrl), RecordOutcome::kAdded);
    EXPECT_EQ(KeyAt(1700, kWmSysKeyUp, kScanCtrl), RecordOutcome::kAdded);
    const std::vector<macro::MacroEvent>& expected = c.rows;
    EXPECT_EQ(panel->Rows(), expected);
    // After each added event the newest row is selected and the scroll timer is armed to bring it
    // into view.
    EXPECT_EQ(panel->SelectedRow(), 3u);
    EXPECT_TRUE(panel->HasTimer(CMacroControlUI::kScrollTimerId));
    // Stopping saves the rows to the macro file, and the shown rows stay as recorded.
    ASSERT_EQ(panel->StopRecording(), CMacroControlUI::SaveResult::kSaved);
    EXPECT_FALSE(panel->IsRecording());
    EXPECT_EQ(Saved(), expected);
    EXPECT_EQ(panel->Rows(), expected);
  }
}

// In constant mode a lone row has delay 0. When a second row arrives, both rows carry the fixed
// 40.
TEST_F(MacroRecordingTest, TheFirstRowOfAListKeepsNoDelay) {
  ShowMacro({});
  SetFixedDelay("40", true);
  panel->StartRecording(RecordVariant::kWhole, DelayMode::kConstantTime);
  EXPECT_EQ(KeyAt(1100, kWmKeyDown, kScanA), RecordOutcome::kAdded);
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{Ev(10, 4, true, 0)}));
  EXPECT_EQ(KeyAt(1200, kWmKeyUp, kScanA), RecordOutcome::kAdded);
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{Ev(10, 4, true, 40), Ev(10, 4, false, 40)}));
}

TEST_F(MacroRecordingTest, InsertBeforeAndAfterTheSelectedRow) {
  struct Case {
    const char* name;
    RecordVariant variant;
    size_t selected;
    size_t selectedAfter;
  };
  // Three keys pressed and released with 100 ms between events, measured.
  const macro::MacroEvent a0 = Ev(10, 4, true, 100), a1 = Ev(10, 4, false, 100), b0 = Ev(10, 5, true, 100),
                          b1 = Ev(10, 5, false, 100), c0 = Ev(10, 6, true, 100), c1 = Ev(10, 6, false, 0);
  // Either way the row in front of the run keeps its delay, each new row
  // but the last takes the pause to the next event, and the run lands in
  // order: before row 2 (which ends up at 8, still selected) or after row 1
  // (the last new row selected).
  const std::vector<macro::MacroEvent> expected{kOld0, kOld1, a0, a1, b0, b1, c0, c1, kOld2, kOld3};
  const Case cases[] = {
      {"before", RecordVariant::kInsertBefore, 2, 8},
      {"after", RecordVariant::kInsertAfter, 1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowMacro({kOld0, kOld1, kOld2, kOld3});
    // Row 2 is selected for "before" and row 1 for "after". Both put the run between kOld1 and
    // kOld2.
    ASSERT_TRUE(panel->SelectRow(c.selected));
    now = 1000;
    panel->StartRecording(c.variant, DelayMode::kRecordTime);
    int64_t t = 1000;
    for (const uint32_t scan : {kScanA, kScanB, kScanC}) {
      // The `+=` runs before the call, so the six events fall at 1100 through 1600, 100 ms apart.
      EXPECT_EQ(KeyAt(t += 100, kWmKeyDown, scan, c.variant), RecordOutcome::kAdded);
      EXPECT_EQ(KeyAt(t += 100, kWmKeyUp, scan, c.variant), RecordOutcome::kAdded);
    }
    EXPECT_EQ(panel->Rows(), expected);
    EXPECT_EQ(panel->SelectedRow(), c.selectedAfter);
    ASSERT_EQ(panel->StopRecording(), CMacroControlUI::SaveResult::kSaved);
    EXPECT_EQ(Saved(), expected);
  }
}

// Edit recording replaces only the selected row's key or button and direction. The row's delay
// (22) stays, and each further event replaces the same row again while it stays selected.
TEST_F(MacroRecordingTest, EditReplacesTheSelectedRowsKeyOrButton) {
  ShowMacro({kOld0, kOld1, kOld2});
  ASSERT_TRUE(panel->SelectRow(1));
  panel->StartRecording(RecordVariant::kEditSingle, DelayMode::kIgnoreTime);
  EXPECT_EQ(KeyAt(1100, kWmKeyDown, kScanB, RecordVariant::kEditSingle), RecordOutcome::kReplaced);
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{kOld0, Ev(10, 5, true, 22), kOld2}));
  EXPECT_EQ(NameLabel(1)->GetRawText(), "keyboard_key_B");
  EXPECT_EQ(DirectionLabel(1)->GetRawText(), "macro_action_down");
  EXPECT_EQ(MouseAt(1200, kWmXButtonUp, QPoint(-5000, -5000), kXButton1, RecordVariant::kEditSingle),
            RecordOutcome::kReplaced);
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{kOld0, Ev(1, 0x08, false, 22), kOld2}));
  EXPECT_EQ(NameLabel(1)->GetRawText(), "mouse_key_back");
  EXPECT_EQ(DirectionLabel(1)->GetRawText(), "macro_action_up");
  EXPECT_EQ(panel->SelectedRow(), 1u);
  ASSERT_EQ(panel->StopRecording(), CMacroControlUI::SaveResult::kSaved);
  EXPECT_EQ(Saved(), panel->Rows());
}

// Each case must leave the rows unchanged, return kIgnored and arm no scroll timer. Insert and
// edit need a selected row, and an event tagged with a variant other than the one recording
// started with is dropped.
TEST_F(MacroRecordingTest, EventsThatAreNotRecorded) {
  struct Case {
    const char* name;
    RecordVariant recording;
    bool selectRow;
    std::function<RecordOutcome(MacroRecordingTest&)> event;
  };
  const Case cases[] = {
      {"insert before without selection", RecordVariant::kInsertBefore, false,
       [](MacroRecordingTest& t) { return t.KeyAt(1100, kWmKeyDown, kScanA, RecordVariant::kInsertBefore); }},
      {"insert after without selection", RecordVariant::kInsertAfter, false,
       [](MacroRecordingTest& t) { return t.KeyAt(1100, kWmKeyDown, kScanA, RecordVariant::kInsertAfter); }},
      {"edit without selection", RecordVariant::kEditSingle, false,
       [](MacroRecordingTest& t) { return t.KeyAt(1100, kWmKeyDown, kScanA, RecordVariant::kEditSingle); }},
      {"another variant's key", RecordVariant::kWhole, true,
       [](MacroRecordingTest& t) { return t.KeyAt(1100, kWmKeyDown, kScanA, RecordVariant::kInsertAfter); }},
      {"another variant's mouse", RecordVariant::kInsertAfter, true,
       [](MacroRecordingTest& t) { return t.MouseAt(1100, kWmRButtonDown, QPoint(-5000, -5000), 0); }},
      {"key outside the table", RecordVariant::kWhole, true,
       [](MacroRecordingTest& t) { return t.KeyAt(1100, kWmKeyDown, 0x59); }},
      {"A with the extended flag", RecordVariant::kWhole, true,
       [](MacroRecordingTest& t) { return t.KeyAt(1100, kWmKeyDown, kScanA, RecordVariant::kWhole, true); }},
      {"wheel", RecordVariant::kWhole, true, [](MacroRecordingTest& t) { return t.MouseAt(1100, 0x20A); }},
      {"move", RecordVariant::kWhole, true, [](MacroRecordingTest& t) { return t.MouseAt(1100, kWmMouseMove); }},
      {"double click", RecordVariant::kWhole, true,
       [](MacroRecordingTest& t) { return t.MouseAt(1100, kWmLButtonDblClk); }},
      {"third X button", RecordVariant::kWhole, true,
       [](MacroRecordingTest& t) { return t.MouseAt(1100, kWmXButtonDown, QPoint(-5000, -5000), 3); }},
      {"left press on stop", RecordVariant::kWhole, true,
       [](MacroRecordingTest& t) { return t.MouseAt(1100, kWmLButtonDown, t.StopButtonCentre()); }},
      {"left release on stop", RecordVariant::kWhole, true,
       [](MacroRecordingTest& t) { return t.MouseAt(1100, kWmLButtonUp, t.StopButtonCentre()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowMacro({kOld0, kOld1});
    // nullopt clears the selection, and SelectRow still reports success.
    ASSERT_TRUE(panel->SelectRow(c.selectRow ? std::optional<size_t>(0) : std::nullopt));
    panel->StartRecording(c.recording, DelayMode::kIgnoreTime);
    EXPECT_EQ(c.event(*this), RecordOutcome::kIgnored);
    EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{kOld0, kOld1}));
    EXPECT_FALSE(panel->HasTimer(CMacroControlUI::kScrollTimerId));
    panel->StopRecording();
  }
  // Nothing is recorded while not recording.
  ShowMacro({kOld0});
  // With no recording running, both hooks ignore every event.
  EXPECT_EQ(KeyAt(1100, kWmKeyDown, kScanA), RecordOutcome::kIgnored);
  EXPECT_EQ(MouseAt(1100, kWmLButtonDown), RecordOutcome::kIgnored);
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{kOld0}));
}

// Only a left press or release on the stop button is left out. Right clicks on it are recorded,
// and a left press elsewhere is recorded once until its release.
TEST_F(MacroRecordingTest, MouseButtonsAndTheStopClick) {
  ShowMacro({});
  panel->StartRecording(RecordVariant::kWhole, DelayMode::kIgnoreTime);
  ASSERT_TRUE(Find("macro_btn_stopredio")->IsVisible());
  const QPoint stop = StopButtonCentre();
  // The click on stop is not recorded; other buttons there and left clicks
  // elsewhere are.
  EXPECT_EQ(MouseAt(1100, kWmLButtonDown, stop), RecordOutcome::kIgnored);
  EXPECT_EQ(MouseAt(1110, kWmRButtonDown, stop), RecordOutcome::kAdded);
  EXPECT_EQ(MouseAt(1120, kWmRButtonUp, stop), RecordOutcome::kAdded);
  EXPECT_EQ(MouseAt(1130, kWmLButtonDown), RecordOutcome::kAdded);
  EXPECT_EQ(MouseAt(1140, kWmLButtonDown), RecordOutcome::kIgnored) << "a repeat of the same message";
  EXPECT_EQ(MouseAt(1150, kWmLButtonUp), RecordOutcome::kAdded);
  EXPECT_EQ(MouseAt(1160, kWmXButtonDown, QPoint(-5000, -5000), kXButton2), RecordOutcome::kAdded);
  EXPECT_EQ(MouseAt(1170, kWmXButtonDown, QPoint(-5000, -5000), kXButton1), RecordOutcome::kAdded);
  EXPECT_EQ(MouseAt(1180, kWmMButtonDown), RecordOutcome::kAdded);
  // Button mapping as recorded: left 0x01, right 0x02, middle 0x04, X button 1 0x08, X button 2
  // 0x10. In ignored mode every delay is 0.
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{Ev(1, 0x02, true), Ev(1, 0x02, false), Ev(1, 0x01, true),
                                                           Ev(1, 0x01, false), Ev(1, 0x10, true), Ev(1, 0x08, true),
                                                           Ev(1, 0x04, true)}));
}

TEST_F(MacroRecordingTest, RecordingLocksThePanelAndStopUnlocksAndSaves) {
  ShowMacro({kOld0});
  // 70000 is over the largest delay. Starting in constant mode clamps it to 65535 and writes the
  // clamped value back into the edit.
  SetFixedDelay("70000", true);
  ASSERT_TRUE(panel->IsFixedDelay());
  panel->StartRecording(RecordVariant::kWhole, DelayMode::kConstantTime);
  EXPECT_EQ(panel->GetFixedDelay(), 65535u);
  EXPECT_EQ(FindAs<CEditUI>("macro_fixed_time_edit")->GetText(), "65535");
  // While recording, the name tab, the add button and both lists take no clicks, and the action
  // and delay editors are disabled.
  EXPECT_FALSE(TakesClicks("macro_name_tab"));
  EXPECT_FALSE(TakesClicks("macro_btn_name_add"));
  EXPECT_FALSE(TakesClicks("macro_name_list"));
  EXPECT_FALSE(TakesClicks("macro_action_list"));
  EXPECT_FALSE(Enabled("macro_tab_macroaction_edit"));
  EXPECT_FALSE(Enabled("macro_tab_macrodelay_edit"));
  EXPECT_FALSE(Find("macro_btn_starredio")->IsVisible());
  EXPECT_TRUE(Find("macro_btn_stopredio")->IsVisible());
  // Row edits wait until recording stops.
  ASSERT_TRUE(panel->SelectRow(0));
  panel->DeleteRow();
  EXPECT_FALSE(panel->InsertMouseEvent(0x201, 0));
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{kOld0}));

  EXPECT_EQ(KeyAt(1100, kWmKeyDown, kScanA), RecordOutcome::kAdded);
  // The old row keeps its delay of 11, and the new row, not being the list's first, carries the
  // fixed 65535 at once.
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{kOld0, Ev(10, 4, true, 65535)}));
  ASSERT_EQ(panel->StopRecording(), CMacroControlUI::SaveResult::kSaved);
  EXPECT_EQ(Saved(), (std::vector<macro::MacroEvent>{kOld0, Ev(10, 4, true, 65535)}));
  EXPECT_TRUE(TakesClicks("macro_name_tab"));
  EXPECT_TRUE(TakesClicks("macro_btn_name_add"));
  EXPECT_TRUE(TakesClicks("macro_name_list"));
  EXPECT_TRUE(TakesClicks("macro_action_list"));
  EXPECT_TRUE(Enabled("macro_tab_macroaction_edit"));
  EXPECT_TRUE(Enabled("macro_tab_macrodelay_edit"));
  EXPECT_TRUE(Find("macro_btn_starredio")->IsVisible());
  EXPECT_FALSE(Find("macro_btn_stopredio")->IsVisible());
  // A second stop finds no recording and saves nothing.
  EXPECT_EQ(panel->StopRecording(), CMacroControlUI::SaveResult::kNothingToSave);
}

TEST_F(MacroRecordingTest, StartingAgainKeepsTheRowsAndShowingAnotherMacroEndsTheRecording) {
  WriteMacros({{"one", {kOld0}}, {"two", {kOld1}}});
  panel->InitMacroList();
  ASSERT_TRUE(panel->SelectMacro(0));
  panel->StartRecording(RecordVariant::kWhole, DelayMode::kIgnoreTime);
  EXPECT_EQ(KeyAt(1100, kWmKeyDown, kScanA), RecordOutcome::kAdded);
  // A new start changes the delay mode and keeps what was recorded.
  SetFixedDelay("40", true);
  // Restarting while recording keeps the rows and switches to constant time. The A-down row
  // recorded with time ignored then takes 40 once the next event arrives.
  panel->StartRecording(RecordVariant::kWhole, DelayMode::kConstantTime);
  EXPECT_EQ(KeyAt(1200, kWmKeyUp, kScanA), RecordOutcome::kAdded);
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{kOld0, Ev(10, 4, true, 40), Ev(10, 4, false, 40)}));
  EXPECT_EQ(Saved(0), (std::vector<macro::MacroEvent>{kOld0})) << "nothing is saved before the stop";
  // Showing another macro ends the recording unsaved and unlocks the panel.
  ASSERT_TRUE(panel->SelectMacro(1));
  EXPECT_FALSE(panel->IsRecording());
  EXPECT_TRUE(Find("macro_btn_starredio")->IsVisible());
  EXPECT_TRUE(Enabled("macro_tab_macroaction_edit"));
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{kOld1}));
  EXPECT_EQ(Saved(0), (std::vector<macro::MacroEvent>{kOld0}));
  EXPECT_EQ(KeyAt(1300, kWmKeyDown, kScanB), RecordOutcome::kIgnored);
  EXPECT_EQ(panel->StopRecording(), CMacroControlUI::SaveResult::kNothingToSave);
}

TEST_F(MacroRecordingTest, TheFixedDelayEditIsReadOnlyInConstantMode) {
  struct Case {
    const char* typed;
    DelayMode mode;
    uint32_t fixed;
    const char* shown;
  };
  // In constant mode the typed text is parsed: "0070" becomes 70 and is shown as "70", empty
  // becomes 0, and 99999 is clamped to 65535. In the other modes the fixed delay stays at 50 and
  // the typed text is left as it is.
  const Case cases[] = {
      {"120", DelayMode::kConstantTime, 120, "120"}, {"0070", DelayMode::kConstantTime, 70, "70"},
      {"", DelayMode::kConstantTime, 0, "0"},         {"99999", DelayMode::kConstantTime, 65535, "65535"},
      {"120", DelayMode::kRecordTime, 50, "120"},     {"120", DelayMode::kIgnoreTime, 50, "120"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.typed << " mode " << static_cast<int>(c.mode));
    ShowMacro({});
    // A fresh panel's fixed delay is 50; the cases keep to one panel, so
    // set it back first.
    SetFixedDelay("50", false);
    // Reads the "50" just written into the panel's fixed delay. The non-constant cases then expect
    // 50 whatever they typed.
    panel->ReadFixedDelay();
    SetFixedDelay(c.typed, c.mode == DelayMode::kConstantTime);
    panel->StartRecording(RecordVariant::kWhole, c.mode);
    EXPECT_EQ(panel->GetFixedDelay(), c.fixed);
    EXPECT_EQ(FindAs<CEditUI>("macro_fixed_time_edit")->GetText(), c.shown);
    panel->StopRecording();
  }
}

TEST_F(MacroRecordingTest, AnEditedDelayCountsWhenRecordingStarts) {
  ShowMacro({kOld0, kOld1});
  // The row's delay edit is read when recording starts. "0077" turns kOld1's 22 into 77 before the
  // new row is added after it.
  SetDelayText(1, "0077");
  panel->StartRecording(RecordVariant::kWhole, DelayMode::kIgnoreTime);
  EXPECT_EQ(KeyAt(1100, kWmKeyDown, kScanA), RecordOutcome::kAdded);
  EXPECT_EQ(panel->Rows(), (std::vector<macro::MacroEvent>{kOld0, Ev(1, 1, false, 77), Ev(10, 4, true, 0)}));
}

// Forty rows plus the recorded one put the new row at index 40, below the visible part of the list
// once it is scrolled to the top.
TEST_F(MacroRecordingTest, TheScrollTimerShowsTheSelectedRow) {
  std::vector<macro::MacroEvent> rows(40, kOld0);
  ShowMacro(rows);
  ASSERT_TRUE(panel->SelectRow(0));
  panel->StartRecording(RecordVariant::kWhole, DelayMode::kIgnoreTime);
  EXPECT_EQ(KeyAt(1100, kWmKeyDown, kScanA), RecordOutcome::kAdded);
  ASSERT_TRUE(panel->HasTimer(CMacroControlUI::kScrollTimerId));
  Actions()->SetScrollPos(0);
  const QRect visible = Actions()->rect();
  EXPECT_FALSE(visible.contains(Row(40)->geometry()));
  // A single scroll-timer tick scrolls the selected row into view and clears that timer.
  panel->OnTimer(CMacroControlUI::kScrollTimerId);
  EXPECT_FALSE(panel->HasTimer(CMacroControlUI::kScrollTimerId));
  EXPECT_TRUE(visible.contains(Row(40)->geometry()));
}

TEST_F(MacroRecordingTest, FourThousandRowsAreTheLimit) {
  std::vector<macro::MacroEvent> rows;
  // Builds one row short of the limit, alternating kOld0 and kOld1.
  for (size_t i = 0; i + 1 < macro::kRecordedRowLimit; ++i) rows.push_back(i % 2 == 0 ? kOld0 : kOld1);
  ShowMacro(rows);
  ExpectRowsShown();
  ASSERT_TRUE(panel->SelectRow(10));
  panel->StartRecording(RecordVariant::kInsertAfter, DelayMode::kIgnoreTime);
  EXPECT_EQ(KeyAt(1100, kWmKeyDown, kScanA, RecordVariant::kInsertAfter), RecordOutcome::kAdded);
  // The key-down fills the list to the limit, so the key-up finds no room and is not recorded. The
  // new row sits after row 10 and is selected.
  EXPECT_EQ(KeyAt(1200, kWmKeyUp, kScanA, RecordVariant::kInsertAfter), RecordOutcome::kIgnored);
  EXPECT_EQ(panel->Rows().size(), macro::kRecordedRowLimit);
  EXPECT_EQ(panel->Rows()[11], Ev(10, 4, true, 0));
  EXPECT_EQ(panel->SelectedRow(), 11u);
  ASSERT_EQ(panel->StopRecording(), CMacroControlUI::SaveResult::kSaved);
  EXPECT_EQ(Saved().size(), macro::kRecordedRowLimit);
  // Row operations at the limit, and hand insertion beyond it.
  panel->MoveRowBottom();
  EXPECT_EQ(panel->Rows().back(), Ev(10, 4, true, 0));
  // The limit binds only recording. A menu insertion adds two rows past it and selects the last
  // one, and SaveMacro writes the longer list.
  EXPECT_TRUE(panel->InsertMenuEvent("left_click"));
  EXPECT_EQ(panel->Rows().size(), macro::kRecordedRowLimit + 2);
  EXPECT_EQ(panel->SelectedRow(), macro::kRecordedRowLimit + 1);
  ASSERT_EQ(panel->SaveMacro(), CMacroControlUI::SaveResult::kSaved);
  EXPECT_EQ(Saved(), panel->Rows());
}

}  // namespace
}  // namespace ririr
