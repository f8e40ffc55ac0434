// Editing the macros of a data folder: the list operations on "macro.config"
// and the macro files (add, rename, delete, import, export), the renumbering
// of the keys that play macros after a delete, and the row operations on a
// macro's event list. No user interface: the macro panel calls these and
// shows the results.
//
// Every list operation reads "macro.config" afresh and writes it back at once
// (atomically). The list is kept as it is on disk, elements that cannot be
// used included, so that macro indexes stored in key assignments keep
// pointing at the same macros. The files are changed in an order that keeps
// list and files consistent when a write fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "macro/macro_event.h"
#include "profile/profile_records.h"

namespace ririr::macro {

// The most macros a data folder takes through adding or importing.
inline constexpr size_t kMacroLimit = 50;
// The largest file an import takes.
inline constexpr size_t kMacroImportLimit = 1024 * 1024;
// The longest pause a row can hold in the editor (16 bits of milliseconds).
inline constexpr uint32_t kLargestRowDelay = 0xFFFF;

enum class MacroListResult {
  kOk,
  kLimitReached,     // the list holds 50 macros already
  kNoSuchMacro,      // the index names no element of the list
  kNameEmpty,        // the new name is empty or white space only
  kNameInUse,        // another macro has this name (without regard to case)
  kListUnreadable,   // "macro.config" exists but cannot be read; nothing was changed
  kWriteFailed,      // a file could not be written; list and files are as before
  kNoIdentifier,     // no free identifier could be made
  kSourceUnreadable, // import: the file is missing, unreadable or not a regular file
  kSourceTooLarge,   // import: the file is larger than kMacroImportLimit
  kNotAMacroFile,    // import: not JSON, or no "Events" array
};

// A short lower-case description of the result for log lines.
const char* Describe(MacroListResult result);

// What an operation did to the list.
struct MacroListChange {
  MacroListResult result = MacroListResult::kOk;
  size_t index = 0;  // the macro index of the entry added, renamed or deleted
  std::string name;  // its name (after the change)
  std::string guid;  // its identifier
};

// Names compare without regard to case (ASCII letters; other characters
// compare as they are).
bool SameMacroName(std::string_view a, std::string_view b);

// True when the name is empty after trimming white space at both ends.
bool IsBlankMacroName(std::string_view name);

// The first of "macro_1", "macro_2", … that no name in `names` equals
// without regard to case.
std::string FreeDefaultMacroName(const std::vector<std::string>& names);

// `wanted` when no name in `names` equals it (without regard to case),
// otherwise the first free of "wanted(1)", "wanted(2)", ….
std::string FreeMacroNameVariant(const std::string& wanted, const std::vector<std::string>& names);

// Adds a macro at the end of the list: a new identifier (MakeTimestampId,
// naming no file in the folder and no entry of the list) and the first free
// default name. Writes an empty macro file first, then the list; when the
// list cannot be written the new file is removed again. Refused at 50 macros.
MacroListChange AddMacro(const std::string& dataFolder);

// Renames the macro at `index`. An empty or blank name is refused, and so is
// a name that any macro of the list — this one included — has already,
// compared without regard to case. The macro file keeps its old "MacroName"
// until it is saved again.
MacroListChange RenameMacro(const std::string& dataFolder, size_t index, const std::string& name);

// Removes the macro at `index` from the list, then — only when the list was
// written — its file (unless another entry names the same file). The
// result's index is the removed position; keys that play macros must be
// renumbered with RenumberKeysAfterMacroDelete.
MacroListChange DeleteMacro(const std::string& dataFolder, size_t index);

// Imports a macro file: refused, changing nothing, when the file is larger
// than kMacroImportLimit, is not JSON or has no "Events" array, or when the
// list holds 50 macros. The file is copied byte for byte to a new identifier
// (never over an existing file) and listed under its own "MacroName" when
// that is a usable name — else under the first free default name — made
// free with FreeMacroNameVariant. The copy is removed again when the list
// cannot be written.
MacroListChange ImportMacro(const std::string& dataFolder, const std::string& sourcePath);

// Copies the saved file of the macro at `index` to `targetPath` (atomically,
// the saved state, not unsaved edits). A macro that was never saved is
// exported as a macro file without events.
MacroListResult ExportMacro(const std::string& dataFolder, size_t index, const std::string& targetPath);

// Whether a code plays a macro (type 0x70 or 0x71), and which one.
bool PlaysMacro(uint32_t code);
bool PlaysMacro(uint32_t code, size_t macroIndex);

// Whether any key's current code plays macro `macroIndex`.
bool AnyKeyPlaysMacro(const std::vector<KeyRecord>& keys, size_t macroIndex);

struct KeyRenumbering {
  std::vector<KeyRecord> keys;
  bool changed = false;
};

// The key list after macro `deletedIndex` was removed from the list: a key
// whose code plays that macro gets its default code back; a code that plays
// a later macro plays the same macro at its new index (index − 1). Default
// codes that play macros are renumbered the same way, and one that played
// the deleted macro becomes "none" (0), so that no code is left pointing at
// the macro that moved into the deleted place.
KeyRenumbering RenumberKeysAfterMacroDelete(const std::vector<KeyRecord>& keys, size_t deletedIndex);

// ---- Rows of a macro (its event list) and the selected row ----

struct RowEdit {
  bool changed = false;               // the rows changed
  std::optional<size_t> selection;    // the selected row afterwards
};

// Moves the selected row one up, one down, to the top, to the bottom; it
// stays selected. Nothing changes without a selection, with one out of
// range, or when the row is already at that end.
RowEdit MoveRowUp(std::vector<MacroEvent>& rows, std::optional<size_t> selected);
RowEdit MoveRowDown(std::vector<MacroEvent>& rows, std::optional<size_t> selected);
RowEdit MoveRowTop(std::vector<MacroEvent>& rows, std::optional<size_t> selected);
RowEdit MoveRowBottom(std::vector<MacroEvent>& rows, std::optional<size_t> selected);

// Removes the selected row; the row that takes its place (or, at the end,
// the one before it) becomes selected. Nothing changes without a valid
// selection.
RowEdit DeleteRow(std::vector<MacroEvent>& rows, std::optional<size_t> selected);

// Removes every row and clears the selection.
RowEdit DeleteAllRows(std::vector<MacroEvent>& rows);

// The mouse event a message inserts by hand:
//   0x201 … 0x208 (left, right, middle down / up): the row of the mouse event
//     table for that message;
//   0x20B / 0x20C (X button down / up): variant 0 forward (0x10), 1 back (0x08);
//   0x200 (move): variant 0 left, 1 right, 2 up, 3 down; "Button" = the
//     distance, clamped to 0 … 255 (the device holds one byte; wrapping would
//     turn a long move into a short one).
// Nothing for any other message or variant.
std::optional<MacroEvent> MouseEventForInsert(uint16_t message, int variant, int64_t distance, uint32_t delay);

enum class InsertPlace { kAfter, kBefore };

// Inserts `event` after (or before) the selected row and selects it. Without
// a selection it goes to position 1 (after) or 0 (before); into an empty
// list at 0. A selection out of range counts as none.
RowEdit InsertRow(std::vector<MacroEvent>& rows, std::optional<size_t> selected, const MacroEvent& event,
                  InsertPlace place = InsertPlace::kAfter);

// The delay an edit's text stands for: the number at its head (ParseDelayText:
// empty or no digits → 0), above 65535 → 65535.
uint32_t ParseRowDelay(std::string_view text);

// Sets the delay of row `row` from its edit's text (ParseRowDelay). True
// when the row changed; nothing happens for a row out of range.
bool SetRowDelay(std::vector<MacroEvent>& rows, size_t row, std::string_view text);

}  // namespace ririr::macro
