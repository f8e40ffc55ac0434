// The mouse pad: 15 light zones, a wireless charging surface for a phone and
// 16 light profiles.
//
// Settings memory holds the profiles at 25 * P; byte 0 is the active profile
// P. The host reads 26 bytes of a profile and writes 21 at offset 0 with
// byte 0 = the profile it read last:
//   1 effect code, 2 brightness 0-3, 3 = 4 - speed, 4 direction,
//   5 colourful, 6-8 red green blue, 9-20 the pad's own bytes, which the
//   host writes back as it read them.
#include <algorithm>
#include <array>

#include "emulator/firmware_common.h"

namespace ririr::emu {

namespace {

constexpr size_t kPadBlockStride = 25;
constexpr size_t kPadBlockRead = 26;
constexpr size_t kPadProfiles = 16;
constexpr size_t kPadZones = 15;

constexpr std::array<std::array<uint8_t, 3>, 4> kProfileColours = {{
    {0xFF, 0x00, 0x80}, {0x00, 0xFF, 0xFF}, {0xFF, 0x80, 0x00}, {0x80, 0x00, 0xFF},
}};

std::vector<uint8_t> FactoryBlock(size_t profile) {
  std::vector<uint8_t> bytes(kPadBlockRead, 0);
  StoreLightSettings(bytes, {.effect = 0x00,
                             .brightness = 3,
                             .speed = 2,
                             .direction = 0,
                             .colourful = 1,
                             .colour = kProfileColours[profile % kProfileColours.size()]});
  // The pad's own settings, kept through every host write.
  const std::array<uint8_t, 12> own = {0x01, 0x00, 0x0F, 0x00, 0x32, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x5A};
  std::copy(own.begin(), own.end(), bytes.begin() + kLightSettingsEnd);
  return bytes;
}

class PadFirmware final : public FirmwareBase {
 public:
  PadFirmware() : FirmwareBase(Profile{ProductKind::MousePad, kPadBlockStride, kPadBlockRead, 4, kNotifyReadAgain}) {
    Area(MemoryRegion::Info).assign(kInfoBlockSize, 0);  // no keys, no macro memory
    for (size_t p = 0; p < kPadProfiles; ++p) SeedBlock(p, FactoryBlock(p));
    Area(MemoryRegion::Settings)[0] = 0;
    AddLiveFrame(kPadZones);
  }

  bool Supports(uint8_t code) const override {
    switch (code) {
      case kCmdBegin:
      case kCmdEnd:
      case kCmdReadInfo:
      case kCmdReadMemory:
      case kCmdWriteMemory:
      case kCmdLightFrame:
      case kCmdReadStatus:
      case kCmdOnlineCheck:
        return true;
      default:
        return false;
    }
  }

  bool SetPadPhone(uint8_t phoneType) override {
    Area(MemoryRegion::Status)[kStatusPhone] = phoneType;
    return true;
  }
};

}  // namespace

std::unique_ptr<EmulatedFirmware> MakePadFirmware() { return std::make_unique<PadFirmware>(); }

}  // namespace ririr::emu
