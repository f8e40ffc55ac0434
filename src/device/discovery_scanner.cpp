/*
 * Keeps a mutex-guarded run-time table of supported interface rows in step with the HID interfaces
 * that are present, and reports the changes to a sink. A pass lists paths only while some row is
 * free, filters each path, opens a short read-only probe to learn its IDs and usages, and claims a
 * row. After the claims, it checks every connected row's path for existence and frees the rows
 * that are gone. Passes run either on the caller through RunPass or on a worker thread. The worker
 * waits on a change watch when the back end gives one, and otherwise polls. The table, the watch
 * pointer (under watchMutex_) and the atomic counters are the state shared between threads.
 */
#include "device/discovery_scanner.h"

#include "platform/debug_log.h"

namespace ririr {

// --- run-time interface table

CInterfaceTable::CInterfaceTable() : rows_(SupportedInterfaces()) {}

// The bounds check runs before the lock because IsRow only compares with the constant size; an
// out-of-range index yields a value-initialised row.
SupportedInterface CInterfaceTable::Row(int row) const {
  if (!IsRow(row)) return {};
  std::lock_guard lock(mutex_);
  return rows_[static_cast<size_t>(row)];
}

SupportedInterfaceTable CInterfaceTable::Snapshot() const {
  std::lock_guard lock(mutex_);
  return rows_;
}

// A row counts as free only when both conditions hold. A row that is connected with an empty path,
// or not connected but still holding a path, keeps the pass from treating it as claimable.
bool CInterfaceTable::AnyRowFree() const {
  std::lock_guard lock(mutex_);
  for (const SupportedInterface& row : rows_) {
    if (row.connected == 0 && row.path.empty()) return true;
  }
  return false;
}

bool CInterfaceTable::IsInUse(int row) const {
  if (!IsRow(row)) return false;
  std::lock_guard lock(mutex_);
  const SupportedInterface& r = rows_[static_cast<size_t>(row)];
  return r.connected != 0 && !r.path.empty();
}

// The pairs are copied out under the lock so that the caller can iterate and then call Release,
// which takes the same lock, without deadlocking.
std::vector<std::pair<int, std::string>> CInterfaceTable::ConnectedRows() const {
  std::vector<std::pair<int, std::string>> rows;
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].connected != 0) rows.emplace_back(static_cast<int>(i), rows_[i].path);
  }
  return rows;
}

bool CInterfaceTable::IsCandidatePath(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return ririr::IsCandidatePath(rows_, path);
}

int CInterfaceTable::Claim(const std::string& path, uint16_t vid, uint16_t pid, uint16_t usagePage,
                           uint16_t usage) {
  std::lock_guard lock(mutex_);
  return ClaimInterfaceRow(rows_, path, vid, pid, usagePage, usage);
}

// The path comparison makes Release a no-op, returning false, when the row no longer holds the
// path the caller saw in ConnectedRows.
bool CInterfaceTable::Release(int row, const std::string& path) {
  if (!IsRow(row)) return false;
  std::lock_guard lock(mutex_);
  SupportedInterface& r = rows_[static_cast<size_t>(row)];
  if (r.path != path) return false;
  r.connected = 0;
  r.path.clear();
  return true;
}

// --- scanner

CDiscoveryScanner::CDiscoveryScanner(std::shared_ptr<CInterfaceTable> table, std::shared_ptr<IHidBackend> backend)
    : table_(table ? std::move(table) : std::make_shared<CInterfaceTable>()),
      enumerator_(backend),
      probe_(backend) {}

CDiscoveryScanner::~CDiscoveryScanner() { Stop(); }

ScanPassResult CDiscoveryScanner::RunPass(IDiscoverySink& sink) {
  // While the worker is attached, a direct pass is refused with cancelled set and all counts zero,
  // so enumerator_ and probe_ are never driven from two threads.
  if (thread_.IsAttached()) {
    ScanPassResult refused;
    refused.cancelled = true;
    return refused;
  }
  return Pass(sink);
}

ScanPassResult CDiscoveryScanner::Pass(IDiscoverySink& sink) {
  ScanPassResult result;
  // Enumeration only while some row can still be claimed: a fully connected
  // system only pays for the existence checks below.
  if (table_->AnyRowFree()) {
    result.enumerated = enumerator_.Enumerate();
    if (result.enumerated) {
      while (const std::string* next = enumerator_.NextPath()) {
        const std::string path = *next;
        if (!table_->IsCandidatePath(path)) continue;
        // The probe: read-only, shared, overlapped. An interface that cannot
        // be opened is tried again on a later pass while its row stays free.
        if (!probe_.Open(path, true, false, true, false)) continue;
        // probed counts only paths that opened, not every candidate path.
        ++result.probed;
        const HidAttributes attributes = probe_.Attributes();
        const HidCaps caps = probe_.Caps();
        // The probe is closed before claiming; Attributes and Caps stay readable after Close, so
        // the values just read remain valid.
        probe_.Close();
        const int row = table_->Claim(path, attributes.VendorID, attributes.ProductID, caps.UsagePage, caps.Usage);
        // A negative result means no free row matched these IDs and usages; the path is skipped
        // and may match on a later pass if a row frees up.
        if (row < 0) continue;
        ++result.claimed;
        // The arrival counter is bumped before the hand-over, so it also counts an arrival whose
        // hand-over was then cancelled.
        arrivals_.fetch_add(1);
        if (!sink.InterfaceArrived(row)) {
          result.cancelled = true;
          break;
        }
      }
      // The listing is dropped on both the normal and the cancelled path before returning.
      enumerator_.FreePaths();
      if (result.cancelled) return result;
    }
    // Reported after the first pass whether or not anything was found (or the
    // listing failed), so that the window always learns that discovery ran.
    if (!firstPassReported_.load()) {
      firstPassReported_.store(true);
      if (!sink.FirstPassDone()) {
        result.cancelled = true;
        return result;
      }
    }
  }
  // The cheap existence check of every connected row.
  for (const auto& [row, path] : table_->ConnectedRows()) {
    if (enumerator_.PathExists(path)) continue;
    // A false Release means the row now holds another path, so no loss is counted or reported for
    // it.
    if (!table_->Release(row, path)) continue;
    ++result.lost;
    losses_.fetch_add(1);
    if (!sink.InterfaceLost(row)) {
      result.cancelled = true;
      return result;
    }
  }
  // A pass counts only when it ends without a cancelled hand-over; each cancelled return above
  // skips this step.
  passes_.fetch_add(1);
  return result;
}

bool CDiscoveryScanner::Start(IDiscoverySink& sink) {
  if (thread_.IsAttached()) return false;
  // The lambda keeps a reference to sink, which is why the sink must stay alive until Stop has
  // returned.
  return thread_.Start([this, &sink](CEvent& stop) { ThreadBody(stop, sink); }, "ririr-scan");
}

StopOutcome CDiscoveryScanner::Stop(int boundMs) {
  // InterruptWatch is passed as the wake-up, so a thread blocked in the watch's long wait returns
  // as soon as the stop is signalled.
  return thread_.Stop(boundMs, [this] { InterruptWatch(); });
}

void CDiscoveryScanner::InterruptWatch() {
  std::lock_guard lock(watchMutex_);
  if (watch_) watch_->Interrupt();
}

void CDiscoveryScanner::ThreadBody(CEvent& stop, IDiscoverySink& sink) {
  std::shared_ptr<IHidChangeWatch> watch;
  // With no back end, or a back end that gives no watch, watch stays null and the loop below falls
  // back to fixed-period polling.
  if (IHidBackend* backend = enumerator_.Backend()) watch = backend->WatchChanges();
  {
    // Publishing under watchMutex_ lets a concurrent Stop, through InterruptWatch, see and
    // interrupt this watch.
    std::lock_guard lock(watchMutex_);
    watch_ = watch;
  }
  if (!watch) DebugLog("抓取设备线程：无法监视设备变化，每 100 ms 扫描一次");
  for (;;) {
    // The short wait before each pass lets a stop that was signalled during the previous wait or
    // hand-over end the loop without another pass.
    if (stop.Wait(kScanIdleWaitMs)) break;
    Pass(sink);
    if (!watch) {
      if (stop.Wait(kScanPeriodMs)) break;
      continue;
    }
    // A pass on each arrival or removal, and a safety pass now and then.
    if (watch->Wait(kScanSafetyPeriodMs) == IHidChangeWatch::Result::kInterrupted || stop.IsSet()) break;
  }
  {
    // The pointer is cleared before the thread leaves, so a later InterruptWatch finds nothing to
    // interrupt.
    std::lock_guard lock(watchMutex_);
    watch_.reset();
  }
  DebugLog("抓取设备线程设定退出");
}

}  // namespace ririr
