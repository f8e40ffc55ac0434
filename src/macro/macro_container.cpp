/*
 * Builds the byte image of the device macro container and loads the records that go into it.
 * ContainerLength sums the sizes first, so BuildMacroContainer refuses an image too long for 16
 * bits before allocating anything. It then fills a zeroed buffer with the header, the offset table
 * and each record in turn. LoadMacroRecords turns macro indexes into records through a data
 * folder's macro list and files.
 */
#include "macro/macro_container.h"

#include "macro/macro_files.h"

namespace ririr::macro {
namespace {

constexpr size_t kRecordHeaderSize = 4;  // event count, two zero bytes
constexpr size_t kEventSize = 4;
constexpr size_t kOffsetSize = 2;

// Writes the low byte first. Values stay within 0xFFFF because longer containers were already
// refused; for example, 300 (0x012C) is written as 2C 01.
void PutLe16(std::vector<uint8_t>& bytes, size_t at, size_t value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

size_t ContainerLength(const std::vector<MacroRecord>& records) {
  // Each record adds at least six bytes and each event four, so the sum of
  // the sizes of vectors that exist in memory cannot overflow a size_t.
  size_t length = kContainerHeaderSize;
  for (const MacroRecord& record : records) {
    length += kOffsetSize + kRecordHeaderSize + kEventSize * record.size();
  }
  return length;
}

std::optional<std::vector<uint8_t>> BuildMacroContainer(const std::vector<MacroRecord>& records) {
  const size_t length = ContainerLength(records);
  if (length > kLargestContainer) return std::nullopt;

  // The buffer starts zeroed, so the ten reserved header bytes and the two zero bytes of each
  // record header need no writes.
  std::vector<uint8_t> bytes(length, 0);
  bytes[0] = 0xAA;
  bytes[1] = 0x55;
  PutLe16(bytes, 2, length);
  PutLe16(bytes, 4, records.size());
  // Records begin after the offset table. With records of 1 and 3 events, the offsets are 20 and
  // 28, and the last event ends at byte 44, which is L.
  size_t at = kContainerHeaderSize + kOffsetSize * records.size();
  for (size_t r = 0; r < records.size(); ++r) {
    PutLe16(bytes, kContainerHeaderSize + kOffsetSize * r, at);
    PutLe16(bytes, at, records[r].size());
    at += kRecordHeaderSize;
    for (const MacroEvent& event : records[r]) {
      const std::array<uint8_t, 4> device = EventToDevice(event);
      for (uint8_t byte : device) bytes[at++] = byte;
    }
  }
  return bytes;
}

std::vector<MacroRecord> LoadMacroRecords(const std::string& dataFolder, const std::vector<int>& macroIndexes) {
  std::vector<MacroRecord> records;
  if (macroIndexes.empty()) return records;
  const std::vector<std::string> guids = ReadMacroGuids(dataFolder);
  for (int index : macroIndexes) {
    if (index < 0 || static_cast<size_t>(index) >= guids.size()) continue;
    records.push_back(ReadMacroEvents(dataFolder, guids[static_cast<size_t>(index)]));
  }
  return records;
}

}  // namespace ririr::macro
