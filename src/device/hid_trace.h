// The report trace: when RIRIR_TRACE names a file, every report in and out
// of any HID back end is appended to it, one line each:
//   <microseconds since the epoch> <'>' to the device | '<' from it> <path> <bytes in hex>
// Output reports sent on the control pipe are marked with '>' and an "out:"
// prefix before the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ririr {

enum class TraceDirection { ToDevice, FromDevice, OutputReport };

// True when tracing is on (RIRIR_TRACE set and the file could be opened).
bool HidTraceEnabled();

void HidTraceReport(TraceDirection direction, std::string_view path, const uint8_t* bytes,
                    size_t length);

// Directs the trace to another file ("" turns it off); for tests and tools.
void SetHidTraceFile(const std::string& fileName);

// Formats one trace line (without the newline).
std::string FormatTraceLine(uint64_t microseconds, TraceDirection direction, std::string_view path,
                            const uint8_t* bytes, size_t length);

}  // namespace ririr
