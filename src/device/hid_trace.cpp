/*
 * Appends one line per HID report to a trace file, with all access serialised by a function-local
 * state's mutex. The file comes from RIRIR_TRACE on first use, or from SetHidTraceFile, and
 * FormatTraceLine builds each line separately from the writing.
 */
#include "device/hid_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace ririr {
namespace {

struct TraceState {
  std::mutex mutex;
  std::FILE* file = nullptr;
  bool initialised = false;
};

TraceState& State() {
  static TraceState state;
  return state;
}

// Opens the file named by RIRIR_TRACE on first use. Caller holds the mutex.
void InitialiseLocked(TraceState& state) {
  // The flag is set even when no file opens, so the environment is read only once per process.
  if (state.initialised) return;
  state.initialised = true;
  const char* name = std::getenv("RIRIR_TRACE");
  if (name != nullptr && *name != '\0') {
    state.file = std::fopen(name, "a");
  }
}

}  // namespace

bool HidTraceEnabled() {
  TraceState& state = State();
  std::lock_guard lock(state.mutex);
  InitialiseLocked(state);
  return state.file != nullptr;
}

std::string FormatTraceLine(uint64_t microseconds, TraceDirection direction, std::string_view path,
                            const uint8_t* bytes, size_t length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string line = std::to_string(microseconds);
  // To-device writes and output reports share the " > " marker; only output reports add the "out:"
  // prefix.
  line += direction == TraceDirection::FromDevice ? " < " : " > ";
  line.append(path);
  line += ' ';
  if (direction == TraceDirection::OutputReport) line += "out:";
  for (size_t i = 0; i < length; ++i) {
    if (i != 0) line += ' ';
    // Each byte becomes two lower-case hex digits, high nibble first; for example, 0x1A gives
    // "1a".
    line += kHex[bytes[i] >> 4];
    line += kHex[bytes[i] & 0x0F];
  }
  return line;
}

void HidTraceReport(TraceDirection direction, std::string_view path, const uint8_t* bytes,
                    size_t length) {
  TraceState& state = State();
  std::lock_guard lock(state.mutex);
  InitialiseLocked(state);
  if (state.file == nullptr) return;
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  const std::string line =
      FormatTraceLine(static_cast<uint64_t>(now.count()), direction, path, bytes, length);
  std::fputs(line.c_str(), state.file);
  std::fputc('\n', state.file);
  // Each line is flushed at once, so the trace is complete up to the last report even if the
  // process ends abruptly.
  std::fflush(state.file);
}

void SetHidTraceFile(const std::string& fileName) {
  TraceState& state = State();
  std::lock_guard lock(state.mutex);
  // Marking the state initialised keeps a later first use from reopening the file named by
  // RIRIR_TRACE over this choice.
  state.initialised = true;
  if (state.file != nullptr) std::fclose(state.file);
  state.file = fileName.empty() ? nullptr : std::fopen(fileName.c_str(), "a");
}

}  // namespace ririr
