// The keyboard: 170 key slots, one LED per slot, per-key colour groups,
// macro memory and 16 light blocks.
//
// Settings memory holds the light blocks at 25 * s; byte 0 is the selector
// s of the active block. A block is read as 26 bytes:
//   1 effect code, 2 brightness 0-4, 3 = 4 - speed, 4 direction / variant,
//   5 multicolour, 6-8 red green blue, 9-16 zero, 17 a byte the keyboard
//   sets itself from a key on the keyboard (announced with 0x11 xs),
//   18 ZZCC mode, 19 W flag, 20 6-key flag, 21 Windows-key lock,
//   22 polling-rate index, 23-24 zero, 25 custom colour group.
// Byte 25 of block s is the address of byte 0 of block s + 1, which no one
// interprets (byte 0 of every block but the first is not the selector).
#include <algorithm>
#include <array>

#include "emulator/firmware_common.h"

namespace ririr::emu {

namespace {

constexpr size_t kKeyboardBlockStride = 25;
constexpr size_t kKeyboardBlockRead = 26;
constexpr size_t kKeyboardBlocks = 16;
constexpr size_t kKeyboardSlots = 170;
constexpr uint8_t kKeyboardMacroUnits = 32;  // 4 KiB of macro memory
constexpr uint8_t kKeyboardBrightnessLevels = 5;
constexpr size_t kDeviceByte = 17;

// Factory codes of the key slots 0-125 (type, modifier bits, HID usage);
// slots 126-169 hold 20 00 00 and have no key. Slots are numbered like the
// key positions of the host's keyboard picture.
constexpr std::array<std::array<uint8_t, 3>, 126> kFactoryKeys = {{
    {0x20, 0x00, 0x29}, {0x20, 0x00, 0x3A}, {0x20, 0x00, 0x3B}, {0x20, 0x00, 0x3C}, {0x20, 0x00, 0x3D},  // 0
    {0x20, 0x00, 0x3E}, {0x20, 0x00, 0x3F}, {0x20, 0x00, 0x40}, {0x20, 0x00, 0x41}, {0x20, 0x00, 0x42},  // 5
    {0x20, 0x00, 0x43}, {0x20, 0x00, 0x44}, {0x20, 0x00, 0x45}, {0x20, 0x00, 0x46}, {0x20, 0x00, 0x47},  // 10
    {0x20, 0x00, 0x48}, {0xA0, 0x1B, 0x00}, {0xA0, 0x24, 0x00}, {0x20, 0x00, 0x00}, {0x20, 0x00, 0x00},  // 15
    {0x20, 0x00, 0x00}, {0x20, 0x00, 0x35}, {0x20, 0x00, 0x1E}, {0x20, 0x00, 0x1F}, {0x20, 0x00, 0x20},  // 20
    {0x20, 0x00, 0x21}, {0x20, 0x00, 0x22}, {0x20, 0x00, 0x23}, {0x20, 0x00, 0x24}, {0x20, 0x00, 0x25},  // 25
    {0x20, 0x00, 0x26}, {0x20, 0x00, 0x27}, {0x20, 0x00, 0x2D}, {0x20, 0x00, 0x2E}, {0x20, 0x00, 0x2A},  // 30
    {0x20, 0x00, 0x49}, {0x20, 0x00, 0x4A}, {0x20, 0x00, 0x4B}, {0x20, 0x00, 0x53}, {0x20, 0x00, 0x54},  // 35
    {0x20, 0x00, 0x55}, {0x20, 0x00, 0x56}, {0x20, 0x00, 0x2B}, {0x20, 0x00, 0x14}, {0x20, 0x00, 0x1A},  // 40
    {0x20, 0x00, 0x08}, {0x20, 0x00, 0x15}, {0x20, 0x00, 0x17}, {0x20, 0x00, 0x1C}, {0x20, 0x00, 0x18},  // 45
    {0x20, 0x00, 0x0C}, {0x20, 0x00, 0x12}, {0x20, 0x00, 0x13}, {0x20, 0x00, 0x2F}, {0x20, 0x00, 0x30},  // 50
    {0x20, 0x00, 0x31}, {0x20, 0x00, 0x4C}, {0x20, 0x00, 0x4D}, {0x20, 0x00, 0x4E}, {0x20, 0x00, 0x5F},  // 55
    {0x20, 0x00, 0x60}, {0x20, 0x00, 0x61}, {0x20, 0x00, 0x32}, {0x20, 0x00, 0x39}, {0x20, 0x00, 0x04},  // 60
    {0x20, 0x00, 0x16}, {0x20, 0x00, 0x07}, {0x20, 0x00, 0x09}, {0x20, 0x00, 0x0A}, {0x20, 0x00, 0x0B},  // 65
    {0x20, 0x00, 0x0D}, {0x20, 0x00, 0x0E}, {0x20, 0x00, 0x0F}, {0x20, 0x00, 0x33}, {0x20, 0x00, 0x34},  // 70
    {0x20, 0x00, 0x28}, {0x20, 0x00, 0x5C}, {0x20, 0x00, 0x5D}, {0x20, 0x00, 0x5E}, {0x20, 0x00, 0x8A},  // 75
    {0x20, 0x00, 0x8B}, {0x20, 0x00, 0x90}, {0x20, 0x00, 0x91}, {0x20, 0x00, 0x88}, {0x20, 0x02, 0x00},  // 80
    {0x20, 0x00, 0x1D}, {0x20, 0x00, 0x1B}, {0x20, 0x00, 0x06}, {0x20, 0x00, 0x19}, {0x20, 0x00, 0x05},  // 85
    {0x20, 0x00, 0x11}, {0x20, 0x00, 0x10}, {0x20, 0x00, 0x36}, {0x20, 0x00, 0x37}, {0x20, 0x00, 0x38},  // 90
    {0x20, 0x20, 0x00}, {0x20, 0x00, 0x52}, {0x20, 0x00, 0x59}, {0x20, 0x00, 0x5A}, {0x20, 0x00, 0x5B},  // 95
    {0x20, 0x00, 0x87}, {0x20, 0x00, 0x89}, {0x20, 0x00, 0x64}, {0x20, 0x00, 0x85}, {0x20, 0x00, 0x00},  // 100
    {0x20, 0x01, 0x00}, {0x20, 0x08, 0x00}, {0x20, 0x04, 0x00}, {0x20, 0x00, 0x2C}, {0x20, 0x40, 0x00},  // 105
    {0xA0, 0x01, 0x00}, {0x20, 0x00, 0x65}, {0x20, 0x10, 0x00}, {0x20, 0x00, 0x50}, {0x20, 0x00, 0x51},  // 110
    {0x20, 0x00, 0x4F}, {0x20, 0x00, 0x62}, {0x20, 0x00, 0x63}, {0x20, 0x00, 0x58}, {0x20, 0x00, 0x57},  // 115
    {0xD0, 0xA2, 0x01}, {0xD0, 0xA2, 0x02}, {0xD0, 0xA2, 0x03}, {0xD0, 0xA2, 0x04}, {0xD0, 0xA2, 0x05},  // 120
    {0x20, 0x80, 0x00},  // 125
}};

constexpr std::array<std::array<uint8_t, 3>, 4> kBlockColours = {{
    {0x00, 0xC0, 0xFF}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF},
}};

std::vector<uint8_t> FactoryBlock(size_t block) {
  std::vector<uint8_t> bytes(kKeyboardBlockRead, 0);
  const std::array<uint8_t, 3>& colour = kBlockColours[block % kBlockColours.size()];
  bytes[1] = 0x01;  // effect code
  bytes[2] = 4;     // full brightness
  bytes[3] = 4 - 2; // middle speed
  bytes[4] = 0;
  bytes[5] = 1;
  bytes[6] = colour[0];
  bytes[7] = colour[1];
  bytes[8] = colour[2];
  bytes[18] = 0;  // ZZCC mode
  bytes[19] = 0;  // W flag
  bytes[20] = 0;  // N-key rollover
  bytes[21] = 0;  // Windows key enabled
  bytes[22] = 0;  // polling-rate index
  bytes[25] = 0;  // custom group
  return bytes;
}

class KeyboardFirmware final : public FirmwareBase {
 public:
  KeyboardFirmware()
      : FirmwareBase(Profile{ProductKind::Keyboard, kKeyboardBlockStride, kKeyboardBlockRead,
                             kKeyboardBrightnessLevels, kNotifyKeyboardLight}) {
    std::vector<uint8_t>& info = Area(MemoryRegion::Info);
    info.assign(kInfoBlockSize, 0);
    info[kInfoKeySlots] = static_cast<uint8_t>(kKeyboardSlots);
    info[kInfoMacroUnits] = kKeyboardMacroUnits;

    // Byte 25 of a block shares its address with the next block's byte 0,
    // so seeding in ascending order keeps every block's custom group.
    for (size_t b = 0; b < kKeyboardBlocks; ++b) SeedBlock(b, FactoryBlock(b));
    Area(MemoryRegion::Settings)[0] = 0;

    std::vector<uint8_t>& keys = Area(MemoryRegion::KeyTable);
    keys.assign(kKeyTableSize, 0);
    for (size_t k = 0; k < kKeyboardSlots; ++k) {
      const std::array<uint8_t, 3> code = k < kFactoryKeys.size() ? kFactoryKeys[k] : std::array<uint8_t, 3>{0x20, 0, 0};
      std::copy(code.begin(), code.end(), keys.begin() + static_cast<std::ptrdiff_t>(3 * k));
    }

    // Slot k lights LED k.
    std::vector<uint8_t>& leds = Area(MemoryRegion::LedMap);
    leds.resize(kKeyboardSlots);
    for (size_t k = 0; k < kKeyboardSlots; ++k) leds[k] = static_cast<uint8_t>(k);

    Area(MemoryRegion::LightTable).assign(kLightGroupCount * kLightGroupStride, 0);
    Area(MemoryRegion::LiveFrame).assign(3 * kKeyboardSlots, 0);

    std::vector<uint8_t>& macros = Area(MemoryRegion::Macros);
    macros.assign(kMacroAreaSize, 0);
    const std::vector<uint8_t> noMacros = MakeEmptyContainer(0);
    std::copy(noMacros.begin(), noMacros.end(), macros.begin());
  }

  bool Supports(uint8_t code) const override {
    switch (code) {
      case kCmdBegin:
      case kCmdEnd:
      case kCmdReadInfo:
      case kCmdReadMemory:
      case kCmdWriteMemory:
      case kCmdReadKeyTable:
      case kCmdWriteKeyTable:
      case kCmdWriteLightTable:
      case kCmdLightFrame:
      case kCmdWriteMacros:
      case kCmdReadStatus:
      case kCmdReadTable:
      case kCmdLightControl:
      case kCmdOnlineCheck:
        return true;
      default:
        return false;
    }
  }

  // The block key: the new block becomes active, then 0x10 0s.
  std::optional<uint16_t> SelectProfile(uint8_t block) override {
    if (block > kMaxSelector || !BlockBase(block)) return std::nullopt;
    Area(MemoryRegion::Settings)[0] = block;
    return static_cast<uint16_t>(kNotifyProfile | block);
  }

  // The second selection key on the keyboard: byte 17 of the active block
  // takes the value x, then 0x11 xs.
  std::optional<uint16_t> SelectDpiStage(uint8_t value) override {
    const uint8_t block = Selector();
    const std::optional<size_t> base = BlockBase(block);
    if (value > 0x0F || block > kMaxSelector || !base) return std::nullopt;
    Area(MemoryRegion::Settings)[*base + kDeviceByte] = value;
    return static_cast<uint16_t>(kNotifyDpiStage | (value << 4) | block);
  }
};

}  // namespace

std::unique_ptr<EmulatedFirmware> MakeKeyboardFirmware() { return std::make_unique<KeyboardFirmware>(); }

}  // namespace ririr::emu
