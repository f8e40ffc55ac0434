// The headset: 13 LEDs driven by output reports, and light records in
// settings memory.
//
// Settings memory holds the light records at 25 * P; byte 0 is the active
// record P. The host reads 26 bytes of a record and writes 21 at offset 0
// with byte 0 = the record it read last:
//   1 effect code, 2 brightness 0-3, 3 = 4 - speed, 4 the headset's own
//   byte, 5 multicolour, 6-8 red green blue, 9-20 the headset's own bytes.
//
// LED output reports (17 bytes): FF, a bank byte (22 or 44), a selector for
// one colour component of one half of the LEDs, 0, then the values:
//   AA red 0-6, AD red 7-12, AB green 0-6, AE green 7-12, AC blue 0-6,
//   AF blue 7-12.
// Bytes 4-10 carry LEDs 0-6; for the upper halves bytes 4-9 carry LEDs
// 7-12 and byte 10 is left over from the previous report and ignored.
// Each bank collects its own six reports; once a bank has all six, its
// colours are what the LEDs show.
#include <algorithm>
#include <array>

#include "emulator/firmware_common.h"

namespace ririr::emu {

namespace {

constexpr size_t kHeadsetBlockStride = 25;
constexpr size_t kHeadsetBlockRead = 26;
constexpr size_t kHeadsetRecords = 4;
constexpr size_t kHeadsetLeds = 13;
constexpr size_t kLowerHalf = 7;
constexpr size_t kLedReportSize = 17;
constexpr uint8_t kLedReportId = 0xFF;
constexpr size_t kValuesAt = 4;

struct LedSelector {
  uint8_t code;
  size_t component;  // 0 red, 1 green, 2 blue
  bool upperHalf;
};

constexpr std::array<LedSelector, 6> kSelectors = {{
    {0xAA, 0, false}, {0xAD, 0, true}, {0xAB, 1, false},
    {0xAE, 1, true},  {0xAC, 2, false}, {0xAF, 2, true},
}};

std::vector<uint8_t> FactoryRecord(size_t record) {
  std::vector<uint8_t> bytes(kHeadsetBlockRead, 0);
  StoreLightSettings(bytes, {.effect = 0x01,
                             .brightness = 3,
                             .speed = 2,
                             .direction = 0x01,  // headset's own
                             .colourful = static_cast<uint8_t>(record == 0 ? 1 : 0),
                             .colour = {0x00, 0x80, 0xFF}});
  const std::array<uint8_t, 12> own = {0x0D, 0x00, 0x01, 0x00, 0x00, 0x3C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00};
  std::copy(own.begin(), own.end(), bytes.begin() + kLightSettingsEnd);
  return bytes;
}

using Colours = std::array<std::array<uint8_t, 3>, kHeadsetLeds>;

class HeadsetFirmware final : public FirmwareBase {
 public:
  HeadsetFirmware()
      : FirmwareBase(Profile{ProductKind::Headset, kHeadsetBlockStride, kHeadsetBlockRead, 4, kNotifyReadAgain}) {
    for (size_t r = 0; r < kHeadsetRecords; ++r) SeedBlock(r, FactoryRecord(r));
    Area(MemoryRegion::Settings)[0] = 0;
  }

  bool Supports(uint8_t code) const override {
    switch (code) {
      case kCmdBegin:
      case kCmdEnd:
      case kCmdReadMemory:
      case kCmdWriteMemory:
      case kCmdReadStatus:
      case kCmdOnlineCheck:
        return true;
      default:
        return false;
    }
  }

  bool HandleOutputReport(const uint8_t* report, size_t length) override {
    if (report == nullptr || length != kLedReportSize || report[0] != kLedReportId) return false;
    Bank* bank = report[1] == 0x22 ? &banks_[0] : report[1] == 0x44 ? &banks_[1] : nullptr;
    if (bank == nullptr) return false;
    const LedSelector* selector = nullptr;
    size_t index = 0;
    for (; index < kSelectors.size(); ++index) {
      if (kSelectors[index].code == report[2]) {
        selector = &kSelectors[index];
        break;
      }
    }
    if (selector == nullptr) return false;

    const size_t first = selector->upperHalf ? kLowerHalf : 0;
    const size_t count = selector->upperHalf ? kHeadsetLeds - kLowerHalf : kLowerHalf;
    for (size_t i = 0; i < count; ++i) bank->colours[first + i][selector->component] = report[kValuesAt + i];
    bank->received |= static_cast<uint8_t>(1u << index);
    if (bank->received == kAllSelectors) {
      shown_ = bank->colours;
      bank->received = 0;
    }
    return true;
  }

  std::vector<std::array<uint8_t, 3>> HeadsetLedColours() const override {
    return {shown_.begin(), shown_.end()};
  }

 private:
  static constexpr uint8_t kAllSelectors = (1u << kSelectors.size()) - 1;

  struct Bank {
    Colours colours{};
    uint8_t received = 0;  // one bit per selector since the bank last completed
  };

  std::array<Bank, 2> banks_{};
  Colours shown_{};
};

}  // namespace

std::unique_ptr<EmulatedFirmware> MakeHeadsetFirmware() { return std::make_unique<HeadsetFirmware>(); }

}  // namespace ririr::emu
