// The firmware model of one emulated product: its device memory and its
// answers to the 64-byte command protocol. Transport concerns (paths,
// receivers, latency, fault injection) belong to the emulator bus; this
// class only sees frames. Not thread-safe: the bus serialises every call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ririr::emu {

enum class ProductKind { Mouse, Keyboard, MousePad, Headset };

// Device memory areas, each addressed by its own commands.
enum class MemoryRegion {
  Info,        // 0x03 information block
  Settings,    // 0x05 / 0x06 flat settings memory
  KeyTable,    // 0x07 / 0x09
  LightTable,  // 0x0B group colour table
  LiveFrame,   // 0x12 last live light frame
  Macros,      // 0x15 macro container
  Shoot,       // 0x17 shoot container
  Status,      // 0x1A status block
  LedMap,      // 0x1B LED map
};

using Frame = std::array<uint8_t, 64>;

class EmulatedFirmware {
 public:
  virtual ~EmulatedFirmware() = default;

  virtual ProductKind Kind() const = 0;

  // Answers one command frame (report ID 4, 64 bytes). The reply repeats the
  // code and bytes 4-6, carries the status in byte 7, data from byte 8 and a
  // valid checksum. Returns nothing for frames the device does not answer.
  virtual std::optional<Frame> HandleCommand(const Frame& frame) = 0;

  // A HID output report on the control pipe (the headset's 17-byte light
  // reports). Returns false when the report is refused.
  virtual bool HandleOutputReport(const uint8_t* report, size_t length) = 0;

  // Inspection and set-up for tests. Reads past the end of a region yield
  // only what exists; writes past it are refused.
  virtual std::vector<uint8_t> ReadRegion(MemoryRegion region, size_t offset, size_t length) const = 0;
  virtual bool WriteRegion(MemoryRegion region, size_t offset, const std::vector<uint8_t>& bytes) = 0;
  virtual size_t RegionSize(MemoryRegion region) const = 0;

  // Actions of the user on the product itself. Each updates memory first
  // and returns the notification code the device then sends on its input
  // collection (nothing when the product has no such action).
  // Profile button: the mouse's profile (0x10xy, y = profile) or the
  // keyboard's selector.
  virtual std::optional<uint16_t> SelectProfile(uint8_t profile) = 0;
  // DPI stage button (mouse: 0x11xy with x = stage, y = profile).
  virtual std::optional<uint16_t> SelectDpiStage(uint8_t stage) = 0;
  // A change made on the device that the host should read back (0x0401;
  // 0x0402 on the keyboard for its own light changes).
  virtual std::optional<uint16_t> ChangeOnDevice() = 0;

  // The headset's LED colours from its last complete set of output reports
  // (13 entries of R, G, B); empty for other products.
  virtual std::vector<std::array<uint8_t, 3>> HeadsetLedColours() const = 0;

  // Power state of a battery product (status bytes 0 and 1: percent, and
  // 0 full / 1 charging / 2 on battery). False for products without battery.
  virtual bool SetBattery(uint8_t /*percent*/, uint8_t /*chargeState*/) { return false; }
  // The phone lying on the mouse pad's charging surface (status byte 5:
  // 1 "iphone", 2 "samsung", 3 other, 0 none). False for other products.
  virtual bool SetPadPhone(uint8_t /*phoneType*/) { return false; }
};

// A product with factory memory.
std::unique_ptr<EmulatedFirmware> MakeFirmware(ProductKind kind);

}  // namespace ririr::emu
