// The software light engine: its tables, the phase step, the common
// generators, the reactive state and the light frame built from the zones.
#include "device/light_engine.h"

#include <gtest/gtest.h>

#include <vector>

namespace ririr {
namespace {

// Fills only the fields the generators read. colourful is stored as 0 or 1, and the default colour
// {10, 20, 30} is the fixed colour that the static and breathing tests expect.
LightSettings Settings(uint8_t mode, uint8_t brightness, uint8_t speed, uint8_t direction, bool colourful,
                       Rgb colour = {10, 20, 30}) {
  LightSettings s;
  s.mode = mode;
  s.brightness = brightness;
  s.speed = speed;
  s.direction = direction;
  s.colourful = colourful ? 1 : 0;
  s.red = colour.red;
  s.green = colour.green;
  s.blue = colour.blue;
  return s;
}

// The level goes in as the fourth part, the same form the generators store per zone, so expected
// values compare directly with GetZoneColour.
uint32_t Packed(Rgb colour, uint8_t level) { return PackZoneColour(colour.red, colour.green, colour.blue, level); }

// Every zone below the count holds `expected`.
void ExpectAllZones(const CLightEngine& engine, uint32_t expected) {
  // Zones at or above GetLedCount are not checked, since they are not part of the frame.
  for (size_t i = 0; i < engine.GetLedCount(); ++i) EXPECT_EQ(engine.GetZoneColour(i), expected) << "zone " << i;
}

TEST(LightEngineZones, TheGenerationGrowsOnlyWhenAZoneColourChanges) {
  CLightEngine engine;
  engine.SetLedCount(4);
  uint64_t seen = engine.ZoneGeneration();
  // Reports whether ZoneGeneration moved since the last call and then moves the mark, so each
  // EXPECT below judges only the call just before it.
  const auto changed = [&] {
    const uint64_t now = engine.ZoneGeneration();
    const bool grew = now != seen;
    seen = now;
    return grew;
  };
  engine.SetZoneColour(1, PackZoneColour(1, 2, 3, 255));
  EXPECT_TRUE(changed());
  engine.SetZoneColour(1, PackZoneColour(1, 2, 3, 255));
  EXPECT_FALSE(changed());
  engine.SetZoneColour(9, PackZoneColour(9, 9, 9, 255));  // past the count
  EXPECT_FALSE(changed());
  engine.FillZones(PackZoneColour(1, 2, 3, 255));  // zones 0, 2 and 3 change
  EXPECT_TRUE(changed());
  engine.FillZones(PackZoneColour(1, 2, 3, 255));
  EXPECT_FALSE(changed());
  engine.StepStatic();  // the default settings' colour differs
  EXPECT_TRUE(changed());
  engine.StepStatic();
  EXPECT_FALSE(changed());
  engine.SetLedCount(4);  // clears every zone: always a change
  EXPECT_TRUE(changed());
}

TEST(LightEngineZones, AnArmedNoticeGoesOutOnceAtTheNextChange) {
  CLightEngine engine;
  engine.SetLedCount(4);
  int notices = 0;
  // The notifier fires only when armed and a zone really changes, and one arming gives one notice,
  // so the FillZones and the SetZoneColour below give 1 between them.
  engine.SetZoneNotifier([&] { ++notices; });
  engine.SetZoneColour(0, PackZoneColour(1, 1, 1, 255));
  EXPECT_EQ(notices, 0);  // not armed
  engine.ArmZoneNotice();
  engine.SetZoneColour(0, PackZoneColour(1, 1, 1, 255));
  EXPECT_EQ(notices, 0);  // no change
  engine.FillZones(PackZoneColour(2, 2, 2, 255));
  engine.SetZoneColour(1, PackZoneColour(3, 3, 3, 255));
  EXPECT_EQ(notices, 1);  // once per arming
  engine.ArmZoneNotice();
  // Shrinking the count still clears every zone, which counts as a change, so the armed notice
  // fires.
  engine.SetLedCount(3);
  EXPECT_EQ(notices, 2);
}

TEST(ColourWheel, SegmentBoundariesFollowTheRamps) {
  struct Row {
    size_t index;
    Rgb colour;
  };
  // The 192 entries form six 32-step ramps, each moving one channel: green rises from 1 to 255
  // over 0..31, red falls from 248 over 32..63, and so on to red at 191. Rows 13 and 45 check
  // points inside a ramp.
  const std::vector<Row> rows = {
      {0, {255, 1, 0}},   {31, {255, 255, 0}},  {32, {248, 255, 0}},  {63, {0, 255, 0}},
      {64, {0, 255, 1}},  {95, {0, 255, 255}},  {96, {0, 248, 255}},  {127, {0, 0, 255}},
      {128, {1, 0, 255}}, {159, {255, 0, 255}}, {160, {255, 0, 248}}, {191, {255, 0, 0}},
      {13, {255, 57, 0}}, {45, {94, 255, 0}},
  };
  for (const Row& row : rows) EXPECT_EQ(ColourWheel()[row.index], row.colour) << "entry " << row.index;
}

TEST(ColourWheel, RepeatsWithAPeriodOf192) {
  // Entries 192..255 copy 0..63, so any 8-bit index reads a defined colour.
  for (size_t i = 192; i < 256; ++i) EXPECT_EQ(ColourWheel()[i], ColourWheel()[i - 192]) << "entry " << i;
}

// The first 64 steps rise strictly to 255 and the next 64 mirror them, so step 127 is back at 0,
// ready for the next breath.
TEST(BreathingCurve, RisesToFullAndFallsBackSymmetrically) {
  const auto& curve = BreathingCurve();
  EXPECT_EQ(curve[0], 0);
  EXPECT_EQ(curve[10], 10);
  EXPECT_EQ(curve[11], 12);
  EXPECT_EQ(curve[63], 255);
  EXPECT_EQ(curve[64], 255);
  EXPECT_EQ(curve[127], 0);
  for (size_t i = 0; i < 64; ++i) {
    EXPECT_EQ(curve[64 + i], curve[63 - i]) << "step " << i;
    if (i > 0) {
      EXPECT_GT(curve[i], curve[i - 1]) << "step " << i;
    }
  }
}

TEST(Advance, StepsAndWrapsInBothDirections) {
  struct Row {
    int direction;
    uint8_t limit, value, step, expected;
  };
  // Forward (any nonzero direction, 7 too) a sum reaching the limit restarts at 0 rather than
  // keeping the remainder: 176+16 at limit 192 gives 0. Backward, a step past zero lands on limit
  // minus step (1-3 at 96 gives 93), and 200 at limit 128 gives 127.
  const std::vector<Row> rows = {
      {1, 128, 0, 1, 1},     {1, 128, 126, 1, 127}, {1, 128, 127, 1, 0},  {1, 192, 191, 1, 0},
      {1, 192, 176, 16, 0},  {1, 192, 150, 1, 151}, {7, 96, 94, 1, 95},   {0, 128, 5, 1, 4},
      {0, 128, 1, 1, 0},     {0, 128, 0, 1, 127},   {0, 192, 0, 1, 191},  {0, 96, 1, 3, 93},
      {0, 96, 3, 3, 0},      {0, 128, 200, 1, 127},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Advance(r.direction, r.limit, r.value, r.step), r.expected)
        << "direction " << r.direction << " limit " << int{r.limit} << " value " << int{r.value} << " step "
        << int{r.step};
  }
}

TEST(LightTables, OutOfRangeBrightnessAndSpeedAreClamped) {
  struct Row {
    int value;
    uint8_t level, threshold;
  };
  // Values below 0 take the first table row and values above 4 the last. Brightness 0..3 gives
  // levels 0, 135, 195 and 255, and speeds 0..4 give thresholds 28, 23, 18, 13 and 7.
  const std::vector<Row> rows = {{-3, 0, 28}, {0, 0, 28}, {1, 135, 23}, {2, 195, 18},
                                 {3, 255, 13}, {4, 255, 7}, {5, 255, 7}, {255, 255, 7}};
  for (const Row& r : rows) {
    EXPECT_EQ(BrightnessLevel(r.value), r.level) << r.value;
    EXPECT_EQ(FrameThreshold(r.value), r.threshold) << r.value;
  }
}

TEST(LightSettings, FourPartsCarryTheFieldsInOrder) {
  // The first word packs, low byte first, mode 4, brightness 2, speed 3 and direction 1. The
  // second packs colourful 1, then red 0x10, green 0x20 and blue 0x30. The last two words pass
  // through as they are, and ToWords gives all four back.
  const LightSettings s = LightSettings::FromWords(0x01030204, 0x30201001, 0xDEADBEEF, 0x1234);
  EXPECT_EQ(s, (LightSettings{4, 2, 3, 1, 1, 0x10, 0x20, 0x30, 0xDEADBEEF, 0x1234}));
  EXPECT_EQ(s.ToWords(), (LightSettings::Words{0x01030204, 0x30201001, 0xDEADBEEF, 0x1234}));
}

class LightEngineTest : public ::testing::Test {
 protected:
  // Four zones make a 12-byte frame, and ExpectAllZones checks those four.
  void SetUp() override { engine.SetLedCount(4); }
  void Start(const LightSettings& settings, EffectState state = {}) {
    engine.SetSettings(settings);
    engine.SetEffectState(state);
  }
  CLightEngine engine;
};

TEST_F(LightEngineTest, ZoneColoursExistOnlyBelowTheCount) {
  engine.SetZoneColour(3, 0x11223344);
  engine.SetZoneColour(4, 0x55667788);
  EXPECT_EQ(engine.GetZoneColour(3), 0x11223344U);
  EXPECT_EQ(engine.GetZoneColour(4), 0U);
  EXPECT_EQ(engine.GetZoneColour(1000), 0U);
  // The same count again still clears every colour.
  EXPECT_EQ(engine.SetLedCount(4), 4U);
  EXPECT_EQ(engine.GetZoneColour(3), 0U);
  // 500 is cut to kMaxZoneCount, and zone 170 then holds a colour, so the maximum is above 170.
  EXPECT_EQ(engine.SetLedCount(500), kMaxZoneCount);
  engine.SetZoneColour(170, 0xFF);
  EXPECT_EQ(engine.GetZoneColour(170), 0xFFU);
}

TEST_F(LightEngineTest, FrameScalesByBrightnessAndLeavesOutZone170) {
  engine.SetZoneColour(0, PackZoneColour(255, 128, 1, 128));
  engine.SetZoneColour(3, PackZoneColour(200, 100, 50, 255));
  std::vector<uint8_t> frame(kMaxLightFrameBytes, 0xEE);
  // Each zone gives three bytes, each channel times its level over 256. For zone 0 that is
  // 255*128/256=127, 128*128/256=64 and 1*128/256=0; zone 3 at level 255 gives 199, 99 and 49.
  // Unset zones are black.
  ASSERT_EQ(engine.BuildFrame(frame.data(), frame.size()), 12U);
  EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 12),
            (std::vector<uint8_t>{127, 64, 0, 0, 0, 0, 0, 0, 0, 199, 99, 49}));
  // One byte short of the 12 needed, BuildFrame returns 0.
  EXPECT_EQ(engine.BuildFrame(frame.data(), 11), 0U);

  engine.SetLedCount(171);
  engine.FillZones(PackZoneColour(255, 255, 255, 255));
  // 171 zones would need 513 bytes, but the frame stops at 510 = 170*3, leaving zone 170 out.
  EXPECT_EQ(engine.FrameLength(), 510U);
  EXPECT_EQ(engine.BuildFrame(frame.data(), frame.size()), 510U);
}

TEST_F(LightEngineTest, StaticUsesTheFixedColourAtTheBrightnessLevel) {
  Start(Settings(3, 2, 0, 0, true));
  // Brightness 2 maps to level 195, and static uses the fixed colour whether colourful is set or
  // not.
  engine.StepStatic();
  ExpectAllZones(engine, Packed({10, 20, 30}, 195));
  // A brightness outside the table is taken as the brightest level.
  Start(Settings(3, 200, 0, 0, false));
  engine.StepStatic();
  ExpectAllZones(engine, Packed({10, 20, 30}, 255));
}

TEST_F(LightEngineTest, SpectrumWalksTheWheelBothWays) {
  // Direction 1 moves the phase from 0 to 1. Direction 0 below wraps it to 191, the wheel's last
  // entry. All zones take that wheel colour at level 135, from brightness 1.
  Start(Settings(1, 1, 0, 1, false));
  engine.StepSpectrum();
  EXPECT_EQ(engine.GetEffectState().phase, 1);
  ExpectAllZones(engine, Packed(ColourWheel()[1], 135));
  Start(Settings(1, 1, 0, 0, false));
  engine.StepSpectrum();
  EXPECT_EQ(engine.GetEffectState().phase, 191);
  ExpectAllZones(engine, Packed(ColourWheel()[191], 135));
}

TEST_F(LightEngineTest, BreathingSpectrumMovesToTheNextColourWhenThePhaseReturnsToZero) {
  struct Row {
    uint8_t colourIndexBefore, colourIndexAfter;
  };
  // At phase 127 a breath ends: the phase goes to 0, colourIndex moves 16 along the wheel and
  // wraps from 192 to 0, and the level is curve[0], which is 0.
  for (const Row row : {Row{0, 16}, Row{176, 192}, Row{192, 0}}) {
    Start(Settings(2, 3, 0, 1, true), {127, row.colourIndexBefore, false, 0});
    engine.StepBreathingSpectrum();
    EXPECT_EQ(engine.GetEffectState().phase, 0);
    EXPECT_EQ(engine.GetEffectState().colourIndex, row.colourIndexAfter);
    ExpectAllZones(engine, Packed(ColourWheel()[row.colourIndexAfter], 0));
  }
  // Mid-breath: the curve times the level; the colour stays.
  Start(Settings(2, 1, 0, 1, true), {62, 16, false, 0});
  engine.StepBreathingSpectrum();
  EXPECT_EQ(engine.GetEffectState().colourIndex, 16);
  ExpectAllZones(engine, Packed(ColourWheel()[16], 255 * 135 / 256));
  // Not colourful: the fixed colour breathes.
  Start(Settings(2, 3, 0, 0, false), {64, 0, false, 0});
  engine.StepBreathingSpectrum();
  ExpectAllZones(engine, Packed({10, 20, 30}, 255 * 255 / 256));
}

TEST_F(LightEngineTest, BreathingCycleStepsThroughTheFourColours) {
  // In the cycle breath colourIndex counts through the four kCycleColours, going 3 to 0 and 1 to 2
  // at the end of a breath. Mid-breath, phase 40 steps to 41 and sets the level from curve[41].
  Start(Settings(7, 3, 0, 1, true), {127, 3, false, 0});
  engine.StepBreathingCycle();
  EXPECT_EQ(engine.GetEffectState().colourIndex, 0);
  Start(Settings(7, 3, 0, 1, true), {127, 1, false, 0});
  engine.StepBreathingCycle();
  EXPECT_EQ(engine.GetEffectState().colourIndex, 2);
  Start(Settings(7, 3, 0, 1, true), {40, 2, false, 0});
  engine.StepBreathingCycle();
  ExpectAllZones(engine, Packed(kCycleColours[2], static_cast<uint8_t>(BreathingCurve()[41] * 255 / 256)));
}

TEST_F(LightEngineTest, FlashTogglesEvery200TimesTheThresholdInMilliseconds) {
  for (int speed = 0; speed < 5; ++speed) {
    Start(Settings(4, 3, static_cast<uint8_t>(speed), 0, true), {0, 0, false, 0});
    // The on/off period is 200 times the speed's threshold in ms; at speed 4 that is 200*7=1400
    // ms. Sampling every 100 ms over three and a half periods sees three toggles, and each toggle
    // moves the phase once.
    const uint32_t period = 200U * kFrameThresholds[static_cast<size_t>(speed)];
    int toggles = 0;
    bool lastOn = false;
    // A fake clock in 100 ms steps over three periods and a half.
    for (uint32_t now = 100; now <= 3 * period + period / 2; now += 100) {
      engine.StepFlash(now);
      const bool on = engine.GetEffectState().blinkOn;
      if (on != lastOn) ++toggles;
      lastOn = on;
    }
    EXPECT_EQ(toggles, 3) << "speed " << speed;
    // Three toggles moved the phase three times by 16.
    EXPECT_EQ(engine.GetEffectState().phase, 48) << "speed " << speed;
  }
}

TEST_F(LightEngineTest, FlashShowsColourWhileOnAndBlackWhileOff) {
  Start(Settings(4, 1, 4, 0, true), {176, 0, false, 0});
  engine.StepFlash(1400);  // toggles on; the phase passes 192 and starts again at 0
  EXPECT_TRUE(engine.GetEffectState().blinkOn);
  EXPECT_EQ(engine.GetEffectState().phase, 0);
  ExpectAllZones(engine, Packed(ColourWheel()[0], 135));
  engine.StepFlash(2799);  // not yet
  ExpectAllZones(engine, Packed(ColourWheel()[0], 135));
  // 2800 is a full period after the toggle at 1400, so the flash goes off and every zone turns
  // black.
  engine.StepFlash(2800);
  EXPECT_FALSE(engine.GetEffectState().blinkOn);
  ExpectAllZones(engine, 0);
}

TEST_F(LightEngineTest, FlashCycleStepsThePhaseThroughTheFourColours) {
  // The flash cycle moves the phase by one per toggle through 0..3. The toggle at 1400 wraps 3 to
  // 0, and the ones at 2800 and 4200 bring it to 2, shown while on.
  Start(Settings(8, 3, 4, 0, true), {3, 0, false, 0});
  engine.StepFlashCycle(1400);
  EXPECT_EQ(engine.GetEffectState().phase, 0);
  ExpectAllZones(engine, Packed(kCycleColours[0], 255));
  engine.StepFlashCycle(2800);
  engine.StepFlashCycle(4200);
  EXPECT_EQ(engine.GetEffectState().phase, 2);
  ExpectAllZones(engine, Packed(kCycleColours[2], 255));
}

TEST_F(LightEngineTest, OffClearsEveryZone) {
  engine.FillZones(0xFFFFFFFF);
  engine.StepOff();
  ExpectAllZones(engine, 0);
}

TEST(ZoneLevelDecay, FollowsTheRuleOfTheMode) {
  struct Row {
    int mode;
    uint8_t level, expected;
  };
  // These are traced values, not a formula. Mode 0 takes 40 off 255 and 30 off 100 but only 1 off
  // 16, and mode 29 takes 45 off 48, leaving 3. The last four rows are cases where the mode's step
  // is larger than the level.
  const std::vector<Row> rows = {
      {0, 255, 215}, {0, 100, 70}, {0, 40, 25},   {0, 20, 12},   {0, 17, 9},    {0, 16, 15},
      {0, 1, 0},     {0, 0, 0},    {5, 255, 215}, {5, 100, 70},  {5, 40, 30},   {5, 20, 12},
      {5, 5, 4},     {29, 255, 210}, {29, 48, 3}, {29, 100, 65}, {29, 40, 5},   {29, 15, 14},
      {29, 0, 0},
      // A step larger than the level stops at 0 instead of wrapping round.
      {29, 16, 0},   {29, 31, 0},   {29, 33, 0},   {29, 34, 0},
  };
  for (const Row& r : rows) {
    CLightEngine engine;
    // Zone 7 has a level in a fresh engine: zone levels do not wait for SetLedCount.
    engine.SetZoneLevel(7, r.level);
    engine.DecayZoneLevel(7, r.mode);
    EXPECT_EQ(engine.GetZoneLevel(7), r.expected) << "mode " << r.mode << " level " << int{r.level};
  }
}

TEST(ZoneLevelDecay, ZonesOutsideTheLevelsChangeNothing) {
  CLightEngine engine;
  engine.SetZoneLevel(169, 200);
  // Zone 170 and above have no level, so decaying them changes nothing and reading 170 gives 0.
  engine.DecayZoneLevel(170, 0);
  engine.DecayZoneLevel(100000, 0);
  EXPECT_EQ(engine.GetZoneLevel(169), 200);
  EXPECT_EQ(engine.GetZoneLevel(170), 0);
}

TEST(Ring, RotatesOnePlaceEitherWay) {
  CLightEngine engine;
  std::array<uint8_t, kRingLength> ring{};
  ring[0] = 1;
  ring[22] = 2;
  engine.SetRing(ring);
  // Direction 1 shifts each entry one place up, with 22, the last place, wrapping to 0. Direction
  // 0 shifts down, so two downs take the 2 from 0 to 21 and the 1 from 1 to 22.
  engine.RotateRing(1);
  std::array<uint8_t, kRingLength> up{};
  up[0] = 2;
  up[1] = 1;
  EXPECT_EQ(engine.GetRing(), up);
  engine.RotateRing(0);
  engine.RotateRing(0);
  std::array<uint8_t, kRingLength> down{};
  down[21] = 2;
  down[22] = 1;
  EXPECT_EQ(engine.GetRing(), down);
}

TEST(Ring, MarksZonesOfTheFirstNinePositionsAndClears) {
  CLightEngine engine;
  std::array<uint8_t, kRingLength> ring{};
  ring[2] = 5;
  ring[8] = 1;
  ring[9] = 1;
  engine.SetRing(ring);
  // A nonzero entry at positions 0..8 sets the zone with the same index to level 255 whatever the
  // entry's value; position 9 is past the nine and ignored.
  engine.MarkRingZones();
  EXPECT_EQ(engine.GetZoneLevel(2), 255);
  EXPECT_EQ(engine.GetZoneLevel(8), 255);
  EXPECT_EQ(engine.GetZoneLevel(9), 0);
  EXPECT_EQ(engine.GetZoneLevel(0), 0);
  // Clears both the zone levels and the ring.
  engine.ClearReactiveState();
  EXPECT_EQ(engine.GetZoneLevel(2), 0);
  EXPECT_EQ(engine.GetRing(), (std::array<uint8_t, kRingLength>{}));
}

TEST(LightEngine, FrameThresholdFollowsTheSpeedClamped) {
  CLightEngine engine;
  LightSettings s;
  s.speed = 2;
  engine.SetSettings(s);
  // The clamped speed table again: speed 2 gives 18, and 99 is read as 4, giving 7.
  EXPECT_EQ(engine.CurrentFrameThreshold(), 18);
  s.speed = 99;
  engine.SetSettings(s);
  EXPECT_EQ(engine.CurrentFrameThreshold(), 7);
}

}  // namespace
}  // namespace ririr
