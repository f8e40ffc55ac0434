// Test helper: makes the atomic file writes fail while it lives — all of
// them, or those of paths that end in a suffix — as a full disk or a
// read-only folder would.
#pragma once

#include <string>
#include <utility>

#include "platform/atomic_file.h"

namespace ririr::testing {

class FailingWrites {
 public:
  FailingWrites() : FailingWrites(std::string()) {}
  explicit FailingWrites(std::string suffix)
      : previous_(SetAtomicWriteHookForTesting([suffix = std::move(suffix)](AtomicWriteStage, const std::string& path) {
          return !(path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0);
        })) {}
  ~FailingWrites() { SetAtomicWriteHookForTesting(previous_); }
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;

 private:
  AtomicWriteHook previous_;
};

}  // namespace ririr::testing
