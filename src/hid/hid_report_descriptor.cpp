#include "hid/hid_report_descriptor.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>

namespace ririr {

namespace {

// Item types of the short-item prefix (bits 2..3).
constexpr uint8_t kTypeMain = 0;
constexpr uint8_t kTypeGlobal = 1;
constexpr uint8_t kTypeLocal = 2;

// Main item tags.
constexpr uint8_t kMainInput = 0x8;
constexpr uint8_t kMainOutput = 0x9;
constexpr uint8_t kMainCollection = 0xA;
constexpr uint8_t kMainFeature = 0xB;
constexpr uint8_t kMainEndCollection = 0xC;

// Global item tags.
constexpr uint8_t kGlobalUsagePage = 0x0;
constexpr uint8_t kGlobalLogicalMinimum = 0x1;
constexpr uint8_t kGlobalLogicalMaximum = 0x2;
constexpr uint8_t kGlobalReportSize = 0x7;
constexpr uint8_t kGlobalReportId = 0x8;
constexpr uint8_t kGlobalReportCount = 0x9;
constexpr uint8_t kGlobalPush = 0xA;
constexpr uint8_t kGlobalPop = 0xB;

// Local item tags.
constexpr uint8_t kLocalUsage = 0x0;
constexpr uint8_t kLocalUsageMinimum = 0x1;
constexpr uint8_t kLocalUsageMaximum = 0x2;

constexpr uint8_t kLongItemPrefix = 0xFE;
constexpr uint32_t kCollectionApplication = 0x01;

// Limits that keep a hostile descriptor from exhausting memory or time. The
// report-size and report-count limits are those of the Linux HID core, so
// every device that works under Linux stays within them.
constexpr size_t kMaxDescriptorSize = 0xFFFF;
constexpr size_t kMaxGlobalStackDepth = 16;
constexpr size_t kMaxCollectionDepth = 64;
constexpr size_t kMaxTopLevelCollections = 0xFF;  // numbered with two hex digits in paths
constexpr size_t kMaxLocalUsages = 4096;
constexpr uint32_t kMaxReportSize = 256;
constexpr uint32_t kMaxReportCount = 12288;
// A report, its ID byte included, must have a length that fits 16 bits.
constexpr uint64_t kMaxReportBits = (0xFFFFull - 1) * 8;

struct GlobalState {
  uint16_t usagePage = 0;
  int32_t logicalMinimum = 0;
  int32_t logicalMaximum = 0;
  uint32_t logicalMaximumUnsigned = 0;  // the same item read without sign
  uint32_t reportSize = 0;
  uint32_t reportCount = 0;
  uint8_t reportId = 0;
};

// A usage as declared: 16-bit usages take the usage page in force at the
// main item; 32-bit (extended) usages carry their own page.
struct DeclaredUsage {
  uint32_t value = 0;
  bool extended = false;

  uint32_t Resolve(uint16_t page) const {
    return extended ? value : (static_cast<uint32_t>(page) << 16) | (value & 0xFFFFu);
  }
};

struct LocalState {
  std::vector<DeclaredUsage> usages;
  std::optional<DeclaredUsage> usageMinimum;
  std::optional<DeclaredUsage> usageMaximum;

  void Clear() {
    usages.clear();
    usageMinimum.reset();
    usageMaximum.reset();
  }
};

uint32_t UnsignedData(const uint8_t* data, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) value |= static_cast<uint32_t>(data[i]) << (8 * i);
  return value;
}

int32_t SignedData(const uint8_t* data, size_t size) {
  const uint32_t value = UnsignedData(data, size);
  switch (size) {
    case 1: return static_cast<int8_t>(static_cast<uint8_t>(value));
    case 2: return static_cast<int16_t>(static_cast<uint16_t>(value));
    case 4: return static_cast<int32_t>(value);
    default: return 0;
  }
}

// The logical maximum as the main item uses it. Descriptors often write an
// unsigned maximum in an item too short for it to be positive as a signed
// number (0..255 as "25 FF"); when the signed reading falls below a
// non-negative minimum the unsigned one is meant, as the Linux HID core reads it.
int32_t EffectiveLogicalMaximum(const GlobalState& global) {
  if (global.logicalMaximum < global.logicalMinimum && global.logicalMinimum >= 0 &&
      global.logicalMaximumUnsigned <= static_cast<uint32_t>(INT32_MAX)) {
    return static_cast<int32_t>(global.logicalMaximumUnsigned);
  }
  return global.logicalMaximum;
}

// Usage values are kept as 16-bit usage IDs when they are on the item's
// usage page and as extended usages (page << 16 | ID) otherwise.
uint32_t RelativeUsage(uint32_t full, uint16_t page) {
  return (full >> 16) == page ? (full & 0xFFFFu) : full;
}

HidUsageValue SplitUsage(uint32_t stored, uint16_t page) {
  if (stored > 0xFFFFu) return {static_cast<uint16_t>(stored >> 16), static_cast<uint16_t>(stored)};
  return {page, static_cast<uint16_t>(stored)};
}

class Parser {
 public:
  bool Run(const uint8_t* data, size_t size, HidDescriptorInfo& out);

 private:
  bool Global(uint8_t tag, const uint8_t* data, size_t size);
  bool Local(uint8_t tag, const uint8_t* data, size_t size);
  bool Main(uint8_t tag, const uint8_t* data, size_t size);
  bool AddReportItem(HidReportType type, uint32_t flags);
  void Finish(HidDescriptorInfo& out);

  GlobalState global_;
  std::vector<GlobalState> stack_;
  LocalState local_;
  bool usesReportIds_ = false;
  size_t depth_ = 0;
  std::optional<size_t> current_;  // top-level collection being filled
  std::vector<HidCollectionInfo> collections_;
  // Bits declared so far per report type and report ID (0 without IDs).
  std::array<std::map<uint8_t, uint64_t>, 3> reportBits_;
};

bool Parser::Run(const uint8_t* data, size_t size, HidDescriptorInfo& out) {
  size_t pos = 0;
  while (pos < size) {
    const uint8_t prefix = data[pos];
    if (prefix == kLongItemPrefix) {
      // Long item: prefix, data size, tag, data. No long item tags are
      // defined, so they are checked for length and skipped.
      if (size - pos < 3) return false;
      const size_t dataSize = data[pos + 1];
      if (size - pos - 3 < dataSize) return false;
      pos += 3 + dataSize;
      continue;
    }
    const size_t itemSize = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
    if (size - pos - 1 < itemSize) return false;
    const uint8_t* itemData = data + pos + 1;
    const auto type = static_cast<uint8_t>((prefix >> 2) & 0x03);
    const auto tag = static_cast<uint8_t>(prefix >> 4);
    bool ok = true;
    switch (type) {
      case kTypeMain: ok = Main(tag, itemData, itemSize); break;
      case kTypeGlobal: ok = Global(tag, itemData, itemSize); break;
      case kTypeLocal: ok = Local(tag, itemData, itemSize); break;
      default: break;  // reserved item type: ignored
    }
    if (!ok) return false;
    pos += 1 + itemSize;
  }
  if (depth_ != 0) return false;  // a collection was left open
  Finish(out);
  return true;
}

bool Parser::Global(uint8_t tag, const uint8_t* data, size_t size) {
  switch (tag) {
    case kGlobalUsagePage:
      global_.usagePage = static_cast<uint16_t>(UnsignedData(data, size));
      return true;
    case kGlobalLogicalMinimum:
      global_.logicalMinimum = SignedData(data, size);
      return true;
    case kGlobalLogicalMaximum:
      global_.logicalMaximum = SignedData(data, size);
      global_.logicalMaximumUnsigned = UnsignedData(data, size);
      return true;
    case kGlobalReportSize:
      global_.reportSize = UnsignedData(data, size);
      return global_.reportSize <= kMaxReportSize;
    case kGlobalReportCount:
      global_.reportCount = UnsignedData(data, size);
      return global_.reportCount <= kMaxReportCount;
    case kGlobalReportId: {
      const uint32_t id = UnsignedData(data, size);
      if (id == 0 || id > 0xFF) return false;
      global_.reportId = static_cast<uint8_t>(id);
      usesReportIds_ = true;
      return true;
    }
    case kGlobalPush:
      if (stack_.size() >= kMaxGlobalStackDepth) return false;
      stack_.push_back(global_);
      return true;
    case kGlobalPop:
      if (stack_.empty()) return false;
      global_ = stack_.back();
      stack_.pop_back();
      return true;
    default:
      return true;  // physical range, units: not needed here
  }
}

bool Parser::Local(uint8_t tag, const uint8_t* data, size_t size) {
  const DeclaredUsage usage{UnsignedData(data, size), size == 4};
  switch (tag) {
    case kLocalUsage:
      if (local_.usages.size() >= kMaxLocalUsages) return false;
      local_.usages.push_back(usage);
      return true;
    case kLocalUsageMinimum:
      local_.usageMinimum = usage;
      return true;
    case kLocalUsageMaximum:
      local_.usageMaximum = usage;
      return true;
    default:
      return true;  // designators, strings, delimiters: not needed here
  }
}

bool Parser::Main(uint8_t tag, const uint8_t* data, size_t size) {
  bool ok = true;
  switch (tag) {
    case kMainInput: ok = AddReportItem(HidReportType::Input, UnsignedData(data, size)); break;
    case kMainOutput: ok = AddReportItem(HidReportType::Output, UnsignedData(data, size)); break;
    case kMainFeature: ok = AddReportItem(HidReportType::Feature, UnsignedData(data, size)); break;
    case kMainCollection: {
      if (depth_ >= kMaxCollectionDepth) return false;
      if (depth_ == 0 && UnsignedData(data, size) == kCollectionApplication) {
        if (collections_.size() >= kMaxTopLevelCollections) return false;
        uint32_t usage = 0;
        if (!local_.usages.empty()) {
          usage = local_.usages.front().Resolve(global_.usagePage);
        } else if (local_.usageMinimum) {
          usage = local_.usageMinimum->Resolve(global_.usagePage);
        } else {
          usage = static_cast<uint32_t>(global_.usagePage) << 16;
        }
        HidCollectionInfo collection;
        collection.usagePage = static_cast<uint16_t>(usage >> 16);
        collection.usage = static_cast<uint16_t>(usage);
        collections_.push_back(std::move(collection));
        current_ = collections_.size() - 1;
      }
      ++depth_;
      break;
    }
    case kMainEndCollection:
      if (depth_ == 0) return false;
      if (--depth_ == 0) current_.reset();
      break;
    default:
      break;  // reserved main item tag: ignored
  }
  local_.Clear();  // local items apply to the next main item only
  return ok;
}

bool Parser::AddReportItem(HidReportType type, uint32_t flags) {
  const uint64_t bits = static_cast<uint64_t>(global_.reportSize) * global_.reportCount;
  uint64_t& declared = reportBits_[static_cast<size_t>(type)][global_.reportId];
  if (declared + bits > kMaxReportBits) return false;

  HidMainItem item;
  item.type = type;
  item.reportId = global_.reportId;
  item.flags = flags;
  item.reportSize = global_.reportSize;
  item.reportCount = global_.reportCount;
  item.logicalMinimum = global_.logicalMinimum;
  item.logicalMaximum = EffectiveLogicalMaximum(global_);
  item.bitOffset = static_cast<uint32_t>(declared);
  declared += bits;

  if (!current_) return true;  // outside every top-level collection: counts for offsets only

  // The item's page is that of its first usage, else the global usage page.
  const uint16_t page = global_.usagePage;
  std::vector<uint32_t> full;
  full.reserve(local_.usages.size());
  for (const DeclaredUsage& usage : local_.usages) full.push_back(usage.Resolve(page));
  std::optional<uint32_t> minimum;
  std::optional<uint32_t> maximum;
  if (local_.usageMinimum) minimum = local_.usageMinimum->Resolve(page);
  if (local_.usageMaximum) maximum = local_.usageMaximum->Resolve(page);
  if (!full.empty()) {
    item.usagePage = static_cast<uint16_t>(full.front() >> 16);
  } else if (minimum) {
    item.usagePage = static_cast<uint16_t>(*minimum >> 16);
  } else if (maximum) {
    item.usagePage = static_cast<uint16_t>(*maximum >> 16);
  } else {
    item.usagePage = page;
  }

  item.usages.reserve(full.size());
  for (uint32_t usage : full) item.usages.push_back(RelativeUsage(usage, item.usagePage));
  if (minimum || maximum) {
    // A range with one end missing is taken as that single usage.
    const uint32_t low = minimum ? *minimum : *maximum;
    const uint32_t high = maximum ? *maximum : *minimum;
    item.usageMinimum = RelativeUsage(low, item.usagePage);
    item.usageMaximum = RelativeUsage(high, item.usagePage);
  } else if (!item.usages.empty()) {
    const auto [low, high] = std::minmax_element(item.usages.begin(), item.usages.end());
    item.usageMinimum = *low;
    item.usageMaximum = *high;
  }

  collections_[*current_].items.push_back(std::move(item));
  return true;
}

void Parser::Finish(HidDescriptorInfo& out) {
  for (HidCollectionInfo& collection : collections_) {
    std::array<uint64_t, 3> longest{};
    std::array<bool, 3> present{};
    for (const HidMainItem& item : collection.items) {
      if (usesReportIds_ &&
          std::find(collection.reportIds.begin(), collection.reportIds.end(), item.reportId) ==
              collection.reportIds.end()) {
        collection.reportIds.push_back(item.reportId);
      }
      const auto type = static_cast<size_t>(item.type);
      present[type] = true;
      longest[type] = std::max(longest[type], reportBits_[type][item.reportId]);
    }
    // The whole report of an ID counts, with its ID byte (present in the
    // report buffers even when the descriptor declares no IDs).
    auto length = [&](HidReportType type) -> uint16_t {
      const auto index = static_cast<size_t>(type);
      if (!present[index]) return 0;
      return static_cast<uint16_t>((longest[index] + 7) / 8 + 1);
    };
    collection.inputReportLength = length(HidReportType::Input);
    collection.outputReportLength = length(HidReportType::Output);
    collection.featureReportLength = length(HidReportType::Feature);
  }
  out.usesReportIds = usesReportIds_;
  out.collections = std::move(collections_);
}

// Reads `width` (1..32) bits starting at bit `position`, least significant
// bit first as HID lays out fields. The caller has checked the bounds.
uint32_t ReadBits(const uint8_t* data, uint64_t position, uint32_t width) {
  uint64_t value = 0;
  const uint64_t firstByte = position / 8;
  const uint64_t lastByte = (position + width - 1) / 8;
  for (uint64_t byte = lastByte + 1; byte-- > firstByte;) value = (value << 8) | data[byte];
  value >>= position % 8;
  const uint64_t mask = width >= 32 ? 0xFFFFFFFFull : ((1ull << width) - 1);
  return static_cast<uint32_t>(value & mask);
}

int64_t FieldValue(uint32_t raw, uint32_t width, bool isSigned) {
  if (!isSigned || width >= 32) {
    return isSigned ? static_cast<int64_t>(static_cast<int32_t>(raw)) : static_cast<int64_t>(raw);
  }
  const uint32_t signBit = 1u << (width - 1);
  return raw & signBit ? static_cast<int64_t>(raw) - (static_cast<int64_t>(1) << width)
                       : static_cast<int64_t>(raw);
}

}  // namespace

bool HidCollectionInfo::OwnsReport(uint8_t firstByte) const {
  return reportIds.empty() ||
         std::find(reportIds.begin(), reportIds.end(), firstByte) != reportIds.end();
}

bool ParseReportDescriptor(const uint8_t* data, size_t size, HidDescriptorInfo& out) {
  out = HidDescriptorInfo{};
  if (data == nullptr || size == 0 || size > kMaxDescriptorSize) return false;
  HidDescriptorInfo parsed;
  Parser parser;
  if (!parser.Run(data, size, parsed)) return false;
  out = std::move(parsed);
  return true;
}

std::vector<HidUsageValue> ExtractInputUsages(const HidCollectionInfo& collection,
                                              const uint8_t* report, size_t length) {
  std::vector<HidUsageValue> result;
  if (report == nullptr || length == 0) return result;
  const uint8_t reportId = report[0];
  if (!collection.OwnsReport(reportId)) return result;
  const bool checkId = !collection.reportIds.empty();
  const uint8_t* fields = report + 1;
  const uint64_t availableBits = static_cast<uint64_t>(length - 1) * 8;

  for (const HidMainItem& item : collection.items) {
    if (item.type != HidReportType::Input || item.IsConstant()) continue;
    if (checkId && item.reportId != reportId) continue;
    const uint32_t width = item.reportSize;
    if (width == 0 || width > 32) continue;
    if (item.IsVariable() && width != 1) continue;  // values, not usages

    for (uint32_t field = 0; field < item.reportCount; ++field) {
      const uint64_t position = item.bitOffset + static_cast<uint64_t>(field) * width;
      if (position + width > availableBits) break;
      const uint32_t raw = ReadBits(fields, position, width);
      uint32_t usage = 0;
      if (item.IsArray()) {
        // An array field holds an index into the item's usages; values
        // outside the logical range are the null value (no usage).
        const int64_t value = FieldValue(raw, width, item.logicalMinimum < 0);
        if (value < item.logicalMinimum || value > item.logicalMaximum) continue;
        const auto index = static_cast<uint64_t>(value - item.logicalMinimum);
        if (!item.usages.empty()) {
          if (index >= item.usages.size()) continue;
          usage = item.usages[index];
        } else {
          const uint64_t candidate = item.usageMinimum + index;
          if (candidate > item.usageMaximum) continue;
          usage = static_cast<uint32_t>(candidate);
        }
      } else {
        // One bit per usage; when fewer usages than fields are listed, the
        // last one applies to the remaining fields.
        if (raw == 0) continue;
        if (!item.usages.empty()) {
          usage = item.usages[std::min<size_t>(field, item.usages.size() - 1)];
        } else {
          const uint64_t candidate = static_cast<uint64_t>(item.usageMinimum) + field;
          if (candidate > item.usageMaximum) continue;
          usage = static_cast<uint32_t>(candidate);
        }
      }
      const HidUsageValue decoded = SplitUsage(usage, item.usagePage);
      if (decoded.usage == 0) continue;  // usage ID 0 is undefined on every page: "no event"
      result.push_back(decoded);
    }
  }
  return result;
}

}  // namespace ririr
