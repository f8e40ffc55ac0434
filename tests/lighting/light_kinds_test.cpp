/*
 * Tests the per-kind lighting tables. The select-item cases map items between kinds through the
 * shared common effects, in both directions. Brightness and speed values are clamped into each
 * kind's range, and speed is reversed when written to the device. Kind numbers are checked against
 * the model constants and the entry indexes of the device kind table.
 */
#include "lighting/light_kinds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "device/device_tables.h"

namespace ririr::lighting {
namespace {

// The four kinds that have lighting tables.
constexpr int kKinds[] = {kKindKeyboard, kKindMouse, kKindMousePad, kKindHeadset};

TEST(SameMode, SelectItemsMapThroughTheCommonEffects) {
  struct Case {
    int fromKind;
    int selectItem;
    int toKind;
    std::optional<int> result;
  };
  // Mapping goes from the source item to its common effect, then to the target kind's item for
  // that effect; nullopt comes from an unknown kind, an item outside the common effects or an
  // index out of range.
  const Case cases[] = {
      // A keyboard running breathing (26) gives the others breathing (2).
      {kKindKeyboard, 26, kKindMouse, 2},
      {kKindKeyboard, 26, kKindMousePad, 2},
      {kKindKeyboard, 26, kKindHeadset, 2},
      // A keyboard effect without a counterpart gives nothing.
      {kKindKeyboard, 7, kKindMouse, std::nullopt},
      {kKindKeyboard, 7, kKindHeadset, std::nullopt},
      {kKindKeyboard, 6, kKindMouse, 3},
      {kKindKeyboard, 23, kKindMousePad, 4},
      {kKindKeyboard, 4, kKindHeadset, 1},
      {kKindKeyboard, 28, kKindMouse, 9},
      {kKindKeyboard, 28, kKindMousePad, 8},
      {kKindMouse, 9, kKindKeyboard, 28},
      {kKindMouse, 9, kKindHeadset, 8},
      {kKindMouse, 1, kKindKeyboard, 4},
      {kKindMouse, 0, kKindKeyboard, std::nullopt},
      {kKindMouse, 8, kKindKeyboard, std::nullopt},  // 8 is flash cycle on the mouse, off elsewhere
      {kKindMousePad, 8, kKindMouse, 9},
      {kKindHeadset, 3, kKindKeyboard, 6},
      {kKindHeadset, 9, kKindMouse, std::nullopt},
      {kKindMousePad, -1, kKindMouse, std::nullopt},
      // Unknown kinds on either side.
      {4, 2, kKindMouse, std::nullopt},
      {kKindMouse, 2, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fromKind << ":" << c.selectItem << " -> " << c.toKind);
    EXPECT_EQ(MatchingSelectItem(c.fromKind, c.selectItem, c.toKind), c.result);
  }
}

TEST(SameMode, EveryCommonEffectRoundTripsOnEveryKind) {
  for (int kind : kKinds) {
    SCOPED_TRACE(kind);
    int mapped = 0;
    // Scanning -2 to 39 covers every index any kind uses, up to keyboard index 30; finding exactly
    // kCommonEffectCount hits proves each common effect has one item per kind.
    for (int item = -2; item < 40; ++item) {
      const std::optional<int> common = CommonEffectOf(kind, item);
      if (!common) continue;
      ++mapped;
      EXPECT_EQ(SelectItemOfCommon(kind, *common), item);
      // Every common item must have a counterpart on every kind, including its own.
      for (int other : kKinds) EXPECT_TRUE(MatchingSelectItem(kind, item, other).has_value());
    }
    EXPECT_EQ(mapped, kCommonEffectCount);
    EXPECT_EQ(SelectItemOfCommon(kind, -1), std::nullopt);
    EXPECT_EQ(SelectItemOfCommon(kind, kCommonEffectCount), std::nullopt);
  }
}

TEST(LightRanges, BrightnessAndSpeedStayInsideTheirTables) {
  constexpr int64_t kHuge = std::numeric_limits<int64_t>::max();
  constexpr int64_t kTiny = std::numeric_limits<int64_t>::min();
  struct Case {
    int64_t value;
    uint8_t keyboard;  // DeviceBrightness on the keyboard
    uint8_t others;    // DeviceBrightness on the mouse, pad and headset
    uint8_t level;     // BrightnessLevel and SpeedLevel
  };
  // Keyboard brightness clamps to 0 to 4 and the other kinds to 0 to 3, while the brightness and
  // speed levels clamp to 0 to 4; for example, 5 gives keyboard 4, others 3 and level 4, and -1
  // gives 0 everywhere.
  const Case cases[] = {
      {0, 0, 0, 0},  {1, 1, 1, 1},  {3, 3, 3, 3},       {4, 4, 3, 4},       {5, 4, 3, 4},
      {255, 4, 3, 4}, {256, 4, 3, 4}, {-1, 0, 0, 0},    {kHuge, 4, 3, 4},   {kTiny, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(DeviceBrightness(kKindKeyboard, c.value), c.keyboard);
    for (int kind : {kKindMouse, kKindMousePad, kKindHeadset}) EXPECT_EQ(DeviceBrightness(kind, c.value), c.others);
    EXPECT_EQ(BrightnessLevel(c.value), c.level);
    EXPECT_EQ(SpeedLevel(c.value), c.level);
  }
  // These maxima are the upper clamps seen in the table above.
  EXPECT_EQ(LargestBrightness(kKindKeyboard), 4);
  EXPECT_EQ(LargestBrightness(kKindMouse), 3);
  EXPECT_EQ(LargestBrightness(kKindMousePad), 3);
  EXPECT_EQ(LargestBrightness(kKindHeadset), 3);
}

TEST(LightRanges, SpeedIsCountedBackwardsOnTheDevice) {
  for (int speed = 0; speed <= kLargestSpeed; ++speed) {
    // The device counts speed down, so speed 0 is sent as 4 and the conversion back returns the
    // original speed.
    EXPECT_EQ(SpeedToDevice(speed), 4 - speed);
    EXPECT_EQ(SpeedFromDevice(SpeedToDevice(speed)), speed);
  }
  // Values outside the range are clamped before the reversal, so 9 sends 0 and -3 sends 4.
  EXPECT_EQ(SpeedToDevice(9), 0);
  EXPECT_EQ(SpeedToDevice(-3), 4);
  // A byte from a device beyond the range reads as the slowest speed
  // instead of wrapping to 4 - 7 = 253.
  EXPECT_EQ(SpeedFromDevice(5), 0);
  EXPECT_EQ(SpeedFromDevice(0xFF), 0);
}

TEST(EntryIndexOfKind, TheKindIndexesOfTheDeviceTables) {
  EXPECT_EQ(EntryIndexOfKind(kKindKeyboard), 0);
  EXPECT_EQ(EntryIndexOfKind(kKindMouse), 1);
  EXPECT_EQ(EntryIndexOfKind(kKindMousePad), 2);
  EXPECT_EQ(EntryIndexOfKind(kKindHeadset), 3);
  // Checked at compile time: the lighting kind constants are the same numbers as the device model
  // constants.
  static_assert(kKindKeyboard == kModelKeyboard && kKindMouse == kModelMouse && kKindMousePad == kModelMousePad &&
                kKindHeadset == kModelHeadset);
  // A number outside the known kinds has no entry.
  EXPECT_EQ(EntryIndexOfKind(6), std::nullopt);
  // The same numbers as the device kind table, which gives every device
  // object its kind index.
  for (const DeviceKindEntry& entry : DeviceKinds()) {
    SCOPED_TRACE(entry.kindName);
    // Each device kind's model must select the entry index the device table assigns to that kind.
    EXPECT_EQ(EntryIndexOfKind(entry.model), entry.kindIndex);
  }
  EXPECT_EQ(EntryIndexOfKind(0), std::nullopt);
}

}  // namespace
}  // namespace ririr::lighting
