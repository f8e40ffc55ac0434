// The command engine as every product shares it: the form of the answers,
// which commands each product carries out, validation of what arrives,
// chunked transfers and the inspection interface.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <tuple>

#include "emulator/firmware_common.h"
#include "emulator/firmware_test_host.h"

namespace ririr::emu {
namespace {

using fwtest::kCable;
using fwtest::kReceiver;

// Gives a label for failure messages. The "?" after the switch covers a value outside the four
// enumerators.
const char* Name(ProductKind kind) {
  switch (kind) {
    case ProductKind::Mouse: return "mouse";
    case ProductKind::Keyboard: return "keyboard";
    case ProductKind::MousePad: return "pad";
    case ProductKind::Headset: return "headset";
  }
  return "?";
}

// Each byte is seed + 7 * i modulo 256. For seed 3 the bytes run 3, 10, 17, …. Because 7 is odd,
// no value repeats within 256 bytes.
std::vector<uint8_t> Pattern(size_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + 7 * i);
  return bytes;
}

TEST(FirmwareFactory, MakesEachKind) {
  // The factory must return a firmware for every kind, and that firmware must report the same kind
  // back.
  for (ProductKind kind : {ProductKind::Mouse, ProductKind::Keyboard, ProductKind::MousePad, ProductKind::Headset}) {
    const std::unique_ptr<EmulatedFirmware> firmware = MakeFirmware(kind);
    ASSERT_NE(firmware, nullptr) << Name(kind);
    EXPECT_EQ(firmware->Kind(), kind);
  }
}

// --- which commands each product carries out

struct CommandCase {
  // The field code is the command. The fields length and offset go into the request frame. The
  // field status is the status byte the reply must carry.
  ProductKind kind;
  uint8_t code;
  size_t length;
  size_t offset;
  uint8_t status;
};

class AnswersCommand : public ::testing::TestWithParam<CommandCase> {};

// Sends a zero-filled payload of the given length. The reply must be an answer to the request, as
// IsAnswerTo defines it, and must carry the expected status.
TEST_P(AnswersCommand, WithEchoStatusAndChecksum) {
  const CommandCase& c = GetParam();
  const std::unique_ptr<EmulatedFirmware> firmware = MakeFirmware(c.kind);
  const std::vector<uint8_t> payload(c.length, 0);
  const Frame request = MakeCommandFrame(c.code, static_cast<uint8_t>(c.length), static_cast<uint16_t>(c.offset),
                                         payload.data());
  const std::optional<Frame> reply = firmware->HandleCommand(request);
  ASSERT_TRUE(reply.has_value());
  EXPECT_TRUE(fwtest::IsAnswerTo(request, *reply));
  EXPECT_EQ(FrameStatus(*reply), c.status);
}

constexpr uint8_t kOk = 0;
constexpr uint8_t kFail = kStatusFailFF;

// The mouse refuses the light table, the table read and light control, as well as the unknown code
// 0x42.
INSTANTIATE_TEST_SUITE_P(
    Mouse, AnswersCommand,
    ::testing::Values(CommandCase{ProductKind::Mouse, kCmdBegin, 0, 0, kOk},
                      CommandCase{ProductKind::Mouse, kCmdEnd, 0, 0, kOk},
                      CommandCase{ProductKind::Mouse, kCmdReadInfo, 34, 0, kOk},
                      CommandCase{ProductKind::Mouse, kCmdReadMemory, 56, 128, kOk},
                      CommandCase{ProductKind::Mouse, kCmdWriteMemory, 10, 300, kOk},
                      CommandCase{ProductKind::Mouse, kCmdReadKeyTable, 33, 0, kOk},
                      CommandCase{ProductKind::Mouse, kCmdWriteKeyTable, 33, 0, kOk},
                      CommandCase{ProductKind::Mouse, kCmdWriteLightTable, 24, 0, kFail},
                      CommandCase{ProductKind::Mouse, kCmdLightFrame, 45, 0, kOk},
                      CommandCase{ProductKind::Mouse, kCmdWriteMacros, 24, 0, kOk},
                      CommandCase{ProductKind::Mouse, kCmdWriteShoot, 56, 0, kOk},
                      CommandCase{ProductKind::Mouse, kCmdReadStatus, 6, 0, kOk},
                      CommandCase{ProductKind::Mouse, kCmdReadTable, 11, 0, kFail},
                      CommandCase{ProductKind::Mouse, kCmdLightControl, 0, 0, kFail},
                      CommandCase{ProductKind::Mouse, kCmdOnlineCheck, 0, 0, kOk},
                      CommandCase{ProductKind::Mouse, 0x42, 0, 0, kFail}));

// The keyboard carries out the light table, LED map and light control commands but refuses shoot
// writes.
INSTANTIATE_TEST_SUITE_P(
    Keyboard, AnswersCommand,
    ::testing::Values(CommandCase{ProductKind::Keyboard, kCmdReadInfo, 24, 0, kOk},
                      CommandCase{ProductKind::Keyboard, kCmdReadMemory, 26, 25, kOk},
                      CommandCase{ProductKind::Keyboard, kCmdReadKeyTable, 56, 448, kOk},
                      CommandCase{ProductKind::Keyboard, kCmdWriteLightTable, 56, 512, kOk},
                      CommandCase{ProductKind::Keyboard, kCmdLightFrame, 56, 448, kOk},
                      CommandCase{ProductKind::Keyboard, kCmdWriteMacros, 56, 0, kOk},
                      CommandCase{ProductKind::Keyboard, kCmdWriteShoot, 56, 0, kFail},
                      CommandCase{ProductKind::Keyboard, kCmdReadStatus, 6, 0, kOk},
                      CommandCase{ProductKind::Keyboard, kCmdReadTable, 56, 112, kOk},
                      CommandCase{ProductKind::Keyboard, kCmdLightControl, 0, 0, kOk},
                      CommandCase{ProductKind::Keyboard, kCmdOnlineCheck, 0, 0, kOk}));

// The pad refuses the key table and macro commands. Its memory read uses offset 50, which is 25 *
// P for profile 2.
INSTANTIATE_TEST_SUITE_P(
    Pad, AnswersCommand,
    ::testing::Values(CommandCase{ProductKind::MousePad, kCmdReadInfo, 34, 0, kOk},
                      CommandCase{ProductKind::MousePad, kCmdReadMemory, 26, 50, kOk},
                      CommandCase{ProductKind::MousePad, kCmdWriteMemory, 21, 0, kOk},
                      CommandCase{ProductKind::MousePad, kCmdReadKeyTable, 24, 0, kFail},
                      CommandCase{ProductKind::MousePad, kCmdLightFrame, 45, 0, kOk},
                      CommandCase{ProductKind::MousePad, kCmdWriteMacros, 24, 0, kFail},
                      CommandCase{ProductKind::MousePad, kCmdReadStatus, 6, 0, kOk},
                      CommandCase{ProductKind::MousePad, kCmdOnlineCheck, 0, 0, kOk}));

// The headset refuses the info read and the light frame but accepts Begin and End.
INSTANTIATE_TEST_SUITE_P(
    Headset, AnswersCommand,
    ::testing::Values(CommandCase{ProductKind::Headset, kCmdBegin, 0, 0, kOk},
                      CommandCase{ProductKind::Headset, kCmdEnd, 0, 0, kOk},
                      CommandCase{ProductKind::Headset, kCmdReadMemory, 26, 0, kOk},
                      CommandCase{ProductKind::Headset, kCmdWriteMemory, 21, 0, kOk},
                      CommandCase{ProductKind::Headset, kCmdReadInfo, 34, 0, kFail},
                      CommandCase{ProductKind::Headset, kCmdLightFrame, 39, 0, kFail},
                      CommandCase{ProductKind::Headset, kCmdReadStatus, 6, 0, kOk},
                      CommandCase{ProductKind::Headset, kCmdOnlineCheck, 0, 0, kOk}));

// Every product answers the online check with status 0 and 0xFF in payload byte 0.
TEST(FirmwareProtocol, OnlineCheckSaysTheDeviceIsThere) {
  for (ProductKind kind : {ProductKind::Mouse, ProductKind::Keyboard, ProductKind::MousePad, ProductKind::Headset}) {
    const std::unique_ptr<EmulatedFirmware> firmware = MakeFirmware(kind);
    const Frame reply = fwtest::Command(*firmware, kCmdOnlineCheck);
    EXPECT_EQ(FrameStatus(reply), 0) << Name(kind);
    EXPECT_EQ(FramePayload(reply)[0], 0xFF) << Name(kind);
  }
}

// These three products report six zero status bytes, and SetBattery returns false for them.
TEST(FirmwareProtocol, ProductsWithoutBatteryReportZeroStatus) {
  for (ProductKind kind : {ProductKind::Keyboard, ProductKind::MousePad, ProductKind::Headset}) {
    const std::unique_ptr<EmulatedFirmware> firmware = MakeFirmware(kind);
    EXPECT_EQ(fwtest::Read(*firmware, kCmdReadStatus, 0, 6), std::vector<uint8_t>(6, 0)) << Name(kind);
    EXPECT_FALSE(firmware->SetBattery(50, kChargeCharging)) << Name(kind);
  }
}

TEST(FirmwareProtocol, BeginIsIdempotentAndEndTakesAnyPayload) {
  const std::unique_ptr<EmulatedFirmware> firmware = MakeFirmware(ProductKind::Keyboard);
  // A second Begin without an End still answers 0. End with a 3-byte payload also answers 0.
  EXPECT_EQ(fwtest::Status(*firmware, kCmdBegin), 0);
  EXPECT_EQ(fwtest::Status(*firmware, kCmdBegin), 0);
  const uint8_t payload[] = {1, 2, 3};
  EXPECT_EQ(fwtest::Status(*firmware, kCmdEnd, sizeof payload, 0, payload), 0);
}

// --- validation

struct BadFrameCase {
  // Pairs a label and a product with a complete frame that the product must refuse.
  const char* what;
  ProductKind kind;
  Frame frame;
};

// With fixChecksum set, the checksum is recomputed, so only the changed field is wrong. Without
// it, the stored checksum no longer matches, which tests checksum validation.
Frame Corrupt(Frame frame, size_t index, uint8_t value, bool fixChecksum) {
  frame[index] = value;
  if (fixChecksum) StoreChecksum(frame);
  return frame;
}

std::vector<BadFrameCase> BadFrames() {
  const std::vector<uint8_t> data(56, 0x5A);
  // A valid 8-byte write at offset 300 of 56 bytes of 0x5A. The first four cases corrupt this
  // frame.
  const Frame write = MakeCommandFrame(kCmdWriteMemory, 8, 300, data.data());
  // Each range case ends past its area: 2040 + 16 = 2056 past settings, 30 + 8 = 38 past 34 info
  // bytes, 510 + 3 = 513 past 512, 45 + 3 past 45 frame bytes, 16 * 512 - 8 + 56 past 16 groups,
  // 169 + 2 = 171 past 170, 7 past 6 and 4096 - 40 + 56 = 4112 past 4096.
  return {
      {"checksum off by one", ProductKind::Mouse, Corrupt(write, kFrameChecksumByte, static_cast<uint8_t>(write[kFrameChecksumByte] + 1), false)},
      {"payload changed after checksum", ProductKind::Mouse, Corrupt(write, kCommandPayloadOffset + 1, 0x00, false)},
      {"report ID 3", ProductKind::Mouse, Corrupt(write, kFrameReportIdByte, 3, true)},
      {"length 57", ProductKind::Mouse, Corrupt(write, kFrameLengthByte, 57, true)},
      {"length 255", ProductKind::Keyboard, MakeCommandFrame(kCmdReadMemory, 255, 0)},
      {"settings write past the end", ProductKind::Mouse, MakeCommandFrame(kCmdWriteMemory, 16, 2040, data.data())},
      {"settings read past the end", ProductKind::MousePad, MakeCommandFrame(kCmdReadMemory, 26, 2030)},
      {"info read past 34 bytes", ProductKind::Mouse, MakeCommandFrame(kCmdReadInfo, 8, 30)},
      {"key table past 512 bytes", ProductKind::Keyboard, MakeCommandFrame(kCmdWriteKeyTable, 3, 510, data.data())},
      {"light frame past 15 zones", ProductKind::MousePad, MakeCommandFrame(kCmdLightFrame, 3, 45, data.data())},
      {"group colours past the last group", ProductKind::Keyboard,
       MakeCommandFrame(kCmdWriteLightTable, 56, 16 * 512 - 8, data.data())},
      {"LED map past 170 bytes", ProductKind::Keyboard, MakeCommandFrame(kCmdReadTable, 2, 169)},
      {"status past 6 bytes", ProductKind::Mouse, MakeCommandFrame(kCmdReadStatus, 7, 0)},
      {"shoot past the shoot area", ProductKind::Mouse, MakeCommandFrame(kCmdWriteShoot, 56, 4096 - 40, data.data())},
      {"offset 0xFFFF", ProductKind::Headset, MakeCommandFrame(kCmdReadMemory, 56, 0xFFFF)},
  };
}

class RefusesFrame : public ::testing::TestWithParam<BadFrameCase> {};

// Snapshots every region from 0 through LedMap, sends the bad frame, and checks the reply. The
// reply must keep the report ID and code, carry status FF and have a valid checksum. Afterwards
// every region must be unchanged.
TEST_P(RefusesFrame, WithStatusFFAndUnchangedMemory) {
  const BadFrameCase& c = GetParam();
  const std::unique_ptr<EmulatedFirmware> firmware = MakeFirmware(c.kind);
  std::vector<std::vector<uint8_t>> before;
  for (int r = 0; r <= static_cast<int>(MemoryRegion::LedMap); ++r) {
    const auto region = static_cast<MemoryRegion>(r);
    before.push_back(firmware->ReadRegion(region, 0, firmware->RegionSize(region)));
  }

  const std::optional<Frame> reply = firmware->HandleCommand(c.frame);
  ASSERT_TRUE(reply.has_value()) << c.what;
  EXPECT_EQ((*reply)[kFrameReportIdByte], kCommandReportId) << c.what;
  EXPECT_EQ(FrameCode(*reply), FrameCode(c.frame)) << c.what;
  EXPECT_EQ(FrameStatus(*reply), kStatusFailFF) << c.what;
  EXPECT_EQ(CommandChecksum(*reply), FrameChecksum(*reply)) << c.what;

  for (int r = 0; r <= static_cast<int>(MemoryRegion::LedMap); ++r) {
    const auto region = static_cast<MemoryRegion>(r);
    EXPECT_EQ(firmware->ReadRegion(region, 0, firmware->RegionSize(region)), before[static_cast<size_t>(r)])
        << c.what << ", region " << r;
  }
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_'.
// For example, "length 57" becomes length_57. The cast to unsigned char keeps isalnum defined for
// negative char values.
INSTANTIATE_TEST_SUITE_P(All, RefusesFrame, ::testing::ValuesIn(BadFrames()),
                         [](const ::testing::TestParamInfo<BadFrameCase>& param) {
                           std::string name = param.param.what;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// --- chunked transfers

struct RoundTripCase {
  ProductKind kind;
  uint8_t writeCode;
  uint8_t readCode;  // 0: inspected through ReadRegion only
  MemoryRegion region;
  size_t offset;
  size_t length;
};

class ChunkedRoundTrip : public ::testing::TestWithParam<std::tuple<RoundTripCase, size_t>> {};

// Writes the pattern in chunks of the given size and checks the region directly. Where a read
// command exists, it also reads the data back in the same chunk size.
TEST_P(ChunkedRoundTrip, ReadsBackWhatWasWritten) {
  const auto& [c, chunk] = GetParam();
  const std::unique_ptr<EmulatedFirmware> firmware = MakeFirmware(c.kind);
  // Seeding with the chunk size gives the cable and receiver runs different data.
  const std::vector<uint8_t> data = Pattern(c.length, static_cast<uint8_t>(chunk));

  EXPECT_EQ(fwtest::Write(*firmware, c.writeCode, c.offset, data, chunk), 0);
  EXPECT_EQ(firmware->ReadRegion(c.region, c.offset, c.length), data);
  if (c.readCode != 0) {
    EXPECT_EQ(fwtest::Read(*firmware, c.readCode, c.offset, c.length, chunk), data);
  }
}

// Seven cases times two chunk sizes give 14 tests. The keyboard light-table case writes into group
// 3 at 3 * 512.
INSTANTIATE_TEST_SUITE_P(
    CableAndReceiver, ChunkedRoundTrip,
    ::testing::Combine(
        ::testing::Values(
            RoundTripCase{ProductKind::Mouse, kCmdWriteMemory, kCmdReadMemory, MemoryRegion::Settings, 640, 300},
            RoundTripCase{ProductKind::Mouse, kCmdWriteKeyTable, kCmdReadKeyTable, MemoryRegion::KeyTable, 0, 512},
            RoundTripCase{ProductKind::Keyboard, kCmdWriteKeyTable, kCmdReadKeyTable, MemoryRegion::KeyTable, 0, 510},
            RoundTripCase{ProductKind::Keyboard, kCmdWriteLightTable, 0, MemoryRegion::LightTable, 3 * 512, 510},
            RoundTripCase{ProductKind::Keyboard, kCmdLightFrame, 0, MemoryRegion::LiveFrame, 0, 510},
            RoundTripCase{ProductKind::MousePad, kCmdLightFrame, 0, MemoryRegion::LiveFrame, 0, 45},
            RoundTripCase{ProductKind::Headset, kCmdWriteMemory, kCmdReadMemory, MemoryRegion::Settings, 1000, 100}),
        ::testing::Values(kCable, kReceiver)));

// The 34-byte info block must read the same in both chunk sizes and must match the Info region.
TEST(FirmwareProtocol, InfoBlockReadsTheSameInCableAndReceiverChunks) {
  for (ProductKind kind : {ProductKind::Mouse, ProductKind::Keyboard, ProductKind::MousePad}) {
    const std::unique_ptr<EmulatedFirmware> firmware = MakeFirmware(kind);
    const std::optional<std::vector<uint8_t>> cable = fwtest::Read(*firmware, kCmdReadInfo, 0, 34, kCable);
    const std::optional<std::vector<uint8_t>> receiver = fwtest::Read(*firmware, kCmdReadInfo, 0, 34, kReceiver);
    ASSERT_TRUE(cable.has_value()) << Name(kind);
    EXPECT_EQ(cable, receiver) << Name(kind);
    EXPECT_EQ(*cable, firmware->ReadRegion(MemoryRegion::Info, 0, 34)) << Name(kind);
  }
}

// --- robustness: arbitrary frames with a valid checksum

TEST(FirmwareProtocol, ArbitraryFramesAreAnsweredAndNeverResizeMemory) {
  // The named commands plus the raw codes 0x00 and 0xFF.
  const uint8_t codes[] = {kCmdBegin,       kCmdEnd,           kCmdReadInfo,        kCmdReadMemory, kCmdWriteMemory,
                           kCmdReadKeyTable, kCmdWriteKeyTable, kCmdWriteLightTable, kCmdLightFrame, kCmdWriteMacros,
                           kCmdWriteShoot,   kCmdReadStatus,    kCmdReadTable,       kCmdLightControl,
                           kCmdOnlineCheck,  0x00,              0xFF};
  uint32_t state = 12345;  // fixed seed: the same frames on every run
  // A linear congruential generator with a fixed seed. Bits 16-23 are taken because the low bits
  // of such a generator repeat with short periods.
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
  };
  for (ProductKind kind : {ProductKind::Mouse, ProductKind::Keyboard, ProductKind::MousePad, ProductKind::Headset}) {
    const std::unique_ptr<EmulatedFirmware> firmware = MakeFirmware(kind);
    std::vector<size_t> sizes;
    for (int r = 0; r <= static_cast<int>(MemoryRegion::LedMap); ++r) {
      sizes.push_back(firmware->RegionSize(static_cast<MemoryRegion>(r)));
    }
    for (int i = 0; i < 4000; ++i) {
      Frame frame{};
      for (uint8_t& byte : frame) byte = next();
      frame[kFrameReportIdByte] = kCommandReportId;
      frame[kFrameCodeByte] = codes[next() % sizeof codes];
      // Lengths run from 0 to 63, so some frames exceed 56 and must be refused.
      frame[kFrameLengthByte] = static_cast<uint8_t>(next() % 64);
      // Offsets mostly near the areas, sometimes anywhere.
      const uint16_t offset = (next() & 3) == 0 ? static_cast<uint16_t>(next() << 8 | next())
                                                : static_cast<uint16_t>(next() % 8 * 64 + next() % 64);
      SetFrameOffset(frame, offset);
      // The checksum is stored after every field is set, so each frame passes the checksum test
      // and reaches command handling.
      StoreChecksum(frame);
      const std::optional<Frame> reply = firmware->HandleCommand(frame);
      ASSERT_TRUE(reply.has_value()) << Name(kind) << " frame " << i;
      ASSERT_TRUE(fwtest::IsAnswerTo(frame, *reply)) << Name(kind) << " frame " << i;
      // Any frame with a length of 57-63 must answer FF, whatever its code.
      if (FrameLength(frame) > 56) {
        ASSERT_EQ(FrameStatus(*reply), kStatusFailFF) << Name(kind) << " frame " << i;
      }
    }
    // After 4000 frames, no region may have grown or shrunk.
    for (int r = 0; r <= static_cast<int>(MemoryRegion::LedMap); ++r) {
      EXPECT_EQ(firmware->RegionSize(static_cast<MemoryRegion>(r)), sizes[static_cast<size_t>(r)]) << Name(kind);
    }
  }
}

// --- inspection interface

TEST(FirmwareRegions, ReadsStopAtTheEndAndWritesPastItAreRefused) {
  const std::unique_ptr<EmulatedFirmware> firmware = MakeFirmware(ProductKind::Mouse);
  // The mouse status area is 6 bytes long.
  const size_t size = firmware->RegionSize(MemoryRegion::Status);
  ASSERT_EQ(size, 6u);
  // A read from 4 of 10 bytes is cut to the 2 bytes left. Reads starting at 6 or beyond return
  // nothing.
  EXPECT_EQ(firmware->ReadRegion(MemoryRegion::Status, 4, 10).size(), 2u);
  EXPECT_TRUE(firmware->ReadRegion(MemoryRegion::Status, 6, 1).empty());
  EXPECT_TRUE(firmware->ReadRegion(MemoryRegion::Status, 1000, 1).empty());

  const std::vector<uint8_t> before = firmware->ReadRegion(MemoryRegion::Status, 0, size);
  // The write from 5 of 2 bytes would end at 7, so it is refused whole. An empty write at 7 is
  // refused because it starts past the end. Neither may change the area.
  EXPECT_FALSE(firmware->WriteRegion(MemoryRegion::Status, 5, {1, 2}));
  EXPECT_FALSE(firmware->WriteRegion(MemoryRegion::Status, 7, {}));
  EXPECT_EQ(firmware->ReadRegion(MemoryRegion::Status, 0, size), before);
  // The write from 4 of 2 bytes ends exactly at 6, so it is accepted.
  EXPECT_TRUE(firmware->WriteRegion(MemoryRegion::Status, 4, {1, 2}));
  EXPECT_EQ(firmware->ReadRegion(MemoryRegion::Status, 4, 2), (std::vector<uint8_t>{1, 2}));
}

TEST(FirmwareRegions, ProductsHaveTheAreasOfTheirCommands) {
  struct Expectation {
    ProductKind kind;
    MemoryRegion region;
    size_t size;
  };
  // A size of 0 marks an area the product does not have, matching the commands it refuses above.
  const Expectation expectations[] = {
      {ProductKind::Mouse, MemoryRegion::Info, 34},         {ProductKind::Mouse, MemoryRegion::KeyTable, 512},
      {ProductKind::Mouse, MemoryRegion::LiveFrame, 45},    {ProductKind::Mouse, MemoryRegion::LedMap, 0},
      {ProductKind::Mouse, MemoryRegion::LightTable, 0},    {ProductKind::Keyboard, MemoryRegion::LedMap, 170},
      {ProductKind::Keyboard, MemoryRegion::LiveFrame, 510}, {ProductKind::Keyboard, MemoryRegion::Shoot, 0},
      {ProductKind::MousePad, MemoryRegion::KeyTable, 0},   {ProductKind::MousePad, MemoryRegion::Macros, 0},
      {ProductKind::Headset, MemoryRegion::Info, 0},        {ProductKind::Headset, MemoryRegion::Settings, 2048},
  };
  for (const Expectation& e : expectations) {
    EXPECT_EQ(MakeFirmware(e.kind)->RegionSize(e.region), e.size)
        << Name(e.kind) << " region " << static_cast<int>(e.region);
  }
}

}  // namespace
}  // namespace ririr::emu
