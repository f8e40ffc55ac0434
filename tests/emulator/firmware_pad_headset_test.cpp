// The mouse pad and the headset: light blocks written at offset 0 with the
// active profile in byte 0 and read back at 25 * P, the pad's phone surface,
// and the headset's LED output reports.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "emulator/firmware_common.h"
#include "emulator/firmware_test_host.h"

namespace ririr::emu {
namespace {

using fwtest::kCable;
using fwtest::kReceiver;

// --- light blocks (both products alike)

class LightBlockRoundTrip : public ::testing::TestWithParam<ProductKind> {};

// Checks that a host write at offset 0 ends up in the block of the selected profile.
// SelectProfile(2) must answer 0x0401. The host then finds profile 2 through byte 0 and reads that
// profile's block at 25 * 2 = 50.
TEST_P(LightBlockRoundTrip, HostWriteLandsInTheActiveProfile) {
  const std::unique_ptr<EmulatedFirmware> firmware = MakeFirmware(GetParam());
  // A profile switch on the product: memory first, then "read me again".
  ASSERT_EQ(firmware->SelectProfile(2), uint16_t{0x0401});
  // A snapshot of settings bytes 1-24. At the end it shows that the 21-byte write at offset 0 left
  // these bytes as they were, so the write went to the profile block and not to offset 0.
  const std::vector<uint8_t> blockZero = firmware->ReadRegion(MemoryRegion::Settings, 1, 24);

  // The host's synchronisation: selector, then 26 bytes at 25 * P.
  ASSERT_EQ(fwtest::Read(*firmware, kCmdReadMemory, 0, 1), std::vector<uint8_t>{2});
  // Offset 50 is 25 * P for P = 2. The read uses receiver-sized chunks, so the split transfer is
  // exercised as well.
  const std::optional<std::vector<uint8_t>> read = fwtest::Read(*firmware, kCmdReadMemory, 50, 26, kReceiver);
  ASSERT_TRUE(read.has_value());

  // It writes back its 21-byte copy: byte 0 = P, new lighting in 1-8, the
  // product's own bytes 9-20 as read.
  std::vector<uint8_t> written(read->begin(), read->begin() + 21);
  // Byte 0 carries the profile number that the write targets. It must match the selector read
  // above.
  written[0] = 2;
  written[1] = 0x07;
  written[2] = 1;
  written[3] = 4;
  written[4] = 1;
  written[5] = 0;
  written[6] = 0x11;
  written[7] = 0x22;
  written[8] = 0x33;
  // Only the first 21 of the 26 bytes read are sent back. Status 0 means the session was accepted.
  ASSERT_EQ(fwtest::WriteSession(*firmware, kCmdWriteMemory, 0, written, kReceiver), 0);

  ASSERT_EQ(fwtest::Read(*firmware, kCmdReadMemory, 0, 1), std::vector<uint8_t>{2});
  const std::optional<std::vector<uint8_t>> again = fwtest::Read(*firmware, kCmdReadMemory, 50, 26);
  ASSERT_TRUE(again.has_value());
  // Bytes 1-20 of the profile block must equal what was written. Byte 0 of the block is not
  // compared.
  EXPECT_EQ(std::vector<uint8_t>(again->begin() + 1, again->begin() + 21),
            std::vector<uint8_t>(written.begin() + 1, written.end()));
  EXPECT_EQ(firmware->ReadRegion(MemoryRegion::Settings, 1, 24), blockZero);
}

// Checks that the block read at offset 0 carries non-zero product bytes in 9-20 before any write.
// It also checks that bytes 2 and 3 stay within 0-3 and 0-4, and that a later write changes byte 6
// but not bytes 9-20.
TEST_P(LightBlockRoundTrip, ProductsOwnBytesAreSeededAndKept) {
  const std::unique_ptr<EmulatedFirmware> firmware = MakeFirmware(GetParam());
  const std::optional<std::vector<uint8_t>> read = fwtest::Read(*firmware, kCmdReadMemory, 0, 26);
  ASSERT_TRUE(read.has_value());
  const std::vector<uint8_t> own(read->begin() + 9, read->begin() + 21);
  EXPECT_NE(own, std::vector<uint8_t>(12, 0));
  EXPECT_LE((*read)[2], 3);
  EXPECT_LE((*read)[3], 4);

  std::vector<uint8_t> written(read->begin(), read->begin() + 21);
  written[6] = 0x42;
  // The write sends back the bytes exactly as read, except for byte 6.
  ASSERT_EQ(fwtest::WriteSession(*firmware, kCmdWriteMemory, 0, written), 0);
  const std::optional<std::vector<uint8_t>> again = fwtest::Read(*firmware, kCmdReadMemory, 0, 26);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(std::vector<uint8_t>(again->begin() + 9, again->begin() + 21), own);
  EXPECT_EQ((*again)[6], 0x42);
}

// Sets settings byte 2 to 3, the top of the 0-3 range checked above. One button press must then
// answer 0x0401 and wrap byte 2 back to 0.
TEST_P(LightBlockRoundTrip, LightButtonStepsBrightnessAndAsksToBeRead) {
  const std::unique_ptr<EmulatedFirmware> firmware = MakeFirmware(GetParam());
  ASSERT_TRUE(firmware->WriteRegion(MemoryRegion::Settings, 2, {3}));
  EXPECT_EQ(firmware->ChangeOnDevice(), uint16_t{0x0401});
  EXPECT_EQ(fwtest::Read(*firmware, kCmdReadMemory, 2, 1), std::vector<uint8_t>{0});
  // Neither product has DPI stages. Profile 16 is refused.
  EXPECT_FALSE(firmware->SelectDpiStage(1).has_value());
  EXPECT_FALSE(firmware->SelectProfile(16).has_value());
}

// Runs every LightBlockRoundTrip test once for the pad and once for the headset.
INSTANTIATE_TEST_SUITE_P(PadAndHeadset, LightBlockRoundTrip,
                         ::testing::Values(ProductKind::MousePad, ProductKind::Headset));

// --- the pad's phone surface

TEST(PadFirmware, StatusByteFiveNamesThePhoneOnTheSurface) {
  // Status byte 5 starts at 0. After SetPadPhone(2), only byte 5 of the six status bytes shows 2.
  // A mouse refuses SetPadPhone.
  const std::unique_ptr<EmulatedFirmware> pad = MakeFirmware(ProductKind::MousePad);
  EXPECT_EQ(fwtest::Read(*pad, kCmdReadStatus, 5, 1), std::vector<uint8_t>{0});
  ASSERT_TRUE(pad->SetPadPhone(2));
  EXPECT_EQ(fwtest::Read(*pad, kCmdReadStatus, 0, 6), (std::vector<uint8_t>{0, 0, 0, 0, 0, 2}));
  EXPECT_FALSE(MakeFirmware(ProductKind::Mouse)->SetPadPhone(1));
}

// --- the headset's LED reports

using Report = std::array<uint8_t, 17>;
using Colours = std::vector<std::array<uint8_t, 3>>;

// Builds a 17-byte output report: byte 0 is 0xFF, byte 1 the bank, byte 2 the selector and bytes
// 4-10 the seven values. Byte 3 and bytes 11-16 stay 0.
Report LedReport(uint8_t bank, uint8_t selector, const std::array<uint8_t, 7>& values) {
  Report report{};
  report[0] = 0xFF;
  report[1] = bank;
  report[2] = selector;
  std::copy(values.begin(), values.end(), report.begin() + 4);
  return report;
}

// The twelve reports of one frame in the host's order (per component: bank
// 22 lower and upper half, then bank 44), for LED colours
// red = 10 + i, green = 100 + i, blue = 200 + i (i = LED).
std::vector<Report> FrameReports(uint8_t base = 0) {
  // For start 10, the lower half holds LEDs 0-6 as 10-16. The upper half holds 17-22 for LEDs 7-12
  // and repeats 16 in its last slot. That gives 13 LEDs per colour component.
  auto half = [base](uint8_t start, bool upper) {
    std::array<uint8_t, 7> values{};
    for (uint8_t i = 0; i < 7; ++i) values[i] = static_cast<uint8_t>(base + start + (upper ? 7 : 0) + i);
    if (upper) values[6] = static_cast<uint8_t>(base + start + 6);  // left over: LED 6 of the lower half
    return values;
  };
  std::vector<Report> reports;
  // Selectors AA/AB/AC carry red/green/blue. Their upper halves are AD/AE/AF (lower + 3). The loop
  // yields 12 reports: red at indices 0-3, green at 4-7 and blue at 8-11.
  const std::array<std::pair<uint8_t, uint8_t>, 3> components = {{{0xAA, 10}, {0xAB, 100}, {0xAC, 200}}};
  for (const auto& [lower, start] : components) {
    const uint8_t upper = static_cast<uint8_t>(lower + 3);
    for (uint8_t bank : {uint8_t{0x22}, uint8_t{0x44}}) {
      reports.push_back(LedReport(bank, lower, half(start, false)));
      reports.push_back(LedReport(bank, upper, half(start, true)));
    }
  }
  return reports;
}

Colours ExpectedColours(uint8_t base = 0) {
  // Builds 13 LEDs in which base shifts every channel. With base 30, LED 12's blue is 30 + 200 +
  // 12 = 242, which still fits in a byte.
  Colours colours(13);
  for (uint8_t i = 0; i < 13; ++i) {
    colours[i] = {static_cast<uint8_t>(base + 10 + i), static_cast<uint8_t>(base + 100 + i),
                  static_cast<uint8_t>(base + 200 + i)};
  }
  return colours;
}

TEST(HeadsetFirmware, ShowsTheColoursOfACompleteSetOfReports) {
  const std::unique_ptr<EmulatedFirmware> headset = MakeFirmware(ProductKind::Headset);
  // A fresh headset shows 13 black LEDs before any report.
  EXPECT_EQ(headset->HeadsetLedColours(), Colours(13, {0, 0, 0}));
  for (const Report& report : FrameReports()) EXPECT_TRUE(headset->HandleOutputReport(report.data(), report.size()));
  EXPECT_EQ(headset->HeadsetLedColours(), ExpectedColours());
}

TEST(HeadsetFirmware, AnIncompleteSetDoesNotChangeWhatIsShown) {
  const std::unique_ptr<EmulatedFirmware> headset = MakeFirmware(ProductKind::Headset);
  for (const Report& report : FrameReports()) headset->HandleOutputReport(report.data(), report.size());
  const std::vector<Report> next = FrameReports(5);
  // Red and green of the next frame, on both banks, but no blue yet.
  for (size_t i = 0; i < 8; ++i) ASSERT_TRUE(headset->HandleOutputReport(next[i].data(), next[i].size()));
  EXPECT_EQ(headset->HeadsetLedColours(), ExpectedColours());
  for (size_t i = 8; i < next.size(); ++i) ASSERT_TRUE(headset->HandleOutputReport(next[i].data(), next[i].size()));
  EXPECT_EQ(headset->HeadsetLedColours(), ExpectedColours(5));
}

// The field what labels a failure, length is passed to the handler, and value replaces the byte at
// index in an otherwise valid report.
struct BadReport {
  const char* what;
  size_t length;
  size_t index;
  uint8_t value;
};

class HeadsetRefusesReport : public ::testing::TestWithParam<BadReport> {};

TEST_P(HeadsetRefusesReport, AndShowsNoChange) {
  const std::unique_ptr<EmulatedFirmware> headset = MakeFirmware(ProductKind::Headset);
  for (const Report& report : FrameReports()) headset->HandleOutputReport(report.data(), report.size());
  // Bank 22 of the next frame lacks only its last report (22 AF, the tenth),
  // which then arrives broken.
  const std::vector<Report> next = FrameReports(30);
  // Sends indices 0-8 of the next frame. Index 9 is the blue upper half on bank 22.
  for (size_t i = 0; i < 9; ++i) ASSERT_TRUE(headset->HandleOutputReport(next[i].data(), next[i].size()));
  Report broken = next[9];
  // Changes one byte, or, through length, cuts the report short.
  broken[GetParam().index] = GetParam().value;
  EXPECT_FALSE(headset->HandleOutputReport(broken.data(), GetParam().length)) << GetParam().what;
  EXPECT_EQ(headset->HeadsetLedColours(), ExpectedColours()) << GetParam().what;
  // The valid tenth report completes the six reports of bank 22. The frame is then shown even
  // though bank 44's two blue reports were never sent.
  ASSERT_TRUE(headset->HandleOutputReport(next[9].data(), next[9].size()));
  EXPECT_EQ(headset->HeadsetLedColours(), ExpectedColours(30));
}

// The cases are: a 16-byte report, report ID 0xFE instead of 0xFF, bank 0x33 (neither 22 nor 44),
// and selectors 0xB0 and 0xA9, which lie just outside AA-AF.
INSTANTIATE_TEST_SUITE_P(Malformed, HeadsetRefusesReport,
                         ::testing::Values(BadReport{"short", 16, 0, 0xFF}, BadReport{"report ID", 17, 0, 0xFE},
                                           BadReport{"bank", 17, 1, 0x33}, BadReport{"selector", 17, 2, 0xB0},
                                           BadReport{"selector below range", 17, 2, 0xA9}));

TEST(HeadsetFirmware, RefusesNullAndOtherProductsRefuseReports) {
  const std::unique_ptr<EmulatedFirmware> headset = MakeFirmware(ProductKind::Headset);
  // A null buffer is refused even when the length is 17.
  EXPECT_FALSE(headset->HandleOutputReport(nullptr, 17));
  const Report report = FrameReports().front();
  for (ProductKind kind : {ProductKind::Mouse, ProductKind::Keyboard, ProductKind::MousePad}) {
    const std::unique_ptr<EmulatedFirmware> other = MakeFirmware(kind);
    // The mouse, keyboard and pad refuse headset reports and have no LED list at all.
    EXPECT_FALSE(other->HandleOutputReport(report.data(), report.size()));
    EXPECT_TRUE(other->HeadsetLedColours().empty());
  }
}

}  // namespace
}  // namespace ririr::emu
