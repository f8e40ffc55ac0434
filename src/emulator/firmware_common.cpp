/*
 * Runs the command engine that all emulated products share, and keeps their memory as one byte
 * vector per MemoryRegion. HandleCommand checks each frame and then sends it by code to a flat
 * read or write of a region. Settings writes go through WriteSettings, which can carry an open
 * block transfer across frames. Macro and shoot writes are tracked in sessions that are only
 * judged at End, and both Begin and End drop the transfer and both sessions. Tests reach memory
 * directly through ReadRegion and WriteRegion, the on-device key methods change settings memory
 * and return notification codes, and MakeFirmware picks the product's firmware.
 */
#include "emulator/firmware_common.h"

#include <algorithm>
#include <cstring>

namespace ririr::emu {

namespace {

// The enum's underlying value is used directly as the index into areas_.
constexpr size_t RegionIndex(MemoryRegion region) { return static_cast<size_t>(region); }

// The shoot area always holds one record per gun slot.
constexpr size_t kShootRecords = 4;

}  // namespace

// The speed byte holds 4 - speed, so a speed of 0 is stored as 4 and a speed of 2 is stored as 2.
void StoreLightSettings(std::vector<uint8_t>& block, const LightSettings& light) {
  if (block.size() < kLightSettingsEnd) return;
  block[kLightEffectByte] = light.effect;
  block[kLightBrightnessByte] = light.brightness;
  block[kLightSpeedByte] = static_cast<uint8_t>(4 - light.speed);
  block[kLightDirectionByte] = light.direction;
  block[kLightColourfulByte] = light.colourful;
  std::copy(light.colour.begin(), light.colour.end(), block.begin() + kLightColourByte);
}

// A read that runs past the end returns 0, which looks the same as a stored zero; for example,
// bytes AA 55 read as 0x55AA.
uint16_t ReadLe16(const std::vector<uint8_t>& bytes, size_t offset) {
  if (offset + 2 > bytes.size()) return 0;
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

void WriteLe16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
  if (offset + 2 > bytes.size()) return;
  bytes[offset] = static_cast<uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// The length is 16 + 6 * records, and each record is an event count of 0 plus two zero bytes. With
// 4 records the length is 40 and the offsets are 24, 28, 32 and 36. Writing 0x55AA little-endian
// gives the AA 55 that CheckContainer expects.
std::vector<uint8_t> MakeEmptyContainer(size_t records) {
  const size_t length = kContainerHeaderSize + 6 * records;
  std::vector<uint8_t> bytes(length, 0);
  WriteLe16(bytes, 0, 0x55AA);
  WriteLe16(bytes, 2, static_cast<uint16_t>(length));
  WriteLe16(bytes, 4, static_cast<uint16_t>(records));
  for (size_t r = 0; r < records; ++r) {
    WriteLe16(bytes, kContainerHeaderSize + 2 * r,
              static_cast<uint16_t>(kContainerHeaderSize + 2 * records + 4 * r));
  }
  return bytes;
}

// Capacity is checked before the delivered byte count, so a stated length above capacity reports
// OverCapacity even when fewer bytes arrived. The header reads at bytes 2 to 5 are safe because at
// least 16 bytes are present by then.
ContainerCheck CheckContainer(const uint8_t* bytes, size_t available, size_t capacity,
                              std::optional<size_t> requiredRecords) {
  if (bytes == nullptr || available < kContainerHeaderSize) return ContainerCheck::TooShort;
  auto le16 = [bytes](size_t at) { return static_cast<size_t>(bytes[at] | (bytes[at + 1] << 8)); };
  if (bytes[0] != 0xAA || bytes[1] != 0x55) return ContainerCheck::BadHeader;
  for (size_t i = 6; i < kContainerHeaderSize; ++i) {
    if (bytes[i] != 0) return ContainerCheck::BadHeader;
  }
  const size_t total = le16(2);
  const size_t records = le16(4);
  if (total > capacity) return ContainerCheck::OverCapacity;
  if (total > available) return ContainerCheck::TooShort;
  if (requiredRecords && records != *requiredRecords) return ContainerCheck::WrongCount;

  // The records follow the offset table back to back; each offset must name
  // exactly where the previous record ended.
  size_t expected = kContainerHeaderSize + 2 * records;
  // The offset table of k records must fit inside the stated length.
  if (expected > total) return ContainerCheck::BadRecords;
  for (size_t r = 0; r < records; ++r) {
    const size_t offset = le16(kContainerHeaderSize + 2 * r);
    // Worked example: with one record the table ends at 18, so the offset must be 18. An event
    // count of 2 then moves expected to 18 + 4 + 8 = 30.
    if (offset != expected || offset + 4 > total) return ContainerCheck::BadRecords;
    if (bytes[offset + 2] != 0 || bytes[offset + 3] != 0) return ContainerCheck::BadRecords;
    expected = offset + 4 + 4 * le16(offset);
    if (expected > total) return ContainerCheck::BadRecords;
  }
  // Any bytes left after the last record up to the stated length make the container fail.
  return expected == total ? ContainerCheck::Ok : ContainerCheck::BadRecords;
}

// Only Settings and Status get a size here. Every other area stays empty until a product
// constructor sizes it, so frames with a nonzero length fail against it.
FirmwareBase::FirmwareBase(const Profile& profile) : profile_(profile) {
  Area(MemoryRegion::Settings).assign(kSettingsMemorySize, 0);
  Area(MemoryRegion::Status).assign(kStatusBlockSize, 0);
}

std::vector<uint8_t>& FirmwareBase::Area(MemoryRegion region) { return areas_[RegionIndex(region)]; }

const std::vector<uint8_t>& FirmwareBase::Area(MemoryRegion region) const {
  return areas_[RegionIndex(region)];
}

// Settings always has 2048 bytes from the constructor, so byte 0 exists.
uint8_t FirmwareBase::Selector() const { return Area(MemoryRegion::Settings)[0]; }

// With stride 25 and length 26, selector 15 gives base 375, and its end at 401 fits. Selector 255
// gives 6375, which lies past 2048, so the result is nullopt.
std::optional<size_t> FirmwareBase::BlockBase(size_t selector) const {
  const size_t base = selector * profile_.blockStride;
  if (base + profile_.blockLength > Area(MemoryRegion::Settings).size()) return std::nullopt;
  return base;
}

// The loop starts at byte 1, so the selector is never touched for block 0. For later blocks, the
// byte the block shares with the previous block's byte 25 also stays as it was.
void FirmwareBase::SeedBlock(size_t block, const std::vector<uint8_t>& bytes) {
  const std::optional<size_t> base = BlockBase(block);
  if (!base) return;
  std::vector<uint8_t>& settings = Area(MemoryRegion::Settings);
  for (size_t i = 1; i < bytes.size() && *base + i < settings.size(); ++i) settings[*base + i] = bytes[i];
}

// Each zone takes three bytes, red, green and blue, all set to zero.
void FirmwareBase::AddLiveFrame(size_t zones) { Area(MemoryRegion::LiveFrame).assign(3 * zones, 0); }

// The Info byte counts 128-byte units, and the result is capped at the Macros area size. A product
// with a short Info area has capacity 0, so every macro write to it overflows.
size_t FirmwareBase::MacroCapacity() const {
  const std::vector<uint8_t>& info = Area(MemoryRegion::Info);
  if (info.size() <= kInfoMacroUnits) return 0;
  return std::min(static_cast<size_t>(info[kInfoMacroUnits]) * kMacroUnit, Area(MemoryRegion::Macros).size());
}

Frame FirmwareBase::Answer(const Frame& request, uint8_t status, const uint8_t* data, size_t length) const {
  return MakeResponseFrame(request, FrameCode(request), status, data, length);
}

// Every path here returns a frame. Any failed check gives status 0xFF with no data.
std::optional<Frame> FirmwareBase::HandleCommand(const Frame& frame) {
  const uint8_t code = FrameCode(frame);
  const size_t length = FrameLength(frame);
  const bool intact =
      frame[kFrameReportIdByte] == kCommandReportId && CommandChecksum(frame) == FrameChecksum(frame);
  if (!intact || length > kCommandMaxPayload || !Supports(code)) return Answer(frame, kStatusFailFF);

  switch (code) {
    case kCmdBegin:
      // Idempotent: a host that gave up a sequence may begin again without
      // ending, so a new session simply drops what the last one left open.
      settingsTransfer_.reset();
      macroSession_ = {};
      shootSession_ = {};
      return Answer(frame, kStatusOk);
    case kCmdEnd:
      return EndSession(frame);
    case kCmdReadInfo:
      return ReadArea(frame, MemoryRegion::Info);
    case kCmdReadMemory:
      return ReadArea(frame, MemoryRegion::Settings);
    case kCmdWriteMemory:
      return WriteSettings(frame);
    case kCmdReadKeyTable:
      return ReadArea(frame, MemoryRegion::KeyTable);
    case kCmdWriteKeyTable:
      return WriteArea(frame, MemoryRegion::KeyTable);
    case kCmdWriteLightTable:
      return WriteArea(frame, MemoryRegion::LightTable);
    case kCmdLightFrame:
      return WriteArea(frame, MemoryRegion::LiveFrame);
    case kCmdWriteMacros:
      return WriteContainer(frame, MemoryRegion::Macros);
    case kCmdWriteShoot:
      return WriteContainer(frame, MemoryRegion::Shoot);
    case kCmdReadStatus:
      return ReadArea(frame, MemoryRegion::Status);
    case kCmdReadTable:
      return ReadArea(frame, MemoryRegion::LedMap);
    case kCmdLightControl:
      // The keyboard goes back to running its own effect; nothing is stored.
      return Answer(frame, kStatusOk);
    // The reply carries one data byte saying the device is present.
    case kCmdOnlineCheck: {
      const uint8_t present = kOnlinePresent;
      return Answer(frame, kStatusOk, &present, 1);
    }
    default:
      return Answer(frame, kStatusFailFF);
  }
}

// A zero-length read at an offset no greater than the size succeeds with no data.
Frame FirmwareBase::ReadArea(const Frame& request, MemoryRegion region) {
  const std::vector<uint8_t>& area = Area(region);
  const size_t offset = FrameOffset(request);
  const size_t length = FrameLength(request);
  if (offset + length > area.size()) return Answer(request, kStatusFailFF);
  return Answer(request, kStatusOk, area.data() + offset, length);
}

// A write that would run past the end is refused as a whole, so nothing is stored from it.
Frame FirmwareBase::WriteArea(const Frame& request, MemoryRegion region) {
  std::vector<uint8_t>& area = Area(region);
  const size_t offset = FrameOffset(request);
  const size_t length = FrameLength(request);
  if (offset + length > area.size()) return Answer(request, kStatusFailFF);
  std::memcpy(area.data() + offset, FramePayload(request), length);
  return Answer(request, kStatusOk);
}

Frame FirmwareBase::WriteSettings(const Frame& request) {
  std::vector<uint8_t>& settings = Area(MemoryRegion::Settings);
  const size_t offset = FrameOffset(request);
  const size_t length = FrameLength(request);
  const uint8_t* payload = FramePayload(request);

  // Where this frame's bytes go: a block write opened at offset 0, a frame
  // continuing it, or a plain flat write.
  std::optional<Transfer> transfer;
  // Byte 0 of the payload names the block. An unknown block fails the frame, stores nothing, not
  // even the selector, and closes any open transfer.
  if (offset == 0 && length > 0) {
    const std::optional<size_t> base = BlockBase(payload[0]);
    if (!base) {
      settingsTransfer_.reset();
      return Answer(request, kStatusFailFF);
    }
    transfer = Transfer{*base, 0};
  } else if (settingsTransfer_ && offset == settingsTransfer_->nextOffset && offset < profile_.blockStride) {
    transfer = settingsTransfer_;
  }

  if (!transfer) {
    settingsTransfer_.reset();
    if (offset + length > settings.size()) return Answer(request, kStatusFailFF);
    std::memcpy(settings.data() + offset, payload, length);
    return Answer(request, kStatusOk);
  }

  // Worked example on the keyboard: selector 3 gives base 75, and 21 bytes at offset 0 check 75 +
  // 21 = 96 against 2048. Byte 0 goes to settings[0] and bytes 1 to 20 go to settings[76..95].
  if (transfer->base + offset + length > settings.size()) {
    settingsTransfer_.reset();
    return Answer(request, kStatusFailFF);
  }
  // The offset is 0 only in the opening frame. A continuation at offset 21 with length 5 lands at
  // base + 21 through base + 25, and nextOffset becomes 26.
  for (size_t i = 0; i < length; ++i) {
    const size_t at = offset + i;
    if (at == 0) {
      settings[0] = payload[0];  // the selector itself
    } else {
      settings[transfer->base + at] = payload[i];
    }
  }
  transfer->nextOffset = offset + length;
  settingsTransfer_ = transfer;
  return Answer(request, kStatusOk);
}

// The session is marked written even when the frame is refused, so that End always judges it. The
// end field records the furthest byte written, and End uses it as the count of delivered bytes.
Frame FirmwareBase::WriteContainer(const Frame& request, MemoryRegion region) {
  ContainerSession& session = region == MemoryRegion::Macros ? macroSession_ : shootSession_;
  const size_t offset = FrameOffset(request);
  const size_t length = FrameLength(request);
  const size_t limit = region == MemoryRegion::Macros ? MacroCapacity() : Area(region).size();
  session.written = true;
  if (offset + length > limit) {
    // Nothing past the capacity is stored; the whole container is refused
    // again when the session ends.
    session.overflowed = true;
    return Answer(request, kStatusFailFF);
  }
  // End rejects a container whose first byte was never written.
  if (offset == 0) session.startedAtZero = true;
  session.end = std::max(session.end, offset + length);
  std::memcpy(Area(region).data() + offset, FramePayload(request), length);
  return Answer(request, kStatusOk);
}

Frame FirmwareBase::EndSession(const Frame& request) {
  // End commits the session: any payload is accepted. A macro or shoot
  // container written in it must be whole and well formed.
  auto whole = [this](const ContainerSession& session, MemoryRegion region, size_t capacity,
                      std::optional<size_t> records) {
    // A container that no frame touched in this session does not block the End.
    if (!session.written) return true;
    return !session.overflowed && session.startedAtZero &&
           CheckContainer(Area(region).data(), session.end, capacity, records) == ContainerCheck::Ok;
  };
  // The shoot container must hold exactly 4 records, while the macro container may hold any count
  // within its capacity.
  const bool accepted =
      whole(macroSession_, MemoryRegion::Macros, MacroCapacity(), std::nullopt) &&
      whole(shootSession_, MemoryRegion::Shoot, Area(MemoryRegion::Shoot).size(), kShootRecords);
  // The transfer and both sessions are cleared whatever the outcome. Bytes already copied into the
  // areas stay there, even when the End is rejected.
  settingsTransfer_.reset();
  macroSession_ = {};
  shootSession_ = {};
  return Answer(request, accepted ? kStatusOk : kStatusFailFF);
}

// By default no output report is handled; the headset overrides this.
bool FirmwareBase::HandleOutputReport(const uint8_t* /*report*/, size_t /*length*/) { return false; }

// Results are clamped rather than refused. With an area of 6 bytes, offset 4 and length 10 return
// 2 bytes, and an offset of 6 or more returns nothing.
std::vector<uint8_t> FirmwareBase::ReadRegion(MemoryRegion region, size_t offset, size_t length) const {
  const std::vector<uint8_t>& area = Area(region);
  if (offset >= area.size()) return {};
  const size_t count = std::min(length, area.size() - offset);
  return {area.begin() + static_cast<std::ptrdiff_t>(offset),
          area.begin() + static_cast<std::ptrdiff_t>(offset + count)};
}

// The subtraction form keeps offset + size from overflowing. The write is all or nothing, and an
// empty write at offset == size succeeds.
bool FirmwareBase::WriteRegion(MemoryRegion region, size_t offset, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t>& area = Area(region);
  if (offset > area.size() || bytes.size() > area.size() - offset) return false;
  std::copy(bytes.begin(), bytes.end(), area.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

size_t FirmwareBase::RegionSize(MemoryRegion region) const { return Area(region).size(); }

// With coded selection, profile 2 gives 0x1002; otherwise the result is read-again, 0x0401.
std::optional<uint16_t> FirmwareBase::SelectProfile(uint8_t profile) {
  if (profile > kMaxSelector || !BlockBase(profile)) return std::nullopt;
  Area(MemoryRegion::Settings)[0] = profile;
  return profile_.codedSelection ? static_cast<uint16_t>(kNotifyProfile | profile) : kNotifyReadAgain;
}

// A stageLimit of 0 rejects every value. Worked example: value 3 in block 1 gives 0x1100 | 0x30 |
// 1 = 0x1131.
std::optional<uint16_t> FirmwareBase::SelectDpiStage(uint8_t value) {
  const uint8_t block = Selector();
  const std::optional<size_t> base = BlockBase(block);
  if (value >= profile_.stageLimit || block > kMaxSelector || !base) return std::nullopt;
  Area(MemoryRegion::Settings)[*base + profile_.stageByte] = value;
  return static_cast<uint16_t>(kNotifyDpiStage | (value << 4) | block);
}

std::optional<uint16_t> FirmwareBase::ChangeOnDevice() {
  // The light key on the product steps the active block's brightness; a
  // selector that names no block (memory set up by a test) changes nothing.
  if (const std::optional<size_t> base = BlockBase(Selector())) {
    uint8_t& brightness = Area(MemoryRegion::Settings)[*base + kLightBrightnessByte];
    // With 5 levels, brightness 4 wraps to 0. The notification is returned even when no block was
    // changed.
    brightness = static_cast<uint8_t>(brightness + 1 < profile_.brightnessLevels ? brightness + 1 : 0);
  }
  return profile_.changeNotification;
}

// The defaults here return no colours and report the call as not handled; products replace them
// where they need to.
std::vector<std::array<uint8_t, 3>> FirmwareBase::HeadsetLedColours() const { return {}; }

bool FirmwareBase::SetBattery(uint8_t /*percent*/, uint8_t /*chargeState*/) { return false; }

bool FirmwareBase::SetPadPhone(uint8_t /*phoneType*/) { return false; }

// The result is null only for a kind outside the four cases listed.
std::unique_ptr<EmulatedFirmware> MakeFirmware(ProductKind kind) {
  switch (kind) {
    case ProductKind::Mouse:
      return MakeMouseFirmware();
    case ProductKind::Keyboard:
      return MakeKeyboardFirmware();
    case ProductKind::MousePad:
      return MakePadFirmware();
    case ProductKind::Headset:
      return MakeHeadsetFirmware();
  }
  return nullptr;
}

}  // namespace ririr::emu
