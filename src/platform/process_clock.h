// How long the process has been running, from its start time in
// /proc/self/stat.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ririr {

// The start time (field 22, in clock ticks since boot) of a line of
// /proc/<pid>/stat. The command name (field 2, in parentheses) may itself
// hold spaces and ")", so the fields after it are counted from the last ")".
// Nothing when the line does not hold a start time.
std::optional<uint64_t> ProcessStartTicks(std::string_view statLine);

// Milliseconds since this process started, measured on the boot-time clock
// that the start time counts on; -1 when it cannot be read.
long long MillisecondsSinceProcessStart();

}  // namespace ririr
