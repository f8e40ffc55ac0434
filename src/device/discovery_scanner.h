// Device discovery by polling: the run-time interface table and the scan
// that keeps it in step with the HID interfaces of the machine.
//
// A scan pass enumerates the HID interfaces while some row of the table is
// free, matches every path in two stages (from the path alone, then with a
// read-only probe that is closed again in every case), claims the row and
// hands its index to the sink; after the first pass only, it tells the sink
// that the first pass is done. Then every connected row whose path no longer
// exists becomes free again and its loss is handed to the sink.
//
// The threaded runner repeats passes every 100 ms (waits on its stop event)
// and stops cooperatively: the sink's hand-overs are cut short by the same
// stop event, so a stop never waits on a busy user-interface thread.
//
// Plain C++: the window side of the sink (window messages) lives with the
// device list.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/device_tables.h"
#include "device/device_threads.h"
#include "device/hid_device.h"

namespace ririr {

// The scan thread's period and the bound within which it stops.
inline constexpr int kScanIdleWaitMs = 1;
inline constexpr int kScanPeriodMs = 100;
// With a back end that reports arrivals and removals, a pass runs on each
// report, and once in this long in case one was missed.
inline constexpr int kScanSafetyPeriodMs = 2000;
inline constexpr int kScanStopBoundMs = 1000;

// The run-time copy of the supported-interface table: one element per row of
// the constant table, in the same order; only `connected` and `path` change.
//
// Ownership and threads: the device list owns it and shares it with the
// scanner. Only the scanner writes it (Claim, Release), and every access
// from any thread takes the table's lock, so the user-interface thread may
// read a row at any time. A row handed over with an arrival or a loss keeps
// the state it had at the hand-over for as long as the hand-over runs,
// because the scanner waits for it.
class CInterfaceTable {
 public:
  // A copy of the constant table.
  CInterfaceTable();
  CInterfaceTable(const CInterfaceTable&) = delete;
  CInterfaceTable& operator=(const CInterfaceTable&) = delete;

  static constexpr int Size() { return static_cast<int>(kSupportedInterfaceCount); }
  static bool IsRow(int row) { return row >= 0 && row < Size(); }

  // A copy of one row (a default row for an index outside the table).
  SupportedInterface Row(int row) const;
  SupportedInterfaceTable Snapshot() const;
  // Whether some row is neither connected nor has a path.
  bool AnyRowFree() const;
  // Whether the row is connected and has a path.
  bool IsInUse(int row) const;
  // The rows that are connected, with their paths.
  std::vector<std::pair<int, std::string>> ConnectedRows() const;

  // First matching stage (path alone).
  bool IsCandidatePath(const std::string& path) const;
  // Second stage: claims the first free matching row; its index or -1.
  int Claim(const std::string& path, uint16_t vid, uint16_t pid, uint16_t usagePage, uint16_t usage);
  // The row becomes not connected with an empty path, if it still holds
  // `path`. False when it held another path (nothing changes then).
  bool Release(int row, const std::string& path);

 private:
  mutable std::mutex mutex_;
  SupportedInterfaceTable rows_;
};

// Where the scan hands its findings. Each call returns false when the
// hand-over was cancelled (the scanner is stopping); the pass then ends.
class IDiscoverySink {
 public:
  virtual ~IDiscoverySink() = default;
  // An interface claimed `row`. Synchronous: returns after the row was handled.
  virtual bool InterfaceArrived(int row) = 0;
  // The interface of `row` is gone (the row is already free again).
  virtual bool InterfaceLost(int row) = 0;
  // The first pass ended (once per scanner, also when nothing was found).
  virtual bool FirstPassDone() = 0;
};

// What one pass did.
struct ScanPassResult {
  bool enumerated = false;  // the interfaces were listed (some row was free)
  bool cancelled = false;   // a hand-over was cancelled; the pass ended there
  int probed = 0;           // candidate paths opened for the probe
  int claimed = 0;          // rows claimed and handed over
  int lost = 0;             // rows found gone and handed over
};

class CDiscoveryScanner {
 public:
  // Enumerates and probes through `backend` (the process's default HID back
  // end when null); works on `table` (a table of its own when null).
  explicit CDiscoveryScanner(std::shared_ptr<CInterfaceTable> table = nullptr,
                             std::shared_ptr<IHidBackend> backend = nullptr);
  // Stops a running scan thread.
  ~CDiscoveryScanner();
  CDiscoveryScanner(const CDiscoveryScanner&) = delete;
  CDiscoveryScanner& operator=(const CDiscoveryScanner&) = delete;

  const std::shared_ptr<CInterfaceTable>& Table() const { return table_; }

  // One pass on the calling thread. Not while the scan thread runs (returns
  // a cancelled, empty result then).
  ScanPassResult RunPass(IDiscoverySink& sink);

  // Starts the scan thread, which hands its findings to `sink` (which must
  // outlive Stop). False when it already runs.
  bool Start(IDiscoverySink& sink);
  // Signals the stop event and waits up to `boundMs` for the thread; the
  // thread logs "抓取设备线程设定退出" as it leaves. Never kills the thread.
  StopOutcome Stop(int boundMs = kScanStopBoundMs);
  bool IsRunning() const { return thread_.IsRunning(); }
  // The scan thread's stop event: a sink cuts its hand-overs short with it.
  CEvent& StopEvent() { return thread_.StopEvent(); }

  // Passes completed so far (by RunPass or the thread). Any thread.
  uint64_t PassCount() const { return passes_.load(); }
  // Hand-overs so far. Any thread.
  uint64_t ArrivalCount() const { return arrivals_.load(); }
  uint64_t LossCount() const { return losses_.load(); }
  // Whether the first pass has been reported.
  bool FirstPassReported() const { return firstPassReported_.load(); }

 private:
  void ThreadBody(CEvent& stop, IDiscoverySink& sink);
  // Interrupts the thread's wait for a change (the stop's wake-up).
  void InterruptWatch();
  ScanPassResult Pass(IDiscoverySink& sink);

  std::shared_ptr<CInterfaceTable> table_;
  // Used only by the thread that runs the passes.
  CHidDevice enumerator_;
  CHidDevice probe_;
  std::atomic<uint64_t> passes_{0};
  std::atomic<uint64_t> arrivals_{0};
  std::atomic<uint64_t> losses_{0};
  std::atomic<bool> firstPassReported_{false};
  // The scan thread's watch for arrivals and removals (null: it polls).
  std::mutex watchMutex_;
  std::shared_ptr<IHidChangeWatch> watch_;  // under watchMutex_
  CWorkerThread thread_;
};

}  // namespace ririr
