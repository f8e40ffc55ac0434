// What the mouse keeps in its memory and how the host reads and writes it:
// the information block, the DPI scale of its sensor, the key table and the
// slots of its eleven buttons, and the 71-byte settings block of an
// on-board profile. Plain data and pure functions; the write sequences that
// send them are in command_sequence.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/device_channel.h"
#include "device/light_engine.h"
#include "profile/profile_records.h"

namespace ririr::mouse {

inline constexpr size_t kKeyCount = 11;          // buttons "key_0" … "key_10"
inline constexpr size_t kStageCount = 5;         // DPI stages of a profile
inline constexpr size_t kKeyTableBytes = 512;    // what the key-table read returns at most
inline constexpr size_t kMaxKeySlots = kKeyTableBytes / 3;  // 170 slots of 3 bytes
inline constexpr uint8_t kNoSlot = 170;          // a key without a slot in the table
inline constexpr size_t kBlockReadLength = 71;   // a settings block as read
inline constexpr size_t kBlockWriteLength = 66;  // the part the host writes
inline constexpr uint16_t kBlockStride = 128;    // on-board profile P starts at P * 128
inline constexpr size_t kMacroUnitBytes = 128;   // information byte 6 counts these
inline constexpr uint8_t kPollingRateCount = 5;
inline constexpr uint16_t kSensorTwoSlope = 0x3325;
inline constexpr int kTwoSlopeKnee = 48;          // units above this count 200 DPI each
inline constexpr int kTwoSlopeDpiPerUnit = 200;

using Block = std::array<uint8_t, kBlockReadLength>;
using WriteBlock = std::array<uint8_t, kBlockWriteLength>;
using KeySlotMap = std::array<uint8_t, kKeyCount>;
using KeyCode = std::array<uint8_t, 3>;

// The factory code of each button, by which its slot in the key table is found.
const std::array<KeyCode, kKeyCount>& FactoryKeyCodes();

// The bytes of the 34-byte information block that the mouse uses. The slot
// count is limited to what the 512-byte key table can hold.
struct MouseInfo {
  uint8_t keySlots = 0;      // byte 5, at most kMaxKeySlots
  uint8_t macroUnits = 0;    // byte 6: macro memory in 128-byte units
  uint16_t sensor = 0;       // bytes 9-10
  uint8_t dpiStep = 0;       // byte 11: DPI per slider unit; 0 = unknown
  uint16_t largestUnit = 0;  // bytes 12-13
  uint16_t smallestDpi = 0;  // bytes 14-15
  size_t MacroCapacity() const { return macroUnits * kMacroUnitBytes; }
};
MouseInfo ParseInfo(const std::array<uint8_t, kDeviceInfoSize>& info);

// Slider units <-> DPI of the mouse's sensor. Units go from 0 to largestUnit;
// DPI = unit * step + smallest, except for the two-slope sensor above unit
// 48, where each further unit counts 200 DPI.
class DpiScale {
 public:
  DpiScale() = default;
  explicit DpiScale(const MouseInfo& info)
      : sensor_(info.sensor), step_(info.dpiStep), smallest_(info.smallestDpi), largest_(info.largestUnit) {}
  // A step of 0 leaves typed DPI values without a conversion: the page then
  // disables typing instead of dividing by zero.
  bool CanConvertTyped() const { return step_ != 0; }
  int DpiOfUnit(int unit) const;
  // The unit of a typed value: values below the smallest DPI count as the
  // smallest, integer division below the two-slope knee, the next unit up
  // above it, the result limited to 0 … largest unit; the DPI shown for a
  // unit converts back to that unit. 0 when the step is unknown.
  int UnitOfDpi(int dpi) const;
  int LargestUnit() const { return largest_; }
  // The largest value of the DPI edit: largest unit × step.
  int LargestEditValue() const { return largest_ * step_; }

 private:
  uint16_t sensor_ = 0;
  uint8_t step_ = 0;
  uint16_t smallest_ = 0;
  uint16_t largest_ = 0;
};

// The first slot (below `slotCount`) of each button's factory code in a key
// table image; kNoSlot where a code is missing.
KeySlotMap FindKeySlots(const uint8_t* table, size_t tableBytes, size_t slotCount);
// True when every button's factory code was found.
bool IsComplete(const KeySlotMap& map);
// The slots to use after a read: the kept map (from the first read of a
// table, while it held the factory codes), where it names a slot the table
// has, with the slots found now filling only buttons the kept map lacks;
// without a kept map the slots found. No slot is given to two buttons (the
// first button keeps it), and no slot at or above `slotCount` is used.
KeySlotMap ResolveKeySlots(const KeySlotMap& found, const std::optional<KeySlotMap>& kept, size_t slotCount);

// The kept slot map, a small JSON file with the device's data:
// {"KeySlots": [11 numbers]}. Reading gives nothing when the file is missing
// or not exactly that; writing is atomic.
std::optional<KeySlotMap> ReadKeptSlots(const std::string& path);
bool WriteKeptSlots(const std::string& path, const KeySlotMap& map);

// The macros the buttons play, as indexes into the macro list, in the order
// of first use (button by button). Only buttons with a slot count, only
// macro codes (types 0x70 and 0x71) whose index is below `macroCount`.
// `assignments` holds the code of button j at position j; a shorter list
// leaves the missing buttons out.
std::vector<int> CollectUsedMacros(const std::vector<uint32_t>& assignments, const KeySlotMap& slotMap,
                                   size_t macroCount);
// The key table to write: `table` (3 × slots bytes) with each button's code at
// its slot. Macro codes get the macro's place in CollectUsedMacros' order; a
// macro code whose index is not below `macroCount` gets the button's default
// code (`defaults`, same layout; the factory code when that list is short).
std::vector<uint8_t> BuildKeyTable(const std::vector<uint8_t>& table, size_t slotCount,
                                   const KeySlotMap& slotMap, const std::vector<uint32_t>& assignments,
                                   const std::vector<uint32_t>& defaults, size_t macroCount);

// What goes into a settings block.
struct SettingsInput {
  LightSettings light;                 // mode is the effect index
  std::optional<uint8_t> effectCode;   // the device code of light.mode; none keeps `previous` byte 1
  SystemWords system{};                // word 2 bits 16-31: polling-rate index
  int activeStage = 0;
  std::vector<DpiStageRecord> stages;  // only the first five are used
  std::vector<CorrectionEntry> corrections;
  uint8_t firstByte = 0;
  uint8_t flag = 1;
  uint16_t screenWidth = 0;
  uint16_t screenHeight = 0;
};
// The 66 bytes the host writes. Values from files are brought into the
// ranges the mouse knows (brightness 0 … 3, speed 0 … 4, polling-rate index
// and active stage 0 … 4). `previous` (the block last read) gives the effect
// byte when no code is known.
WriteBlock BuildSettingsBlock(const SettingsInput& input, const Block& previous);

// The lighting and the active stage of a block read from the mouse.
struct BlockLighting {
  uint8_t effectCode = 0;
  uint8_t brightness = 0;  // 0 … 3
  uint8_t speed = 0;       // 0 … 4 (the mouse counts the other way)
  uint8_t direction = 0;
  uint8_t colourful = 0;
  Rgb colour;
  uint8_t activeStage = 0;  // 0 … 4
};
BlockLighting ParseBlock(const Block& block);

}  // namespace ririr::mouse
