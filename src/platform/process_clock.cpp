#include "platform/process_clock.h"

#include <time.h>
#include <unistd.h>

#include <charconv>
#include <string>

#include "platform/file_reader.h"

namespace ririr {
namespace {

// Field 22 is the 20th field after the command name (the state, field 3,
// comes first).
constexpr int kStartTimeField = 22;
constexpr int kFirstFieldAfterName = 3;

}  // namespace

std::optional<uint64_t> ProcessStartTicks(std::string_view statLine) {
  const size_t close = statLine.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = statLine.substr(close + 1);
  for (int field = kFirstFieldAfterName; field <= kStartTimeField; ++field) {
    if (rest.empty() || rest.front() != ' ') return std::nullopt;
    rest.remove_prefix(1);
    const size_t end = rest.find_first_of(" \n");
    const std::string_view value = rest.substr(0, end);
    if (field == kStartTimeField) {
      uint64_t ticks = 0;
      const auto [last, error] = std::from_chars(value.data(), value.data() + value.size(), ticks);
      if (error != std::errc() || last != value.data() + value.size() || value.empty()) return std::nullopt;
      return ticks;
    }
    rest.remove_prefix(value.size());
  }
  return std::nullopt;
}

long long MillisecondsSinceProcessStart() {
  std::string line;
  if (ReadRegularFile("/proc/self/stat", kProcessStatFileLimit, line) != FileReadResult::kOk) return -1;
  const std::optional<uint64_t> startTicks = ProcessStartTicks(line);
  if (!startTicks) return -1;
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  timespec now{};
  if (ticksPerSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const long long nowMs = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  const long long startMs = static_cast<long long>(*startTicks) * 1000 / ticksPerSecond;
  return nowMs - startMs;
}

}  // namespace ririr
