// Whole-file reads with one set of rules for every file the program reads:
// only regular files are read (a FIFO, device node, socket or folder at the
// path is refused without blocking), and never more than a size limit.
#pragma once

#include <cstddef>
#include <string>

namespace ririr {

// Size limits per kind of file. A file larger than its limit is refused
// rather than read into memory.
//
// The settings store: a few kilobytes of names and values in practice.
inline constexpr size_t kSettingsFileLimit = 4 * 1024 * 1024;
// Profiles, macros and the program's other JSON data files: the limit the
// JSON file helpers have always used; none of ours comes near it.
inline constexpr size_t kJsonFileLimit = 64 * 1024 * 1024;
// Skin files: layouts, the resource index "res.xml" and the style sheet.
// Our largest layout is some 40 KB.
inline constexpr size_t kSkinFileLimit = 4 * 1024 * 1024;
// Skin images (PNG and the like); ours are under 100 KB.
inline constexpr size_t kImageFileLimit = 32 * 1024 * 1024;
// The language list ("Language.config") and the language text files.
inline constexpr size_t kLanguageFileLimit = 4 * 1024 * 1024;
// The private fonts; a CJK font is some 20 MB.
inline constexpr size_t kFontFileLimit = 64 * 1024 * 1024;
// A line of /proc/<pid>/stat: a few hundred bytes.
inline constexpr size_t kProcessStatFileLimit = 4 * 1024;
// A report descriptor in sysfs is at most 4 KiB (HID_MAX_DESCRIPTOR_SIZE).
inline constexpr size_t kReportDescriptorFileLimit = 64 * 1024;

// What a read found at the path.
enum class FileReadResult {
  kOk,           // the whole file was read
  kMissing,      // no such file, or a part of the path is missing or not a folder
  kNotRegular,   // a folder, FIFO, device node or socket: not read
  kUnreadable,   // the file exists but cannot be opened or read (permissions, I/O error)
  kTooLarge,     // the file holds more than the limit
};

// Reads the regular file at `path` whole into `out` when it holds at most
// `maxBytes` bytes. `out` is empty on every result but kOk. The file is
// opened non-blocking, so that whatever sits at the path, the call returns
// at once; at most maxBytes + 1 bytes are read, so a file that grows while
// it is read is still refused. When `openError` is given it receives the
// errno of the open (0 when the open succeeded).
FileReadResult ReadRegularFile(const std::string& path, size_t maxBytes, std::string& out, int* openError = nullptr);

// A short lower-case description of the result for log lines
// ("ok", "missing", "not a regular file", "unreadable", "too large").
const char* Describe(FileReadResult result);

}  // namespace ririr
