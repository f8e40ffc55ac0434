/*
 * Keeps the update page's rows and overall state as a plain model with no window. Begin fills the
 * rows with placeholders, and Apply takes the check thread's events. SetTicked and Confirm record
 * the user's choices. OnUpdaterStatus walks the confirmed rows one at a time through updating_,
 * the index of the row the external updater works on. Every row's check box follows its status
 * through SetStatus or LookOfUpdateStatus, except at the end of a check and after the last update,
 * where the rules are set here directly.
 */
#include "net/update_list.h"

#include <algorithm>
#include <utility>

namespace ririr {

namespace {
// Only statuses 1 and 2 count as offering an update; every tick and enable rule below depends on
// this.
bool OffersUpdate(const UpdateListRow& row) {
  return row.info.status == UpdateStatus::kNeedUpdate || row.info.status == UpdateStatus::kNeedUpdate2;
}
}  // namespace

// Boxes stay disabled during the check, so SetTicked ignores the user until Apply enables them.
void CUpdateList::Begin(std::vector<UpdateModelEntry> rows) {
  rows_.clear();
  for (UpdateModelEntry& model : rows) {
    UpdateListRow row;
    row.info = PlaceholderUpdateInfo(model);
    row.model = std::move(model);
    row.checkBoxEnabled = false;
    rows_.push_back(std::move(row));
  }
  state_ = UpdateOverallState::kChecking;
  checkDate_.clear();
  updating_ = -1;
}

void CUpdateList::SetStatus(UpdateListRow& row, UpdateStatus status) {
  // Setting the status a row has changes nothing.
  if (row.info.status == status) return;
  row.info.status = status;
  row.checkBoxEnabled = LookOfUpdateStatus(status).checkBoxEnabled;
}

void CUpdateList::Apply(const UpdateCheckEvent& event) {
  if (event.kind == UpdateCheckEvent::Kind::kRowChecked) {
    // An out-of-range row index from a stale or foreign event is dropped instead of indexing past
    // rows_.
    if (event.row >= rows_.size()) return;
    UpdateListRow& row = rows_[event.row];
    row.info = event.info;
    row.ticked = false;
    row.checkBoxEnabled = LookOfUpdateStatus(row.info.status).checkBoxEnabled;
    return;
  }
  // At the end, a row's box is enabled and ticked exactly when it offers an update, which replaces
  // the per-row enables set above.
  for (UpdateListRow& row : rows_) {
    const bool offers = OffersUpdate(row);
    row.checkBoxEnabled = offers;
    row.ticked = offers;
  }
  state_ = event.state;
  checkDate_ = event.checkDate;
}

void CUpdateList::SetTicked(size_t row, bool ticked) {
  if (row >= rows_.size() || !rows_[row].checkBoxEnabled) return;
  rows_[row].ticked = ticked;
}

bool CUpdateList::AnyTicked() const {
  return std::any_of(rows_.begin(), rows_.end(), [](const UpdateListRow& row) { return row.ticked; });
}

// Rows that do not offer an update are left untouched. Offering rows that are unticked lose their
// box, so they cannot join this update run.
int CUpdateList::Confirm() {
  int waiting = 0;
  for (UpdateListRow& row : rows_) {
    if (!OffersUpdate(row)) continue;
    if (row.ticked) {
      SetStatus(row, UpdateStatus::kDownloadWait);
      ++waiting;
    } else {
      row.checkBoxEnabled = false;
    }
  }
  // A row already being updated stays current. A second Confirm only adds waiting rows, and
  // AfterRowDone reaches them later.
  if (updating_ < 0) {
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].info.status == UpdateStatus::kDownloadWait) {
        updating_ = static_cast<int>(i);
        break;
      }
    }
  }
  // With nothing ticked, waiting is 0 and the state is left as it was.
  if (waiting > 0) state_ = UpdateOverallState::kUpdating;
  return waiting;
}

// The next row must still be ticked as well as waiting. A row that OnUpdaterStatus finished or
// failed is unticked, so it is skipped.
void CUpdateList::AfterRowDone() {
  updating_ = -1;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].info.status == UpdateStatus::kDownloadWait && rows_[i].ticked) {
      updating_ = static_cast<int>(i);
      return;
    }
  }
  bool pending = false;
  // Every row other than 7 or 0 gets its box back, failed rows (8) included. For example, one row
  // at 8 makes pending true and the state kUpdateAvailable.
  for (UpdateListRow& row : rows_) {
    if (row.info.status == UpdateStatus::kUpToDate) continue;
    if (row.info.status == UpdateStatus::kNoInformation) continue;
    row.checkBoxEnabled = true;
    pending = true;
  }
  state_ = pending ? UpdateOverallState::kUpdateAvailable : UpdateOverallState::kUpToDate;
}

bool CUpdateList::OnUpdaterStatus(int64_t wParam, int64_t lParam) {
  // This returns false when no row is being updated, or when updating_ is outside the current
  // rows.
  if (updating_ < 0 || static_cast<size_t>(updating_) >= rows_.size()) return false;
  UpdateListRow& row = rows_[static_cast<size_t>(updating_)];
  switch (static_cast<UpdaterStatus>(wParam)) {
    case UpdaterStatus::kFinished:
      row.info.installedText = row.info.offeredText;
      row.info.offeredText.clear();
      SetStatus(row, UpdateStatus::kUpToDate);
      row.ticked = false;
      AfterRowDone();
      return true;
    case UpdaterStatus::kFailed:
    case UpdaterStatus::kFailedToo:
      SetStatus(row, UpdateStatus::kUpdateFailed);
      row.ticked = false;
      AfterRowDone();
      return true;
    case UpdaterStatus::kProgress:
      // An updater's percent is clamped before it is stored: 150 becomes 100 and -5 becomes 0.
      row.progress = static_cast<int>(std::clamp<int64_t>(lParam, 0, 100));
      SetStatus(row, UpdateStatus::kUpdating);
      return true;
  }
  // A wParam outside the four known values changes nothing and reports false.
  return false;
}

bool CUpdateList::CanClose() const {
  return std::none_of(rows_.begin(), rows_.end(), [](const UpdateListRow& row) {
    const auto status = row.info.status;
    return status == UpdateStatus::kDownloadWait || status == UpdateStatus::kDownloading ||
           status == UpdateStatus::kDownloaded || status == UpdateStatus::kUpdating;
  });
}

std::string CUpdateList::ProgressText(size_t row) const {
  if (row >= rows_.size()) return {};
  // Progress 42 gives "42%".
  return std::to_string(rows_[row].progress) + "%";
}

}  // namespace ririr
