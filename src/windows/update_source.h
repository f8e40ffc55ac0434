// Where the settings window's update page gets its answers from. The window
// hands the source the rows to ask about when it opens (and again on "check
// again"), reads it on the UI thread whenever the source says that something
// changed, and stops it when it closes. The source does its network work on
// a worker of its own and never touches the window: the window only reads
// what Poll returns.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "device/device_tables.h"
#include "windows/update_rows.h"

namespace ririr {

// What the source knows so far.
struct UpdateProgress {
  // One record per row handed to Start, in that order; a row without an
  // answer yet has the status kChecking. Fewer records than rows leave the
  // missing rows checking.
  std::vector<UpdateRowInfo> rows;
  // Every row has its final status.
  bool finished = false;
};

// Called by a source, from any thread, after what Poll returns changed.
using UpdateChanged = std::function<void()>;

class IUpdateSource {
 public:
  virtual ~IUpdateSource() = default;
  // Starts asking about `rows` (versions filled in). A check still running
  // from an earlier Start has been stopped by the caller. Must not block on
  // the network. False when no check can run at all (no service configured,
  // no worker); Poll then still answers, with the reason in each row. The
  // caller polls once right after Start, then after each `changed`.
  virtual bool Start(const std::vector<UpdateModelEntry>& rows, UpdateChanged changed) = 0;
  // What is known now. UI thread; never blocks for long.
  virtual UpdateProgress Poll() = 0;
  // Ends the check: tells the worker to stop and waits at most `boundMs`.
  // True when nothing runs any more; false when the worker did not end in
  // time (it must then end on its own without touching anything of the
  // caller, which may be gone). Safe to call when nothing runs.
  virtual bool Stop(int boundMs) = 0;
};

// The source while no update service is configured: it asks nobody, and
// every row says that no service is configured.
class CUnconfiguredUpdateSource : public IUpdateSource {
 public:
  bool Start(const std::vector<UpdateModelEntry>& rows, UpdateChanged changed) override;
  UpdateProgress Poll() override;
  bool Stop(int boundMs) override;

 private:
  std::vector<UpdateModelEntry> rows_;
};

// How the program makes the source of a settings window (one per opening).
using UpdateSourceFactory = std::function<std::unique_ptr<IUpdateSource>()>;

}  // namespace ririr
