// The program's debug log: free-text diagnostic lines that carry no behaviour.
//
// Lines go to the sink installed with SetDebugLogSink; without one they go to
// the file named by RIRIR_DEBUG_LOG ("-" for standard error) and are dropped
// when that variable is unset. Safe to call from any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ririr {

using DebugLogSink = std::function<void(std::string_view line)>;

// Writes one line (without its newline) to the debug log.
void DebugLog(std::string_view line);

// printf-style convenience around DebugLog.
void DebugLogF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces the sink; an empty function restores the default. Returns the old one.
DebugLogSink SetDebugLogSink(DebugLogSink sink);

}  // namespace ririr
