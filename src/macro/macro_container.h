// The device macro container: what the mouse and the keyboard take with
// their macro-write command (and the mouse with its recoil-table write).
// All numbers are 16-bit little-endian:
//
//   0   AA 55
//   2   total length L of the container in bytes
//   4   number of records k
//   6   10 zero bytes
//   16  k record offsets, each from the start of the container
//   ... the records in order: event count e, two zero bytes, e events of
//       four bytes each in device form (EventToDevice)
//
// so that L = 16 + 6k + 4 * (sum of all e).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "macro/macro_event.h"

namespace ririr::macro {

using MacroRecord = std::vector<MacroEvent>;

inline constexpr size_t kContainerHeaderSize = 16;
inline constexpr size_t kLargestContainer = 0xFFFF;
// Device memory comes in units of 128 bytes (information byte 6).
inline constexpr size_t kMacroMemoryUnit = 128;

// The length L a container of these records has, counted without overflow.
size_t ContainerLength(const std::vector<MacroRecord>& records);

// The container of the records in order. Nothing when it cannot be
// represented: a length above 65535 bytes (which also bounds the records
// and the events of one record) would be written modulo 65536 and make the
// device read a different container.
std::optional<std::vector<uint8_t>> BuildMacroContainer(const std::vector<MacroRecord>& records);

// The macro memory of a device whose information byte 6 is `capacityUnits`.
constexpr size_t MacroCapacity(uint8_t capacityUnits) { return kMacroMemoryUnit * capacityUnits; }

// How many four-byte events a container of `length` bytes is over a memory
// of `capacity` bytes: ((length - capacity) / 4) + 1 when it does not fit,
// 0 when it does.
constexpr size_t MacroOverflowCount(size_t length, size_t capacity) {
  return length > capacity ? (length - capacity) / 4 + 1 : 0;
}

// The records of the macros at these macro indexes (positions in
// "MacroInfo" of the data folder's "macro.config"), in the order given, each
// with the events of its file. An index outside the list is left out; an
// entry that is not usable (no string "Guid", or one that is not a plain
// file name) and a missing or unreadable macro file give a record without
// events, so that the records stay in step with the indexes.
std::vector<MacroRecord> LoadMacroRecords(const std::string& dataFolder, const std::vector<int>& macroIndexes);

}  // namespace ririr::macro
