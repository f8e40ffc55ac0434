/*
 * Carries out the macro list operations, the key renumbering after a delete and the row edits.
 * Each list operation reads a fresh ListDocument with ReadListDocument, changes its JSON in memory
 * and writes it once with WriteListDocument, which first moves an unusable file aside. Add and
 * import write the macro file before the list, and AppendEntry removes that file when the list
 * write fails; delete writes the list first and removes the file afterwards. Renumbering rewrites
 * codes of type 0x70 or 0x71 by their first parameter. The row functions change a MacroEvent
 * vector in place and return the new selection.
 */
#include "macro/macro_editing.h"

#include <json/json.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "macro/macro_files.h"
#include "macro/mouse_events.h"
#include "platform/atomic_file.h"
#include "platform/debug_log.h"
#include "platform/file_reader.h"
#include "profile/json_access.h"
#include "profile/json_file.h"

namespace ririr::macro {
namespace {

// How often a new identifier is asked for when the one given is listed
// already (a list written by another program can hold future identifiers).
constexpr int kIdentifierAttempts = 1000;

// "macro.config" as it is on disk, elements that cannot be used included.
struct ListDocument {
  // Starts as an empty object, so a missing, empty or malformed file behaves as a list with no
  // macros.
  Json::Value root{Json::objectValue};
  // The file holds something that is not a macro list; it is kept aside
  // (renamed) before the list is written, never overwritten.
  bool malformed = false;

  // Gives the list for changing. Only the writers use it; the readers below go through const
  // Member lookups, which cannot alter root.
  Json::Value& Info() { return json_access::ArrayMember(root, "MacroInfo"); }
  // Zero when "MacroInfo" is absent or not an array, so loops bounded by Count() then run zero
  // times.
  Json::ArrayIndex Count() const {
    const Json::Value* info = json_access::Member(root, "MacroInfo");
    return info != nullptr && info->isArray() ? info->size() : 0;
  }
  const Json::Value* Element(size_t index) const {
    const Json::Value* info = json_access::Member(root, "MacroInfo");
    return info == nullptr ? nullptr : json_access::Element(*info, index);
  }
  // Only elements with a string "MacroName" contribute, so the result can be shorter than Count()
  // and its positions are not macro indexes.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (Json::ArrayIndex i = 0; i < Count(); ++i) {
      const Json::Value* name = json_access::Member(*Element(i), "MacroName");
      if (name != nullptr && name->isString()) names.push_back(name->asString());
    }
    return names;
  }
  // `except` skips one position; DeleteMacro passes the entry it removes, to learn whether another
  // entry names the same file.
  bool ListsGuid(const std::string& guid, std::optional<size_t> except = std::nullopt) const {
    for (Json::ArrayIndex i = 0; i < Count(); ++i) {
      if (except && *except == i) continue;
      if (json_access::StringOf(*Element(i), "Guid") == guid) return true;
    }
    return false;
  }
};

// Refuses only a file that exists but cannot be read; a missing or empty file gives kOk with the
// empty root. Text that is not a JSON object, or whose "MacroInfo" is not an array, also gives kOk
// but sets malformed, so the operation goes on as on an empty list and the write keeps the old
// file.
MacroListResult ReadListDocument(const std::string& dataFolder, ListDocument& document) {
  const std::string path = MacroListPath(dataFolder);
  std::string text;
  const FileReadResult read = ReadRegularFile(path, kMacroListFileLimit, text);
  if (read == FileReadResult::kMissing) return MacroListResult::kOk;
  if (read != FileReadResult::kOk) {
    DebugLogF("macro list %s: %s", path.c_str(), Describe(read));
    return MacroListResult::kListUnreadable;
  }
  if (text.empty()) return MacroListResult::kOk;
  Json::Value root;
  if (!ParseJsonText(text, root) || !root.isObject()) {
    document.malformed = true;
    return MacroListResult::kOk;
  }
  const Json::Value* info = json_access::Member(root, "MacroInfo");
  if (info != nullptr && !info->isArray()) {
    document.malformed = true;
    return MacroListResult::kOk;
  }
  // The parsed root is taken only after both checks pass, so a rejected file leaves the document
  // empty.
  document.root = std::move(root);
  return MacroListResult::kOk;
}

bool WriteListDocument(const std::string& dataFolder, ListDocument& document) {
  const std::string path = MacroListPath(dataFolder);
  // The unusable file is renamed away before the write, which would otherwise replace it. When it
  // cannot be kept aside, nothing is written and false is returned.
  if (document.malformed) {
    if (KeepFileAside(path).empty()) {
      DebugLogF("macro list %s: unusable content could not be kept aside", path.c_str());
      return false;
    }
    // Cleared so that a further write through the same document does not move the newly written
    // list aside.
    document.malformed = false;
  }
  return TryWriteJsonFile(path, document.root);
}

// The element at `index` when it names a macro (an object with a string
// "MacroName" and "Guid").
bool UsableEntry(const ListDocument& document, size_t index, std::string& name, std::string& guid) {
  // Both members must be strings. An element that fails still holds its position, so RenameMacro
  // and ExportMacro refuse it as kNoSuchMacro.
  const Json::Value* element = document.Element(index);
  if (element == nullptr) return false;
  const Json::Value* nameValue = json_access::Member(*element, "MacroName");
  const Json::Value* guidValue = json_access::Member(*element, "Guid");
  if (nameValue == nullptr || !nameValue->isString() || guidValue == nullptr || !guidValue->isString()) return false;
  name = nameValue->asString();
  guid = guidValue->asString();
  return true;
}

// An identifier that names no file in the folder and no entry of the list.
std::string NewIdentifier(const std::string& dataFolder, const ListDocument& document) {
  // Asks MakeTimestampId again while the list names its result. An empty result ends the search at
  // once, and after 1000 identifiers that are all listed the result is empty as well.
  for (int attempt = 0; attempt < kIdentifierAttempts; ++attempt) {
    std::string id = MakeTimestampId(dataFolder, kMacroFileExtension);
    if (id.empty()) return id;
    if (!document.ListsGuid(id)) return id;
  }
  return std::string();
}

void RemoveFile(const std::string& path) {
  // A file already gone (ENOENT) is the wanted outcome. Other errors are only logged, since the
  // caller's result is already decided.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    DebugLogF("macro file %s could not be removed (errno %d)", path.c_str(), errno);
  }
}

// Appends {name, guid} to the list and writes it; on failure removes the
// macro file written before, so that no file is left that no entry names.
MacroListChange AppendEntry(const std::string& dataFolder, ListDocument& document, const std::string& name,
                            const std::string& guid, const std::string& macroPath) {
  // The index is taken before the append, so it is the new element's position: with 3 elements
  // listed, the new macro gets index 3.
  MacroListChange change;
  change.index = document.Count();
  change.name = name;
  change.guid = guid;
  Json::Value element(Json::objectValue);
  element["MacroName"] = name;
  element["Guid"] = guid;
  document.Info().append(std::move(element));
  // Only the macro file is undone here; the caller drops the document along with its appended
  // element.
  if (!WriteListDocument(dataFolder, document)) {
    RemoveFile(macroPath);
    change.result = MacroListResult::kWriteFailed;
  }
  return change;
}

// Only A to Z are folded, so the bytes of all other characters, UTF-8 sequences included, must
// match exactly.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool NameTaken(const std::string& name, const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameMacroName(n, name); });
}

// A refusal carries only the result: index stays 0, and name and guid stay empty.
MacroListChange Refused(MacroListResult result) {
  MacroListChange change;
  change.result = result;
  return change;
}

}  // namespace

// The switch names every enumerator and has no default, so "unknown" is reached only for a value
// outside them.
const char* Describe(MacroListResult result) {
  switch (result) {
    case MacroListResult::kOk: return "ok";
    case MacroListResult::kLimitReached: return "50 macros already";
    case MacroListResult::kNoSuchMacro: return "no such macro";
    case MacroListResult::kNameEmpty: return "empty name";
    case MacroListResult::kNameInUse: return "name in use";
    case MacroListResult::kListUnreadable: return "macro list unreadable";
    case MacroListResult::kWriteFailed: return "write failed";
    case MacroListResult::kNoIdentifier: return "no free identifier";
    case MacroListResult::kSourceUnreadable: return "file unreadable";
    case MacroListResult::kSourceTooLarge: return "file too large";
    case MacroListResult::kNotAMacroFile: return "not a macro file";
  }
  return "unknown";
}

// Folding never changes a length, so strings of unequal length can never match.
bool SameMacroName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// all_of over an empty range is true, so "" is blank, and so is "  \t"; any character outside
// these six makes the name non-blank.
bool IsBlankMacroName(std::string_view name) {
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; });
}

// Counts up until a name is free, which must happen since names is finite. With "Macro_1" and
// "macro_3" taken, the result is "macro_2".
std::string FreeDefaultMacroName(const std::vector<std::string>& names) {
  for (size_t number = 1;; ++number) {
    std::string name = "macro_" + std::to_string(number);
    if (!NameTaken(name, names)) return name;
  }
}

// The suffix goes on `wanted` unchanged: with "jump" and "Jump(1)" taken, wanted "Jump" gives
// "Jump(2)".
std::string FreeMacroNameVariant(const std::string& wanted, const std::vector<std::string>& names) {
  if (!NameTaken(wanted, names)) return wanted;
  for (size_t number = 1;; ++number) {
    std::string name = wanted + "(" + std::to_string(number) + ")";
    if (!NameTaken(name, names)) return name;
  }
}

MacroListChange AddMacro(const std::string& dataFolder) {
  ListDocument document;
  if (const MacroListResult read = ReadListDocument(dataFolder, document); read != MacroListResult::kOk) {
    return Refused(read);
  }
  // The limit counts every element, unusable ones included, since they keep their positions.
  if (document.Count() >= kMacroLimit) return Refused(MacroListResult::kLimitReached);
  const std::string guid = NewIdentifier(dataFolder, document);
  const std::optional<std::string> path = MacroFilePath(dataFolder, guid);
  // Checked before anything is written, so a refusal here leaves both the folder and the list
  // untouched.
  if (!path) return Refused(MacroListResult::kNoIdentifier);
  // The name is chosen only against the listed names, without regard to case.
  const std::string name = FreeDefaultMacroName(document.Names());
  // The file first: an entry must never name a file that is not there when
  // a later write fails half-way.
  if (!WriteMacroFile(dataFolder, name, guid, {})) return Refused(MacroListResult::kWriteFailed);
  return AppendEntry(dataFolder, document, name, guid, *path);
}

MacroListChange RenameMacro(const std::string& dataFolder, size_t index, const std::string& name) {
  ListDocument document;
  if (const MacroListResult read = ReadListDocument(dataFolder, document); read != MacroListResult::kOk) {
    return Refused(read);
  }
  MacroListChange change;
  std::string oldName;
  // `index` is a raw list position; an unusable element there is refused rather than skipped.
  if (!UsableEntry(document, index, oldName, change.guid)) return Refused(MacroListResult::kNoSuchMacro);
  change.index = index;
  change.name = oldName;
  if (IsBlankMacroName(name)) {
    // Refusals after the entry was found still report its index, guid and old name.
    change.result = MacroListResult::kNameEmpty;
    return change;
  }
  // Every name counts, this macro's own included.
  if (NameTaken(name, document.Names())) {
    // Even a change of case alone, such as "Jump" to "JUMP", is refused here.
    change.result = MacroListResult::kNameInUse;
    return change;
  }
  // UsableEntry has just shown that the element exists and is an object. Only "MacroName" is
  // replaced; its other members stay.
  document.Info()[static_cast<Json::ArrayIndex>(index)]["MacroName"] = name;
  if (!WriteListDocument(dataFolder, document)) {
    change.result = MacroListResult::kWriteFailed;
    return change;
  }
  // Set only after the write, so a failed rename reports the old name.
  change.name = name;
  return change;
}

MacroListChange DeleteMacro(const std::string& dataFolder, size_t index) {
  ListDocument document;
  if (const MacroListResult read = ReadListDocument(dataFolder, document); read != MacroListResult::kOk) {
    return Refused(read);
  }
  // Unlike rename and export, any element can be deleted, unusable ones included; their name and
  // guid come from StringOf.
  if (index >= document.Count()) return Refused(MacroListResult::kNoSuchMacro);
  MacroListChange change;
  change.index = index;
  change.name = json_access::StringOf(*document.Element(index), "MacroName");
  change.guid = json_access::StringOf(*document.Element(index), "Guid");
  // Asked before the removal, with this position excluded, so a file that two entries share
  // survives the delete.
  const bool fileShared = document.ListsGuid(change.guid, index);
  Json::Value removed;
  // Every later element moves down one place, which is why key codes playing later macros must be
  // renumbered.
  document.Info().removeIndex(static_cast<Json::ArrayIndex>(index), &removed);
  if (!WriteListDocument(dataFolder, document)) {
    change.result = MacroListResult::kWriteFailed;
    return change;
  }
  // Only now the file: had the list not been written, the entry would name a
  // file that is gone.
  if (!fileShared) {
    // Removal is best effort: a failure is only logged, and the result stays kOk because the list
    // is already written.
    if (const std::optional<std::string> path = MacroFilePath(dataFolder, change.guid)) RemoveFile(*path);
  }
  return change;
}

MacroListChange ImportMacro(const std::string& dataFolder, const std::string& sourcePath) {
  std::string bytes;
  // The source is read and checked before the list, so a bad file changes nothing. Its bytes are
  // kept exactly as read for the byte-for-byte copy.
  const FileReadResult read = ReadRegularFile(sourcePath, kMacroImportLimit, bytes);
  if (read == FileReadResult::kTooLarge) return Refused(MacroListResult::kSourceTooLarge);
  if (read != FileReadResult::kOk) return Refused(MacroListResult::kSourceUnreadable);
  Json::Value source;
  if (!ParseJsonText(bytes, source)) return Refused(MacroListResult::kNotAMacroFile);
  const Json::Value* events = json_access::Member(source, "Events");
  if (events == nullptr || !events->isArray()) return Refused(MacroListResult::kNotAMacroFile);

  ListDocument document;
  if (const MacroListResult list = ReadListDocument(dataFolder, document); list != MacroListResult::kOk) {
    return Refused(list);
  }
  if (document.Count() >= kMacroLimit) return Refused(MacroListResult::kLimitReached);
  const std::string guid = NewIdentifier(dataFolder, document);
  const std::optional<std::string> path = MacroFilePath(dataFolder, guid);
  if (!path) return Refused(MacroListResult::kNoIdentifier);
  const std::vector<std::string> names = document.Names();
  const std::string wanted = json_access::StringOf(source, "MacroName");
  // A blank source name falls back to the default name; otherwise the file's own name is used,
  // with a suffix when it is taken.
  const std::string name =
      IsBlankMacroName(wanted) ? FreeDefaultMacroName(names) : FreeMacroNameVariant(wanted, names);
  // The new identifier names no existing file, so nothing is overwritten.
  if (!WriteFileAtomically(*path, bytes)) return Refused(MacroListResult::kWriteFailed);
  return AppendEntry(dataFolder, document, name, guid, *path);
}

MacroListResult ExportMacro(const std::string& dataFolder, size_t index, const std::string& targetPath) {
  ListDocument document;
  if (const MacroListResult read = ReadListDocument(dataFolder, document); read != MacroListResult::kOk) {
    return read;
  }
  std::string name;
  std::string guid;
  // Index and usability are checked as in RenameMacro; a guid that MacroFilePath refuses also
  // counts as no such macro.
  if (!UsableEntry(document, index, name, guid)) return MacroListResult::kNoSuchMacro;
  const std::optional<std::string> path = MacroFilePath(dataFolder, guid);
  if (!path) return MacroListResult::kNoSuchMacro;
  std::string bytes;
  const FileReadResult read = ReadRegularFile(*path, kMacroFileLimit, bytes);
  // A macro that was added but never saved has no file yet, so a file with no events and this
  // entry's name and guid is made instead. Any other read failure stops the export.
  if (read == FileReadResult::kMissing) {
    Json::Value root(Json::objectValue);
    root["MacroName"] = name;
    root["Guid"] = guid;
    root["Events"] = Json::Value(Json::arrayValue);
    root["Version"] = kMacroFileVersion;
    bytes = StyledJsonText(root);
  } else if (read != FileReadResult::kOk) {
    DebugLogF("macro export: %s: %s", path->c_str(), Describe(read));
    return MacroListResult::kSourceUnreadable;
  }
  return WriteFileAtomically(targetPath, bytes) ? MacroListResult::kOk : MacroListResult::kWriteFailed;
}

// ---- Keys that play macros ----

namespace {

// The assignment type bytes of the codes that play a macro; both carry the macro index as their
// first parameter.
constexpr uint8_t kMacroCodeType = 0x70;
constexpr uint8_t kMacroRepeatCodeType = 0x71;

// The code after macro `deleted` was removed: `replacement` when it played
// that macro, the same macro at its new index when it played a later one,
// otherwise unchanged.
uint32_t RenumberCode(uint32_t code, size_t deleted, uint32_t replacement) {
  // With macro 2 deleted, a code playing 1 stays, one playing 2 becomes `replacement`, and one
  // playing 5 is rebuilt with index 4, keeping its type and second parameter. index is above
  // deleted on that path, so index - 1 cannot wrap.
  if (!PlaysMacro(code)) return code;
  const size_t index = AssignmentParam1(code);
  if (index == deleted) return replacement;
  if (index < deleted) return code;
  return MakeAssignment(AssignmentType(code), static_cast<uint8_t>(index - 1), AssignmentParam2(code));
}

}  // namespace

bool PlaysMacro(uint32_t code) {
  const uint8_t type = AssignmentType(code);
  return type == kMacroCodeType || type == kMacroRepeatCodeType;
}

bool PlaysMacro(uint32_t code, size_t macroIndex) {
  return PlaysMacro(code) && AssignmentParam1(code) == macroIndex;
}

// Codes are masked with kAssignmentMask first, so bits outside the mask never affect the test.
bool AnyKeyPlaysMacro(const std::vector<KeyRecord>& keys, size_t macroIndex) {
  return std::any_of(keys.begin(), keys.end(),
                     [&](const KeyRecord& key) { return PlaysMacro(key.assignment & kAssignmentMask, macroIndex); });
}

// The default code is renumbered first, with 0 as its replacement, because its result is the
// replacement for a current code that played the deleted macro. For example, when macro 3 is
// deleted, a key whose default and current code both play 3 ends with both at 0. A key with
// default A that currently plays 3 gets A back.
KeyRenumbering RenumberKeysAfterMacroDelete(const std::vector<KeyRecord>& keys, size_t deletedIndex) {
  KeyRenumbering result;
  result.keys = keys;
  for (KeyRecord& key : result.keys) {
    const uint32_t defaultCode = RenumberCode(key.defaultAssignment & kAssignmentMask, deletedIndex, 0);
    const uint32_t code = RenumberCode(key.assignment & kAssignmentMask, deletedIndex, defaultCode);
    // The comparison is with the stored, unmasked values, so any difference from the masked,
    // renumbered code counts as a change.
    if (defaultCode != key.defaultAssignment || code != key.assignment) result.changed = true;
    key.defaultAssignment = defaultCode;
    key.assignment = code;
  }
  return result;
}

// ---- Rows ----

namespace {

// A missing selection and one past the end both count as none.
bool Valid(const std::vector<MacroEvent>& rows, std::optional<size_t> selected) {
  return selected.has_value() && *selected < rows.size();
}

// Moves row `from` to `to`, shifting the rows between.
RowEdit MoveRow(std::vector<MacroEvent>& rows, size_t from, size_t to) {
  // The row is copied before the erase. `to` indexes the shortened vector, which for these callers
  // is also its final place: ABCD moved from 1 to 3 gives ACD, then ACDB.
  const MacroEvent row = rows[from];
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(from));
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(to), row);
  return {true, to};
}

}  // namespace

RowEdit MoveRowUp(std::vector<MacroEvent>& rows, std::optional<size_t> selected) {
  if (!Valid(rows, selected)) return {false, std::nullopt};
  // At the edge nothing moves, but the selection is kept, whereas the invalid case clears it.
  if (*selected == 0) return {false, selected};
  return MoveRow(rows, *selected, *selected - 1);
}

RowEdit MoveRowDown(std::vector<MacroEvent>& rows, std::optional<size_t> selected) {
  if (!Valid(rows, selected)) return {false, std::nullopt};
  // The selected row is already the last one.
  if (*selected + 1 >= rows.size()) return {false, selected};
  return MoveRow(rows, *selected, *selected + 1);
}

RowEdit MoveRowTop(std::vector<MacroEvent>& rows, std::optional<size_t> selected) {
  if (!Valid(rows, selected)) return {false, std::nullopt};
  if (*selected == 0) return {false, selected};
  return MoveRow(rows, *selected, 0);
}

RowEdit MoveRowBottom(std::vector<MacroEvent>& rows, std::optional<size_t> selected) {
  if (!Valid(rows, selected)) return {false, std::nullopt};
  if (*selected + 1 >= rows.size()) return {false, selected};
  return MoveRow(rows, *selected, rows.size() - 1);
}

RowEdit DeleteRow(std::vector<MacroEvent>& rows, std::optional<size_t> selected) {
  if (!Valid(rows, selected)) return {false, std::nullopt};
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(*selected));
  if (rows.empty()) return {true, std::nullopt};
  // The next row takes the deleted row's index; at the end, the new last row is selected. Deleting
  // row 2 of 3 selects row 1.
  return {true, std::min(*selected, rows.size() - 1)};
}

RowEdit DeleteAllRows(std::vector<MacroEvent>& rows) {
  // Reports a change only when there was something to clear.
  const bool changed = !rows.empty();
  rows.clear();
  return {changed, std::nullopt};
}

std::optional<MacroEvent> MouseEventForInsert(uint16_t message, int variant, int64_t distance, uint32_t delay) {
  MacroEvent event;
  // The delay is clamped once for every kind of event, so the branches below never touch it.
  event.delay = std::min(delay, kLargestRowDelay);
  if (message >= 0x201 && message <= 0x208) {
    // The table row supplies the type and button. Its type byte carries the down flag in the high
    // bit, so a byte of 0x81 would give type 1, down.
    const std::optional<size_t> row = MouseEventRowOfMessage(message, 0);
    if (!row) return std::nullopt;
    const MouseEventRow& entry = MouseEventTable()[*row];
    event.type = entry.typeByte & 0x7F;
    event.button = entry.button;
    event.down = (entry.typeByte & 0x80) != 0;
    return event;
  }
  if (message == 0x20B || message == 0x20C) {
    // The variant picks the X button and the message picks the direction: 0x20B with variant 1
    // gives button 0x08, down.
    if (variant != 0 && variant != 1) return std::nullopt;
    event.type = kEventMouseButton;
    event.button = variant == 0 ? 0x10 : 0x08;
    event.down = message == 0x20B;
    return event;
  }
  if (message == 0x200) {
    // Variants 0 and 2 (left, up) set down and variants 1 and 3 do not; the X or Y type follows
    // whether the variant is below 2. A distance of 300 is stored as 255, and -5 as 0.
    if (variant < 0 || variant > 3) return std::nullopt;
    event.type = variant < 2 ? kEventMouseMoveX : kEventMouseMoveY;
    event.down = variant == 0 || variant == 2;
    event.button = static_cast<int>(std::clamp<int64_t>(distance, 0, 255));
    return event;
  }
  return std::nullopt;
}

RowEdit InsertRow(std::vector<MacroEvent>& rows, std::optional<size_t> selected, const MacroEvent& event,
                  InsertPlace place) {
  // With 3 rows and row 1 selected, an insert after goes to 2 and an insert before goes to 1.
  // Without a valid selection, an insert after goes to 1 on a non-empty list, and every other case
  // goes to 0.
  size_t at = 0;
  if (Valid(rows, selected)) {
    at = place == InsertPlace::kAfter ? *selected + 1 : *selected;
  } else if (!rows.empty() && place == InsertPlace::kAfter) {
    at = 1;
  }
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), event);
  // The inserted row's position becomes the selection, and changed is always true.
  return {true, at};
}

// For example, "70000" parses to 70000 and is stored as 65535.
uint32_t ParseRowDelay(std::string_view text) { return std::min(ParseDelayText(text), kLargestRowDelay); }

bool SetRowDelay(std::vector<MacroEvent>& rows, size_t row, std::string_view text) {
  if (row >= rows.size()) return false;
  const uint32_t delay = ParseRowDelay(text);
  // A delay equal to the current one returns false, so entering the same value again is not
  // reported as a change.
  if (rows[row].delay == delay) return false;
  rows[row].delay = delay;
  return true;
}

}  // namespace ririr::macro
