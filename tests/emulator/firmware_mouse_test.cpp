// The mouse firmware: factory memory, the host's settings write and
// read-back, the buttons on the mouse, the battery, macros and recoil tables.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "emulator/firmware_common.h"
#include "emulator/firmware_test_host.h"

namespace ririr::emu {
namespace {

using fwtest::kCable;
using fwtest::kReceiver;

// Each test gets a fresh factory mouse firmware, so changes made by one test never reach another.
class MouseFirmwareTest : public ::testing::Test {
 protected:
  std::unique_ptr<EmulatedFirmware> mouse_ = MakeFirmware(ProductKind::Mouse);

  // Read over the receiver; a failed read gives an empty vector, so callers check the size first.
  std::vector<uint8_t> Info() { return fwtest::Read(*mouse_, kCmdReadInfo, 0, 34, kReceiver).value_or(std::vector<uint8_t>{}); }

  // What the host does after 0x0401: the active profile, then its block.
  std::pair<uint8_t, std::vector<uint8_t>> HostReadsActiveBlock(size_t chunk = kCable) {
    const std::vector<uint8_t> selector = fwtest::Read(*mouse_, kCmdReadMemory, 0, 1, chunk).value_or(std::vector<uint8_t>{});
    EXPECT_EQ(selector.size(), 1u);
    const uint8_t profile = selector.empty() ? 0 : selector[0];
    // Profile p's block starts at p * 128, and the host reads its first 71 bytes.
    return {profile, fwtest::Read(*mouse_, kCmdReadMemory, profile * 128u, 71, chunk).value_or(std::vector<uint8_t>{})};
  }
};

// Little-endian: bytes {0x80, 0x07} give 0x0780 = 1920.
uint16_t Le16(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// The host's display conversion of a slider unit.
int UnitToDpi(const std::vector<uint8_t>& info, int unit) {
  // Only for sensor code 0x3325 does the slope change above unit 48, from the info step to 200 per
  // unit. With step 100 and minimum 200, unit 48 gives 48 * 100 + 200 = 5000 and unit 49 gives
  // 5000 + 200 = 5200.
  const int step = info[kInfoDpiStep];
  const int smallest = Le16(info, kInfoMinDpi);
  if (Le16(info, kInfoSensorCode) == 0x3325 && unit > 48) return step * 48 + smallest + (unit - 48) * 200;
  return unit * step + smallest;
}

TEST_F(MouseFirmwareTest, FactoryKeyTableHoldsTheDefaultButtonCodes) {
  // Eleven slots of three bytes, 33 bytes in all, compared slot by slot against the table read
  // over the receiver.
  const std::array<std::array<uint8_t, 3>, 11> expected = {{
      {0x10, 0x01, 0x00}, {0x10, 0x02, 0x00}, {0x10, 0x04, 0x00}, {0x10, 0x10, 0x00},
      {0x10, 0x08, 0x00}, {0x13, 0x01, 0x00}, {0x13, 0x02, 0x00}, {0x13, 0x03, 0x00},
      {0xA0, 0x1B, 0x00}, {0x16, 0x90, 0x01}, {0x14, 0x78, 0x02},
  }};
  const std::vector<uint8_t> info = Info();
  ASSERT_EQ(info.size(), 34u);
  ASSERT_EQ(info[kInfoKeySlots], 11);
  const std::optional<std::vector<uint8_t>> table =
      fwtest::Read(*mouse_, kCmdReadKeyTable, 0, 3 * info[kInfoKeySlots], kReceiver);
  ASSERT_TRUE(table.has_value());
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ((std::array<uint8_t, 3>{(*table)[3 * k], (*table)[3 * k + 1], (*table)[3 * k + 2]}), expected[k])
        << "slot " << k;
  }
  // The host reads its full 512-byte buffer; what lies past the slots is zero.
  const std::optional<std::vector<uint8_t>> whole = fwtest::Read(*mouse_, kCmdReadKeyTable, 0, 512);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(std::vector<uint8_t>(whole->begin() + 33, whole->end()), std::vector<uint8_t>(512 - 33, 0));
}

TEST_F(MouseFirmwareTest, InfoBlockDescribesATwoSlopeSensorAndMacroMemory) {
  const std::vector<uint8_t> info = Info();
  ASSERT_EQ(info.size(), 34u);
  EXPECT_EQ(Le16(info, kInfoSensorCode), 0x3325);
  EXPECT_EQ(info[kInfoDpiStep], 100);
  EXPECT_EQ(Le16(info, kInfoMinDpi), 200);
  EXPECT_EQ(UnitToDpi(info, 48), 5000);
  EXPECT_EQ(UnitToDpi(info, 49), 5200);
  // The maximum unit must be 73, since 5000 + (73 - 48) * 200 = 10000.
  EXPECT_EQ(UnitToDpi(info, Le16(info, kInfoMaxUnit)), 10000);
  EXPECT_GT(info[kInfoMacroUnits], 0);
}

TEST_F(MouseFirmwareTest, FactoryBlockIsActiveAndInRange) {
  const auto [profile, block] = HostReadsActiveBlock();
  ASSERT_EQ(block.size(), 71u);
  EXPECT_EQ(profile, 0);
  EXPECT_LE(block[2], 3);   // brightness
  EXPECT_LE(block[3], 4);   // 4 - speed
  EXPECT_LE(block[11], 4);  // polling-rate index
  EXPECT_LT(block[12], 5);  // active stage
  EXPECT_EQ(block[59], 1);
  EXPECT_EQ(Le16(block, 60), 1920);
  EXPECT_EQ(Le16(block, 62), 1080);

  const std::vector<uint8_t> info = Info();
  const int expectedDpi[] = {400, 800, 1600, 3200, 6400};
  for (size_t s = 0; s < 5; ++s) {
    // Stage s takes 9 bytes from offset 14, with its enabled flag first and its 16-bit unit two
    // bytes later. Units 2, 6, 14, 30 and 55 give the expected values; 55 goes through the steeper
    // slope, 5000 + 7 * 200 = 6400.
    const size_t at = 14 + 9 * s;
    EXPECT_EQ(block[at], 1) << "stage " << s << " enabled";
    // The 16-bit value at info offset 12 bounds every stage's unit.
    EXPECT_LE(Le16(block, at + 2), Le16(info, 12)) << "stage " << s;
    EXPECT_EQ(UnitToDpi(info, Le16(block, at + 2)), expectedDpi[s]) << "stage " << s;
  }
}

// The host's settings write: 66 bytes at offset 0, byte 0 = 0.
std::vector<uint8_t> HostBlock() {
  // Byte 0 is 0, the block the firmware writes to and makes active. Only stages 0..2 are enabled,
  // and stage s gets 10 + s at its offsets +2 and +4.
  std::vector<uint8_t> block(66, 0);
  block[1] = 0x04;
  block[2] = 2;
  block[3] = 1;
  block[4] = 1;
  block[5] = 0;
  block[6] = 0x12;
  block[7] = 0x34;
  block[8] = 0x56;
  block[11] = 3;
  block[12] = 4;
  for (size_t s = 0; s < 5; ++s) {
    block[14 + 9 * s] = s < 3 ? 1 : 0;
    block[16 + 9 * s] = static_cast<uint8_t>(10 + s);
    block[18 + 9 * s] = static_cast<uint8_t>(10 + s);
  }
  block[59] = 1;
  block[60] = 0x00;
  block[61] = 0x0A;  // 2560
  block[62] = 0xA0;
  block[63] = 0x05;  // 1440
  block[64] = 9;
  block[65] = 4;
  return block;
}

class MouseSettingsWrite : public MouseFirmwareTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(MouseSettingsWrite, ReadBackShowsTheWriteAndKeepsFirmwareBytes) {
  const size_t chunk = GetParam();
  // The firmware's own bytes 66..70 are saved to show that the 66-byte write leaves them alone.
  const std::vector<uint8_t> before = mouse_->ReadRegion(MemoryRegion::Settings, 0, 71);
  const std::vector<uint8_t> written = HostBlock();

  ASSERT_EQ(fwtest::WriteSession(*mouse_, kCmdWriteMemory, 0, written, chunk), 0);

  const auto [profile, block] = HostReadsActiveBlock(chunk);
  ASSERT_EQ(block.size(), 71u);
  EXPECT_EQ(profile, 0);
  EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 66), written);
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 66, block.end()),
            std::vector<uint8_t>(before.begin() + 66, before.end()));
}

INSTANTIATE_TEST_SUITE_P(CableAndReceiver, MouseSettingsWrite, ::testing::Values(kCable, kReceiver));

TEST_F(MouseFirmwareTest, HostWriteWhileAnotherProfileIsActiveMakesBlockZeroActive) {
  // Profile 2 is active before the write, and 256 = 2 * 128 is its block.
  ASSERT_EQ(mouse_->SelectProfile(2), uint16_t{0x1002});
  const std::vector<uint8_t> profileTwo = mouse_->ReadRegion(MemoryRegion::Settings, 256, 128);

  ASSERT_EQ(fwtest::WriteSession(*mouse_, kCmdWriteMemory, 0, HostBlock(), kReceiver), 0);

  // Byte 0 of the write is 0, so the active profile goes back to 0 while profile 2's block keeps
  // its contents.
  const auto [profile, block] = HostReadsActiveBlock();
  EXPECT_EQ(profile, 0);
  EXPECT_EQ(block[6], 0x12);
  EXPECT_EQ(mouse_->ReadRegion(MemoryRegion::Settings, 256, 128), profileTwo);
}

TEST_F(MouseFirmwareTest, FirstByteSelectsTheBlockThatEveryChunkOfTheWriteFills) {
  std::vector<uint8_t> written = HostBlock();
  // Byte 0 = 3 sends every chunk of this write to block 3 at 3 * 128, also the later chunks whose
  // offsets never reach byte 0.
  written[0] = 3;
  const std::vector<uint8_t> blockZero = mouse_->ReadRegion(MemoryRegion::Settings, 1, 127);

  ASSERT_EQ(fwtest::WriteSession(*mouse_, kCmdWriteMemory, 0, written, kReceiver), 0);

  const auto [profile, block] = HostReadsActiveBlock();
  EXPECT_EQ(profile, 3);
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 1, block.begin() + 66),
            std::vector<uint8_t>(written.begin() + 1, written.end()));
  // Block 0's bytes 1..127 stay as they were; only its byte 0, the selector, becomes 3.
  EXPECT_EQ(mouse_->ReadRegion(MemoryRegion::Settings, 1, 127), blockZero);
}

TEST_F(MouseFirmwareTest, WriteSelectingABlockPastMemoryIsRefused) {
  std::vector<uint8_t> written = HostBlock();
  written[0] = 16;  // 16 * 128 is the end of settings memory
  const std::vector<uint8_t> before = mouse_->ReadRegion(MemoryRegion::Settings, 0, 2048);
  // One 56-byte frame at offset 0 is enough to be refused, and none of the 2048 bytes of settings
  // memory changes.
  EXPECT_EQ(fwtest::Status(*mouse_, kCmdWriteMemory, 56, 0, written.data()), kStatusFailFF);
  EXPECT_EQ(mouse_->ReadRegion(MemoryRegion::Settings, 0, 2048), before);
}

// --- buttons on the mouse

TEST_F(MouseFirmwareTest, ProfileButtonSwitchesProfileBeforeNotifying) {
  const std::optional<uint16_t> code = mouse_->SelectProfile(3);
  // The low byte of the code carries the new profile, and the host read must already see block 3
  // at 384 = 3 * 128.
  ASSERT_EQ(code, uint16_t{0x1003});
  const auto [profile, block] = HostReadsActiveBlock();
  EXPECT_EQ(profile, 3);
  EXPECT_EQ(block, mouse_->ReadRegion(MemoryRegion::Settings, 384, 71));
}

TEST_F(MouseFirmwareTest, DpiButtonChangesTheActiveProfilesStage) {
  ASSERT_TRUE(mouse_->SelectProfile(3).has_value());
  const std::optional<uint16_t> code = mouse_->SelectDpiStage(2);
  // The low byte 0x23 carries stage 2 in its high digit and profile 3 in its low digit; the stage
  // lands at byte 12 of block 3.
  ASSERT_EQ(code, uint16_t{0x1123});
  EXPECT_EQ(mouse_->ReadRegion(MemoryRegion::Settings, 3 * 128 + 12, 1), std::vector<uint8_t>{2});
  EXPECT_EQ(HostReadsActiveBlock().second[12], 2);
}

TEST_F(MouseFirmwareTest, ButtonsRefuseValuesTheMouseCannotHold) {
  const std::vector<uint8_t> before = mouse_->ReadRegion(MemoryRegion::Settings, 0, 2048);
  // Profiles stop at 15 and stages at 4, matching 16 blocks of 128 bytes and 5 stages per block.
  EXPECT_FALSE(mouse_->SelectProfile(16).has_value());
  EXPECT_FALSE(mouse_->SelectDpiStage(5).has_value());
  ASSERT_TRUE(mouse_->WriteRegion(MemoryRegion::Settings, 0, {200}));  // a corrupt selector
  // With selector 200 the block would start at 200 * 128, past the 2048 bytes, so the DPI button
  // is refused. The change key still returns 0x0401 but alters nothing, so only the selector
  // differs from before.
  EXPECT_FALSE(mouse_->SelectDpiStage(1).has_value());
  EXPECT_EQ(mouse_->ChangeOnDevice(), uint16_t{0x0401});
  std::vector<uint8_t> expected = before;
  expected[0] = 200;
  EXPECT_EQ(mouse_->ReadRegion(MemoryRegion::Settings, 0, 2048), expected);
}

TEST_F(MouseFirmwareTest, ChangeOnDeviceStepsBrightnessThenAsksToBeReadAgain) {
  ASSERT_TRUE(mouse_->SelectProfile(1).has_value());
  const uint8_t before = mouse_->ReadRegion(MemoryRegion::Settings, 128 + 2, 1)[0];
  EXPECT_EQ(mouse_->ChangeOnDevice(), uint16_t{0x0401});
  // Brightness cycles through 0..3, so a 3 wraps to 0.
  EXPECT_EQ(HostReadsActiveBlock().second[2], (before + 1) % 4);
}

TEST_F(MouseFirmwareTest, HostileProfileFifteenIsServed) {
  ASSERT_TRUE(mouse_->WriteRegion(MemoryRegion::Settings, 0, {15}));
  ASSERT_TRUE(mouse_->WriteRegion(MemoryRegion::Settings, 15 * 128 + 1, {0xEE, 9, 9}));
  // Block 15 is the last, at 1920..2047, so its 71-byte read still fits in memory.
  const auto [profile, block] = HostReadsActiveBlock(kReceiver);
  EXPECT_EQ(profile, 15);
  ASSERT_EQ(block.size(), 71u);
  EXPECT_EQ(block[1], 0xEE);
  // Low byte 0x4F: stage 4, profile 15.
  EXPECT_EQ(mouse_->SelectDpiStage(4), uint16_t{0x114F});
}

// --- battery

TEST_F(MouseFirmwareTest, StatusBlockReportsTheBattery) {
  EXPECT_EQ(fwtest::Read(*mouse_, kCmdReadStatus, 0, 6), (std::vector<uint8_t>{87, kChargeOnBattery, 0, 0, 0, 0}));
  // SetBattery changes only the level and charge bytes, and a one-byte read at offset 1 returns
  // just the charge state.
  ASSERT_TRUE(mouse_->SetBattery(100, kChargeCharging));
  const std::optional<std::vector<uint8_t>> status = fwtest::Read(*mouse_, kCmdReadStatus, 0, 6);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ((*status)[0], 100);
  EXPECT_EQ((*status)[1], kChargeCharging);
  EXPECT_EQ(fwtest::Read(*mouse_, kCmdReadStatus, 1, 1), std::vector<uint8_t>{kChargeCharging});
}

// --- macros and recoil tables

class MouseMacroUpload : public MouseFirmwareTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(MouseMacroUpload, AcceptsAWellFormedContainer) {
  const std::vector<uint8_t> container = fwtest::Container({3, 5});
  // 16 header bytes, 4 offset bytes and records of 16 and 24 bytes.
  ASSERT_EQ(container.size(), 60u);
  EXPECT_EQ(fwtest::WriteSession(*mouse_, kCmdWriteMacros, 0, container, GetParam()), 0);
  EXPECT_EQ(mouse_->ReadRegion(MemoryRegion::Macros, 0, 60), container);
}

INSTANTIATE_TEST_SUITE_P(CableAndReceiver, MouseMacroUpload, ::testing::Values(kCable, kReceiver));

TEST_F(MouseFirmwareTest, ContainerFillingTheCapacityExactlyIsAccepted) {
  ASSERT_TRUE(mouse_->WriteRegion(MemoryRegion::Info, 6, {1}));  // 128 bytes
  const std::vector<uint8_t> fits = fwtest::Container({20, 5});  // 16 + 12 + 100
  ASSERT_EQ(fits.size(), 128u);
  EXPECT_EQ(fwtest::WriteSession(*mouse_, kCmdWriteMacros, 0, fits, kReceiver), 0);
}

TEST_F(MouseFirmwareTest, ContainerOverCapacityIsRefusedAtTheOverflowingFrameAndAtEnd) {
  ASSERT_TRUE(mouse_->WriteRegion(MemoryRegion::Info, 6, {1}));  // 128 bytes
  // One record of 27 events takes 16 + 2 + 4 + 27 * 4 = 130 bytes, two over the capacity. The
  // first 112 bytes fit; the next 18-byte frame would end at 130 and is refused, and End refuses
  // as well.
  const std::vector<uint8_t> container = fwtest::Container({27});
  ASSERT_EQ(fwtest::Status(*mouse_, kCmdBegin), 0);
  EXPECT_EQ(fwtest::Write(*mouse_, kCmdWriteMacros, 0, std::vector<uint8_t>(container.begin(), container.begin() + 112)),
            0);
  EXPECT_EQ(fwtest::Status(*mouse_, kCmdWriteMacros, 18, 112, container.data() + 112), kStatusFailFF);
  EXPECT_EQ(fwtest::Status(*mouse_, kCmdEnd), kStatusFailFF);
}

TEST_F(MouseFirmwareTest, NoMacroMemoryRefusesEveryMacroFrame) {
  // With a capacity of 0 no macro frame fits, so the session fails.
  ASSERT_TRUE(mouse_->WriteRegion(MemoryRegion::Info, 6, {0}));
  EXPECT_EQ(fwtest::WriteSession(*mouse_, kCmdWriteMacros, 0, fwtest::Container({1})), kStatusFailFF);
}

struct BrokenContainer {
  const char* what;
  size_t index;
  uint8_t value;
};

class MouseRefusesContainer : public MouseFirmwareTest, public ::testing::WithParamInterface<BrokenContainer> {};

TEST_P(MouseRefusesContainer, AtEnd) {
  std::vector<uint8_t> container = fwtest::Container({3, 5});
  // Each case patches one byte of the valid 60-byte container. Record 0 sits at 20 with its event
  // count at 20..21 and padding at 22, so a count of 4 makes it run to 40, past record 1 at 36.
  // The frames are all accepted and only End checks the whole container.
  container[GetParam().index] = GetParam().value;
  ASSERT_EQ(fwtest::Status(*mouse_, kCmdBegin), 0);
  EXPECT_EQ(fwtest::Write(*mouse_, kCmdWriteMacros, 0, container), 0);
  EXPECT_EQ(fwtest::Status(*mouse_, kCmdEnd), kStatusFailFF) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Malformed, MouseRefusesContainer,
                         ::testing::Values(BrokenContainer{"magic", 0, 0x55},
                                           BrokenContainer{"length larger than sent", 2, 61},
                                           BrokenContainer{"length smaller than records", 2, 56},
                                           BrokenContainer{"record count", 4, 3},
                                           BrokenContainer{"reserved byte", 10, 1},
                                           BrokenContainer{"first offset", 16, 21},
                                           BrokenContainer{"second offset", 18, 40},
                                           BrokenContainer{"event count", 20, 4},
                                           BrokenContainer{"record padding", 22, 1}));

TEST_F(MouseFirmwareTest, ContainerNotStartingAtOffsetZeroIsRefused) {
  const std::vector<uint8_t> container = fwtest::Container({3, 5});
  ASSERT_EQ(fwtest::Status(*mouse_, kCmdBegin), 0);
  // Each frame of the session is accepted, but a container whose first frame is not at offset 0 is
  // refused at End.
  EXPECT_EQ(fwtest::Write(*mouse_, kCmdWriteMacros, 56, std::vector<uint8_t>(container.begin() + 56, container.end())),
            0);
  EXPECT_EQ(fwtest::Status(*mouse_, kCmdEnd), kStatusFailFF);
}

TEST_F(MouseFirmwareTest, BeginAfterAnAbandonedUploadStartsAFreshSession) {
  ASSERT_TRUE(mouse_->WriteRegion(MemoryRegion::Info, 6, {1}));
  // 16 + 2 + 4 + 40 * 4 = 182 bytes, over the 128 capacity, so the write fails partway through.
  const std::vector<uint8_t> tooBig = fwtest::Container({40});
  ASSERT_EQ(fwtest::Status(*mouse_, kCmdBegin), 0);
  ASSERT_EQ(fwtest::Write(*mouse_, kCmdWriteMacros, 0, tooBig), kStatusFailFF);
  // The host gives up without End and starts over with something else.
  EXPECT_EQ(fwtest::WriteSession(*mouse_, kCmdWriteMemory, 0, HostBlock()), 0);
}

// Four recoil tables of 30 bullets, six events each, as the host builds them.
std::vector<uint8_t> ShootContainer(size_t records = 4) {
  // Each table takes 4 + 180 * 4 = 724 bytes, and four of them after a 16-byte header and 8 offset
  // bytes give 2920.
  return fwtest::Container(std::vector<size_t>(records, 180));
}

// The shoot write always sends 56-byte frames, also for the last piece.
uint8_t SendShoot(EmulatedFirmware& mouse, std::vector<uint8_t> container) {
  // Rounds up to whole frames: 2920 bytes become 53 * 56 = 2968, with the last 48 bytes zero.
  container.resize((container.size() + 55) / 56 * 56, 0);
  return fwtest::WriteSession(mouse, kCmdWriteShoot, 0, container, 56);
}

TEST_F(MouseFirmwareTest, AcceptsFourRecoilTablesInFullFrames) {
  const std::vector<uint8_t> container = ShootContainer();
  ASSERT_EQ(container.size(), 2920u);
  EXPECT_EQ(SendShoot(*mouse_, container), 0);
  EXPECT_EQ(mouse_->ReadRegion(MemoryRegion::Shoot, 0, container.size()), container);
}

TEST_F(MouseFirmwareTest, RefusesAShootContainerWithoutFourTables) {
  // Three tables make a well-formed container, but the shoot area needs exactly four.
  EXPECT_EQ(SendShoot(*mouse_, ShootContainer(3)), kStatusFailFF);
}

TEST_F(MouseFirmwareTest, FactoryMacroAndShootAreasHoldEmptyContainers) {
  const std::vector<uint8_t> macros = mouse_->ReadRegion(MemoryRegion::Macros, 0, 16);
  // The factory macro area holds a 16-byte container without records.
  EXPECT_EQ(CheckContainer(macros.data(), macros.size(), 16), ContainerCheck::Ok);
  const std::vector<uint8_t> shoot = mouse_->ReadRegion(MemoryRegion::Shoot, 0, 40);
  // The 40 factory shoot bytes are 16 + 6 * 4, an empty container with four records of no events,
  // which passes the check that requires a count of 4.
  EXPECT_EQ(CheckContainer(shoot.data(), shoot.size(), 4096, 4), ContainerCheck::Ok);
}

}  // namespace
}  // namespace ririr::emu
