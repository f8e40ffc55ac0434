// The command engine and device memory shared by the emulated products.
//
// Every product keeps its memory as a set of flat byte areas, one per
// MemoryRegion, addressed by the offsets of the command frames. The engine
// validates each frame (report ID, checksum, payload length, region bounds)
// and answers status 0xFF to anything it cannot carry out, so that no frame
// can make the firmware read or write outside its memory.
//
// Settings memory and its blocks
// ------------------------------
// Settings memory (commands 0x05 / 0x06) is one flat array. Byte 0 is the
// selector: the product's active on-board profile (mouse), light block
// (keyboard, headset) or profile (pad). Block b starts at b * stride, where
// the stride is 128 on the mouse and 25 on the other products; the keyboard,
// pad and headset records are 26 bytes long, so byte 25 of block b shares its
// address with byte 0 of block b + 1, which the host never interprets (it
// puts the selector there itself).
//
// Reads are flat. A write at offset 0, however, is how the host writes "the
// block": byte 0 of the payload is the selector it means, and the rest of the
// payload belongs to that block. The firmware therefore stores byte 0 as the
// new selector and redirects the remaining bytes to the selected block, and
// frames that continue the same transfer (the next offset, below the stride)
// follow the same redirection. When the host writes selector 0, as the mouse
// and keyboard always do, this is exactly a flat write into block 0, which
// also becomes active; when it writes the selector it read before, as the
// pad and headset do, its bytes land in the active block. Either way the
// host's next read of the selector and of the block at selector * stride
// returns what it wrote.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "device/command_frame.h"
#include "emulator/emulated_firmware.h"

namespace ririr::emu {

inline constexpr size_t kSettingsMemorySize = 2048;
inline constexpr size_t kInfoBlockSize = 34;
inline constexpr size_t kKeyTableSize = 512;
inline constexpr size_t kStatusBlockSize = 6;
inline constexpr size_t kLightGroupStride = 512;
inline constexpr size_t kLightGroupCount = 16;
inline constexpr size_t kMacroAreaSize = 0x8000;  // holds any capacity byte * 128
inline constexpr size_t kShootAreaSize = 4096;
inline constexpr size_t kMacroUnit = 128;
inline constexpr size_t kContainerHeaderSize = 16;
inline constexpr uint8_t kMaxSelector = 15;  // notifications carry it in 4 bits

// Notification codes sent on the input collection.
inline constexpr uint16_t kNotifyReadAgain = 0x0401;
inline constexpr uint16_t kNotifyKeyboardLight = 0x0402;
inline constexpr uint16_t kNotifyProfile = 0x1000;    // | stage << 4 | profile
inline constexpr uint16_t kNotifyDpiStage = 0x1100;   // | stage << 4 | profile

// Status block (command 0x1A) bytes.
inline constexpr size_t kStatusBattery = 0;
inline constexpr size_t kStatusCharge = 1;
inline constexpr size_t kStatusPhone = 5;
inline constexpr uint8_t kChargeFull = 0;
inline constexpr uint8_t kChargeCharging = 1;
inline constexpr uint8_t kChargeOnBattery = 2;

// Outcome of checking a macro or shoot container.
enum class ContainerCheck {
  Ok,
  TooShort,       // fewer bytes than a header, or than its stated length
  BadHeader,      // not AA 55, or the reserved bytes are not zero
  OverCapacity,   // stated length above the area's capacity
  BadRecords,     // offsets, counts or lengths do not add up
  WrongCount,     // not the record count the area requires
};

// Checks a device macro container: AA 55, total length L, record count k,
// ten zero bytes, k record offsets, then per record an event count e, two
// zero bytes and e four-byte events, the records back to back so that
// L = 16 + 6k + 4 * (sum of e). `available` is how many bytes were
// delivered; records must be exactly `requiredRecords` when given.
ContainerCheck CheckContainer(const uint8_t* bytes, size_t available, size_t capacity,
                              std::optional<size_t> requiredRecords = std::nullopt);

// A well-formed container with `records` empty records (factory contents).
std::vector<uint8_t> MakeEmptyContainer(size_t records);

// The light settings every product keeps at the head of a settings block:
//   1 effect code, 2 brightness, 3 = 4 - speed, 4 direction (the headset's
//   own byte there), 5 colourful, 6-8 red green blue.
inline constexpr size_t kLightEffectByte = 1;
inline constexpr size_t kLightBrightnessByte = 2;
inline constexpr size_t kLightSpeedByte = 3;
inline constexpr size_t kLightDirectionByte = 4;
inline constexpr size_t kLightColourfulByte = 5;
inline constexpr size_t kLightColourByte = 6;  // red, green, blue
inline constexpr size_t kLightSettingsEnd = kLightColourByte + 3;

struct LightSettings {
  uint8_t effect = 0;
  uint8_t brightness = 0;
  uint8_t speed = 0;  // the block stores 4 - speed
  uint8_t direction = 0;
  uint8_t colourful = 0;
  std::array<uint8_t, 3> colour{};
};

// Stores `light` in bytes 1..8 of a settings block; a block shorter than
// kLightSettingsEnd is left as it is.
void StoreLightSettings(std::vector<uint8_t>& block, const LightSettings& light);

uint16_t ReadLe16(const std::vector<uint8_t>& bytes, size_t offset);
void WriteLe16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);

class FirmwareBase : public EmulatedFirmware {
 public:
  ProductKind Kind() const override { return profile_.kind; }
  std::optional<Frame> HandleCommand(const Frame& frame) override;
  bool HandleOutputReport(const uint8_t* report, size_t length) override;

  std::vector<uint8_t> ReadRegion(MemoryRegion region, size_t offset, size_t length) const override;
  bool WriteRegion(MemoryRegion region, size_t offset, const std::vector<uint8_t>& bytes) override;
  size_t RegionSize(MemoryRegion region) const override;

  std::optional<uint16_t> SelectProfile(uint8_t profile) override;
  std::optional<uint16_t> SelectDpiStage(uint8_t stage) override;
  std::optional<uint16_t> ChangeOnDevice() override;
  std::vector<std::array<uint8_t, 3>> HeadsetLedColours() const override;

  bool SetBattery(uint8_t percent, uint8_t chargeState) override;
  bool SetPadPhone(uint8_t phoneType) override;

 protected:
  // Per-product facts the engine needs.
  struct Profile {
    ProductKind kind;
    size_t blockStride;      // settings block b starts at b * stride
    size_t blockLength;      // bytes of one block the host reads
    uint8_t brightnessLevels;  // brightness byte runs 0 .. levels - 1
    uint16_t changeNotification;
    // Products whose profile key announces the new profile (0x10 0p) and
    // whose second key sets a byte of the active block (0x11 vp); the others
    // answer a profile change with "read me again" and have no second key.
    bool codedSelection = false;
    size_t stageByte = 0;     // byte of the active block the second key sets
    uint8_t stageLimit = 0;   // values it takes: 0 .. limit - 1 (0 = no key)
  };

  explicit FirmwareBase(const Profile& profile);

  // Which command codes the product answers; others get status 0xFF.
  virtual bool Supports(uint8_t code) const = 0;

  std::vector<uint8_t>& Area(MemoryRegion region);
  const std::vector<uint8_t>& Area(MemoryRegion region) const;

  uint8_t Selector() const;
  // Offset of block `selector` in settings memory, when the whole block fits.
  std::optional<size_t> BlockBase(size_t selector) const;

  // Seeds block `b` of settings memory with `bytes` (byte 0 excluded for
  // b = 0, where byte 0 is the selector).
  void SeedBlock(size_t block, const std::vector<uint8_t>& bytes);

  // Sizes the live light frame (command 0x12) for `zones` zones of one
  // red-green-blue triplet each, all dark.
  void AddLiveFrame(size_t zones);

 private:
  struct Transfer {
    size_t base = 0;        // where the block's bytes go
    size_t nextOffset = 0;  // offset a continuing frame carries
  };

  Frame Answer(const Frame& request, uint8_t status, const uint8_t* data = nullptr, size_t length = 0) const;
  Frame ReadArea(const Frame& request, MemoryRegion region);
  Frame WriteArea(const Frame& request, MemoryRegion region);
  Frame WriteSettings(const Frame& request);
  Frame WriteContainer(const Frame& request, MemoryRegion region);
  Frame EndSession(const Frame& request);
  size_t MacroCapacity() const;

  Profile profile_;
  std::array<std::vector<uint8_t>, 9> areas_;
  std::optional<Transfer> settingsTransfer_;

  // A container written since the last Begin or End, checked at End.
  struct ContainerSession {
    bool written = false;
    bool startedAtZero = false;
    bool overflowed = false;
    size_t end = 0;
  };
  ContainerSession macroSession_;
  ContainerSession shootSession_;
};

// Factory firmware of each product.
std::unique_ptr<EmulatedFirmware> MakeMouseFirmware();
std::unique_ptr<EmulatedFirmware> MakeKeyboardFirmware();
std::unique_ptr<EmulatedFirmware> MakePadFirmware();
std::unique_ptr<EmulatedFirmware> MakeHeadsetFirmware();

}  // namespace ririr::emu
