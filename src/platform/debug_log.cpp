/*
 * Sends each debug line, under one process-wide mutex, to the installed sink when there is one,
 * otherwise to a file chosen once from RIRIR_DEBUG_LOG. DebugLogF formats into a fixed buffer and
 * then hands the text to DebugLog.
 */
#include "platform/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace ririr {
namespace {

std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

DebugLogSink& InstalledSink() {
  static DebugLogSink sink;
  return sink;
}

// Default destination, opened on first use from RIRIR_DEBUG_LOG.
std::FILE* DefaultFile() {
  // The lambda runs only on the first call, so later changes to the variable are ignored; a failed
  // fopen leaves null and lines are then dropped.
  static std::FILE* file = [] {
    const char* name = std::getenv("RIRIR_DEBUG_LOG");
    if (name == nullptr || *name == '\0') return static_cast<std::FILE*>(nullptr);
    if (std::string_view(name) == "-") return stderr;
    return std::fopen(name, "a");
  }();
  return file;
}

}  // namespace

void DebugLog(std::string_view line) {
  std::lock_guard lock(LogMutex());
  if (const auto& sink = InstalledSink()) {
    sink(line);
    return;
  }
  if (std::FILE* file = DefaultFile()) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fflush(file);
  }
}

void DebugLogF(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the full length it wanted, so longer text is cut; e.g. n = 1500 gives a
  // 1023-byte view, stopping before the terminating NUL.
  DebugLog(std::string_view(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1));
}

DebugLogSink SetDebugLogSink(DebugLogSink sink) {
  std::lock_guard lock(LogMutex());
  return std::exchange(InstalledSink(), std::move(sink));
}

}  // namespace ririr
