// The debug log of a test: a scoped sink that keeps every line.
//
// The capture installs itself as the debug-log sink when it is built and
// puts the previous sink back when it goes, so an assertion that leaves the
// test early never leaves the log pointing at a destroyed object. Lines may
// come from any thread; every access takes the capture's lock. Plain C++, so
// tests without Qt can use it.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/debug_log.h"

namespace ririr::testing {

class LogCapture {
 public:
  LogCapture() {
    previous_ = SetDebugLogSink([this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
      if (onLine_) onLine_(line);
    });
  }
  ~LogCapture() { SetDebugLogSink(std::move(previous_)); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // A copy of the lines logged so far, oldest first.
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  // How many lines equal `line` exactly.
  int Count(std::string_view line) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const std::string& l : lines_) n += l == line ? 1 : 0;
    return n;
  }

  // How many lines hold `part` somewhere.
  int CountContaining(std::string_view part) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const std::string& l : lines_) n += l.find(part) != std::string::npos ? 1 : 0;
    return n;
  }

  // Whether any line holds `part`.
  bool Contains(std::string_view part) const { return CountContaining(part) > 0; }

  // Called for every line from now on, on the logging thread and under the
  // capture's lock (so it must not call back into the capture).
  void OnLine(std::function<void(std::string_view)> callback) {
    std::lock_guard lock(mutex_);
    onLine_ = std::move(callback);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::function<void(std::string_view)> onLine_;
  DebugLogSink previous_;
};

}  // namespace ririr::testing
