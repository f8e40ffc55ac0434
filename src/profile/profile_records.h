// The packed records that the profile data objects hand to the device code
// and take back from it. JSON members that hold "bytes" are used modulo 256,
// "16-bit" members modulo 65536 and assignment codes modulo 2^24; a member of
// the wrong type reads as 0.
//
// Deliberate guard: brightness and speed levels index five-entry tables (the
// brightness levels and the step intervals of the light engines), so these
// fields are clamped to 0 … 4 whenever they are read from a file — and by the
// setters of the light selection as well:
//   LightInfoRecord::light, LightInfoRecord::speed,
//   LightSlotRecord::brightness, LightSlotRecord::speed,
//   CustomEffectStep::brightness, CustomEffectStep::speed.
// Values that come from a device must go through ClampBrightness/ClampSpeed
// before they index such a table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ririr {

inline constexpr uint8_t kLargestLightLevel = 4;

// A brightness level 0 … 4 from any integer (below 0 → 0, above 4 → 4).
uint8_t ClampBrightness(int64_t level);
// A speed 0 … 4 from any integer (below 0 → 0, above 4 → 4).
uint8_t ClampSpeed(int64_t speed);

// An assignment code: type << 16 | param1 << 8 | param2 (24 bits).
inline constexpr uint32_t kAssignmentMask = 0xFFFFFF;
constexpr uint32_t MakeAssignment(uint8_t type, uint8_t param1, uint8_t param2) {
  return static_cast<uint32_t>(type) << 16 | static_cast<uint32_t>(param1) << 8 | param2;
}
constexpr uint8_t AssignmentType(uint32_t code) { return static_cast<uint8_t>(code >> 16); }
constexpr uint8_t AssignmentParam1(uint32_t code) { return static_cast<uint8_t>(code >> 8); }
constexpr uint8_t AssignmentParam2(uint32_t code) { return static_cast<uint8_t>(code); }

// One key of the "KeyList": its position in the list and its current and
// default assignment codes (24 bits each).
struct KeyRecord {
  uint16_t index = 0;
  uint32_t assignment = 0;
  uint32_t defaultAssignment = 0;

  // Device order, 12 bytes: index (low byte first), type, param1, param2, 0,
  // then the same six bytes for the default code.
  std::array<uint8_t, 12> ToBytes() const;
  static KeyRecord FromBytes(const std::array<uint8_t, 12>& bytes);
  bool operator==(const KeyRecord&) const = default;
};

// The words in which the lighting selection travels to and from the devices.
struct LightInfoWords {
  uint32_t word0 = 0;  // SelectItem | Light << 8 | Speed << 16 | Fx << 24
  uint32_t word1 = 0;  // MultiColor | Red << 8 | Green << 16 | Blue << 24
  uint32_t word2 = 0;  // three bytes not kept in files | ZZCCLedMode << 24
  uint16_t word3 = 0;  // CustomGroup | OldLedmode << 8
  bool operator==(const LightInfoWords&) const = default;
};

// The lighting selection ("LightInfo"). light and speed are 0 … 4 (clamped).
struct LightInfoRecord {
  uint8_t selectItem = 0;
  uint8_t light = 0;
  uint8_t speed = 0;
  uint8_t fx = 0;
  uint8_t multiColor = 0;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  // The low three bytes of word 2 while in memory; never stored in a file,
  // so 0 after every read from the profile.
  std::array<uint8_t, 3> unstored{};
  uint8_t zzccLedMode = 0;
  uint8_t customGroup = 0;
  uint8_t oldLedmode = 0;

  // The 14 bytes in the order above. Both readers clamp Light and Speed to
  // 0 … 4.
  std::array<uint8_t, 14> ToBytes() const;
  static LightInfoRecord FromBytes(const std::array<uint8_t, 14>& bytes);
  LightInfoWords ToWords() const;
  static LightInfoRecord FromWords(const LightInfoWords& words);
  bool operator==(const LightInfoRecord&) const = default;
};

// The keyboard's music-reactive light values ("AudioLightInfo").
struct AudioLightRecord {
  uint8_t audioMode = 0;
  uint8_t bkColorR = 0, bkColorG = 0, bkColorB = 0;
  uint8_t fgColorR = 0, fgColorG = 0, fgColorB = 0;
  uint8_t sevenColorFlags = 0;
  uint8_t colorTypeFlags = 0;

  // word0 = AudioMode | BkColorR << 8 | BkColorG << 16 | BkColorB << 24,
  // word1 = FgColorR | FgColorG << 8 | FgColorB << 16 | 7ColorFlags << 24.
  uint32_t Word0() const;
  uint32_t Word1() const;
  static AudioLightRecord FromWords(uint32_t word0, uint32_t word1, uint8_t colorTypeFlags);
  bool operator==(const AudioLightRecord&) const = default;
};

// One element of "LightList": a per-key light slot. A null element is an
// empty slot: valid 0 and every other field 0. brightness and speed are
// clamped to 0 … 4 when read.
struct LightSlotRecord {
  uint8_t regMode = 0;     // "LEDREGMode"
  uint8_t brightness = 0;  // "LEDBrightness"
  uint8_t speed = 0;       // "LEDSpeed"
  uint8_t direction = 0;   // "LEDDirection"
  uint8_t multiColor = 0;  // "LEDMultiColor"
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t valid = 0;
  bool operator==(const LightSlotRecord&) const = default;
};

// One DPI stage of the mouse; the DPI values are slider units (16-bit).
struct DpiStageRecord {
  uint8_t enabled = 0;  // "StageActive"
  uint8_t xyFlag = 0;   // "StageXY"
  uint16_t dpiX = 0;    // "StageDPIX"
  uint16_t dpiY = 0;    // "StageDPIY"
  uint8_t red = 0;      // "StageColorR"
  uint8_t green = 0;
  uint8_t blue = 0;

  // 9 bytes: enabled, XY flag, X (low byte first), Y (low byte first), r, g, b.
  std::array<uint8_t, 9> ToBytes() const;
  static DpiStageRecord FromBytes(const std::array<uint8_t, 9>& bytes);
  bool operator==(const DpiStageRecord&) const = default;
};

// Three 32-bit words of system values.
// Mouse: MouseSpeed << 16 | DoubleClickTime; ScorllPage << 16 |
// PointerPrecision; ReportStages.StageActive << 16 | WheelScorlllinse.
// Keyboard: RepeatDelay << 16 | Repeat; PollingRate << 16 | Key6Flag;
// WinFlag << 16 | WFlag.
using SystemWords = std::array<uint32_t, 3>;

// The headset's system values in this order: MagicEnable, MagicType, EqType,
// CustomEqSeletIndex, MicInSelect, MicInValue, MicMoniterSelect,
// MicMoniterValue.
inline constexpr size_t kHeadsetSystemValueCount = 8;
using HeadsetSystemValues = std::array<int, kHeadsetSystemValueCount>;

// The ten band values of one equaliser.
inline constexpr size_t kEqBandCount = 10;
using EqBandValues = std::array<int, kEqBandCount>;

// One key's colour of a keyboard custom light group.
struct CustomKeyColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 0;
  bool operator==(const CustomKeyColour&) const = default;
};

// One angle-correction entry of the mouse ("CorrectInfo").
struct CorrectionEntry {
  uint8_t pixThresh = 0;  // "CorrectPixThresh"
  uint8_t minSq = 0;      // "CorrectMinSq"
  uint8_t select = 0;     // "CorrectSelect"
  std::string name;       // "CorrectName"
  bool operator==(const CorrectionEntry&) const = default;
};

// One step of a user light effect (an element of "LEDEffectList" of a
// ".light" file). brightness and speed are clamped to 0 … 4; time (the step's
// length in milliseconds) is limited to 0 … 2^31 − 1.
struct CustomEffectStep {
  uint8_t regMode = 0;     // "LEDREGMode"
  uint8_t direction = 0;   // "LEDDirection"
  uint8_t brightness = 0;  // "LEDBrightness"
  uint8_t speed = 0;       // "LEDSpeed"
  uint8_t multiColor = 0;  // "LEDMultiColor"
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  int time = 0;            // "Time"
  int cycle = 0;           // "Cyle"
  bool operator==(const CustomEffectStep&) const = default;
};

}  // namespace ririr
