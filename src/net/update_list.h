// The update page's rows and their life after the check, without any
// window: the check's answers, the user's ticks, confirming, and the
// external updater's status messages. The settings window shows what this
// holds and forwards the user's actions and the messages to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/update_checker.h"
#include "net/update_service.h"

namespace ririr {

struct UpdateListRow {
  UpdateModelEntry model;
  UpdateInfo info;
  bool ticked = false;
  bool checkBoxEnabled = false;
  int progress = 0;  // percent, from the updater's last progress message
};

// The updater status message's wParam values.
enum class UpdaterStatus : int64_t {
  kFinished = 1,
  kFailed = 2,
  kFailedToo = 3,
  kProgress = 4,
};

class CUpdateList {
 public:
  // One row per model row, each with its placeholder (label, installed
  // version, no offered text); the page is checking.
  void Begin(std::vector<UpdateModelEntry> rows);

  // Takes an event of the check thread. A row's answer replaces its record
  // and unticks it; at the end every row with an offered update is ticked and
  // its check box enabled, the others' disabled, and the page takes the
  // check's overall state. Events for rows that do not exist are ignored.
  void Apply(const UpdateCheckEvent& event);

  // The user ticked or unticked a row's check box (ignored while the box is
  // disabled or for a row that does not exist).
  void SetTicked(size_t row, bool ticked);
  // Whether any row is ticked ("update_fw_and_ap" enabled and shown).
  bool AnyTicked() const;

  // Confirming the ticked rows: every row offering an update (status 1 or 2)
  // that is ticked waits for the updater (status 3); the boxes of the other
  // such rows are disabled. The first waiting row becomes the row being
  // updated and the page shows the update running. Returns how many rows
  // wait.
  int Confirm();

  // The external updater's status message for the row being updated (none:
  // no effect). kFinished: the offered version becomes the installed one,
  // status 7, unticked; then the next waiting row is updated, or, with none,
  // every row not at 7 gets its box back and the page offers updates again
  // (or says it is up to date). kFailed/kFailedToo: status 8, then as after
  // kFinished. kProgress: lParam percent (limited to 0…100), status 6.
  // Returns true when a row changed.
  bool OnUpdaterStatus(int64_t wParam, int64_t lParam);

  // False while a row waits or is being updated (status 3 to 6): the
  // settings window then stays open.
  bool CanClose() const;

  const std::vector<UpdateListRow>& Rows() const { return rows_; }
  UpdateOverallState State() const { return state_; }
  // The date shown with kUpToDate.
  const std::string& CheckDate() const { return checkDate_; }
  // Index of the row being updated; -1 when none.
  int RowBeingUpdated() const { return updating_; }
  // "%d%" of a row's progress.
  std::string ProgressText(size_t row) const;

 private:
  void SetStatus(UpdateListRow& row, UpdateStatus status);
  void AfterRowDone();

  std::vector<UpdateListRow> rows_;
  UpdateOverallState state_ = UpdateOverallState::kChecking;
  std::string checkDate_;
  int updating_ = -1;
};

}  // namespace ririr
