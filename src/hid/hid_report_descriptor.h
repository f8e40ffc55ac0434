// A HID report-descriptor parser: finds the top-level collections of an
// interface with their usage page and usage, report IDs, report lengths (as
// the Windows HID parser counts them: the longest report of each type plus
// the report-ID byte, 0 when the collection has no report of that type), and
// the main items needed to decode input reports.
//
// Pure code, shared by the hidraw back end and the emulator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ririr {

enum class HidReportType : uint8_t { Input = 0, Output = 1, Feature = 2 };

// One Input, Output or Feature main item, with the global and local state in
// force when it was declared. Usage values (usageMinimum, usageMaximum,
// usages) are usage IDs on the item's usagePage; a usage on another page
// (declared as a 32-bit extended usage) is kept whole, page << 16 | ID, and is
// therefore greater than 0xFFFF.
struct HidMainItem {
  HidReportType type = HidReportType::Input;
  uint8_t reportId = 0;        // 0 when the descriptor declares no report IDs
  uint16_t usagePage = 0;      // page of the first usage, else the global usage page
  uint32_t flags = 0;          // the main item's data bits (bit 0 constant, bit 1 variable, ...)
  uint32_t reportSize = 0;     // bits per field
  uint32_t reportCount = 0;    // number of fields
  int32_t logicalMinimum = 0;  // signed as the item size gives it; a maximum written too
  int32_t logicalMaximum = 0;  // short to be positive is read unsigned when the minimum is >= 0
  uint32_t usageMinimum = 0;   // from Usage Minimum/Maximum, or the lowest/highest listed usage
  uint32_t usageMaximum = 0;
  std::vector<uint32_t> usages;  // usages listed one by one (no range), in order
  uint32_t bitOffset = 0;      // position of the first field in the report, after the ID byte

  bool IsConstant() const { return (flags & 0x01) != 0; }
  bool IsVariable() const { return (flags & 0x02) != 0; }
  bool IsArray() const { return !IsVariable(); }
};

struct HidCollectionInfo {
  uint16_t usagePage = 0;
  uint16_t usage = 0;
  std::vector<uint8_t> reportIds;  // in order of first appearance; empty without report IDs
  uint16_t inputReportLength = 0;
  uint16_t outputReportLength = 0;
  uint16_t featureReportLength = 0;
  std::vector<HidMainItem> items;  // every main item of the collection, in descriptor order

  // True when an input report starting with this byte belongs to the collection
  // (always true for a collection of a descriptor without report IDs).
  bool OwnsReport(uint8_t firstByte) const;
};

struct HidDescriptorInfo {
  bool usesReportIds = false;
  std::vector<HidCollectionInfo> collections;  // top-level collections in descriptor order
};

// Parses a report descriptor. Returns false (and leaves `out` empty) for a
// malformed descriptor: truncated items, unbalanced collections, or state
// beyond sane limits. Never reads outside [data, data + size).
bool ParseReportDescriptor(const uint8_t* data, size_t size, HidDescriptorInfo& out);

// A usage decoded from an input report.
struct HidUsageValue {
  uint16_t usagePage = 0;
  uint16_t usage = 0;
};

// The usages present in an input report of the collection: for array items
// every non-null index mapped into the item's usage range (or list), for
// one-bit variable items every set bit. Usage ID 0 (undefined on every page,
// "no event") is never returned; fields wider than 32 bits are skipped.
// Reports whose first byte is not one of the collection's report IDs yield
// nothing. Never reads past `length`.
std::vector<HidUsageValue> ExtractInputUsages(const HidCollectionInfo& collection,
                                              const uint8_t* report, size_t length);

}  // namespace ririr
