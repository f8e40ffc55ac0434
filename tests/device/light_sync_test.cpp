// The synchronised lighting: frame clock, the five effects, the devices a
// frame reaches, and the thread's start, idle rest and stop.
#include "device/light_sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "device/device_channel.h"
#include "support/fake_hid_backend.h"
#include "support/wait_until.h"

namespace ririr {
namespace {

using testing::FakeHidBackend;
using testing::WaitUntil;

// Builds parameters for one effect with a fixed colour of 10, 20, 30, which the checks below match
// through PackZoneColour(10, 20, 30, ...); direction and colourful keep their default values.
LightSyncParameters Params(SyncEffect effect, uint8_t brightness = 3, uint8_t speed = 0) {
  LightSyncParameters p;
  p.effect = static_cast<uint8_t>(effect);
  p.brightness = brightness;
  p.speed = speed;
  p.red = 10;
  p.green = 20;
  p.blue = 30;
  return p;
}

TEST(LightSyncParameters, PackAndUnpackKeepEveryByte) {
  // Eight different byte values, so a field packed into the wrong byte, or dropped, makes the
  // round trip compare unequal.
  LightSyncParameters p{2, 4, 3, 1, 1, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(LightSyncParameters::Unpack(p.Pack()), p);
  EXPECT_EQ(p.Pack() & 0xFF, 2u);           // effect in the low byte
  EXPECT_EQ(p.Pack() >> 56, 0xEFu);         // blue in the high byte
}

// Readings 2 ms apart each count a tick; the frame comes after the speed's
// threshold of ticks.
TEST(LightSyncGenerator, AFrameFollowsTheSpeedsNumberOfTicks) {
  // Ticks per frame by speed: 28, 23, 18, 13 and 7. Speed 9 behaves like speed 4. At speed 0 the
  // frame comes at the 28th reading, 56 ms after the first one.
  const struct {
    uint8_t speed;
    int ticks;
  } cases[] = {{0, 28}, {1, 23}, {2, 18}, {3, 13}, {4, 7}, {9, 7}};
  for (const auto& c : cases) {
    CLightSyncGenerator generator;
    const LightSyncParameters p = Params(SyncEffect::kSteady, 3, c.speed);
    int readings = 0;
    uint32_t now = 1000;
    std::optional<uint32_t> frame;
    // The cap of 100 readings ends the loop if no frame ever comes; readings then reads 100 and
    // the check fails.
    while (!frame && readings < 100) {
      now += 2;
      ++readings;
      frame = generator.Tick(p, now);
    }
    EXPECT_EQ(readings, c.ticks) << "speed " << int{c.speed};
    // The counter is back at zero once a frame is returned, so every frame needs the full count of
    // ticks again.
    EXPECT_EQ(generator.Ticks(), 0u);
  }
}

// Speed 4 needs seven ticks, and these six readings give only three, so no frame appears.
TEST(LightSyncGenerator, ReadingsLessThanTwoMillisecondsApartCountOnce) {
  CLightSyncGenerator generator;
  const LightSyncParameters p = Params(SyncEffect::kSteady, 3, 4);
  uint32_t now = 500;
  for (int i = 0; i < 6; ++i) {
    ++now;  // 1 ms steps: a tick at every second reading
    EXPECT_FALSE(generator.Tick(p, now).has_value());
  }
  // The readings at 501 to 506 count ticks at 501, 503 and 505.
  EXPECT_EQ(generator.Ticks(), 3u);
  // The last tick was counted at the fifth reading, one millisecond ago.
  EXPECT_EQ(generator.MillisecondsToNextTick(now - 1), 2u);
  // One millisecond after the tick at 505 there is one left. The value stays at 1, never 0, even
  // when the tick is five milliseconds overdue.
  EXPECT_EQ(generator.MillisecondsToNextTick(now), 1u);
  EXPECT_EQ(generator.MillisecondsToNextTick(now + 5), 1u);
}

// Levels 0 to 3 give brightness 0, 135, 195 and 255, and any level above 3 also gives 255. Steady
// ignores the time argument.
TEST(LightSyncGenerator, SteadyIsTheFixedColourAtTheLevelsBrightness) {
  const struct {
    uint8_t level;
    uint8_t brightness;
  } cases[] = {{0, 0}, {1, 135}, {2, 195}, {3, 255}, {4, 255}, {7, 255}};
  for (const auto& c : cases) {
    CLightSyncGenerator generator;
    EXPECT_EQ(generator.Frame(Params(SyncEffect::kSteady, c.level), 0), PackZoneColour(10, 20, 30, c.brightness))
        << "level " << int{c.level};
  }
}

// The phase runs from 0 to 127 and wraps in both directions. The expected brightness is 255 *
// curve[phase] >> 8, because * binds tighter than >>.
TEST(LightSyncGenerator, BreathingWrapsBothWaysAndFollowsTheCurve) {
  CLightSyncGenerator down;
  LightSyncParameters p = Params(SyncEffect::kBreathing, 3);
  p.direction = 0;
  const std::optional<uint32_t> first = down.Frame(p, 0);
  EXPECT_EQ(down.BreathingPhase(), 127);  // downwards from 0 continues at 127
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(ZoneBrightness(*first), 255 * BreathingCurve()[127] >> 8);
  EXPECT_EQ(ZoneRed(*first), 10);

  CLightSyncGenerator up;
  p.direction = 1;
  // 127 upward frames take the phase from 0 to 127, so the 128th frame wraps.
  for (int i = 0; i < 127; ++i) up.Frame(p, 0);
  EXPECT_EQ(up.BreathingPhase(), 127);
  const std::optional<uint32_t> top = up.Frame(p, 0);
  EXPECT_EQ(up.BreathingPhase(), 0);  // upwards from 127 wraps to 0
  EXPECT_EQ(ZoneBrightness(*top), 255 * BreathingCurve()[0] >> 8);
}

// With colourful set, the wheel index moves 16 entries on each frame whose phase comes out as 0 or
// 1. Frames at phases 2 to 127 leave it alone.
TEST(LightSyncGenerator, CyclingBreathingChangesColourOnPhasesZeroAndOne) {
  CLightSyncGenerator generator;
  LightSyncParameters p = Params(SyncEffect::kBreathing, 3);
  p.direction = 1;
  p.colourful = 1;
  // The first frame has phase 1: the colour moves once, to wheel entry 16.
  generator.Frame(p, 0);
  EXPECT_EQ(generator.BreathingColourIndex(), 16);
  for (int i = 0; i < 125; ++i) generator.Frame(p, 0);
  EXPECT_EQ(generator.BreathingPhase(), 126);
  EXPECT_EQ(generator.BreathingColourIndex(), 16);
  const struct {
    uint8_t phase;
    uint8_t colourIndex;
  } next[] = {{127, 16}, {0, 32}, {1, 48}, {2, 48}};
  for (const auto& step : next) {
    const std::optional<uint32_t> frame = generator.Frame(p, 0);
    EXPECT_EQ(generator.BreathingPhase(), step.phase);
    EXPECT_EQ(generator.BreathingColourIndex(), step.colourIndex);
    const Rgb wheel = ColourWheel()[step.colourIndex];
    EXPECT_EQ(ZoneRed(*frame), wheel.red);
    EXPECT_EQ(ZoneGreen(*frame), wheel.green);
    EXPECT_EQ(ZoneBlue(*frame), wheel.blue);
  }
}

// The toggle period is the speed's tick threshold times 200 ms: 28 × 200 = 5600 for speed 0 and 7
// × 200 = 1400 for speed 4. The first frame toggles on, and the state holds until a full period
// has passed.
TEST(LightSyncGenerator, FlashingTogglesEveryThresholdTimesTwoHundredMilliseconds) {
  const struct {
    uint8_t speed;
    uint32_t periodMs;
  } cases[] = {{0, 5600}, {4, 1400}};
  for (const auto& c : cases) {
    CLightSyncGenerator generator;
    const LightSyncParameters p = Params(SyncEffect::kFlashing, 3, c.speed);
    const uint32_t start = 100000;
    EXPECT_EQ(generator.Frame(p, start), PackZoneColour(10, 20, 30, 255));  // first toggle: on
    EXPECT_TRUE(generator.FlashOn());
    // The flash index moves 14 at a toggle even without colourful. Without it, the frame still
    // uses the fixed colour.
    EXPECT_EQ(generator.FlashColourIndex(), 14);
    EXPECT_EQ(generator.Frame(p, start + c.periodMs - 1), PackZoneColour(10, 20, 30, 255));
    EXPECT_EQ(generator.Frame(p, start + c.periodMs), PackZoneColour(0, 0, 0, 0));  // off
    EXPECT_FALSE(generator.FlashOn());
    EXPECT_EQ(generator.Frame(p, start + 2 * c.periodMs), PackZoneColour(10, 20, 30, 255));
  }
}

// Each call is one speed-4 period after the last, so every call toggles. The index gains 14 and
// restarts at 0 once it reaches 192. The 14th toggle would reach 196, so it gives 0.
TEST(LightSyncGenerator, FlashColourIndexStepsByFourteenAndRestartsPastTheWheel) {
  CLightSyncGenerator generator;
  LightSyncParameters p = Params(SyncEffect::kFlashing, 3, 4);
  p.colourful = 1;
  uint32_t now = 10000;
  uint8_t expected = 0;
  for (int toggle = 0; toggle < 20; ++toggle) {
    const std::optional<uint32_t> frame = generator.Frame(p, now);
    expected = static_cast<uint8_t>(expected + 14);
    if (expected >= 192) expected = 0;
    EXPECT_EQ(generator.FlashColourIndex(), expected) << "toggle " << toggle;
    // Off frames are black, so only on frames are checked against the wheel.
    if (generator.FlashOn()) {
      EXPECT_EQ(ZoneRed(*frame), ColourWheel()[expected].red);
      EXPECT_EQ(ZoneGreen(*frame), ColourWheel()[expected].green);
    }
    now += 1400;
  }
}

// Each frame moves one wheel entry, and 191 frames take the index from 0 to 191. The next frame
// wraps to entry 0, drawn at level 1's brightness of 135.
TEST(LightSyncGenerator, ColourCycleStepsTheWheelAndWraps) {
  CLightSyncGenerator generator;
  const LightSyncParameters p = Params(SyncEffect::kColourCycle, 1);
  for (int i = 0; i < 191; ++i) generator.Frame(p, 0);
  EXPECT_EQ(generator.CycleColourIndex(), 191);
  const std::optional<uint32_t> frame = generator.Frame(p, 0);
  EXPECT_EQ(generator.CycleColourIndex(), 0);
  const Rgb wheel = ColourWheel()[0];
  EXPECT_EQ(frame, PackZoneColour(wheel.red, wheel.green, wheel.blue, 135));
}

// Effect 5 is outside the effects the generator draws. Frame gives nothing for it, and Tick gives
// no frame even after 100 readings, far past the largest threshold of 28.
TEST(LightSyncGenerator, OffIsBlackAndUnknownEffectsGiveNoFrame) {
  CLightSyncGenerator generator;
  EXPECT_EQ(generator.Frame(Params(SyncEffect::kOff), 0), PackZoneColour(0, 0, 0, 0));
  LightSyncParameters unknown = Params(SyncEffect::kSteady);
  unknown.effect = 5;
  EXPECT_FALSE(generator.Frame(unknown, 0).has_value());
  uint32_t now = 0;
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(generator.Tick(unknown, now += 2).has_value());
}

// Devices with a channel on a fake HID back end.
class LightSyncDevices : public ::testing::Test {
 protected:
  // Each device is held by unique_ptr, so the channel and engine addresses handed to the targets
  // stay fixed while the vector grows.
  struct Device {
    explicit Device(const std::shared_ptr<FakeHidBackend>& backend) : channel(backend) {}
    CDeviceChannel channel;
    CLightEngine engine;
  };

  // Opens two wired devices of 15 LEDs on the shared fake back end and hands both to the sync.
  // Neither joins until a test calls SetLightSynced.
  void SetUp() override {
    const char* paths[] = {"/dev/hidraw1#vid_3a7e&pid_2c13&mi_01&col05", "/dev/hidraw2#vid_3a7e&pid_2c15&mi_01&col05"};
    for (const char* path : paths) {
      backend->Add(path);
      auto device = std::make_unique<Device>(backend);
      ASSERT_TRUE(device->channel.OpenInterface(ChannelSide::Wired, path));
      device->engine.SetLedCount(15);
      devices.push_back(std::move(device));
    }
    std::vector<CLightSyncTargets::Target> targets;
    for (auto& device : devices) targets.push_back({&device->channel, &device->engine});
    sync.Targets().Set(targets);
  }

  // Zones of a device that hold the colour.
  static int ZonesWith(const Device& device, uint32_t colour) {
    int count = 0;
    for (size_t zone = 0; zone < device.engine.GetLedCount(); ++zone) {
      count += device.engine.GetZoneColour(zone) == colour ? 1 : 0;
    }
    return count;
  }

  std::shared_ptr<FakeHidBackend> backend = std::make_shared<FakeHidBackend>();
  std::vector<std::unique_ptr<Device>> devices;
  CLightSync sync;
};

// SendFrame returns how many devices took the frame. That is 0 before any device joins, and 1 once
// only the second device has joined.
TEST_F(LightSyncDevices, AFrameReachesEveryZoneOfJoinedDevicesOnly) {
  CLightSyncTargets& targets = sync.Targets();
  EXPECT_FALSE(targets.AnyJoined());
  EXPECT_EQ(targets.SendFrame(0x11223344), 0);
  devices[1]->channel.SetLightSynced(true);
  EXPECT_TRUE(targets.AnyJoined());
  EXPECT_EQ(targets.SendFrame(0x11223344), 1);
  EXPECT_EQ(ZonesWith(*devices[1], 0x11223344), 15);
  EXPECT_EQ(ZonesWith(*devices[0], 0x11223344), 0);
  // A joined device whose channel is closed does not keep the thread busy.
  devices[1]->channel.CloseAll();
  EXPECT_FALSE(targets.AnyJoined());
}

TEST_F(LightSyncDevices, TheThreadDrivesJoinedDevicesAndRestsWhenNoneIsLeft) {
  // Speed 4 gives a frame every 14 ms or so, and level 2 draws at brightness 195.
  sync.SetParameters(Params(SyncEffect::kSteady, 2, 4));
  ASSERT_TRUE(sync.Start());
  devices[0]->channel.SetLightSynced(true);
  const uint32_t colour = PackZoneColour(10, 20, 30, 195);
  ASSERT_TRUE(WaitUntil([&] { return ZonesWith(*devices[0], colour) == 15; }, 5000));
  EXPECT_EQ(ZonesWith(*devices[1], colour), 0);

  // Leaving: no more frames once the thread has seen it.
  devices[0]->channel.SetLightSynced(false);
  // Gives the thread 100 ms to notice that the device left. The frame count must then stay fixed
  // over the next 150 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const uint64_t frames = sync.FramesSent();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(sync.FramesSent(), frames);

  // Resting, it still stops at once.
  const auto before = std::chrono::steady_clock::now();
  // The call allows 1000 ms but must return within 500, so a resting thread is woken rather than
  // left to time out.
  EXPECT_EQ(sync.Stop(1000), StopOutcome::kEnded);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
}

// No device has joined, so after its first wake the thread should sleep until something changes
// instead of polling.
TEST_F(LightSyncDevices, WithNobodyJoinedTheThreadWakesOnlyForAChange) {
  ASSERT_TRUE(sync.Start());
  ASSERT_TRUE(WaitUntil([&] { return sync.Wakeups() >= 1; }));
  const uint64_t resting = sync.Wakeups();
  // Longer than any polling period the thread might fall back to.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(sync.Wakeups(), resting);
  // A channel that closes, a new list, a device that joins: each wakes it.
  devices[1]->channel.CloseAll();
  ASSERT_TRUE(WaitUntil([&] { return sync.Wakeups() > resting; }));
  const uint64_t afterClose = sync.Wakeups();
  // The new list keeps only device 0, which then joins, so frames must flow again.
  std::vector<CLightSyncTargets::Target> targets{{&devices[0]->channel, &devices[0]->engine}};
  sync.Targets().Set(targets);
  ASSERT_TRUE(WaitUntil([&] { return sync.Wakeups() > afterClose; }));
  sync.SetParameters(Params(SyncEffect::kSteady, 2, 4));
  devices[0]->channel.SetLightSynced(true);
  EXPECT_TRUE(WaitUntil([&] { return sync.FramesSent() > 0; }));
  EXPECT_EQ(sync.Stop(1000), StopOutcome::kEnded);
}

// Parameters are set before Start and changed while the thread runs. Level 3 draws at 255, and Off
// turns all 15 zones to the all-zero colour.
TEST_F(LightSyncDevices, NewParametersTakeEffectAtTheNextFrame) {
  sync.SetParameters(Params(SyncEffect::kSteady, 3, 4));
  devices[0]->channel.SetLightSynced(true);
  ASSERT_TRUE(sync.Start());
  ASSERT_TRUE(WaitUntil([&] { return ZonesWith(*devices[0], PackZoneColour(10, 20, 30, 255)) == 15; }, 5000));
  sync.SetParameters(Params(SyncEffect::kOff, 3, 4));
  EXPECT_TRUE(WaitUntil([&] { return ZonesWith(*devices[0], PackZoneColour(0, 0, 0, 0)) == 15; }, 5000));
  EXPECT_EQ(sync.Stop(1000), StopOutcome::kEnded);
}

}  // namespace
}  // namespace ririr
