/*
 * Wraps CUpdateChecker as the settings window's update source. Start fills progress_ with one
 * placeholder row per model and hands the rows and the wake-up callback to the checker. Poll runs
 * on the caller's thread: it drains the checker's queued events, replaces each answered row, and
 * marks the check finished on any other event kind. rows_ keeps the models so that an answer,
 * which names only a row index, can be rebuilt into a full row. The expected order is Start, then
 * Poll as often as needed, then Stop.
 */
#include "windows/net_update_source.h"

#include <utility>

namespace ririr {

namespace {

UpdateRowStatus StatusOf(UpdateRowResult result) {
  // Pending and cancelled answers both map to kChecking, so such a row still looks unanswered. The
  // return after the switch covers values outside the enumerators.
  switch (result) {
    case UpdateRowResult::kNewer: return UpdateRowStatus::kNewer;
    case UpdateRowResult::kSame: return UpdateRowStatus::kSame;
    case UpdateRowResult::kNoServer: return UpdateRowStatus::kNoServer;
    case UpdateRowResult::kNoInformation: return UpdateRowStatus::kNoInformation;
    case UpdateRowResult::kPending:
    case UpdateRowResult::kCancelled: return UpdateRowStatus::kChecking;
  }
  return UpdateRowStatus::kChecking;
}

// Only the name and the installed version come from the model; the offered version and the
// download address stay empty.
UpdateRowInfo Placeholder(const UpdateModelEntry& row, UpdateRowStatus status) {
  UpdateRowInfo info;
  info.name = row.kind2;
  info.currentVersion = InstalledVersionText(row);
  info.status = status;
  return info;
}

}  // namespace

UpdateRowInfo UpdateRowFromCheck(const UpdateModelEntry& row, const UpdateInfo& info) {
  // Example: kNewer with offeredText "2.1" gives a row with status kNewer, newest version "2.1"
  // and the openable address; every other result leaves both of those empty.
  UpdateRowInfo shown = Placeholder(row, StatusOf(info.result));
  if (shown.status == UpdateRowStatus::kNewer) {
    shown.newestVersion = info.offeredText;
    // Only an address a browser may be handed is offered.
    shown.downloadUrl = info.OpenableDownloadUrl();
  }
  return shown;
}

CNetUpdateSource::CNetUpdateSource(std::string serviceUrl, HttpClientSettings client)
    : serviceUrl_(std::move(serviceUrl)), client_(std::move(client)) {}

bool CNetUpdateSource::Start(const std::vector<UpdateModelEntry>& rows, UpdateChanged changed) {
  // Reset so that rows from an earlier check never survive into this one.
  progress_ = {};
  if (serviceUrl_.empty()) {
    for (const UpdateModelEntry& row : rows) progress_.rows.push_back(Placeholder(row, UpdateRowStatus::kNotConfigured));
    progress_.finished = true;
    // The check is finished at once with every row kNotConfigured, so the first Poll already
    // returns the final state.
    return false;
  }
  for (const UpdateModelEntry& row : rows) progress_.rows.push_back(Placeholder(row, UpdateRowStatus::kChecking));
  UpdateCheckSetup setup;
  setup.serviceUrl = serviceUrl_;
  setup.rows = rows;
  setup.client = client_;
  // The window keeps the date of the last check itself.
  setup.dateFolder.clear();
  // Kept before the checker starts, because its events refer to rows by index into this list.
  rows_ = rows;
  // The checker calls `changed` on its worker after each queued answer.
  if (!checker_.Start(std::move(setup), std::move(changed))) {
    // The rows stay kChecking; the check is reported as finished with no answers.
    progress_.finished = true;
    return false;
  }
  return true;
}

UpdateProgress CNetUpdateSource::Poll() {
  for (const UpdateCheckEvent& event : checker_.TakeEvents()) {
    if (event.kind == UpdateCheckEvent::Kind::kRowChecked) {
      // Events whose index falls outside either list are dropped.
      if (event.row < progress_.rows.size() && event.row < rows_.size()) {
        progress_.rows[event.row] = UpdateRowFromCheck(rows_[event.row], event.info);
      }
    } else {
      // Any event kind other than a row answer ends the check.
      progress_.finished = true;
    }
  }
  return progress_;
}

bool CNetUpdateSource::Stop(int boundMs) {
  // kNotRunning also counts as stopped, so Stop after a refused or never-started check returns
  // true.
  const StopOutcome outcome = checker_.Stop(boundMs);
  return outcome == StopOutcome::kEnded || outcome == StopOutcome::kNotRunning;
}

}  // namespace ririr
