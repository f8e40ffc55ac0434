#include "windows/update_source.h"

namespace ririr {

bool CUnconfiguredUpdateSource::Start(const std::vector<UpdateModelEntry>& rows, UpdateChanged /*changed*/) {
  // Everything is known at once: the poll right after Start shows it.
  rows_ = rows;
  return false;
}

UpdateProgress CUnconfiguredUpdateSource::Poll() {
  UpdateProgress progress;
  progress.finished = true;
  for (const UpdateModelEntry& row : rows_) {
    UpdateRowInfo info;
    info.name = row.kind2;
    info.currentVersion = InstalledVersionText(row);
    info.status = UpdateRowStatus::kNotConfigured;
    progress.rows.push_back(std::move(info));
  }
  return progress;
}

bool CUnconfiguredUpdateSource::Stop(int /*boundMs*/) { return true; }

}  // namespace ririr
