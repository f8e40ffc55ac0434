/*
 * Turns one set of sync parameters into a single packed zone colour and writes it to every zone of
 * each light-synced device. `CLightSync::Run` wakes on the stop event or the targets' change
 * event. It sleeps indefinitely while no target is both opened and synced. Otherwise it feeds the
 * clock to `CLightSyncGenerator::Tick`, which yields a colour once enough 2 ms ticks have passed
 * for the speed. `CLightSyncTargets` guards its list with a mutex, and `SendFrame` fills each
 * synced engine's zones.
 */
#include "device/light_sync.h"

#include <utility>

#include "device/device_channel.h"
#include "platform/debug_log.h"

namespace ririr {

// --------------------------------------------------------------- parameters

uint64_t LightSyncParameters::Pack() const {
  // Effect ends up in bits 0-7 and blue in bits 56-63; Unpack reads the same positions, so
  // Unpack(Pack(p)) gives p back.
  const uint8_t bytes[8] = {effect, brightness, speed, direction, colourful, red, green, blue};
  uint64_t packed = 0;
  for (int i = 7; i >= 0; --i) packed = packed << 8 | bytes[i];
  return packed;
}

LightSyncParameters LightSyncParameters::Unpack(uint64_t packed) {
  auto byte = [packed](int i) { return static_cast<uint8_t>(packed >> (8 * i)); };
  LightSyncParameters p;
  p.effect = byte(0);
  p.brightness = byte(1);
  p.speed = byte(2);
  p.direction = byte(3);
  p.colourful = byte(4);
  p.red = byte(5);
  p.green = byte(6);
  p.blue = byte(7);
  return p;
}

// --------------------------------------------------------------- generator

namespace {

constexpr uint32_t kFlashToggleUnitMs = 200;
constexpr uint8_t kFlashColourStep = 14;
constexpr uint8_t kBreathingColourStep = 16;
constexpr uint8_t kBreathingPhases = 128;

// Any byte above kOff's value produces no frame at all, rather than a default colour.
bool KnownEffect(uint8_t effect) { return effect <= static_cast<uint8_t>(SyncEffect::kOff); }

uint32_t Pack(Rgb colour, uint8_t brightness) {
  return PackZoneColour(colour.red, colour.green, colour.blue, brightness);
}

}  // namespace

std::optional<uint32_t> CLightSyncGenerator::Tick(const LightSyncParameters& parameters, uint32_t nowMs) {
  // Unsigned subtraction keeps the count right across the 2^32 clock wrap; a call arriving 10 ms
  // late still adds only one tick.
  if (nowMs - lastTickMs_ >= kLightTickMs) {
    ++ticks_;
    lastTickMs_ = nowMs;
  }
  // Every effect type has the same frame thresholds.
  if (ticks_ < FrameThreshold(parameters.speed)) return std::nullopt;
  // At speed 0 (threshold 28) a frame comes about every 56 ms of clock; at speed 4 (threshold 7),
  // about every 14 ms.
  ticks_ = 0;
  return Frame(parameters, nowMs);
}

std::optional<uint32_t> CLightSyncGenerator::Frame(const LightSyncParameters& p, uint32_t nowMs) {
  if (!KnownEffect(p.effect)) return std::nullopt;
  const uint8_t level = BrightnessLevel(p.brightness);
  const Rgb fixed{p.red, p.green, p.blue};
  const auto& wheel = ColourWheel();
  switch (static_cast<SyncEffect>(p.effect)) {
    case SyncEffect::kSteady:
      return Pack(fixed, level);
    case SyncEffect::kBreathing: {
      // Phase runs 0..127 and wraps to 0 upwards, or 127..0 and back to 127 when direction is 0.
      phase_ = Advance(p.direction, kBreathingPhases, phase_, 1);
      Rgb colour = fixed;
      if (p.colourful != 0) {
        // Phases 0 and 1 both occur once per round in either direction, so the wheel moves 2 × 16
        // = 32 entries per breath.
        if (phase_ < 2) breathingColour_ = Advance(1, kColourWheelPeriod, breathingColour_, kBreathingColourStep);
        colour = wheel[breathingColour_];
      }
      // At full level and the curve's top: 255 * 255 >> 8 = 254.
      const auto brightness = static_cast<uint8_t>(level * BreathingCurve()[phase_] >> 8);
      return Pack(colour, brightness);
    }
    case SyncEffect::kFlashing: {
      // The toggle period follows the speed as the breathing row of the
      // frame thresholds gives it: 5600 ms at speed 0 down to 1400 ms.
      const uint32_t period = static_cast<uint32_t>(FrameThreshold(p.speed)) * kFlashToggleUnitMs;
      if (nowMs - lastToggleMs_ >= period) {
        flashOn_ = !flashOn_;
        lastToggleMs_ = nowMs;
        // Steps of 14 give 0, 14, ..., 182; the next value, 196, resets to 0, so the flash visits
        // 14 colours.
        flashColour_ = static_cast<uint8_t>(flashColour_ + kFlashColourStep);
        if (flashColour_ >= kColourWheelPeriod) flashColour_ = 0;
      }
      // The dark half clears brightness too, not only the colour bytes.
      if (!flashOn_) return PackZoneColour(0, 0, 0, 0);
      return Pack(p.colourful != 0 ? wheel[flashColour_] : fixed, level);
    }
    case SyncEffect::kColourCycle:
      // Walks entries 0..191 one per frame, then starts again at 0.
      cycleColour_ = Advance(1, kColourWheelPeriod, cycleColour_, 1);
      return Pack(wheel[cycleColour_], level);
    case SyncEffect::kOff:
      return PackZoneColour(0, 0, 0, 0);
  }
  return std::nullopt;
}

uint32_t CLightSyncGenerator::MillisecondsToNextTick(uint32_t nowMs) const {
  const uint32_t since = nowMs - lastTickMs_;
  // since 0 gives 2, since 1 or more gives 1; the wait is never 0, so the loop does not spin.
  return since >= kLightTickMs - 1 ? 1 : kLightTickMs - since;
}

// --------------------------------------------------------------- targets

void CLightSyncTargets::Set(std::vector<Target> targets) {
  {
    std::lock_guard lock(mutex_);
    targets_ = std::move(targets);
    // A channel left out of the list keeps the event: it then only wakes
    // the thread for nothing.
    for (const Target& target : targets_) {
      // The channel will set changed_ when its state changes, so opening or syncing a device wakes
      // Run.
      if (target.channel != nullptr) target.channel->WatchState(changed_);
    }
  }
  // The event is set after the lock is released, so the woken thread's AnyJoined does not block on
  // it.
  changed_->Set();
}

bool CLightSyncTargets::AnyJoined() const {
  std::lock_guard lock(mutex_);
  for (const Target& target : targets_) {
    if (target.channel != nullptr && target.channel->Opened() && target.channel->LightSynced()) return true;
  }
  return false;
}

int CLightSyncTargets::SendFrame(uint32_t zoneColour) const {
  std::lock_guard lock(mutex_);
  int written = 0;
  for (const Target& target : targets_) {
    // Only LightSynced is checked here; Opened is checked in AnyJoined, which gates the call.
    if (target.channel == nullptr || target.engine == nullptr || !target.channel->LightSynced()) continue;
    const size_t count = target.engine->GetLedCount();
    for (size_t zone = 0; zone < count; ++zone) target.engine->SetZoneColour(zone, zoneColour);
    // Counts targets, not zones: a target whose count is 0 still adds one.
    ++written;
  }
  return written;
}

// --------------------------------------------------------------- thread

CLightSync::CLightSync(Clock clock) : clock_(clock ? std::move(clock) : Clock(LightClockMs)) {}

CLightSync::~CLightSync() { Stop(1000); }

bool CLightSync::Start() {
  return thread_.Start([this](CEvent& stop) { Run(stop); }, "ririr-lightsync");
}

StopOutcome CLightSync::Stop(int boundMs) { return thread_.Stop(boundMs); }

void CLightSync::Run(CEvent& stop) {
  CLightSyncGenerator generator;
  // Zero so that the first pass looks at the targets at once.
  int waitMs = 0;
  for (;;) {
    // Index 0 is the stop event.
    if (WaitForAny({&stop, &targets_.Changed()}, waitMs) == 0) break;
    wakeups_.fetch_add(1);
    if (!targets_.AnyJoined()) {
      // Nobody syncs: sleep until a channel or the list changes (or the
      // stop). The tick count keeps its value.
      waitMs = kWaitForever;
      continue;
    }
    const uint32_t now = clock_();
    if (const std::optional<uint32_t> frame = generator.Tick(Parameters(), now)) {
      if (targets_.SendFrame(*frame) > 0) framesSent_.fetch_add(1);
    }
    // A tick needs the clock to advance by 2 ms: waking sooner finds nothing.
    waitMs = static_cast<int>(generator.MillisecondsToNextTick(clock_()));
  }
  DebugLog("同步灯光线程设定退出");
}

}  // namespace ririr
