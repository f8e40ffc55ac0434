/*
 * Reads and writes JSON files, reporting why a read gave no data, and moves unusable files aside
 * under a new name without overwriting earlier copies. It also hands out timestamp identifiers
 * that are unique within the process. One mutex guards both the installed clock and the set of
 * identifiers already issued; NextFreeId counts forward from the current millisecond until it
 * finds an identifier that was never issued and, when a folder is given, names no existing file.
 */
#include "profile/json_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <set>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/debug_log.h"
#include "platform/file_reader.h"
#include "platform/json_text.h"

namespace ririr {
namespace {

bool PathExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Renames without replacing an existing target. 0 on success, else the errno
// (EEXIST when the target exists).
int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  // RENAME_NOREPLACE makes the kernel refuse an existing target in the same step as the rename;
  // EINVAL or ENOSYS mean the call or flag is not supported here.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // The file system cannot refuse to replace: check first, then rename.
#endif
  if (PathExists(to)) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Held by MakeTimestampId and SetTimestampClockForTesting, so the clock cannot change during a
// search and two threads cannot claim the same identifier.
std::mutex& TimestampMutex() {
  static std::mutex mutex;
  return mutex;
}

TimestampClock& InstalledClock() {
  static TimestampClock clock;
  return clock;
}

// Every identifier handed out by this process.
std::set<std::string>& IssuedIds() {
  static std::set<std::string> ids;
  return ids;
}

int64_t NowMilliseconds() {
  // When a clock has been installed, its reading replaces the system clock.
  if (const TimestampClock& clock = InstalledClock()) return clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// One million steps of a millisecond each, so the search looks at most about 1000 seconds ahead of
// now.
constexpr int64_t kTimestampSearchLimit = 1000000;

// The first identifier from now on that was not issued before and, when a
// folder is given, names no existing file. Called with the mutex held.
std::string NextFreeId(const std::string* folder, const std::string* extension) {
  const int64_t start = NowMilliseconds();
  for (int64_t step = 0; step < kTimestampSearchLimit; ++step) {
    // Two calls within the same millisecond get identifiers one millisecond apart, because the
    // first is already in the issued set.
    std::string id = FormatTimestampId(start + step);
    if (IssuedIds().count(id) != 0) continue;
    if (folder != nullptr) {
      std::string path = *folder;
      if (!path.empty() && path.back() != '/') path += '/';
      // A "/" is added when the folder lacks one; an identifier is skipped when a file of that
      // name and extension already exists.
      if (PathExists(path + id + *extension)) continue;
    }
    IssuedIds().insert(id);
    return id;
  }
  DebugLog("MakeTimestampId: no free identifier found");
  // An empty identifier signals that the search limit was reached.
  return std::string();
}

}  // namespace

bool ParseJsonText(std::string_view text, Json::Value& out) {
  return ParseJson(text, out) == JsonParseResult::kOk;
}

Json::Value ReadJsonFile(const std::string& path, JsonFileState* state) {
  JsonFileState result = JsonFileState::kParsed;
  Json::Value value;
  std::string content;
  int openError = 0;
  // Reads at most kJsonFileLimit bytes and only from a regular file; each outcome maps to one
  // JsonFileState.
  const FileReadResult read = ReadRegularFile(path, kJsonFileLimit, content, &openError);
  DebugLogF("readjsonFile 错误吗：：%d", openError);
  switch (read) {
    case FileReadResult::kMissing:
      result = JsonFileState::kMissing;
      break;
    case FileReadResult::kNotRegular:
    case FileReadResult::kUnreadable:
      result = JsonFileState::kUnreadable;
      break;
    // An oversized file is reported as malformed, not as unreadable.
    case FileReadResult::kTooLarge:
      result = JsonFileState::kMalformed;
      break;
    case FileReadResult::kOk:
      // An empty file is reported separately from a malformed one and leaves the value null.
      if (content.empty()) {
        DebugLog(path);
        result = JsonFileState::kEmpty;
      } else if (!ParseJsonText(content, value)) {
        result = JsonFileState::kMalformed;
      }
      break;
  }
  // The caller may pass nullptr when it needs only the value.
  if (state != nullptr) *state = result;
  return value;
}

std::string StyledJsonText(const Json::Value& value) {
  Json::StyledWriter writer;
  std::string text = writer.write(value);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  text += '\n';
  return text;
}

bool TryWriteJsonFile(const std::string& path, const Json::Value& value) {
  bool ok = false;
  try {
    ok = WriteFileAtomically(path, StyledJsonText(value));
  } catch (const std::exception&) {
    ok = false;  // out of memory while laying the text out
  }
  if (!ok) DebugLogF("WriteJsonFile: could not write %s (errno %d)", path.c_str(), errno);
  return ok;
}

// The outcome is discarded here and only logged; callers that need to know whether the write
// succeeded use TryWriteJsonFile.
int WriteJsonFile(const std::string& path, const Json::Value& value) {
  (void)TryWriteJsonFile(path, value);
  return 0;
}

std::string KeepFileAside(const std::string& path) {
  if (path.empty()) return std::string();
  constexpr int kMaxSuffix = 1000;
  // Tries ".bad", then ".bad.1" and so on up to ".bad.1000", skipping names that are already
  // taken, so earlier set-aside copies are kept.
  for (int n = 0; n <= kMaxSuffix; ++n) {
    std::string target = path + ".bad";
    if (n > 0) target += "." + std::to_string(n);
    const int error = RenameNoReplace(path, target);
    if (error == 0) {
      DebugLogF("unusable file kept aside: %s -> %s", path.c_str(), target.c_str());
      return target;
    }
    // Any failure other than a taken name ends the attempt, because another suffix would not help.
    if (error != EEXIST) {
      DebugLogF("could not keep %s aside (errno %d)", path.c_str(), error);
      return std::string();
    }
  }
  DebugLogF("could not keep %s aside: too many set-aside copies", path.c_str());
  return std::string();
}

std::string FormatTimestampId(int64_t epochMilliseconds) {
  int64_t seconds = epochMilliseconds / 1000;
  int64_t millis = epochMilliseconds % 1000;
  // Division truncates towards zero, so times before the epoch need a borrow: -1 ms gives seconds
  // 0 and millis -1, which becomes millis 999 and seconds -1.
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local {};
  // On failure the fields are zeroed rather than left undefined.
  if (::localtime_r(&time, &local) == nullptr) local = std::tm{};
  char text[80];
  std::snprintf(text, sizeof text, "%d_%02d_%02d_%02d_%02d_%02d_%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
  return text;
}

std::string MakeTimestampId() {
  std::lock_guard lock(TimestampMutex());
  return NextFreeId(nullptr, nullptr);
}

std::string MakeTimestampId(const std::string& folder, const std::string& extension) {
  std::lock_guard lock(TimestampMutex());
  return NextFreeId(&folder, &extension);
}

// Returns the clock it replaces, so a test can put it back afterwards.
TimestampClock SetTimestampClockForTesting(TimestampClock clock) {
  std::lock_guard lock(TimestampMutex());
  return std::exchange(InstalledClock(), std::move(clock));
}

// Drops the folder and the last extension only: "/a/b/report.tar.gz" gives "report.tar", a name
// with no dot stays whole, and ".hidden" gives "".
std::string FileTitle(std::string_view path) {
  const size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

}  // namespace ririr
