// The file helpers every JSON file of the program goes through: whole-file
// reads that yield a null value on any failure, crash-safe styled writes,
// timestamp identifiers that name profile and macro files, and the file
// title of a path.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ririr {

// What a read found at the path.
enum class JsonFileState {
  kParsed,      // the whole content parsed as JSON
  kMissing,     // no such file (or a folder on the way is missing)
  kEmpty,       // the file exists and holds no bytes
  kMalformed,   // the file holds bytes that are not JSON (or is absurdly large)
  kUnreadable,  // the file exists but cannot be read (permissions, not a regular file)
};

// Reads the file whole and parses it with ParseJsonText (comments allowed, a
// leading UTF-8 byte order mark skipped). Returns the parsed value, or a null value when the file
// cannot be opened or read, is empty or does not parse; `state` (when given)
// tells which. Never throws, never changes the file. Every call writes the
// line "readjsonFile 错误吗：：<errno of the open>" to the debug log, and the
// path as a second line when the content is empty.
Json::Value ReadJsonFile(const std::string& path, JsonFileState* state = nullptr);

// Parses JSON text the way ReadJsonFile parses a file's content (ParseJson of
// platform/json_text.h: comments allowed, trailing commas not, nesting
// limited to kJsonNestingLimit levels). False (and `out` null) when the text
// does not parse; never throws.
bool ParseJsonText(std::string_view text, Json::Value& out);

// The styled, indented multi-line layout of every JSON file, ending in exactly
// one line end.
std::string StyledJsonText(const Json::Value& value);

// Writes `value` as the whole content of `path` in the styled layout. The
// write is atomic: the text goes to a temporary file in the same folder that
// then replaces the target, so a crash or a full disk leaves either the old
// file or the new one. A failure is written to the debug log. Always returns
// 0, as the callers of the file helpers expect; use TryWriteJsonFile to learn
// whether the write succeeded.
int WriteJsonFile(const std::string& path, const Json::Value& value);

// As WriteJsonFile; true when the file now holds the value.
bool TryWriteJsonFile(const std::string& path, const Json::Value& value);

// Moves a file whose content could not be used out of the way before it is
// replaced: renames it to path + ".bad", or ".bad.1", ".bad.2", … when those
// exist already (an existing set-aside file is never overwritten). Returns the
// new path, or an empty string when the file could not be renamed (then it
// must not be replaced either).
std::string KeepFileAside(const std::string& path);

// The identifier format: local time as year_month_day_hour_minute_second_ms,
// "%d_%02d_%02d_%02d_%02d_%02d_%03d" (e.g. 2023_05_17_14_03_09_042), for a
// time given in milliseconds since the epoch.
std::string FormatTimestampId(int64_t epochMilliseconds);

// An identifier for the current local time. Never returns the same identifier
// twice in one process: when the current millisecond was handed out already,
// the next free millisecond value is taken.
std::string MakeTimestampId();

// As MakeTimestampId, and in addition never an identifier for which the file
// folder + id + extension exists ("/" is put between folder and id when the
// folder does not end in one). Empty only when no free identifier was found
// within a million milliseconds after now.
std::string MakeTimestampId(const std::string& folder, const std::string& extension);

// Replaces the clock of MakeTimestampId (milliseconds since the epoch); an
// empty function restores the system clock. For tests; returns the old one.
using TimestampClock = std::function<int64_t()>;
TimestampClock SetTimestampClockForTesting(TimestampClock clock);

// The file name of `path` without its folder and without its extension (the
// part from the last "."): "/a/b/2023_05_17.Json" gives "2023_05_17".
std::string FileTitle(std::string_view path);

}  // namespace ririr
