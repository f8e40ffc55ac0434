// Crash-safe whole-file writes (reads go through platform/file_reader.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ririr {

// Replaces the file at `path` with `bytes` so that a reader (or a crash) sees
// either the old content or the new one, never a mix: the bytes go to a
// temporary file in the same folder, which is flushed to disk and renamed over
// the target, then the folder itself is flushed. An existing file keeps its
// permission bits; a new one gets 0644. Returns false on any failure, leaving
// the old file untouched and no temporary file behind.
//
// The temporary file is named `path` + ".tmp." + six letters or digits. A
// write that is killed before its rename leaves that file behind; every
// successful write removes the ones of the same target that are regular
// files of this user and have not been modified for kStaleTemporarySeconds
// (younger ones may belong to a save still under way in another process).
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

inline constexpr long kStaleTemporarySeconds = 60;

// Stages of WriteFileAtomically at which a test can inject a failure.
enum class AtomicWriteStage {
  kTemporaryWritten,  // the temporary file holds all bytes and is synced
  kBeforeRename,      // just before the temporary file replaces the target
};

// Installs a hook called at each stage with the target path; returning false
// makes the write fail at that point. An empty function removes the hook.
// For tests only; returns the previous hook.
using AtomicWriteHook = std::function<bool(AtomicWriteStage stage, const std::string& path)>;
AtomicWriteHook SetAtomicWriteHookForTesting(AtomicWriteHook hook);

}  // namespace ririr
