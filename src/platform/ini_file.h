// Small INI files ("[SECTION]" lines followed by "KEY=value" lines), read and
// changed in place: a change rewrites one line, or adds one, and keeps every
// other line (other sections, comments, unknown lines) as it was.
//
// Section and key names compare without regard to ASCII case; the first
// occurrence of a section or key is the one read and changed. Names and
// values are trimmed of blanks; a value wrapped in double quotes loses them,
// so a value with blanks at its ends is written quoted and reads back the
// same. Lines starting with ";" or "#" are comments. A UTF-8 byte-order mark
// and "\r" line ends are accepted; lines are written with "\n".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_reader.h"

namespace ririr {

// An INI file of ours holds a few lines; a larger one is refused unread.
inline constexpr size_t kIniFileLimit = 1024 * 1024;

class CIniText {
 public:
  CIniText() = default;
  explicit CIniText(std::string_view text);

  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // False (nothing changed) for an empty section or key, a name with "[",
  // "]", "=" or a line break, or a value with a line break.
  bool Set(std::string_view section, std::string_view key, std::string_view value);

  std::string Text() const;

 private:
  std::vector<std::string> lines_;
};

// Reads the INI file at `path` into `out`. A missing file gives an empty
// text and kMissing; any other result but kOk leaves `out` empty.
FileReadResult ReadIniFile(const std::string& path, CIniText& out);

// Sets the values in one section of the INI file at `path`, creating the
// file when it is missing, and writes it atomically. False, and the file
// untouched, when the file exists but cannot be read (too large, not a
// regular file, unreadable), when a name or value cannot be written, or when
// the write fails.
bool WriteIniValues(const std::string& path, std::string_view section,
                    const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace ririr
