// The keyboard firmware: factory key table and LED map, light blocks at
// 25 * s, the keys on the keyboard, colour groups and live frames.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>

#include "emulator/firmware_common.h"
#include "emulator/firmware_test_host.h"

namespace ririr::emu {
namespace {

using fwtest::kCable;
using fwtest::kReceiver;

// Each test gets a fresh factory keyboard firmware, so changes made by one test never reach
// another.
class KeyboardFirmwareTest : public ::testing::Test {
 protected:
  std::unique_ptr<EmulatedFirmware> keyboard_ = MakeFirmware(ProductKind::Keyboard);

  // The host's read of the light record: selector, then 26 bytes at 25 * s.
  std::pair<uint8_t, std::vector<uint8_t>> HostReadsRecord(size_t chunk = kCable) {
    const std::vector<uint8_t> selector = fwtest::Read(*keyboard_, kCmdReadMemory, 0, 1, chunk).value_or(std::vector<uint8_t>{});
    EXPECT_EQ(selector.size(), 1u);
    // An empty read yields selector 0 after the size check has already failed, so the second read
    // still runs.
    const uint8_t s = selector.empty() ? 0 : selector[0];
    // Block s is read from 25 * s for 26 bytes, so the read of block 0 starts with the selector
    // byte itself and each block's last byte is also the first byte of the next block's read.
    return {s, fwtest::Read(*keyboard_, kCmdReadMemory, s * 25u, 26, chunk).value_or(std::vector<uint8_t>{})};
  }
};

struct FactoryKey {
  size_t slot;
  std::array<uint8_t, 3> code;
};

class KeyboardFactoryKey : public KeyboardFirmwareTest, public ::testing::WithParamInterface<FactoryKey> {};

TEST_P(KeyboardFactoryKey, SlotHoldsItsFactoryCode) {
  // 170 slots of 3 bytes fill 510 bytes, and slot k starts at byte 3 * k.
  const std::optional<std::vector<uint8_t>> table = fwtest::Read(*keyboard_, kCmdReadKeyTable, 0, 510, kReceiver);
  ASSERT_TRUE(table.has_value());
  const size_t at = 3 * GetParam().slot;
  EXPECT_EQ((std::array<uint8_t, 3>{(*table)[at], (*table)[at + 1], (*table)[at + 2]}), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, KeyboardFactoryKey,
    ::testing::Values(FactoryKey{0, {0x20, 0x00, 0x29}},    // Esc
                      FactoryKey{15, {0x20, 0x00, 0x48}},   // Pause
                      FactoryKey{16, {0xA0, 0x1B, 0x00}},   // game mode
                      FactoryKey{17, {0xA0, 0x24, 0x00}},
                      FactoryKey{18, {0x20, 0x00, 0x00}},
                      FactoryKey{20, {0x20, 0x00, 0x00}},
                      FactoryKey{21, {0x20, 0x00, 0x35}},   // `
                      FactoryKey{64, {0x20, 0x00, 0x04}},   // A
                      FactoryKey{84, {0x20, 0x02, 0x00}},   // left Shift
                      FactoryKey{104, {0x20, 0x00, 0x00}},
                      FactoryKey{110, {0xA0, 0x01, 0x00}},  // Fn
                      FactoryKey{120, {0xD0, 0xA2, 0x01}},  // M1
                      FactoryKey{124, {0xD0, 0xA2, 0x05}},  // M5
                      FactoryKey{125, {0x20, 0x80, 0x00}},  // right GUI
                      FactoryKey{126, {0x20, 0x00, 0x00}},
                      FactoryKey{169, {0x20, 0x00, 0x00}}));

TEST_F(KeyboardFirmwareTest, InfoBlockAnnouncesAllKeySlotsAndMacroMemory) {
  const std::optional<std::vector<uint8_t>> info = fwtest::Read(*keyboard_, kCmdReadInfo, 0, 34, kReceiver);
  ASSERT_TRUE(info.has_value());
  // 170 * 3 = 510 bytes fit the host's 512-byte key buffer.
  EXPECT_EQ((*info)[kInfoKeySlots], 170);
  EXPECT_LE(3 * (*info)[kInfoKeySlots], 512);
  EXPECT_GT((*info)[kInfoMacroUnits], 0);
}

TEST_F(KeyboardFirmwareTest, LedMapGivesEverySlotItsOwnLed) {
  for (size_t chunk : {kCable, kReceiver}) {
    const std::optional<std::vector<uint8_t>> map = fwtest::Read(*keyboard_, kCmdReadTable, 0, 170, chunk);
    ASSERT_TRUE(map.has_value());
    // In a set, 170 distinct values that are all below 170 can only be each of 0..169 once, so the
    // map is a permutation of the LEDs.
    const std::set<uint8_t> leds(map->begin(), map->end());
    EXPECT_EQ(leds.size(), 170u);
    EXPECT_LT(*leds.rbegin(), 170);
  }
}

class KeyboardRecordWrite : public KeyboardFirmwareTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(KeyboardRecordWrite, HostReadsBackWhatItWrote) {
  // Block 5 is active and its record, bytes 126..150, is saved to show that the host write goes to
  // offset 0 whatever block is active. The write covers offsets 0..25: its byte 0 lands on the
  // selector, so block 0 becomes active again.
  ASSERT_TRUE(keyboard_->SelectProfile(5).has_value());
  const std::vector<uint8_t> recordFive = keyboard_->ReadRegion(MemoryRegion::Settings, 126, 25);
  std::vector<uint8_t> record(26, 0);
  record[1] = 0x14;
  record[2] = 4;
  record[3] = 0;
  record[4] = 1;
  record[5] = 1;
  record[6] = 0xAB;
  record[7] = 0xCD;
  record[8] = 0xEF;
  record[18] = 2;
  record[19] = 1;
  record[20] = 1;
  record[21] = 1;
  record[22] = 3;
  record[25] = 6;

  ASSERT_EQ(fwtest::WriteSession(*keyboard_, kCmdWriteMemory, 0, record, GetParam()), 0);

  const auto [selector, read] = HostReadsRecord(GetParam());
  EXPECT_EQ(selector, 0);
  EXPECT_EQ(read, record);
  EXPECT_EQ(keyboard_->ReadRegion(MemoryRegion::Settings, 126, 25), recordFive);
}

INSTANTIATE_TEST_SUITE_P(CableAndReceiver, KeyboardRecordWrite, ::testing::Values(kCable, kReceiver));

TEST_F(KeyboardFirmwareTest, FactoryRecordsAreInRange) {
  // Each factory block 0..15 is checked through the host's own read path after selecting it.
  for (uint8_t s = 0; s < 16; ++s) {
    ASSERT_TRUE(keyboard_->SelectProfile(s).has_value());
    const auto [selector, record] = HostReadsRecord(kReceiver);
    ASSERT_EQ(record.size(), 26u);
    EXPECT_EQ(selector, s);
    EXPECT_LE(record[2], 4) << "block " << int{s};
    EXPECT_LE(record[3], 4) << "block " << int{s};
    EXPECT_LE(record[5], 1) << "block " << int{s};
    // Bytes 9..17 of every factory block are zero, including byte 17, which the second key sets.
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + 9, record.begin() + 18), std::vector<uint8_t>(9, 0));
  }
}

// --- keys on the keyboard

TEST_F(KeyboardFirmwareTest, BlockKeySwitchesSelectorBeforeNotifying) {
  // The low byte of the code carries the block, 0x1004 for block 4, and when the code is returned
  // the selector already reads 4.
  EXPECT_EQ(keyboard_->SelectProfile(4), uint16_t{0x1004});
  const auto [selector, record] = HostReadsRecord();
  EXPECT_EQ(selector, 4);
  EXPECT_EQ(record, keyboard_->ReadRegion(MemoryRegion::Settings, 100, 26));
}

TEST_F(KeyboardFirmwareTest, SecondKeySetsRecordByte17BeforeNotifying) {
  ASSERT_TRUE(keyboard_->SelectProfile(4).has_value());
  // 0x1134 gives byte 17 = 3 and selector 4. A stage of 16 does not fit the single hex digit x, so
  // it is refused.
  EXPECT_EQ(keyboard_->SelectDpiStage(3), uint16_t{0x1134});
  // The host decodes 0x11 xy: selector = y & 0x0F, byte 17 = x.
  const auto [selector, record] = HostReadsRecord();
  EXPECT_EQ(selector, 4);
  EXPECT_EQ(record[17], 3);
  EXPECT_FALSE(keyboard_->SelectDpiStage(16).has_value());
}

TEST_F(KeyboardFirmwareTest, LightChangeOnTheKeyboardSends0402) {
  // Byte 2 cycles through 0..4, so a 4 wraps to 0, the same bound checked on the factory records.
  const uint8_t before = HostReadsRecord().second[2];
  EXPECT_EQ(keyboard_->ChangeOnDevice(), uint16_t{0x0402});
  EXPECT_EQ(HostReadsRecord().second[2], (before + 1) % 5);
}

// --- colour groups, live frames, lighting control

TEST_F(KeyboardFirmwareTest, GroupColoursLandAtTheGroupsStride) {
  const std::vector<uint8_t> colours(510, 0x77);
  for (size_t chunk : {kCable, kReceiver}) {
    // Offset 2 * 512 addresses colour group 2, and both chunk sizes must put the same 510 bytes
    // there.
    EXPECT_EQ(fwtest::Write(*keyboard_, kCmdWriteLightTable, 2 * 512, colours, chunk), 0);
  }
  EXPECT_EQ(keyboard_->ReadRegion(MemoryRegion::LightTable, 1024, 510), colours);
  // Group 1 stays zeroed, so the group 2 write does not spill backwards.
  EXPECT_EQ(keyboard_->ReadRegion(MemoryRegion::LightTable, 512, 512), std::vector<uint8_t>(512, 0));
  // A frame for group 16, at offset 16 * 512, is refused with kStatusFailFF.
  EXPECT_EQ(fwtest::Status(*keyboard_, kCmdWriteLightTable, 56, 16 * 512, colours.data()), kStatusFailFF);
}

TEST_F(KeyboardFirmwareTest, FullLightFrameTakesTenCableChunks) {
  std::vector<uint8_t> frame(510);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i);
  size_t chunks = 0;
  // 510 bytes in 56-byte frames: nine full frames carry 504 bytes and a tenth carries the last 6.
  for (size_t done = 0; done < frame.size(); done += 56, ++chunks) {
    const size_t n = std::min<size_t>(56, frame.size() - done);
    EXPECT_EQ(fwtest::Status(*keyboard_, kCmdLightFrame, n, done, frame.data() + done), 0);
  }
  EXPECT_EQ(chunks, 10u);
  EXPECT_EQ(keyboard_->ReadRegion(MemoryRegion::LiveFrame, 0, 510), frame);
}

TEST_F(KeyboardFirmwareTest, HostileMemoryIsStoredAndServed) {
  // Values outside the factory ranges, such as LED index 250 or selector 15, must be stored and
  // served back unchanged.
  ASSERT_TRUE(keyboard_->WriteRegion(MemoryRegion::Info, 5, {200}));
  ASSERT_TRUE(keyboard_->WriteRegion(MemoryRegion::LedMap, 0, {250, 170, 255}));
  ASSERT_TRUE(keyboard_->WriteRegion(MemoryRegion::Settings, 0, {15}));
  ASSERT_TRUE(keyboard_->WriteRegion(MemoryRegion::Settings, 15 * 25 + 1, {0xEE, 9, 9}));

  EXPECT_EQ(fwtest::Read(*keyboard_, kCmdReadInfo, 5, 1), std::vector<uint8_t>{200});
  EXPECT_EQ(fwtest::Read(*keyboard_, kCmdReadTable, 0, 3), (std::vector<uint8_t>{250, 170, 255}));
  const auto [selector, record] = HostReadsRecord(kReceiver);
  EXPECT_EQ(selector, 15);
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + 1, record.begin() + 4), (std::vector<uint8_t>{0xEE, 9, 9}));
  // The light change still runs on block 15: its byte 2 was set to 9, and (9 + 1) % 5 gives 0.
  EXPECT_EQ(keyboard_->ChangeOnDevice(), uint16_t{0x0402});
  EXPECT_EQ(keyboard_->ReadRegion(MemoryRegion::Settings, 15 * 25 + 2, 1), std::vector<uint8_t>{0});
}

}  // namespace
}  // namespace ririr::emu
