// The mouse: 11 buttons, five DPI stages per on-board profile, 15 light
// zones, a battery, macro memory and four recoil tables.
//
// Settings memory holds 16 on-board profiles of 128 bytes; byte 0 is the
// active profile. The host reads 71 bytes of a profile block and writes the
// first 66:
//   1 effect code, 2 brightness 0-3, 3 = 4 - speed, 4 direction,
//   5 colourful, 6-8 red green blue, 9-10 zero, 11 polling-rate index,
//   12 active DPI stage, 13 zero,
//   14 + 9s .. 22 + 9s  DPI stage s (0-4): enabled, XY flag, X LE, Y LE
//                       (slider units), red, green, blue,
//   59 flag, 60-61 screen width LE, 62-63 screen height LE,
//   64 angle-correction minimum, 65 pixel threshold,
//   66-70 the firmware's own bytes, which the host only reads.
#include <algorithm>
#include <array>

#include "emulator/firmware_common.h"

namespace ririr::emu {

namespace {

constexpr size_t kMouseBlockStride = 128;
constexpr size_t kMouseBlockRead = 71;
constexpr size_t kMouseProfiles = 16;
constexpr size_t kMouseKeySlots = 11;
constexpr uint8_t kMouseMacroUnits = 16;  // 2 KiB of macro memory
constexpr size_t kMouseZones = 15;
constexpr uint8_t kMouseStages = 5;
constexpr size_t kActiveStageByte = 12;

// Sensor 0x3325 counts DPI = unit * 100 + 200 up to unit 48 (5000 DPI) and
// 200 DPI per unit above it; unit 73 is its 10000 DPI maximum.
constexpr uint16_t kSensorCode = 0x3325;
constexpr uint8_t kDpiStep = 100;
constexpr uint16_t kMaxUnit = 73;
constexpr uint16_t kMinDpi = 200;

// Factory button codes, slot by slot: the five mouse buttons (bits 01, 02,
// 04, 10, 08), DPI up, DPI down, DPI cycle, game mode, DPI shift and the
// fire key (interval 0x78, two shots).
constexpr std::array<std::array<uint8_t, 3>, kMouseKeySlots> kFactoryKeys = {{
    {0x10, 0x01, 0x00}, {0x10, 0x02, 0x00}, {0x10, 0x04, 0x00}, {0x10, 0x10, 0x00},
    {0x10, 0x08, 0x00}, {0x13, 0x01, 0x00}, {0x13, 0x02, 0x00}, {0x13, 0x03, 0x00},
    {0xA0, 0x1B, 0x00}, {0x16, 0x90, 0x01}, {0x14, 0x78, 0x02},
}};

struct Stage {
  uint16_t unit;
  std::array<uint8_t, 3> colour;
};

// 400, 800, 1600, 3200 and 6400 DPI.
constexpr std::array<Stage, kMouseStages> kFactoryStages = {{
    {2, {0xFF, 0x00, 0x00}},
    {6, {0x00, 0xFF, 0x00}},
    {14, {0x00, 0x00, 0xFF}},
    {30, {0xFF, 0xFF, 0x00}},
    {55, {0xFF, 0x00, 0xFF}},
}};

// Each on-board profile leaves the factory with its own light colour, so
// that a profile switch shows on the mouse and in what the host reads.
constexpr std::array<std::array<uint8_t, 3>, 4> kProfileColours = {{
    {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0x00, 0x00, 0xFF}, {0xFF, 0xFF, 0xFF},
}};

std::vector<uint8_t> FactoryBlock(size_t profile) {
  std::vector<uint8_t> block(kMouseBlockRead, 0);
  StoreLightSettings(block, {.effect = 0x01,
                             .brightness = 3,  // full brightness
                             .speed = 2,       // middle speed
                             .direction = 0,
                             .colourful = 1,
                             .colour = kProfileColours[profile % kProfileColours.size()]});
  block[11] = 0;  // polling-rate index
  block[kActiveStageByte] = 1;
  for (size_t s = 0; s < kMouseStages; ++s) {
    const size_t at = 14 + 9 * s;
    block[at] = 1;
    block[at + 1] = 0;
    block[at + 2] = static_cast<uint8_t>(kFactoryStages[s].unit & 0xFF);
    block[at + 3] = static_cast<uint8_t>(kFactoryStages[s].unit >> 8);
    block[at + 4] = block[at + 2];
    block[at + 5] = block[at + 3];
    block[at + 6] = kFactoryStages[s].colour[0];
    block[at + 7] = kFactoryStages[s].colour[1];
    block[at + 8] = kFactoryStages[s].colour[2];
  }
  block[59] = 1;
  WriteLe16(block, 60, 1920);
  WriteLe16(block, 62, 1080);
  block[64] = 0;
  block[65] = 0;
  // Firmware bytes after the host's part of the block.
  block[66] = 0x01;
  block[67] = 0x03;
  block[68] = 0x00;
  block[69] = 0x5A;
  block[70] = 0xA5;
  return block;
}

class MouseFirmware final : public FirmwareBase {
 public:
  MouseFirmware()
      : FirmwareBase(Profile{ProductKind::Mouse, kMouseBlockStride, kMouseBlockRead, 4, kNotifyReadAgain,
                             /*codedSelection=*/true, kActiveStageByte, kMouseStages}) {
    std::vector<uint8_t>& info = Area(MemoryRegion::Info);
    info.assign(kInfoBlockSize, 0);
    info[kInfoKeySlots] = static_cast<uint8_t>(kMouseKeySlots);
    info[kInfoMacroUnits] = kMouseMacroUnits;
    WriteLe16(info, kInfoSensorCode, kSensorCode);
    info[kInfoDpiStep] = kDpiStep;
    WriteLe16(info, kInfoMaxUnit, kMaxUnit);
    WriteLe16(info, kInfoMinDpi, kMinDpi);

    for (size_t p = 0; p < kMouseProfiles; ++p) SeedBlock(p, FactoryBlock(p));
    Area(MemoryRegion::Settings)[0] = 0;

    std::vector<uint8_t>& keys = Area(MemoryRegion::KeyTable);
    keys.assign(kKeyTableSize, 0);
    for (size_t k = 0; k < kMouseKeySlots; ++k) {
      for (size_t b = 0; b < 3; ++b) keys[3 * k + b] = kFactoryKeys[k][b];
    }

    AddLiveFrame(kMouseZones);

    std::vector<uint8_t>& macros = Area(MemoryRegion::Macros);
    macros.assign(kMacroAreaSize, 0);
    const std::vector<uint8_t> noMacros = MakeEmptyContainer(0);
    std::copy(noMacros.begin(), noMacros.end(), macros.begin());

    std::vector<uint8_t>& shoot = Area(MemoryRegion::Shoot);
    shoot.assign(kShootAreaSize, 0);
    const std::vector<uint8_t> noShots = MakeEmptyContainer(4);
    std::copy(noShots.begin(), noShots.end(), shoot.begin());

    std::vector<uint8_t>& status = Area(MemoryRegion::Status);
    status[kStatusBattery] = 87;
    status[kStatusCharge] = kChargeOnBattery;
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
      case kCmdLightFrame:
      case kCmdWriteMacros:
      case kCmdWriteShoot:
      case kCmdReadStatus:
      case kCmdOnlineCheck:
        return true;
      default:
        return false;
    }
  }

  bool SetBattery(uint8_t percent, uint8_t chargeState) override {
    std::vector<uint8_t>& status = Area(MemoryRegion::Status);
    status[kStatusBattery] = percent;
    status[kStatusCharge] = chargeState;
    return true;
  }
};

}  // namespace

std::unique_ptr<EmulatedFirmware> MakeMouseFirmware() { return std::make_unique<MouseFirmware>(); }

}  // namespace ririr::emu
