/*
 * Drives CMacroRecorder, which turns key and mouse input into macro rows while a recording runs.
 * Start takes the existing rows, an optional selected row, a variant (whole list, insert before or
 * after the selection, or replace it), a delay mode, a fixed delay and the start time. OnKeyEvent
 * and OnMouseEvent report whether each input was added, replaced a row or was ignored, and Stop
 * returns the rows. A held key or button is recorded once until it is released, and in record time
 * a row's delay is filled in only when the next event arrives.
 */
#include "macro/macro_recorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace ririr::macro {
namespace {

// Keys as the caller maps them: A (scan 0x1E, usage 4), B (0x30, 5),
// C (0x2E, 6), left Shift (0x2A, modifier bit 0x02).
KeyInput KeyA(bool down) { return {0x1E, false, down, kEventKey, 0x04}; }
KeyInput KeyB(bool down) { return {0x30, false, down, kEventKey, 0x05}; }
KeyInput KeyC(bool down) { return {0x2E, false, down, kEventKey, 0x06}; }
KeyInput LeftShift(bool down) { return {0x2A, false, down, kEventModifierKey, 0x02}; }

MacroEvent Ev(int type, int button, bool down, uint32_t delay) { return {type, button, down, delay}; }

// Old rows differ in both button and delay (0x1E + i and 1000 + i), so a test can tell whether a
// row moved or had its delay changed.
std::vector<MacroEvent> OldRows(int count) {
  std::vector<MacroEvent> rows;
  for (int i = 0; i < count; ++i) rows.push_back({kEventKey, 0x1E + i, true, 1000u + static_cast<uint32_t>(i)});
  return rows;
}

// A fixed delay obeys the 16-bit device limit: "70000" becomes 65535, not its low 16 bits.
TEST(ParseFixedDelay, ClampsTo16Bits) {
  EXPECT_EQ(ParseFixedDelay("70000"), 65535u);
  EXPECT_EQ(ParseFixedDelay("65535"), 65535u);
  EXPECT_EQ(ParseFixedDelay("0050"), 50u);
  EXPECT_EQ(ParseFixedDelay(""), 0u);
}

TEST(CMacroRecorder, HoldingAKeyRecordsOneDownAndOneUp) {
  CMacroRecorder recorder;
  // The last two arguments are the fixed delay and the time the recording starts, in the same
  // units as the event times.
  recorder.Start({}, std::nullopt, RecordVariant::kWhole, DelayMode::kIgnoreTime, 50, 0);
  EXPECT_EQ(recorder.OnKeyEvent(KeyA(true), 10), RecordOutcome::kAdded);
  // Further downs while A is held are ignored; only a release lets a new press of A through.
  for (int repeat = 0; repeat < 5; ++repeat) EXPECT_EQ(recorder.OnKeyEvent(KeyA(true), 40 + repeat), RecordOutcome::kIgnored);
  EXPECT_EQ(recorder.OnKeyEvent(KeyA(false), 100), RecordOutcome::kAdded);
  EXPECT_EQ(recorder.OnKeyEvent(KeyA(true), 200), RecordOutcome::kAdded);  // a new press after the release
  EXPECT_EQ(recorder.Rows(), (std::vector<MacroEvent>{Ev(10, 4, true, 0), Ev(10, 4, false, 0), Ev(10, 4, true, 0)}));
}

TEST(CMacroRecorder, DelayModes) {
  struct Case {
    const char* what;
    DelayMode mode;
    std::vector<uint32_t> delays;
  };
  // Start at 1000; Shift down at 1100, A down at 1400, A up at 1450, Shift
  // up at 71450 (70 s later).
  const std::vector<Case> cases = {
      {"record time", DelayMode::kRecordTime, {300, 50, 65535, 0}},
      {"constant time", DelayMode::kConstantTime, {50, 50, 50, 50}},
      {"ignore time", DelayMode::kIgnoreTime, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMacroRecorder recorder;
    recorder.Start({}, std::nullopt, RecordVariant::kWhole, c.mode, 50, 1000);
    recorder.OnKeyEvent(LeftShift(true), 1100);
    recorder.OnKeyEvent(KeyA(true), 1400);
    recorder.OnKeyEvent(KeyA(false), 1450);
    recorder.OnKeyEvent(LeftShift(false), 71450);
    const std::vector<MacroEvent> rows = recorder.Stop();
    // In record time, 1400 - 1100 = 300 goes to the Shift down and 1450 - 1400 = 50 to the A down.
    // The 70000 before the Shift up is clamped to 65535, and the last row, with no successor,
    // keeps 0. The 100 between the start and the first event is not counted.
    const std::vector<MacroEvent> expected = {Ev(9, 2, true, c.delays[0]), Ev(10, 4, true, c.delays[1]),
                                              Ev(10, 4, false, c.delays[2]), Ev(9, 2, false, c.delays[3])};
    EXPECT_EQ(rows, expected);
    EXPECT_FALSE(recorder.IsRecording());
  }
}

TEST(CMacroRecorder, RecordTimeGivesTheHeldTimeToTheDown) {
  CMacroRecorder recorder;
  // The 1000 between the start and the first press is not counted; the down gets the 300 until its
  // release.
  recorder.Start({}, std::nullopt, RecordVariant::kWhole, DelayMode::kRecordTime, 50, 5000);
  recorder.OnKeyEvent(KeyA(true), 6000);
  recorder.OnKeyEvent(KeyA(false), 6300);
  EXPECT_EQ(recorder.Stop(), (std::vector<MacroEvent>{Ev(10, 4, true, 300), Ev(10, 4, false, 0)}));
}

TEST(CMacroRecorder, ConstantTimeTakesTheFixedDelayClamped) {
  CMacroRecorder recorder;
  // The first row of a list waits at 0 until a second event comes. Then both it and the new row
  // take the clamped fixed delay, 65535.
  recorder.Start({}, std::nullopt, RecordVariant::kWhole, DelayMode::kConstantTime, 70000, 0);
  EXPECT_EQ(recorder.FixedDelay(), 65535u);
  recorder.OnKeyEvent(KeyA(true), 1);
  EXPECT_EQ(recorder.Rows(), (std::vector<MacroEvent>{Ev(10, 4, true, 0)}));  // the first row of a list
  recorder.OnKeyEvent(KeyA(false), 2);
  EXPECT_EQ(recorder.Rows(), (std::vector<MacroEvent>{Ev(10, 4, true, 65535), Ev(10, 4, false, 65535)}));
}

TEST(CMacroRecorder, AppendingLeavesThePreviousLastRowUntilTheSecondEvent) {
  CMacroRecorder recorder;
  // With kWhole, the new rows go at the end and the selection follows the newest one, 2 then 3.
  // The old last row keeps 1001, and only the new down gets 620 - 500 = 120 from the second event.
  recorder.Start(OldRows(2), 0, RecordVariant::kWhole, DelayMode::kRecordTime, 50, 0);
  recorder.OnKeyEvent(KeyA(true), 500);
  std::vector<MacroEvent> expected = OldRows(2);
  expected.push_back(Ev(10, 4, true, 0));
  EXPECT_EQ(recorder.Rows(), expected);
  EXPECT_EQ(recorder.Selection(), 2u);
  recorder.OnKeyEvent(KeyA(false), 620);
  expected[2].delay = 120;
  expected.push_back(Ev(10, 4, false, 0));
  EXPECT_EQ(recorder.Rows(), expected);
  EXPECT_EQ(recorder.Selection(), 3u);
}

TEST(CMacroRecorder, InsertBeforeKeepsTheSelectedRowBehindTheNewOnes) {
  CMacroRecorder recorder;
  // The six new rows land at indexes 2 to 7. The selection moves with the old row 2 to index 8 = 2
  // + 6.
  recorder.Start(OldRows(4), 2, RecordVariant::kInsertBefore, DelayMode::kIgnoreTime, 50, 0);
  const KeyInput presses[] = {KeyA(true), KeyA(false), KeyB(true), KeyB(false), KeyC(true), KeyC(false)};
  for (const KeyInput& key : presses) EXPECT_EQ(recorder.OnKeyEvent(key, 0), RecordOutcome::kAdded);
  const std::vector<MacroEvent>& rows = recorder.Rows();
  ASSERT_EQ(rows.size(), 10u);
  const std::vector<MacroEvent> old = OldRows(4);
  EXPECT_EQ(rows[0], old[0]);
  EXPECT_EQ(rows[1], old[1]);
  const int buttons[] = {4, 4, 5, 5, 6, 6};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(rows[2 + i].button, buttons[i]) << i;
    EXPECT_EQ(rows[2 + i].down, i % 2 == 0) << i;
  }
  EXPECT_EQ(rows[8], old[2]);
  EXPECT_EQ(rows[9], old[3]);
  EXPECT_EQ(recorder.Selection(), 8u);
}

TEST(CMacroRecorder, InsertBeforeTheFirstRow) {
  CMacroRecorder recorder;
  // Inserting before row 0 moves the selection from 0 to 2, and both new rows take the fixed 40.
  recorder.Start(OldRows(1), 0, RecordVariant::kInsertBefore, DelayMode::kConstantTime, 40, 0);
  recorder.OnKeyEvent(KeyA(true), 0);
  recorder.OnKeyEvent(KeyA(false), 0);
  EXPECT_EQ(recorder.Rows(), (std::vector<MacroEvent>{Ev(10, 4, true, 40), Ev(10, 4, false, 40), OldRows(1)[0]}));
  EXPECT_EQ(recorder.Selection(), 2u);
}

TEST(CMacroRecorder, InsertAfterFollowsTheNewRows) {
  CMacroRecorder recorder;
  // After row 0, the selection tracks the newest row, and the A down gets 250 - 100 = 150.
  recorder.Start(OldRows(3), 0, RecordVariant::kInsertAfter, DelayMode::kRecordTime, 50, 0);
  recorder.OnKeyEvent(KeyA(true), 100);
  EXPECT_EQ(recorder.Selection(), 1u);
  recorder.OnKeyEvent(KeyA(false), 250);
  EXPECT_EQ(recorder.Selection(), 2u);
  std::vector<MacroEvent> expected = OldRows(3);
  // The first event does not touch the row it follows; the second gives the
  // first its measured pause.
  expected.insert(expected.begin() + 1, {Ev(10, 4, true, 150), Ev(10, 4, false, 0)});
  EXPECT_EQ(recorder.Rows(), expected);
}

TEST(CMacroRecorder, InsertWithoutASelectionRecordsNothing) {
  // For every variant that needs a selection, either no selection or an index past the end (3 of 3
  // rows) makes key and mouse input ignored, and Stop returns the rows untouched.
  for (RecordVariant variant : {RecordVariant::kInsertBefore, RecordVariant::kInsertAfter, RecordVariant::kEditSingle}) {
    for (std::optional<size_t> selection : {std::optional<size_t>(), std::optional<size_t>(3)}) {
      CMacroRecorder recorder;
      recorder.Start(OldRows(3), selection, variant, DelayMode::kIgnoreTime, 50, 0);
      EXPECT_EQ(recorder.OnKeyEvent(KeyA(true), 0), RecordOutcome::kIgnored);
      EXPECT_EQ(recorder.OnMouseEvent({0x201, 0, false}, 0), RecordOutcome::kIgnored);
      EXPECT_EQ(recorder.Stop(), OldRows(3));
    }
  }
}

TEST(CMacroRecorder, EditReplacesTheSelectedRowAndKeepsItsDelay) {
  CMacroRecorder recorder;
  // With kEditSingle, each input replaces row 1 and keeps its delay of 1001. Recording goes on
  // after a replacement, so later inputs replace the same row again.
  recorder.Start(OldRows(3), 1, RecordVariant::kEditSingle, DelayMode::kIgnoreTime, 50, 0);
  EXPECT_EQ(recorder.OnKeyEvent(LeftShift(false), 0), RecordOutcome::kReplaced);
  std::vector<MacroEvent> expected = OldRows(3);
  expected[1] = Ev(9, 2, false, 1001);
  EXPECT_EQ(recorder.Rows(), expected);
  EXPECT_EQ(recorder.OnMouseEvent({0x20B, 1, false}, 0), RecordOutcome::kReplaced);
  expected[1] = Ev(1, 0x08, true, 1001);
  EXPECT_EQ(recorder.Rows(), expected);
  EXPECT_TRUE(recorder.IsRecording());
}

TEST(CMacroRecorder, MouseButtons) {
  CMacroRecorder recorder;
  recorder.Start({}, std::nullopt, RecordVariant::kWhole, DelayMode::kIgnoreTime, 50, 0);
  struct Step {
    MouseInput input;
    RecordOutcome outcome;
  };
  // Messages use the Windows mouse message numbers. In type 1 rows, right is 0x02, middle 0x04,
  // back 0x08 and forward 0x10. The two X buttons are held separately, and the third member marks
  // a click on the stop button.
  const std::vector<Step> steps = {
      {{0x204, 0, false}, RecordOutcome::kAdded},    // right down
      {{0x204, 0, false}, RecordOutcome::kIgnored},  // the same message again
      {{0x205, 0, false}, RecordOutcome::kAdded},    // right up
      {{0x20B, 2, false}, RecordOutcome::kAdded},    // forward down
      {{0x20B, 1, false}, RecordOutcome::kAdded},    // back down while forward is held
      {{0x20C, 3, false}, RecordOutcome::kIgnored},  // no such X button
      {{0x20C, 1, false}, RecordOutcome::kAdded},    // back up
      {{0x20C, 2, false}, RecordOutcome::kAdded},    // forward up
      {{0x20A, 0, false}, RecordOutcome::kIgnored},  // wheel
      {{0x200, 0, false}, RecordOutcome::kIgnored},  // move
      {{0x201, 0, true}, RecordOutcome::kIgnored},   // the click on the stop button
      {{0x202, 0, true}, RecordOutcome::kIgnored},
      {{0x207, 0, true}, RecordOutcome::kAdded},     // only left clicks there are dropped
  };
  for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(recorder.OnMouseEvent(steps[i].input, 0), steps[i].outcome) << i;
  EXPECT_EQ(recorder.Rows(), (std::vector<MacroEvent>{Ev(1, 0x02, true, 0), Ev(1, 0x02, false, 0), Ev(1, 0x10, true, 0),
                                                      Ev(1, 0x08, true, 0), Ev(1, 0x08, false, 0),
                                                      Ev(1, 0x10, false, 0), Ev(1, 0x04, true, 0)}));
}

TEST(CMacroRecorder, KeysNotInTheTableAreDropped) {
  CMacroRecorder recorder;
  recorder.Start({}, std::nullopt, RecordVariant::kWhole, DelayMode::kIgnoreTime, 50, 0);
  // An input the caller mapped to type 0 and button 0 is dropped on both press and release and
  // adds no row.
  EXPECT_EQ(recorder.OnKeyEvent({0x7F, true, true, 0, 0}, 0), RecordOutcome::kIgnored);
  EXPECT_EQ(recorder.OnKeyEvent({0x7F, true, false, 0, 0}, 0), RecordOutcome::kIgnored);
  EXPECT_TRUE(recorder.Rows().empty());
}

TEST(CMacroRecorder, StopsAddingAt4000Rows) {
  CMacroRecorder recorder;
  // From 3998 rows, the next two events reach kRecordedRowLimit (4000). After that, key and mouse
  // input are both ignored.
  recorder.Start(std::vector<MacroEvent>(3998, Ev(10, 4, true, 0)), std::nullopt, RecordVariant::kWhole,
                 DelayMode::kIgnoreTime, 50, 0);
  EXPECT_EQ(recorder.OnKeyEvent(KeyB(true), 0), RecordOutcome::kAdded);
  EXPECT_EQ(recorder.OnKeyEvent(KeyB(false), 0), RecordOutcome::kAdded);
  EXPECT_EQ(recorder.OnKeyEvent(KeyC(true), 0), RecordOutcome::kIgnored);
  EXPECT_EQ(recorder.OnMouseEvent({0x201, 0, false}, 0), RecordOutcome::kIgnored);
  EXPECT_EQ(recorder.Rows().size(), kRecordedRowLimit);
  EXPECT_EQ(recorder.Rows().back(), Ev(10, 5, false, 0));

  // Insertion stops there too; editing a row still works.
  recorder.Stop();
  recorder.Start(std::vector<MacroEvent>(4000, Ev(10, 4, true, 0)), 5, RecordVariant::kInsertAfter,
                 DelayMode::kIgnoreTime, 50, 0);
  EXPECT_EQ(recorder.OnKeyEvent(KeyB(true), 0), RecordOutcome::kIgnored);
  // Stop hands back the 4000 rows and Start takes them again for an edit. Replacing row 5 does not
  // grow the list, so the limit does not block it.
  recorder.Start(recorder.Stop(), 5, RecordVariant::kEditSingle, DelayMode::kIgnoreTime, 50, 0);
  EXPECT_EQ(recorder.OnKeyEvent(KeyB(true), 0), RecordOutcome::kReplaced);
  EXPECT_EQ(recorder.Rows()[5], Ev(10, 5, true, 0));
}

TEST(CMacroRecorder, ANewRecordingForgetsTheKeyHeldWhenTheLastOneStopped) {
  CMacroRecorder recorder;
  recorder.Start({}, std::nullopt, RecordVariant::kWhole, DelayMode::kIgnoreTime, 50, 0);
  recorder.OnKeyEvent(KeyA(true), 0);
  // A and the left button are both still down when Stop runs. Start clears that held state, so the
  // same presses are added again in the next recording.
  recorder.OnMouseEvent({0x201, 0, false}, 0);
  const std::vector<MacroEvent> first = recorder.Stop();
  EXPECT_EQ(recorder.OnKeyEvent(KeyB(true), 0), RecordOutcome::kIgnored);  // not recording
  recorder.Start(first, std::nullopt, RecordVariant::kWhole, DelayMode::kIgnoreTime, 50, 0);
  EXPECT_EQ(recorder.OnKeyEvent(KeyA(true), 0), RecordOutcome::kAdded);
  EXPECT_EQ(recorder.OnMouseEvent({0x201, 0, false}, 0), RecordOutcome::kAdded);
  EXPECT_EQ(recorder.Rows().size(), 4u);
}

TEST(CMacroRecorder, EachRecordingLeavesTheDelayOfTheRowItFollows) {
  CMacroRecorder recorder;
  recorder.Start({}, std::nullopt, RecordVariant::kWhole, DelayMode::kRecordTime, 50, 0);
  recorder.OnKeyEvent(KeyA(true), 100);
  recorder.OnKeyEvent(KeyA(false), 180);
  std::vector<MacroEvent> rows = recorder.Stop();
  // The second recording starts at 10000 with its first event at 12000. It leaves the edited 25 on
  // the row it follows and does not measure that gap.
  rows.back().delay = 25;  // edited after the first recording
  recorder.Start(rows, std::nullopt, RecordVariant::kWhole, DelayMode::kRecordTime, 50, 10000);
  recorder.OnKeyEvent(KeyB(true), 12000);
  EXPECT_EQ(recorder.Rows(),
            (std::vector<MacroEvent>{Ev(10, 4, true, 80), Ev(10, 4, false, 25), Ev(10, 5, true, 0)}));
}

TEST(CMacroRecorder, StartingAgainWhileRecordingSwitchesTheModeAndKeepsTheRows) {
  CMacroRecorder recorder;
  recorder.Start({}, std::nullopt, RecordVariant::kWhole, DelayMode::kIgnoreTime, 50, 0);
  recorder.OnKeyEvent(KeyA(true), 0);
  // Start while already recording only switches the delay mode and fixed delay. The empty rows
  // passed here are not used, the A down is kept, and both rows take 30 when the release arrives.
  recorder.Start({}, std::nullopt, RecordVariant::kWhole, DelayMode::kConstantTime, 30, 100);
  EXPECT_EQ(recorder.Mode(), DelayMode::kConstantTime);
  recorder.OnKeyEvent(KeyA(false), 200);
  EXPECT_EQ(recorder.Rows(), (std::vector<MacroEvent>{Ev(10, 4, true, 30), Ev(10, 4, false, 30)}));
}

}  // namespace
}  // namespace ririr::macro
