// The macro files of a data folder: the list "macro.config", which names the
// macros in display order, and one file per macro, named by the macro's
// identifier ("Guid") followed by ".mac", which holds its events.
//
//   macro.config   {"MacroInfo": [{"MacroName": "...", "Guid": "..."}, ...]}
//   <Guid>.mac     {"MacroName": "...", "Guid": "...", "Events": [...], "Version": 64}
//
// A macro's position in "MacroInfo" is the macro index that key assignments
// store. Reads never throw and never change a file: a missing, unreadable,
// oversized or malformed file reads as an empty list or a macro without
// events. Writes are atomic and report whether they succeeded.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "macro/macro_event.h"

namespace ririr::macro {

inline constexpr const char* kMacroListFileName = "macro.config";
inline constexpr const char* kMacroFileExtension = ".mac";
inline constexpr int kMacroFileVersion = 64;

// Size limits of the reads. The list holds at most 50 short entries; a
// macro holds at most 4000 recorded events (some 110 bytes each as written),
// and no device takes more than some 16000 events, so a macro file above
// 4 MiB is not one of ours.
inline constexpr size_t kMacroListFileLimit = 1024 * 1024;
inline constexpr size_t kMacroFileLimit = 4 * 1024 * 1024;

struct MacroListEntry {
  std::string name;  // "MacroName"
  std::string guid;  // "Guid"
  // The entry's position in "MacroInfo", which is its macro index. Entries
  // that cannot be used are left out of the list, so this can be larger than
  // the entry's position in the returned list.
  size_t position = 0;

  bool operator==(const MacroListEntry&) const = default;
};

// "macro.config" in the data folder ("/" is put between folder and name
// when the folder does not end in one).
std::string MacroListPath(const std::string& dataFolder);

// The entries of "macro.config" in order. Entries that are not objects, or
// whose "MacroName" or "Guid" is missing or not a string, are left out. A
// missing, unreadable, oversized or malformed file is an empty list.
std::vector<MacroListEntry> ReadMacroList(const std::string& dataFolder);

// The "Guid" of every element of "MacroInfo" by position, usable or not: an
// element without a string "Guid" gives an empty string. Its size is the
// number of macro indexes the list defines.
std::vector<std::string> ReadMacroGuids(const std::string& dataFolder);

// Writes "macro.config" with the entries in the given order (their
// `position` is not written: the order is the position). Atomic; false when
// the file could not be written, which then keeps its old content.
bool WriteMacroList(const std::string& dataFolder, const std::vector<MacroListEntry>& entries);

// True when `guid` can name a file in the data folder: not empty, not "."
// or "..", no "/" and no NUL character.
bool IsPlainFileName(const std::string& guid);

// The macro file of an identifier: data folder + guid + ".mac"; nothing when
// the identifier is not a plain file name (it could reach outside the
// folder).
std::optional<std::string> MacroFilePath(const std::string& dataFolder, const std::string& guid);

// The "Events" of a macro file at any path (an imported file, say). A
// missing or unusable file, or a missing "Events", gives no events; elements
// that are not objects are left out, members of the wrong type read as
// their neutral value (EventFromJson).
std::vector<MacroEvent> ReadMacroFileEvents(const std::string& path);

// The events of the macro with this identifier in the data folder; no events
// when the identifier is not a plain file name.
std::vector<MacroEvent> ReadMacroEvents(const std::string& dataFolder, const std::string& guid);

// Writes the macro file of `guid`: {"MacroName", "Guid", "Events",
// "Version": 64}. Atomic; false when the identifier is not a plain file name
// or the file could not be written.
bool WriteMacroFile(const std::string& dataFolder, const std::string& name, const std::string& guid,
                    const std::vector<MacroEvent>& events);

}  // namespace ririr::macro
