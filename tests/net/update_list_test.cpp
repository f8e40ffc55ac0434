/*
 * Tests CUpdateList, which holds the update window's rows through a check and the updates that
 * follow. Begin fills placeholder rows from the model entries, and Apply takes the checker's
 * events, built here by Answer and Finished. Confirm queues the ticked rows. OnUpdaterStatus moves
 * the row being updated through progress, success or failure, then starts the next queued row. The
 * tests follow which boxes are ticked or enabled, the overall state, and when the window may
 * close.
 */
#include "net/update_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ririr {
namespace {

// Mouse 0x0105, keyboard 0x0200, pad 0x0300, program 2302.
std::vector<UpdateModelEntry> FourRows() {
  // Three devices and the program give four rows, with the program last as row 3.
  const std::vector<int32_t> devices = {0x0105, 0x0200, 0x0300};
  return UpdateRowsToCheck(devices, 2302);
}

UpdateCheckEvent Answer(size_t row, const UpdateModelEntry& model, const char* reply) {
  UpdateCheckEvent event;
  event.kind = UpdateCheckEvent::Kind::kRowChecked;
  event.row = row;
  // The reply is parsed against the row's model entry, so the event carries that row's status and
  // texts.
  event.info = ParseUpdateReply(reply, model);
  return event;
}

UpdateCheckEvent Finished(UpdateOverallState state, const std::string& date = "") {
  UpdateCheckEvent event;
  event.kind = UpdateCheckEvent::Kind::kFinished;
  event.state = state;
  // An empty date is the default when a test does not look at it.
  event.checkDate = date;
  return event;
}

// Mouse and pad offer updates, the keyboard is current, the program's row
// had no usable answer.
class UpdateListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<UpdateModelEntry> rows = FourRows();
    list_.Begin(rows);
    // 0106 against the installed 0105 offers an update for the mouse.
    list_.Apply(Answer(0, rows[0], R"({"version":"0106"})"));
    list_.Apply(Answer(1, rows[1], R"({"version":"0200"})"));
    // 0301 against the installed 0300 offers an update for the pad.
    list_.Apply(Answer(2, rows[2], R"({"version":"0301"})"));
    list_.Apply(Answer(3, rows[3], "not json"));
    list_.Apply(Finished(UpdateOverallState::kUpdateAvailable));
  }

  // Shortcut to one row's status; row must be below the four rows Begin created.
  UpdateStatus Status(size_t row) const { return list_.Rows()[row].info.status; }

  CUpdateList list_;
};

TEST(UpdateListBegin, ShowsPlaceholdersWhileChecking) {
  CUpdateList list;
  list.Begin(FourRows());
  ASSERT_EQ(list.Rows().size(), 4u);
  EXPECT_EQ(list.State(), UpdateOverallState::kChecking);
  EXPECT_EQ(list.Rows()[0].info.name, "MS");
  EXPECT_EQ(list.Rows()[0].info.installedText, "V0105");
  EXPECT_EQ(list.Rows()[3].info.name, "AP");
  EXPECT_EQ(list.Rows()[3].info.installedText, "1.0");
  for (const UpdateListRow& row : list.Rows()) {
    EXPECT_EQ(row.info.status, UpdateStatus::kNoInformation);
    EXPECT_FALSE(row.checkBoxEnabled);
    EXPECT_FALSE(row.ticked);
  }
  EXPECT_TRUE(list.CanClose());
  // Events for rows that are not there change nothing.
  UpdateCheckEvent stray;
  // Row 9 is past the four rows, so Apply must ignore it rather than grow the list.
  stray.row = 9;
  stray.info.status = UpdateStatus::kNeedUpdate;
  list.Apply(stray);
  EXPECT_EQ(list.Rows().size(), 4u);
}

TEST_F(UpdateListTest, AfterTheCheckRowsWithUpdatesAreTickedAndTheOthersLocked) {
  EXPECT_EQ(list_.State(), UpdateOverallState::kUpdateAvailable);
  // Only rows 0 and 2, which need an update, are ticked and have an enabled box.
  const std::vector<bool> ticked = {true, false, true, false};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list_.Rows()[i].ticked, ticked[i]);
    EXPECT_EQ(list_.Rows()[i].checkBoxEnabled, ticked[i]);
  }
  EXPECT_TRUE(list_.AnyTicked());
  // A locked box cannot be ticked.
  list_.SetTicked(1, true);
  EXPECT_FALSE(list_.Rows()[1].ticked);
  list_.SetTicked(0, false);
  list_.SetTicked(2, false);
  EXPECT_FALSE(list_.AnyTicked());
  EXPECT_TRUE(list_.CanClose());
}

TEST_F(UpdateListTest, ConfirmingQueuesTheTickedRowsAndKeepsTheWindowOpen) {
  list_.SetTicked(2, false);
  // With row 2 unticked, only row 0 is queued: Confirm returns 1, row 0 waits for its download,
  // and the locked pad keeps kNeedUpdate.
  EXPECT_EQ(list_.Confirm(), 1);
  EXPECT_EQ(Status(0), UpdateStatus::kDownloadWait);
  EXPECT_EQ(Status(2), UpdateStatus::kNeedUpdate);
  EXPECT_FALSE(list_.Rows()[2].checkBoxEnabled);
  EXPECT_EQ(list_.RowBeingUpdated(), 0);
  EXPECT_EQ(list_.State(), UpdateOverallState::kUpdating);
  EXPECT_FALSE(list_.CanClose());

  // Message 4 reports progress, and its second value becomes the percentage text.
  EXPECT_TRUE(list_.OnUpdaterStatus(4, 42));
  EXPECT_EQ(Status(0), UpdateStatus::kUpdating);
  EXPECT_EQ(list_.ProgressText(0), "42%");
  // A value above 100, such as 250, is shown as 100%.
  EXPECT_TRUE(list_.OnUpdaterStatus(4, 250));
  EXPECT_EQ(list_.ProgressText(0), "100%");
  EXPECT_FALSE(list_.CanClose());

  // Message 1 completes the row: its offered version becomes the installed one, and rows still
  // needing updates get their boxes back.
  EXPECT_TRUE(list_.OnUpdaterStatus(1, 0));
  EXPECT_EQ(Status(0), UpdateStatus::kUpToDate);
  EXPECT_EQ(list_.Rows()[0].info.installedText, "V0106");
  EXPECT_EQ(list_.Rows()[0].info.offeredText, "");
  EXPECT_FALSE(list_.Rows()[0].ticked);
  EXPECT_EQ(list_.RowBeingUpdated(), -1);
  // The pad still offers its update: its box comes back.
  EXPECT_TRUE(list_.Rows()[2].checkBoxEnabled);
  EXPECT_FALSE(list_.Rows()[3].checkBoxEnabled);
  EXPECT_EQ(list_.State(), UpdateOverallState::kUpdateAvailable);
  EXPECT_TRUE(list_.CanClose());
  // Nobody is being updated: further messages change nothing.
  EXPECT_FALSE(list_.OnUpdaterStatus(4, 10));
  EXPECT_FALSE(list_.OnUpdaterStatus(1, 0));
}

TEST_F(UpdateListTest, RowsAreUpdatedOneAfterAnotherUntilAllAreCurrent) {
  // Both ticked rows are queued, and row 0 starts first.
  EXPECT_EQ(list_.Confirm(), 2);
  EXPECT_EQ(list_.RowBeingUpdated(), 0);
  // Success on row 0 starts row 2 at once, so the list stays kUpdating and cannot close.
  EXPECT_TRUE(list_.OnUpdaterStatus(1, 0));
  EXPECT_EQ(list_.RowBeingUpdated(), 2);
  EXPECT_EQ(list_.State(), UpdateOverallState::kUpdating);
  EXPECT_FALSE(list_.CanClose());
  EXPECT_TRUE(list_.OnUpdaterStatus(1, 0));
  EXPECT_EQ(Status(2), UpdateStatus::kUpToDate);
  EXPECT_EQ(list_.Rows()[2].info.installedText, "V0301");
  EXPECT_EQ(list_.RowBeingUpdated(), -1);
  // With no row left needing an update, the state becomes kUpToDate.
  EXPECT_EQ(list_.State(), UpdateOverallState::kUpToDate);
  EXPECT_TRUE(list_.CanClose());
}

TEST_F(UpdateListTest, AFailedUpdateCanBeTickedAgain) {
  list_.Confirm();
  // Messages 2 and 3 are each tried on the row then being updated; after the first fails, the next
  // queued row takes over.
  for (int64_t failure : {2, 3}) {
    SCOPED_TRACE(failure);
    const int row = list_.RowBeingUpdated();
    ASSERT_GE(row, 0);
    EXPECT_TRUE(list_.OnUpdaterStatus(failure, 0));
    EXPECT_EQ(Status(static_cast<size_t>(row)), UpdateStatus::kUpdateFailed);
  }
  EXPECT_EQ(list_.RowBeingUpdated(), -1);
  EXPECT_EQ(list_.State(), UpdateOverallState::kUpdateAvailable);
  // A failed row gets its box back so it can be retried.
  EXPECT_TRUE(list_.Rows()[0].checkBoxEnabled);
  EXPECT_TRUE(list_.CanClose());
  list_.SetTicked(0, true);
  EXPECT_TRUE(list_.Rows()[0].ticked);
}

TEST_F(UpdateListTest, UnknownUpdaterMessagesChangeNothing) {
  list_.Confirm();
  // None of these codes is handled, so each returns false and row 0 stays at kDownloadWait.
  for (int64_t wParam : {0, 5, -1, 1000}) {
    EXPECT_FALSE(list_.OnUpdaterStatus(wParam, 1));
  }
  EXPECT_EQ(Status(0), UpdateStatus::kDownloadWait);
}

TEST(UpdateListCheck, AllCurrentTicksNothingAndKeepsTheDate) {
  const std::vector<UpdateModelEntry> rows = FourRows();
  CUpdateList list;
  list.Begin(rows);
  for (size_t i = 0; i < rows.size(); ++i) {
    // Every row is answered with version "1", which offers no row an update.
    list.Apply(Answer(i, rows[i], R"({"version":"1"})"));
  }
  list.Apply(Finished(UpdateOverallState::kUpToDate, "2024-5-7"));
  EXPECT_EQ(list.State(), UpdateOverallState::kUpToDate);
  EXPECT_EQ(list.CheckDate(), "2024-5-7");
  EXPECT_FALSE(list.AnyTicked());
  // With nothing ticked, Confirm queues no row and the list never enters kUpdating.
  EXPECT_EQ(list.Confirm(), 0);
  EXPECT_EQ(list.RowBeingUpdated(), -1);
  EXPECT_EQ(list.State(), UpdateOverallState::kUpToDate);
}

}  // namespace
}  // namespace ririr
