// The macro list and macro files come from the user's folder and from
// imported files: whatever bytes they hold must load without a crash, an
// exception or a read out of bounds, and the events read must always make a
// device container that is either refused or walks back to the same events.
//
// The input is used at once as "macro.config" and as the macro file of
// every identifier it names (when that is a plain file name), and the
// macros are loaded by every index of the list and a few beyond it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/private_folder.h"
#include "macro/macro_container.h"
#include "macro/macro_files.h"
#include "macro/mouse_events.h"
#include "platform/atomic_file.h"
#include "profile/json_file.h"

namespace {

using namespace ririr::macro;

const std::string& Folder() { return ririr::fuzz::PrivateFolder("macro"); }

size_t Le16(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<size_t>(bytes[at] | (bytes[at + 1] << 8));
}

// The container must say what it holds: its length, and per record the
// events in device form at the offset it names.
void CheckContainer(const std::vector<MacroRecord>& records) {
  const std::optional<std::vector<uint8_t>> container = BuildMacroContainer(records);
  const size_t length = ContainerLength(records);
  if (!container) {
    if (length <= kLargestContainer) std::abort();
    return;
  }
  if (container->size() != length || Le16(*container, 2) != length || Le16(*container, 4) != records.size()) {
    std::abort();
  }
  for (size_t r = 0; r < records.size(); ++r) {
    const size_t at = Le16(*container, kContainerHeaderSize + 2 * r);
    if (at + 4 + 4 * records[r].size() > container->size() || Le16(*container, at) != records[r].size()) {
      std::abort();
    }
    for (size_t e = 0; e < records[r].size(); ++e) {
      const std::array<uint8_t, 4> device = EventToDevice(records[r][e]);
      for (size_t b = 0; b < 4; ++b) {
        if ((*container)[at + 4 + 4 * e + b] != device[b]) std::abort();
      }
    }
  }
  (void)MacroOverflowCount(length, MacroCapacity(16));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (Folder().empty()) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  ririr::fuzz::ClearPrivateFolder(Folder());
  ririr::WriteFileAtomically(MacroListPath(Folder()), text);

  const std::vector<MacroListEntry> list = ReadMacroList(Folder());
  const std::vector<std::string> guids = ReadMacroGuids(Folder());
  if (list.size() > guids.size()) std::abort();
  for (const MacroListEntry& entry : list) {
    if (entry.position >= guids.size() || guids[entry.position] != entry.guid) std::abort();
  }
  for (const std::string& guid : guids) {
    if (const std::optional<std::string> path = MacroFilePath(Folder(), guid)) {
      ririr::WriteFileAtomically(*path, text);
    }
  }

  // The input read as a macro file, each event named and converted.
  const std::vector<MacroEvent> events = ReadMacroFileEvents(MacroListPath(Folder()));
  for (const MacroEvent& event : events) {
    (void)MouseEventLabel(event);
    if (EventFromJson(EventToJson(event)) != event) std::abort();
  }

  std::vector<int> indexes;
  for (size_t i = 0; i < guids.size() && i < 8; ++i) indexes.push_back(static_cast<int>(i));
  indexes.push_back(-1);
  indexes.push_back(static_cast<int>(guids.size()));
  const std::vector<MacroRecord> records = LoadMacroRecords(Folder(), indexes);
  if (records.size() != std::min<size_t>(guids.size(), 8)) std::abort();
  CheckContainer(records);
  CheckContainer({events});

  // What was read can be written again and reads back the same.
  if (!list.empty() && MacroFilePath(Folder(), list.front().guid)) {
    if (WriteMacroFile(Folder(), list.front().name, list.front().guid, events) &&
        ReadMacroEvents(Folder(), list.front().guid) != events) {
      std::abort();
    }
  }
  // Names that are not UTF-8 are written with replacement characters, so
  // the list is compared with what a second write reads back.
  if (WriteMacroList(Folder(), list)) {
    const std::vector<MacroListEntry> again = ReadMacroList(Folder());
    if (again.size() != list.size()) std::abort();
    if (WriteMacroList(Folder(), again) && ReadMacroList(Folder()) != again) std::abort();
  }
  return 0;
}
