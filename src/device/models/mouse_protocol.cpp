/*
 * Turns the mouse's raw memory images into values and back. It reads the information block,
 * converts between slider units and DPI, finds and keeps each button's slot in the key table, and
 * builds the key table and settings block to write. The key-table path runs FindKeySlots on a
 * fresh read, then ResolveKeySlots against the map ReadKeptSlots loaded, then BuildKeyTable.
 * BuildKeyTable numbers macros through CollectUsedMacros, so both must see the same assignments,
 * slot map and macro count. Apart from the kept-slot file reader and writer, every function here
 * works only on its arguments.
 */
#include "device/models/mouse_protocol.h"

#include <json/json.h>

#include <algorithm>
#include <cstring>

#include "lighting/light_kinds.h"
#include "profile/json_access.h"
#include "profile/json_file.h"

using ririr::json_access::Element;
using ririr::json_access::Integer;
using ririr::json_access::Member;
using ririr::json_access::Number;

namespace ririr::mouse {
namespace {

// Little-endian: the bytes 0x34, 0x12 give 0x1234, and PutLe16 writes the same order back.
uint16_t Le16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

void PutLe16(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value & 0xFF);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

KeyCode CodeBytes(uint32_t code) {
  return {AssignmentType(code), AssignmentParam1(code), AssignmentParam2(code)};
}

// Packs a button's three factory bytes into assignment form; BuildKeyTable uses this when the
// defaults list is too short to hold the button.
uint32_t FactoryCode(size_t key) {
  const KeyCode& code = FactoryKeyCodes()[key];
  return MakeAssignment(code[0], code[1], code[2]);
}

bool IsMacroCode(uint32_t code) {
  const uint8_t type = AssignmentType(code);
  return type == 0x70 || type == 0x71;
}

// Clamps before narrowing, so no value wraps in the cast: Limit(-1, 4) is 0 and Limit(7, 4) is 4.
uint8_t Limit(int value, int largest) { return static_cast<uint8_t>(std::clamp(value, 0, largest)); }

}  // namespace

const std::array<KeyCode, kKeyCount>& FactoryKeyCodes() {
  static constexpr std::array<KeyCode, kKeyCount> kCodes = {{
      {0x10, 0x01, 0x00}, {0x10, 0x02, 0x00}, {0x10, 0x04, 0x00}, {0x10, 0x10, 0x00},
      {0x10, 0x08, 0x00}, {0x13, 0x01, 0x00}, {0x13, 0x02, 0x00}, {0x13, 0x03, 0x00},
      {0xA0, 0x1B, 0x00}, {0x16, 0x90, 0x01}, {0x14, 0x78, 0x02},
  }};
  return kCodes;
}

MouseInfo ParseInfo(const std::array<uint8_t, kDeviceInfoSize>& info) {
  MouseInfo parsed;
  // Clamped so the slot count never exceeds what the 512-byte key table can hold, which is 170
  // slots.
  parsed.keySlots = static_cast<uint8_t>(std::min<size_t>(info[5], kMaxKeySlots));
  parsed.macroUnits = info[6];
  parsed.sensor = Le16(&info[9]);
  parsed.dpiStep = info[11];
  parsed.largestUnit = Le16(&info[12]);
  parsed.smallestDpi = Le16(&info[14]);
  return parsed;
}

// --- DPI scale

int DpiScale::DpiOfUnit(int unit) const {
  // Negative units count as 0. With step 50 and smallest 100, unit 2 gives 200 DPI; on the
  // two-slope sensor, unit 49 gives 50*48+100+200 = 2700.
  unit = std::max(unit, 0);
  if (sensor_ == kSensorTwoSlope && unit > kTwoSlopeKnee) {
    return step_ * kTwoSlopeKnee + smallest_ + (unit - kTwoSlopeKnee) * kTwoSlopeDpiPerUnit;
  }
  return unit * step_ + smallest_;
}

int DpiScale::UnitOfDpi(int dpi) const {
  // Returns before the divisions below, which would otherwise divide by a zero step.
  if (step_ == 0) return 0;
  dpi = std::max(dpi, static_cast<int>(smallest_));
  int unit = 0;
  // With step 50 and smallest 100 the knee is 2500. A typed 2550 rounds up to 48+(50+199)/200 =
  // 49, while a typed 175 rounds down to (175-100)/50 = 1.
  const int knee = step_ * kTwoSlopeKnee + smallest_;
  if (sensor_ == kSensorTwoSlope && dpi > knee) {
    // Above the knee a value goes to the next unit up, so that anything
    // typed above the knee's DPI gives more than the knee's unit.
    unit = kTwoSlopeKnee + (dpi - knee + kTwoSlopeDpiPerUnit - 1) / kTwoSlopeDpiPerUnit;
  } else {
    unit = (dpi - smallest_) / step_;
  }
  // Clamped to the sensor's largest unit, so a very large typed value never gives a unit the
  // slider lacks.
  return std::clamp(unit, 0, static_cast<int>(largest_));
}

// --- key slots

KeySlotMap FindKeySlots(const uint8_t* table, size_t tableBytes, size_t slots) {
  KeySlotMap map;
  map.fill(kNoSlot);
  // Never compares past the bytes supplied: a 30-byte table allows at most 10 slots, whatever the
  // slot count says.
  slots = std::min({slots, kMaxKeySlots, tableBytes / 3});
  for (size_t key = 0; key < kKeyCount; ++key) {
    for (size_t slot = 0; slot < slots; ++slot) {
      // The break keeps the first slot that holds a button's factory code; later matches are
      // ignored.
      if (std::memcmp(table + 3 * slot, FactoryKeyCodes()[key].data(), 3) == 0) {
        map[key] = static_cast<uint8_t>(slot);
        break;
      }
    }
  }
  return map;
}

bool IsComplete(const KeySlotMap& map) {
  return std::none_of(map.begin(), map.end(), [](uint8_t slot) { return slot == kNoSlot; });
}

KeySlotMap ResolveKeySlots(const KeySlotMap& found, const std::optional<KeySlotMap>& kept, size_t slotCount) {
  KeySlotMap resolved;
  resolved.fill(kNoSlot);
  std::array<bool, kMaxKeySlots> taken{};
  const auto claim = [&](size_t key, uint8_t slot) {
    // A slot already claimed, or one the table lacks, leaves the button unresolved in this call;
    // the second pass may still fill it.
    if (slot >= slotCount || slot >= kMaxKeySlots || taken[slot]) return;
    taken[slot] = true;
    resolved[key] = slot;
  };
  // The kept slots come first: once the user swapped two buttons every
  // factory code is still in the table, each at the other's slot, and only
  // the kept map knows which slot is which button. The slots found now fill
  // only the buttons the kept map lacks.
  if (kept) {
    // Example: kept has button 0 at slot 0 and button 1 at slot 1, and after a swap the found map
    // has them the other way. The kept slots are claimed first, so the swap survives.
    for (size_t key = 0; key < kKeyCount; ++key) claim(key, (*kept)[key]);
  }
  // Found slots fill only buttons still at kNoSlot, and claim refuses any slot a kept button
  // already holds.
  for (size_t key = 0; key < kKeyCount; ++key) {
    if (resolved[key] == kNoSlot) claim(key, found[key]);
  }
  return resolved;
}

std::optional<KeySlotMap> ReadKeptSlots(const std::string& path) {
  const Json::Value root = ReadJsonFile(path);
  const Json::Value* list = Member(root, "KeySlots");
  // Anything but an eleven-element array under KeySlots makes the whole file count as no kept map,
  // rather than yielding a partial map.
  if (list == nullptr || !list->isArray() || list->size() != kKeyCount) return std::nullopt;
  KeySlotMap map;
  for (Json::ArrayIndex i = 0; i < kKeyCount; ++i) {
    const std::optional<int64_t> slot = Integer(Element(*list, i));
    // kNoSlot itself is accepted, so a button without a slot stays that way; any negative or
    // larger number rejects the file.
    if (!slot || *slot < 0 || *slot > kNoSlot) return std::nullopt;
    map[i] = static_cast<uint8_t>(*slot);
  }
  return map;
}

bool WriteKeptSlots(const std::string& path, const KeySlotMap& map) {
  Json::Value root(Json::objectValue);
  Json::Value& list = root["KeySlots"];
  list = Json::Value(Json::arrayValue);
  // Written in button order, the order ReadKeptSlots reads back.
  for (uint8_t slot : map) list.append(Number(slot));
  return TryWriteJsonFile(path, root);
}

// --- key table

std::vector<int> CollectUsedMacros(const std::vector<uint32_t>& assignments, const KeySlotMap& slots,
                                   size_t macroCount) {
  std::vector<int> used;
  const size_t keys = std::min(assignments.size(), kKeyCount);
  for (size_t key = 0; key < keys; ++key) {
    // Buttons without a slot are skipped, so their macros take no place in the numbering.
    if (slots[key] == kNoSlot) continue;
    const uint32_t code = assignments[key];
    if (!IsMacroCode(code) || AssignmentParam1(code) >= macroCount) continue;
    const int macro = AssignmentParam1(code);
    // Each macro is listed once, at its first use: macro 4 on button 2, macro 1 on button 5 and
    // macro 4 on button 7 give {4, 1}.
    if (std::find(used.begin(), used.end(), macro) == used.end()) used.push_back(macro);
  }
  return used;
}

std::vector<uint8_t> BuildKeyTable(const std::vector<uint8_t>& table, size_t slots, const KeySlotMap& slotMap,
                                   const std::vector<uint32_t>& assignments, const std::vector<uint32_t>& defaults,
                                   size_t macroCount) {
  slots = std::min(slots, kMaxKeySlots);
  std::vector<uint8_t> image(3 * slots, 0);
  // The existing table is copied in, so slots that belong to no button keep their bytes; bytes the
  // table lacks stay zero, and extra bytes are cut off.
  std::copy_n(table.begin(), std::min(table.size(), image.size()), image.begin());
  const std::vector<int> used = CollectUsedMacros(assignments, slotMap, macroCount);
  const size_t keys = std::min(assignments.size(), kKeyCount);
  for (size_t key = 0; key < keys; ++key) {
    const uint8_t slot = slotMap[key];
    // Slots beyond the table being written are skipped rather than written out of range.
    if (slot == kNoSlot || slot >= slots) continue;
    uint32_t code = assignments[key] & kAssignmentMask;
    if (IsMacroCode(code)) {
      const int macro = AssignmentParam1(code);
      const auto place = std::find(used.begin(), used.end(), macro);
      if (static_cast<size_t>(macro) < macroCount && place != used.end()) {
        // Continuing the example, buttons 2 and 7 get place 0 and button 5 gets place 1; the third
        // byte is kept.
        code = MakeAssignment(AssignmentType(code), static_cast<uint8_t>(place - used.begin()),
                              AssignmentParam2(code));
      } else {
        // A macro index at or above macroCount falls back to the button's default code, or to its
        // factory code when defaults is shorter.
        code = key < defaults.size() ? defaults[key] & kAssignmentMask : FactoryCode(key);
      }
    }
    const KeyCode bytes = CodeBytes(code);
    std::copy(bytes.begin(), bytes.end(), image.begin() + 3 * slot);
  }
  return image;
}

// --- settings block

WriteBlock BuildSettingsBlock(const SettingsInput& input, const Block& previous) {
  WriteBlock block{};
  const LightSettings& light = input.light;
  block[0] = input.firstByte;
  // With no known effect code, the byte last read is written back, so the effect on the mouse
  // stays as it is.
  block[1] = input.effectCode.value_or(previous[1]);
  block[2] = lighting::DeviceBrightness(lighting::kKindMouse, light.brightness);
  block[3] = lighting::SpeedToDevice(light.speed);
  block[4] = light.direction;
  block[5] = light.colourful;
  block[6] = light.red;
  block[7] = light.green;
  block[8] = light.blue;
  // The polling-rate index is taken from bits 16-31 of system word 2 and clamped to 0-4.
  block[11] = Limit(static_cast<int>(input.system[2] >> 16), kPollingRateCount - 1);
  block[12] = Limit(input.activeStage, kStageCount - 1);
  // At most five stages of nine bytes each fill bytes 14-58; when there are fewer stages, the rest
  // stays zero.
  const size_t stages = std::min(input.stages.size(), kStageCount);
  for (size_t s = 0; s < stages; ++s) {
    const std::array<uint8_t, 9> bytes = input.stages[s].ToBytes();
    std::copy(bytes.begin(), bytes.end(), block.begin() + 14 + 9 * s);
  }
  block[59] = input.flag;
  PutLe16(&block[60], input.screenWidth);
  PutLe16(&block[62], input.screenHeight);
  // Only the first correction with a non-zero select is written; when there is none, bytes 64-65
  // stay zero.
  const auto chosen = std::find_if(input.corrections.begin(), input.corrections.end(),
                                   [](const CorrectionEntry& entry) { return entry.select != 0; });
  if (chosen != input.corrections.end()) {
    block[64] = chosen->minSq;
    block[65] = chosen->pixThresh;
  }
  return block;
}

BlockLighting ParseBlock(const Block& block) {
  BlockLighting parsed;
  parsed.effectCode = block[1];
  parsed.brightness = lighting::DeviceBrightness(lighting::kKindMouse, block[2]);
  parsed.speed = lighting::SpeedFromDevice(block[3]);
  parsed.direction = block[4];
  parsed.colourful = block[5];
  parsed.colour = {block[6], block[7], block[8]};
  // Clamped to 0-4 as on write, so a corrupt block never names a stage beyond the fifth.
  parsed.activeStage = Limit(block[12], kStageCount - 1);
  return parsed;
}

}  // namespace ririr::mouse
