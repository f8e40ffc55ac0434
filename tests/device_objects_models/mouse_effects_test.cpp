// The mouse's own light effects, a frame at a time: the wave and the ring
// chase light the seven zone groups {0,13} {1,12} {2,11} {3,10} {4,9} {5,8}
// {6,14,7} alike, the chase runs its marks round the ring in the direction
// set and lets them fade by the chase's decay; the reactive effect starts on
// the mouse's click notification by cable in its own mode only.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "mouse_test_support.h"

namespace ririr {
namespace {

using emu::Attachment;
using emu::Link;
using testing::MouseFixture;

constexpr std::array<std::array<int, 3>, 7> kGroups = {{
    {0, 13, -1}, {1, 12, -1}, {2, 11, -1}, {3, 10, -1}, {4, 9, -1}, {5, 8, -1}, {6, 14, 7},
}};

// The single-colour wave's brightness weights: 48 rising, then the same falling.
constexpr std::array<int, 48> kWaveRise = {22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,
                                           61,  65,  69,  73,  77,  81,  85,  89,  94,  99,  104, 109,
                                           114, 119, 124, 129, 134, 140, 146, 152, 158, 164, 170, 176,
                                           182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};
int WaveWeight(int index) { return index < 48 ? kWaveRise[index] : kWaveRise[95 - index]; }

struct Zone {
  int red, green, blue, brightness;
  bool operator==(const Zone&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Zone& z) {
  return out << "(" << z.red << "," << z.green << "," << z.blue << " @" << z.brightness << ")";
}
Zone Unpack(uint32_t packed) {
  return {ZoneRed(packed), ZoneGreen(packed), ZoneBlue(packed), ZoneBrightness(packed)};
}
Zone WheelAt(int index, int brightness) {
  const Rgb& c = ColourWheel()[static_cast<size_t>(index)];
  return {c.red, c.green, c.blue, brightness};
}

class MouseEffectTest : public MouseFixture {
 protected:
  void SetUp() override {
    MouseFixture::SetUp();
    ASSERT_NE(Build(), nullptr);
  }
  void Start(uint8_t mode, uint8_t direction, bool colourful, uint8_t brightness = 3) {
    LightSettings s;
    s.mode = mode;
    s.brightness = brightness;
    s.speed = 2;
    s.direction = direction;
    s.colourful = colourful ? 1 : 0;
    s.red = 10;
    s.green = 20;
    s.blue = 30;
    mouse_->LightEngine().SetSettings(s);
    mouse_->LightEngine().SetEffectState({});
    mouse_->LightEngine().ClearReactiveState();
    std::array<uint8_t, kRingLength> ring{};
    ring[0] = 1;
    mouse_->LightEngine().SetRing(ring);
  }
  Zone ZoneAt(int zone) const { return Unpack(mouse_->GetZoneColour(zone)); }
  // Every zone of group g as its first zone, for every group.
  void ExpectGroupsAlike(const std::string& where) const {
    for (size_t g = 0; g < kGroups.size(); ++g) {
      for (int zone : kGroups[g]) {
        if (zone < 0) continue;
        EXPECT_EQ(ZoneAt(zone), ZoneAt(kGroups[g][0])) << where << " group " << g << " zone " << zone;
      }
    }
  }
};

TEST_F(MouseEffectTest, ColourfulWaveGivesEachGroupItsWheelColourInBothDirections) {
  for (const uint8_t direction : {uint8_t{1}, uint8_t{0}}) {
    Start(0, direction, true, 2);
    for (int frame = 1; frame <= 400; ++frame) {
      mouse_->Step();
      // Direction 1 counts the phase up from 0, direction 0 down from 191.
      const int phase = direction != 0 ? frame % 192 : (192 - frame % 192) % 192;
      for (size_t g = 0; g < kGroups.size(); ++g) {
        const Zone expected = WheelAt((phase + 1 + 7 * static_cast<int>(g)) % 192, 195);
        for (int zone : kGroups[g]) {
          if (zone < 0) continue;
          ASSERT_EQ(ZoneAt(zone), expected) << "direction " << int{direction} << " frame " << frame << " zone " << zone;
        }
      }
    }
  }
}

TEST_F(MouseEffectTest, SingleColourWaveWeighsTheFixedColourPerGroupInBothDirections) {
  for (const uint8_t direction : {uint8_t{1}, uint8_t{0}}) {
    Start(0, direction, false, 3);
    for (int frame = 1; frame <= 200; ++frame) {
      mouse_->Step();
      const int phase = direction != 0 ? frame % 96 : (96 - frame % 96) % 96;
      for (size_t g = 0; g < kGroups.size(); ++g) {
        const Zone expected{10, 20, 30, 255 * WaveWeight((phase + 1 + 7 * static_cast<int>(g)) % 96) / 256};
        for (int zone : kGroups[g]) {
          if (zone < 0) continue;
          ASSERT_EQ(ZoneAt(zone), expected) << "direction " << int{direction} << " frame " << frame << " zone " << zone;
        }
      }
    }
  }
}

// The single-colour chase by hand: a mark enters the ring at zone 0, each
// frame marks the zones 0-8 under the ring's marks, turns the ring and lets
// every group's level fade (chase decay: -40 above 127, -30 above 63, -10
// above 31, -8 from 17, else -1); a group shows the level of the zone with
// its number.
TEST_F(MouseEffectTest, SingleColourChaseRunsUpwardsAndFadesByTheChaseDecay) {
  Start(5, 1, false, 3);
  // Levels of the group a mark has just reached, frame by frame after it:
  // 255 -> 215 175 135 95 65 35 25 17 9 8 ..., shown as 255 * level / 256.
  const std::vector<int> fade = {214, 174, 134, 94, 64, 34, 24, 16, 8, 7};
  for (int frame = 1; frame <= 10; ++frame) {
    mouse_->Step();
    ExpectGroupsAlike("frame " + std::to_string(frame));
    for (int g = 0; g < 7; ++g) {
      // Group g is reached in frame g + 1.
      const int age = frame - (g + 1);
      const int brightness = age >= 0 ? fade[static_cast<size_t>(age)] : 0;
      EXPECT_EQ(ZoneAt(kGroups[static_cast<size_t>(g)][0]), (Zone{10, 20, 30, brightness}))
          << "frame " << frame << " group " << g;
    }
  }
}

TEST_F(MouseEffectTest, SingleColourChaseDownwardsComesBackRoundTheRingFromZoneEight) {
  Start(5, 0, false, 3);
  // The mark at ring place 0 lights zone 0 and then travels down the 23
  // places of the ring: it is back under zone 8 in frame 16, zone 6 in
  // frame 18, and zone 0 in frame 24.
  std::vector<std::array<int, 7>> shown;
  for (int frame = 1; frame <= 24; ++frame) {
    mouse_->Step();
    ExpectGroupsAlike("frame " + std::to_string(frame));
    std::array<int, 7> levels{};
    for (int g = 0; g < 7; ++g) levels[static_cast<size_t>(g)] = ZoneAt(kGroups[static_cast<size_t>(g)][0]).brightness;
    shown.push_back(levels);
  }
  EXPECT_EQ(shown[0], (std::array<int, 7>{214, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(shown[16], (std::array<int, 7>{0, 0, 0, 0, 0, 0, 0}));  // frame 17: zones 8 and 7 are no group's level
  EXPECT_EQ(shown[17], (std::array<int, 7>{0, 0, 0, 0, 0, 0, 214}));
  EXPECT_EQ(shown[18], (std::array<int, 7>{0, 0, 0, 0, 0, 214, 174}));
  EXPECT_EQ(shown[23], (std::array<int, 7>{214, 174, 134, 94, 64, 34, 24}));
}

TEST_F(MouseEffectTest, ColourfulChaseTakesWheelColoursTwelveApartAndKeepsThemWhileTheLeadingGroupIsLit) {
  // Downwards the lead is group 6: unlit at first, so every group takes the
  // next wheel colour, 12 places on from the phase (191 after the first
  // step), counted round the 256 entries of the wheel.
  Start(5, 0, true, 3);
  mouse_->Step();
  ExpectGroupsAlike("downwards frame 1");
  for (int g = 0; g < 7; ++g) {
    const Zone zone = ZoneAt(kGroups[static_cast<size_t>(g)][0]);
    const Zone wheel = WheelAt((191 + 12 * (g + 1)) % 256, zone.brightness);
    EXPECT_EQ(zone, wheel) << "group " << g;
  }
  EXPECT_EQ(ZoneAt(0).brightness, 214);

  // Upwards the lead is group 0: while it is lit the groups keep the colours
  // they have (black from the start); once its level is down to 0 (frame 18)
  // they take the wheel again, from phase 18.
  Start(5, 1, true, 3);
  for (int i = 0; i < 15; ++i) mouse_->SetZoneColour(i, 0);
  for (int frame = 1; frame <= 18; ++frame) {
    mouse_->Step();
    ExpectGroupsAlike("upwards frame " + std::to_string(frame));
    if (frame < 18) {
      for (int zone = 0; zone < 15; ++zone) {
        const Zone z = ZoneAt(zone);
        ASSERT_EQ((Zone{z.red, z.green, z.blue, 0}), (Zone{0, 0, 0, 0})) << "frame " << frame << " zone " << zone;
      }
    }
  }
  for (int g = 0; g < 7; ++g) {
    const Zone zone = ZoneAt(kGroups[static_cast<size_t>(g)][0]);
    EXPECT_EQ(zone, WheelAt(18 + 12 * (g + 1), zone.brightness)) << "group " << g;
  }
}

// --- the reactive effect and the mouse's click notification

class MouseReactiveTest : public MouseFixture {
 protected:
  // A mouse by cable and receiver; the device listens on both input
  // collections.
  void Listen() {
    AddMouse(Attachment::Both);
    ASSERT_NE(Build(), nullptr);
    Connect(Link::Cable);
    ASSERT_TRUE(mouse_->OpenInputInterface(ChannelSide::Wired, emulator_->InputPath(product_, Link::Cable)));
    ASSERT_TRUE(mouse_->OpenInputInterface(ChannelSide::Receiver, emulator_->InputPath(product_, Link::Receiver)));
  }
  void SetMode(uint8_t mode, bool colourful) {
    LightSettings s;
    s.mode = mode;
    s.brightness = 3;
    s.colourful = colourful ? 1 : 0;
    s.red = 200;
    s.green = 100;
    s.blue = 50;
    mouse_->LightEngine().SetSettings(s);
  }
  // Sends the code, then a read-again request behind it on the same link;
  // once the device armed its read-back timer, the code was handled.
  void Deliver(uint16_t code, Link link) {
    item_->armed.clear();
    emulator_->SendNotification(product_, code, link);
    emulator_->SendNotification(product_, kNotifySyncRequest, link);
    ASSERT_TRUE(testing::SpinUntil([this] { return item_->Armed(kTimerSyncRequest) != 0; }));
  }
  std::vector<int> Brightnesses() const {
    std::vector<int> levels;
    for (int zone = 0; zone < 15; ++zone) levels.push_back(ZoneBrightness(mouse_->GetZoneColour(zone)));
    return levels;
  }
};

TEST_F(MouseReactiveTest, ClickByCableInReactiveModeLightsEveryZoneAndItFadesBy15) {
  Listen();
  SetMode(6, false);
  mouse_->Step();
  EXPECT_EQ(Brightnesses(), std::vector<int>(15, 0));

  Deliver(0x0403, Link::Cable);
  // Full level at once (the first step only turns the zone to falling),
  // then 15 less per step down to 0: 255 * level / 256.
  for (int level : {255, 240, 225, 210}) {
    mouse_->Step();
    EXPECT_EQ(Brightnesses(), std::vector<int>(15, 255 * level / 256)) << "level " << level;
  }
  for (int zone = 0; zone < 15; ++zone) {
    EXPECT_EQ(mouse_->GetZoneColour(zone) & 0xFFFFFFU, PackZoneColour(200, 100, 50, 0)) << zone;
  }
  for (int i = 0; i < 20; ++i) mouse_->Step();
  EXPECT_EQ(Brightnesses(), std::vector<int>(15, 0));
}

TEST_F(MouseReactiveTest, ColourfulReactiveZonesTakeColoursOfTheWheel) {
  Listen();
  SetMode(6, true);
  Deliver(0x0403, Link::Cable);
  mouse_->Step();
  for (int zone = 0; zone < 15; ++zone) {
    const uint32_t packed = mouse_->GetZoneColour(zone);
    EXPECT_EQ(ZoneBrightness(packed), 254) << zone;
    bool onWheel = false;
    for (size_t i = 0; i < 192; ++i) {
      const Rgb& c = ColourWheel()[i];
      onWheel = onWheel || (Rgb{ZoneRed(packed), ZoneGreen(packed), ZoneBlue(packed)} == c);
    }
    EXPECT_TRUE(onWheel) << "zone " << zone;
  }
}

TEST_F(MouseReactiveTest, ClickStartsNothingFromTheReceiverOrInAnotherMode) {
  struct Case {
    Link link;
    uint8_t mode;
  };
  Listen();
  for (const Case& c : {Case{Link::Receiver, 6}, Case{Link::Cable, 3}, Case{Link::Cable, 0}}) {
    SCOPED_TRACE(std::string(c.link == Link::Receiver ? "receiver" : "cable") + " mode " + std::to_string(c.mode));
    SetMode(c.mode, false);
    Deliver(0x0403, c.link);
    for (int zone = 0; zone < 15; ++zone) EXPECT_EQ(mouse_->LightEngine().GetZoneLevel(static_cast<size_t>(zone)), 0) << zone;
    // In its own mode the reactive effect then stays dark.
    SetMode(6, false);
    mouse_->Step();
    mouse_->Step();
    EXPECT_EQ(Brightnesses(), std::vector<int>(15, 0));
  }
  // The same click by cable in that mode does start it.
  Deliver(0x0403, Link::Cable);
  mouse_->Step();
  EXPECT_EQ(Brightnesses(), std::vector<int>(15, 254));
}

}  // namespace
}  // namespace ririr
