// The mouse's memory layouts: DPI scale, key slots, key table image and
// settings block, checked byte by byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "device/models/mouse_protocol.h"
#include "support/temp_folder.h"

namespace ririr::mouse {
namespace {

// A two-slope sensor with 11 key slots, a 100 DPI step, 200 as the smallest DPI and unit 73 as the
// largest.
MouseInfo TwoSlopeSensor() {
  MouseInfo info;
  info.keySlots = 11;
  info.sensor = kSensorTwoSlope;
  info.dpiStep = 100;
  info.smallestDpi = 200;
  info.largestUnit = 73;
  return info;
}

TEST(MouseDpiScale, TwoSlopeSensorShowsAndReadsBackEveryUnit) {
  const DpiScale scale(TwoSlopeSensor());
  struct Case {
    int unit;
    int dpi;
  };
  // Up to unit 48 each unit adds 100, so 48 gives 200 + 4800 = 5000. After that each unit adds
  // 200, so 73 gives 5000 + 25 × 200 = 10000.
  for (const Case& c : {Case{0, 200}, Case{47, 4900}, Case{48, 5000}, Case{49, 5200}, Case{73, 10000}}) {
    EXPECT_EQ(scale.DpiOfUnit(c.unit), c.dpi) << c.unit;
  }
  // Every unit shown converts back to itself.
  for (int unit = 0; unit <= 73; ++unit) EXPECT_EQ(scale.UnitOfDpi(scale.DpiOfUnit(unit)), unit) << unit;
  // Typed values: below the smallest counts as the smallest, integer division
  // between units, the largest unit at most.
  EXPECT_EQ(scale.UnitOfDpi(150), 0);
  // 4950 is 47.5 steps above 200 and drops to 47.
  EXPECT_EQ(scale.UnitOfDpi(4950), 47);
  EXPECT_EQ(scale.UnitOfDpi(5001), 49);  // above the knee's 5000: the next unit up
  // Above 5000 the cases round up: 5100 is half a 200 step past the knee and gives 49, and 5201 is
  // just over one step and gives 50.
  EXPECT_EQ(scale.UnitOfDpi(5100), 49);
  EXPECT_EQ(scale.UnitOfDpi(5201), 50);
  // Large typed values clamp to largestUnit.
  EXPECT_EQ(scale.UnitOfDpi(60000), 73);
  // 7300 equals largestUnit times dpiStep (73 × 100).
  EXPECT_EQ(scale.LargestEditValue(), 7300);
}

TEST(MouseDpiScale, AnotherSensorIsLinearAndAZeroStepConvertsNothing) {
  MouseInfo info = TwoSlopeSensor();
  // Any sensor code other than kSensorTwoSlope uses a single slope: 200 + 60 × 100 = 6200.
  info.sensor = 0x3389;
  const DpiScale linear(info);
  EXPECT_EQ(linear.DpiOfUnit(60), 6200);
  EXPECT_EQ(linear.UnitOfDpi(6200), 60);

  // A zero step turns typed conversion off. UnitOfDpi gives 0, and DpiOfUnit gives the smallest
  // DPI whatever the unit.
  info.dpiStep = 0;
  const DpiScale unknown(info);
  EXPECT_FALSE(unknown.CanConvertTyped());
  EXPECT_EQ(unknown.UnitOfDpi(5000), 0);  // no division by zero
  EXPECT_EQ(unknown.DpiOfUnit(10), 200);
}

TEST(MouseInfoBlock, SlotCountIsLimitedToTheTable) {
  std::array<uint8_t, kDeviceInfoSize> raw{};
  raw[5] = 200;
  raw[6] = 16;
  raw[9] = 0x25;
  raw[10] = 0x33;
  raw[11] = 100;
  raw[12] = 73;
  raw[14] = 200;
  const MouseInfo info = ParseInfo(raw);
  // The parsed slot count is capped at 170.
  EXPECT_EQ(info.keySlots, 170);
  EXPECT_EQ(info.MacroCapacity(), 2048U);
  EXPECT_EQ(info.sensor, kSensorTwoSlope);
  EXPECT_EQ(info.largestUnit, 73);
  EXPECT_EQ(info.smallestDpi, 200);
}

// Fills three bytes per slot with the factory codes for the first slots and zeros the rest of a
// kKeyTableBytes table.
std::vector<uint8_t> FactoryTable(size_t slots = kKeyCount) {
  std::vector<uint8_t> table(kKeyTableBytes, 0);
  for (size_t k = 0; k < std::min(slots, kKeyCount); ++k) {
    for (size_t b = 0; b < 3; ++b) table[3 * k + b] = FactoryKeyCodes()[k][b];
  }
  return table;
}

void PutCode(std::vector<uint8_t>& table, size_t slot, KeyCode code) {
  for (size_t b = 0; b < 3; ++b) table[3 * slot + b] = code[b];
}

// Slots 4 and 7 both hold button 0's code. Slot 12 holds button 1's code but lies past the 12
// slots passed to the scan.
TEST(MouseKeySlots, TheFirstSlotOfACodeWinsAndSlotsBeyondTheCountAreIgnored) {
  std::vector<uint8_t> table(kKeyTableBytes, 0);
  PutCode(table, 4, FactoryKeyCodes()[0]);
  PutCode(table, 7, FactoryKeyCodes()[0]);
  PutCode(table, 12, FactoryKeyCodes()[1]);
  const KeySlotMap map = FindKeySlots(table.data(), table.size(), 12);
  // The scan maps each button to the first slot that holds its code, so slot 4 wins over slot 7.
  EXPECT_EQ(map[0], 4);
  EXPECT_EQ(map[1], kNoSlot);  // slot 12 is past the 12 slots the mouse has
  EXPECT_FALSE(IsComplete(map));
}

TEST(MouseKeySlots, KeptSlotsServeButtonsWhoseFactoryCodeIsGone) {
  std::vector<uint8_t> table = FactoryTable();
  // On a factory table every button is found, and with no kept map the resolved map is the scan
  // itself.
  const KeySlotMap factory = FindKeySlots(table.data(), table.size(), kKeyCount);
  ASSERT_TRUE(IsComplete(factory));
  EXPECT_EQ(ResolveKeySlots(factory, std::nullopt, kKeyCount), factory);

  // The user made button 5 a left click and button 0 a middle click: the
  // table now holds the left-click code at slot 5 and the middle-click code
  // at slots 0 and 2.
  PutCode(table, 5, FactoryKeyCodes()[0]);
  PutCode(table, 0, FactoryKeyCodes()[2]);
  const KeySlotMap found = FindKeySlots(table.data(), table.size(), kKeyCount);
  EXPECT_EQ(found[0], 5);  // a fresh scan would put button 0 on button 5's slot
  // Slot 0 now holds the middle-click code and comes before slot 2, so the scan moves button 2 to
  // slot 0.
  EXPECT_EQ(found[2], 0);
  // The kept map wins over the scan and gives back the factory slots.
  const KeySlotMap resolved = ResolveKeySlots(found, factory, kKeyCount);
  EXPECT_EQ(resolved, factory);

  // Without a kept map the scan is all there is, and no slot serves two buttons.
  const KeySlotMap alone = ResolveKeySlots(found, std::nullopt, kKeyCount);
  EXPECT_EQ(alone[0], 5);
  // Button 5's factory code is gone and its slot already serves button 0, so button 5 gets no
  // slot.
  EXPECT_EQ(alone[5], kNoSlot);
  std::set<uint8_t> used;
  for (uint8_t slot : alone) {
    if (slot != kNoSlot) {
      EXPECT_TRUE(used.insert(slot).second) << int(slot);
    }
  }
}

TEST(MouseKeySlots, ButtonsSwappedOnTheMouseKeepTheirKeptSlots) {
  std::vector<uint8_t> table = FactoryTable();
  const KeySlotMap factory = FindKeySlots(table.data(), table.size(), kKeyCount);
  // Forward and back swapped: every factory code is still there, each at
  // the other's slot, so the scan alone would swap the buttons back.
  PutCode(table, 3, FactoryKeyCodes()[4]);
  PutCode(table, 4, FactoryKeyCodes()[3]);
  const KeySlotMap found = FindKeySlots(table.data(), table.size(), kKeyCount);
  ASSERT_TRUE(IsComplete(found));
  EXPECT_EQ(found[3], 4);
  // The scan is complete but swapped, and the kept map still restores the factory slots.
  EXPECT_EQ(ResolveKeySlots(found, factory, kKeyCount), factory);
}

TEST(MouseKeySlots, AKeptMapWithDuplicatesOrSlotsPastTheTableIsTamed) {
  KeySlotMap kept;
  kept.fill(3);
  kept[10] = 40;
  KeySlotMap found;
  found.fill(kNoSlot);
  found[9] = 9;
  // Every kept entry points at slot 3, except button 10, which points at slot 40.
  const KeySlotMap resolved = ResolveKeySlots(found, kept, kKeyCount);
  // Only the first button keeps slot 3. Buttons 1 to 8 lose their duplicate and have no scan
  // result.
  EXPECT_EQ(resolved[0], 3);
  for (size_t k = 1; k < 9; ++k) EXPECT_EQ(resolved[k], kNoSlot) << k;
  // Button 9's kept slot is a duplicate, so its scanned slot 9 is used instead.
  EXPECT_EQ(resolved[9], 9);
  EXPECT_EQ(resolved[10], kNoSlot);  // slot 40 is not in an 11-slot table
}

TEST(MouseKeySlots, TheKeptMapFileRoundTripsAndAnUnusableOneIsNothing) {
  testing::TempFolder folder;
  const std::string path = folder.Path() + "KeySlots.json";
  KeySlotMap map;
  // Values 10 down to 0, so a map reversed on reading would not compare equal.
  for (size_t k = 0; k < kKeyCount; ++k) map[k] = static_cast<uint8_t>(10 - k);
  ASSERT_TRUE(WriteKeptSlots(path, map));
  EXPECT_EQ(ReadKeptSlots(path), map);

  // An empty file, a bare array, a short list, a non-number, 300 (too large for a slot byte) and
  // non-JSON text must each read as no map.
  for (const char* text : {"", "[]", "{\"KeySlots\": [1, 2]}", "{\"KeySlots\": [1,2,3,4,5,6,7,8,9,10,\"x\"]}",
                           "{\"KeySlots\": [1,2,3,4,5,6,7,8,9,10,300]}", "not json"}) {
    std::ofstream(path, std::ios::trunc) << text;
    EXPECT_FALSE(ReadKeptSlots(path).has_value()) << text;
  }
}

// Identity slots except button 6. Defaults are the factory assignments and stand in for any code
// that cannot be written.
TEST(MouseKeyTable, CodesGoToTheirSlotsAndMacrosAreNumberedByFirstUse) {
  const std::vector<uint8_t> table = FactoryTable();
  KeySlotMap slots;
  for (size_t k = 0; k < kKeyCount; ++k) slots[k] = static_cast<uint8_t>(k);
  slots[6] = kNoSlot;  // a button the table does not have
  std::vector<uint32_t> codes(kKeyCount);
  std::vector<uint32_t> defaults(kKeyCount);
  for (size_t k = 0; k < kKeyCount; ++k) {
    defaults[k] = MakeAssignment(FactoryKeyCodes()[k][0], FactoryKeyCodes()[k][1], FactoryKeyCodes()[k][2]);
    codes[k] = defaults[k];
  }
  codes[1] = MakeAssignment(0x20, 0x01, 0x04);  // Ctrl+A
  codes[2] = MakeAssignment(0x70, 3, 1);         // macro 3, first used
  codes[3] = MakeAssignment(0x71, 1, 5);         // macro 1, second
  codes[4] = MakeAssignment(0x70, 3, 0);         // macro 3 again
  codes[5] = MakeAssignment(0x70, 9, 0);         // no such macro: default back
  codes[6] = MakeAssignment(0x70, 0, 0);         // no slot: neither written nor counted

  // Macros are listed in order of first use. Macro 9 is past the count of 4, and button 6 has no
  // slot, so neither is listed.
  EXPECT_EQ(CollectUsedMacros(codes, slots, 4), (std::vector<int>{3, 1}));
  const std::vector<uint8_t> image = BuildKeyTable(table, kKeyCount, slots, codes, defaults, 4);
  // 33 bytes is 11 slots of three bytes each.
  ASSERT_EQ(image.size(), 33U);
  auto at = [&](size_t slot) { return KeyCode{image[3 * slot], image[3 * slot + 1], image[3 * slot + 2]}; };
  EXPECT_EQ(at(1), (KeyCode{0x20, 0x01, 0x04}));
  // Macro numbers are replaced by their position in the used list, so macro 3 becomes 0 and macro
  // 1 stays 1.
  EXPECT_EQ(at(2), (KeyCode{0x70, 0, 1}));
  EXPECT_EQ(at(3), (KeyCode{0x71, 1, 5}));
  EXPECT_EQ(at(4), (KeyCode{0x70, 0, 0}));
  // An unknown macro falls back to the button's default.
  EXPECT_EQ(at(5), FactoryKeyCodes()[5]);
  // Button 6 has no slot, so slot 6 keeps the byte read from the table.
  EXPECT_EQ(at(6), FactoryKeyCodes()[6]);
}

TEST(MouseKeyTable, AShortProfileListLeavesTheOtherSlotsAsRead) {
  const std::vector<uint8_t> table = FactoryTable();
  KeySlotMap slots;
  for (size_t k = 0; k < kKeyCount; ++k) slots[k] = static_cast<uint8_t>(k);
  const std::vector<uint32_t> codes = {MakeAssignment(0x10, 0x02, 0)};
  // Only one code is given and the macro count is 0. Every slot past the first keeps the table's
  // bytes.
  const std::vector<uint8_t> image = BuildKeyTable(table, kKeyCount, slots, codes, {}, 0);
  EXPECT_EQ(image[0], 0x10);
  EXPECT_EQ(image[1], 0x02);
  EXPECT_TRUE(std::equal(image.begin() + 3, image.end(), table.begin() + 3));
}

TEST(MouseSettingsBlock, EveryFieldLandsAtItsOffset) {
  SettingsInput input;
  input.light.mode = 2;
  input.light.brightness = 2;
  input.light.speed = 1;
  input.light.direction = 1;
  input.light.colourful = 0;
  input.light.red = 0x11;
  input.light.green = 0x22;
  input.light.blue = 0x33;
  input.effectCode = 0x05;
  // The upper 16 bits of the third value land in byte 11 (3 here), and the low bits do not.
  input.system = {0, 0, 3U << 16 | 7};
  input.activeStage = 2;
  for (int s = 0; s < 6; ++s) {
    input.stages.push_back({.enabled = 1, .xyFlag = 0, .dpiX = static_cast<uint16_t>(300 + s),
                            .dpiY = 0x0102, .red = static_cast<uint8_t>(s), .green = 0, .blue = 0xFF});
  }
  input.corrections = {{.pixThresh = 9, .minSq = 8, .select = 0, .name = "off"},
                       {.pixThresh = 4, .minSq = 6, .select = 1, .name = "on"}};
  input.screenWidth = 2560;
  input.screenHeight = 1440;
  Block previous{};
  previous[1] = 0x07;
  // The previous block's byte 1 (0x07) is overridden here by effectCode 0x05.
  const WriteBlock block = BuildSettingsBlock(input, previous);

  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[1], 0x05);
  EXPECT_EQ(block[2], 2);
  EXPECT_EQ(block[3], 3);  // 4 - speed
  EXPECT_EQ(block[4], 1);
  EXPECT_EQ(block[6], 0x11);
  EXPECT_EQ(block[8], 0x33);
  EXPECT_EQ(block[11], 3);
  EXPECT_EQ(block[12], 2);
  // The stages take nine bytes each from byte 14. dpiX is little endian at +2 and +3, the low byte
  // of dpiY (0x0102) is at +4, and red is at +6.
  for (size_t s = 0; s < 5; ++s) {
    const size_t at = 14 + 9 * s;
    EXPECT_EQ(block[at], 1);
    EXPECT_EQ(block[at + 2] | block[at + 3] << 8, 300 + static_cast<int>(s));
    EXPECT_EQ(block[at + 4], 0x02);
    EXPECT_EQ(block[at + 6], s);
  }
  EXPECT_EQ(block[59], 1);  // the sixth stage is not written: byte 59 is the flag
  EXPECT_EQ(block[60] | block[61] << 8, 2560);
  EXPECT_EQ(block[62] | block[63] << 8, 1440);
  // The correction with select set (the second) writes minSq 6 to byte 64 and pixThresh 4 to byte
  // 65.
  EXPECT_EQ(block[64], 6);
  EXPECT_EQ(block[65], 4);
}

TEST(MouseSettingsBlock, OutOfRangeValuesAreTamedAndAnUnknownEffectKeepsTheReadByte) {
  SettingsInput input;
  // effectCode is left at its default, so byte 1 keeps the previous block's 0x07.
  input.light.brightness = 4;
  input.light.speed = 9;
  input.system = {0, 0, 0xFFFFU << 16};
  input.activeStage = 99;
  Block previous{};
  previous[1] = 0x07;
  const WriteBlock block = BuildSettingsBlock(input, previous);
  EXPECT_EQ(block[1], 0x07);
  // Brightness 4 clamps to 3. Speed 9 clamps to 4, so byte 3 becomes 4 - 4 = 0.
  EXPECT_EQ(block[2], 3);
  EXPECT_EQ(block[3], 0);
  // An upper half of 0xFFFF and active stage 99 both clamp to 4.
  EXPECT_EQ(block[11], 4);
  EXPECT_EQ(block[12], 4);
  EXPECT_EQ(block[14], 0);  // no stages: all zero
  EXPECT_EQ(block[64], 0);  // no correction chosen
}

TEST(MouseSettingsBlock, ABlockReadBackGivesTheLighting) {
  Block block{};
  block[1] = 0x03;
  block[2] = 9;
  block[3] = 1;
  block[4] = 1;
  block[5] = 1;
  block[6] = 1;
  block[7] = 2;
  block[8] = 3;
  block[12] = 7;
  // Reading clamps as writing does: brightness 9 gives 3, and byte 3 holding 1 gives speed 4 - 1 =
  // 3.
  const BlockLighting lighting = ParseBlock(block);
  EXPECT_EQ(lighting.effectCode, 0x03);
  EXPECT_EQ(lighting.brightness, 3);
  EXPECT_EQ(lighting.speed, 3);
  EXPECT_EQ(lighting.colour, (Rgb{1, 2, 3}));
  // An active stage byte of 7 clamps to 4.
  EXPECT_EQ(lighting.activeStage, 4);
  block[3] = 200;
  // A byte 3 of 200 gives speed 0.
  EXPECT_EQ(ParseBlock(block).speed, 0);
}

}  // namespace
}  // namespace ririr::mouse
