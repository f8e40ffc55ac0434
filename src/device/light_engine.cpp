/*
 * Computes LED colours for lighting effects and keeps them in atomic per-zone words that
 * BuildFrame turns into 3-byte frames. Settings, effect state, reactive zone levels and the ring
 * share stateLock_, and each Step method advances the effect state under that lock, then fills
 * every zone. Zone writes bump a generation counter and fire a one-shot notifier when it is armed.
 * The colour wheel and breathing curve are built once from constant ramps, and Advance supplies
 * the wrapping phase arithmetic that the effects share.
 */
#include "device/light_engine.h"

#include <algorithm>
#include <chrono>

namespace ririr {
namespace {

constexpr std::array<uint8_t, 32> kRisingRamp = {1,   3,   5,   7,   10,  14,  18,  22,  26,  32,  38,
                                                 44,  50,  57,  65,  73,  81,  89,  99,  109, 119, 129,
                                                 140, 152, 164, 176, 188, 200, 213, 227, 241, 255};
constexpr std::array<uint8_t, 32> kFallingRamp = {248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124,
                                                  114, 104, 94,  85,  77,  69,  61,  53,  47,  41,  35,
                                                  29,  24,  20,  16,  12,  8,   6,   4,   2,   0};
constexpr std::array<uint8_t, 64> kBreathingRise = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  12,  14,  16,  18,  20,  22,  24,  27,  30,  33,  36,
    39,  42,  45,  49,  53,  57,  61,  65,  69,  73,  77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129,
    134, 140, 146, 152, 158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};

// The wheel has six 32-entry segments, each holding one channel at full, one at zero and one
// following a ramp. Entries from kColourWheelPeriod on repeat the entry one period earlier.
std::array<Rgb, kColourWheelSize> MakeColourWheel() {
  std::array<Rgb, kColourWheelSize> wheel{};
  for (size_t i = 0; i < 32; ++i) {
    const uint8_t r = kRisingRamp[i];
    const uint8_t f = kFallingRamp[i];
    wheel[i] = {255, r, 0};
    wheel[32 + i] = {f, 255, 0};
    wheel[64 + i] = {0, 255, r};
    wheel[96 + i] = {0, f, 255};
    wheel[128 + i] = {r, 0, 255};
    wheel[160 + i] = {255, 0, f};
  }
  for (size_t i = kColourWheelPeriod; i < kColourWheelSize; ++i) wheel[i] = wheel[i - kColourWheelPeriod];
  return wheel;
}

std::array<uint8_t, kBreathingCurveSize> MakeBreathingCurve() {
  std::array<uint8_t, kBreathingCurveSize> curve{};
  for (size_t i = 0; i < 64; ++i) {
    curve[i] = kBreathingRise[i];
    // The second half is the first half reversed, so the curve rises to its peak and falls back
    // symmetrically over 128 steps.
    curve[64 + i] = kBreathingRise[63 - i];
  }
  return curve;
}

// The factor acts as a fraction of 256; for example, 255 scaled by 128 gives 127.
uint8_t Scale(uint8_t value, unsigned factor) { return static_cast<uint8_t>(value * factor / 256U); }

}  // namespace

uint8_t BrightnessLevel(int brightness) {
  // An out-of-range setting is clamped to the nearest end of the table rather than rejected.
  const size_t index = std::clamp<int>(brightness, 0, static_cast<int>(kBrightnessLevels.size()) - 1);
  return kBrightnessLevels[index];
}

uint8_t FrameThreshold(int speed) {
  const size_t index = std::clamp<int>(speed, 0, static_cast<int>(kFrameThresholds.size()) - 1);
  return kFrameThresholds[index];
}

const std::array<Rgb, kColourWheelSize>& ColourWheel() {
  static const std::array<Rgb, kColourWheelSize> wheel = MakeColourWheel();
  return wheel;
}

const std::array<uint8_t, kBreathingCurveSize>& BreathingCurve() {
  static const std::array<uint8_t, kBreathingCurveSize> curve = MakeBreathingCurve();
  return curve;
}

uint32_t LightClockMs() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  // The truncation to 32 bits wraps after about 49.7 days; FlashTickLocked uses unsigned
  // differences, so a wrap does not break its timing.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// A nonzero direction counts up, and reaching the limit gives 0: with limit 128, 127 + 1 gives 0.
// Zero counts down, and an underflow lands at limit - step: 0 - 1 wraps to 255, which is not below
// 128, so the result is 127.
uint8_t Advance(int direction, uint8_t limit, uint8_t value, uint8_t step) {
  if (direction != 0) {
    const int next = value + step;
    return next >= limit ? 0 : static_cast<uint8_t>(next);
  }
  const auto next = static_cast<uint8_t>(value - step);
  return next < limit ? next : static_cast<uint8_t>(limit - step);
}

// The bytes are taken from low to high. For example, word0 = 0x04030201 gives mode 1, brightness
// 2, speed 3 and direction 4; ToWords packs them back the same way.
LightSettings LightSettings::FromWords(uint32_t word0, uint32_t word1, uint32_t word2, uint16_t half3) {
  LightSettings s;
  s.mode = static_cast<uint8_t>(word0);
  s.brightness = static_cast<uint8_t>(word0 >> 8);
  s.speed = static_cast<uint8_t>(word0 >> 16);
  s.direction = static_cast<uint8_t>(word0 >> 24);
  s.colourful = static_cast<uint8_t>(word1);
  s.red = static_cast<uint8_t>(word1 >> 8);
  s.green = static_cast<uint8_t>(word1 >> 16);
  s.blue = static_cast<uint8_t>(word1 >> 24);
  s.extra32 = word2;
  s.extra16 = half3;
  return s;
}

LightSettings::Words LightSettings::ToWords() const {
  Words w;
  w.word0 = static_cast<uint32_t>(mode) | static_cast<uint32_t>(brightness) << 8 |
            static_cast<uint32_t>(speed) << 16 | static_cast<uint32_t>(direction) << 24;
  w.word1 = static_cast<uint32_t>(colourful) | static_cast<uint32_t>(red) << 8 |
            static_cast<uint32_t>(green) << 16 | static_cast<uint32_t>(blue) << 24;
  w.word2 = extra32;
  w.half3 = extra16;
  return w;
}

CLightEngine::CLightEngine() {
  for (auto& zone : zones_) zone.store(0, std::memory_order_relaxed);
}

size_t CLightEngine::SetLedCount(size_t count) {
  // The count is capped at kMaxZoneCount, and the zones are cleared so no colour from a previous
  // layout survives.
  count = std::min(count, kMaxZoneCount);
  ledCount_.store(count, std::memory_order_relaxed);
  for (auto& zone : zones_) zone.store(0, std::memory_order_relaxed);
  ZonesChanged();
  return count;
}

uint32_t CLightEngine::GetZoneColour(size_t index) const {
  if (index >= GetLedCount()) return 0;
  return zones_[index].load(std::memory_order_relaxed);
}

void CLightEngine::SetZoneColour(size_t index, uint32_t rgba) {
  if (index >= GetLedCount()) return;
  // The exchange both stores and compares, so only a real change bumps the generation.
  if (zones_[index].exchange(rgba, std::memory_order_relaxed) != rgba) ZonesChanged();
}

void CLightEngine::FillZones(uint32_t rgba) {
  const size_t count = GetLedCount();
  bool changed = false;
  // A fill raises at most one change, however many zones differ.
  for (size_t i = 0; i < count; ++i) changed |= zones_[i].exchange(rgba, std::memory_order_relaxed) != rgba;
  if (changed) ZonesChanged();
}

void CLightEngine::ZonesChanged() {
  zoneGeneration_.fetch_add(1, std::memory_order_release);
  // The cheap load skips the exchange when no notice is armed. The exchange lets exactly one
  // caller disarm and fire the notifier per arming.
  if (zoneNoticeArmed_.load(std::memory_order_acquire) && zoneNoticeArmed_.exchange(false) && zoneNotifier_) {
    zoneNotifier_();
  }
}

// Each zone takes three bytes, and at most kFrameZoneLimit zones go into a frame.
size_t CLightEngine::FrameLength() const { return 3 * std::min(GetLedCount(), kFrameZoneLimit); }

size_t CLightEngine::BuildFrame(uint8_t* out, size_t capacity) const {
  const size_t length = FrameLength();
  // A missing buffer or one too small yields 0 and writes nothing.
  if (out == nullptr || capacity < length) return 0;
  for (size_t i = 0; 3 * i < length; ++i) {
    const uint32_t zone = zones_[i].load(std::memory_order_relaxed);
    const uint8_t level = ZoneBrightness(zone);
    // Each channel is scaled by the zone's own brightness byte, so the stored colour stays
    // unscaled.
    out[3 * i] = Scale(ZoneRed(zone), level);
    out[3 * i + 1] = Scale(ZoneGreen(zone), level);
    out[3 * i + 2] = Scale(ZoneBlue(zone), level);
  }
  return length;
}

LightSettings CLightEngine::GetSettings() const {
  std::lock_guard lock(stateLock_);
  return settings_;
}

void CLightEngine::SetSettings(const LightSettings& settings) {
  std::lock_guard lock(stateLock_);
  settings_ = settings;
}

EffectState CLightEngine::GetEffectState() const {
  std::lock_guard lock(stateLock_);
  return effect_;
}

void CLightEngine::SetEffectState(const EffectState& state) {
  std::lock_guard lock(stateLock_);
  effect_ = state;
}

uint8_t CLightEngine::CurrentFrameThreshold() const {
  std::lock_guard lock(stateLock_);
  return FrameThreshold(settings_.speed);
}

Rgb CLightEngine::FixedColourLocked() const { return {settings_.red, settings_.green, settings_.blue}; }

void CLightEngine::StepBreathingSpectrum() {
  std::lock_guard lock(stateLock_);
  effect_.phase = Advance(settings_.direction, 128, effect_.phase, 1);
  if (effect_.phase == 0) {
    // The hue moves 16 wheel entries each time the breathing phase wraps back to 0.
    const int next = effect_.colourIndex + 16;
    effect_.colourIndex = next > kColourWheelPeriod ? 0 : static_cast<uint8_t>(next);
  }
  const Rgb colour = settings_.colourful != 0 ? ColourWheel()[effect_.colourIndex] : FixedColourLocked();
  const auto level = Scale(BreathingCurve()[effect_.phase], BrightnessLevel(settings_.brightness));
  FillZones(PackZoneColour(colour.red, colour.green, colour.blue, level));
}

void CLightEngine::StepBreathingCycle() {
  std::lock_guard lock(stateLock_);
  effect_.phase = Advance(settings_.direction, 128, effect_.phase, 1);
  if (effect_.phase == 0) {
    // The cycle colours advance one per full breath and restart after the last.
    effect_.colourIndex = effect_.colourIndex >= kCycleColours.size() - 1 ? 0 : static_cast<uint8_t>(effect_.colourIndex + 1);
  }
  const Rgb colour =
      settings_.colourful != 0 ? kCycleColours[effect_.colourIndex % kCycleColours.size()] : FixedColourLocked();
  const auto level = Scale(BreathingCurve()[effect_.phase], BrightnessLevel(settings_.brightness));
  FillZones(PackZoneColour(colour.red, colour.green, colour.blue, level));
}

void CLightEngine::StepStatic() {
  std::lock_guard lock(stateLock_);
  const Rgb colour = FixedColourLocked();
  FillZones(PackZoneColour(colour.red, colour.green, colour.blue, BrightnessLevel(settings_.brightness)));
}

void CLightEngine::StepSpectrum() {
  std::lock_guard lock(stateLock_);
  // Here the phase indexes the wheel directly and wraps at the wheel period.
  effect_.phase = Advance(settings_.direction, kColourWheelPeriod, effect_.phase, 1);
  const Rgb colour = ColourWheel()[effect_.phase];
  FillZones(PackZoneColour(colour.red, colour.green, colour.blue, BrightnessLevel(settings_.brightness)));
}

bool CLightEngine::FlashTickLocked(uint32_t nowMs) {
  // The period is 200 ms per threshold step; for example, a threshold of 5 toggles every 1000 ms.
  const uint32_t period = 200U * FrameThreshold(settings_.speed);
  // Unsigned difference: correct across a wrap of the millisecond clock.
  return nowMs - effect_.blinkTick >= period;
}

void CLightEngine::StepFlash(uint32_t nowMs) {
  std::lock_guard lock(stateLock_);
  if (FlashTickLocked(nowMs)) {
    // Each toggle flips on and off and moves the hue 16 entries, so every lit half shows a new
    // colour.
    effect_.blinkOn = !effect_.blinkOn;
    effect_.blinkTick = nowMs;
    const int next = effect_.phase + 16;
    effect_.phase = next >= kColourWheelPeriod ? 0 : static_cast<uint8_t>(next);
  }
  // During the off half every zone is filled with 0.
  if (!effect_.blinkOn) {
    FillZones(0);
    return;
  }
  const Rgb colour = settings_.colourful != 0 ? ColourWheel()[effect_.phase] : FixedColourLocked();
  FillZones(PackZoneColour(colour.red, colour.green, colour.blue, BrightnessLevel(settings_.brightness)));
}

void CLightEngine::StepFlashCycle(uint32_t nowMs) {
  std::lock_guard lock(stateLock_);
  if (FlashTickLocked(nowMs)) {
    effect_.blinkOn = !effect_.blinkOn;
    effect_.blinkTick = nowMs;
    // The cycle index advances on every toggle, on and off alike.
    effect_.phase = effect_.phase >= kCycleColours.size() - 1 ? 0 : static_cast<uint8_t>(effect_.phase + 1);
  }
  if (!effect_.blinkOn) {
    FillZones(0);
    return;
  }
  const Rgb colour =
      settings_.colourful != 0 ? kCycleColours[effect_.phase % kCycleColours.size()] : FixedColourLocked();
  FillZones(PackZoneColour(colour.red, colour.green, colour.blue, BrightnessLevel(settings_.brightness)));
}

void CLightEngine::StepOff() { FillZones(0); }

void CLightEngine::DecayZoneLevel(size_t zone, int mode) {
  std::lock_guard lock(stateLock_);
  if (zone >= zoneLevels_.size()) return;
  const uint8_t level = zoneLevels_[zone];
  // A decaying level never wraps round: a step larger than the level ends at
  // 0 (in mode 29 a level of 16-31 or 32-34 would otherwise jump back up).
  auto minus = [level](int amount) { return static_cast<uint8_t>(level > amount ? level - amount : 0); };
  uint8_t next = level;
  // In mode 29 the mask covers bits 7 and 4. For example, 200 (0xC8) matches through bit 7 and
  // falls by 45 to 155.
  if (mode == 29) {
    if ((level & 0x90) != 0) {
      next = minus(45);
    } else if ((level & 0x60) != 0) {
      next = minus(35);
    } else if (level > 0) {
      next = minus(1);
    }
  } else {
    // For example, in mode 0 the level 37 has bit 5 set and falls by 15 to 22. That has no high
    // bit but is at least 17, so it falls by 8 to 14, then by 1 per call.
    const int bit5Step = mode == 0 ? 15 : 10;
    if ((level & 0x80) != 0) {
      next = minus(40);
    } else if ((level & 0x40) != 0) {
      next = minus(30);
    } else if ((level & 0x20) != 0) {
      next = minus(bit5Step);
    } else if (level >= 17) {
      next = minus(8);
    } else if (level > 0) {
      next = minus(1);
    }
  }
  zoneLevels_[zone] = next;
}

void CLightEngine::MarkRingZones() {
  std::lock_guard lock(stateLock_);
  for (size_t p = 0; p <= 8; ++p) {
    // Each of ring positions 0 to 8 that holds a nonzero entry sets the zone of the same index to
    // full level, which DecayZoneLevel then brings down step by step.
    if (ring_[p] != 0) zoneLevels_[p] = 255;
  }
}

void CLightEngine::RotateRing(int direction) {
  std::lock_guard lock(stateLock_);
  if (direction != 0) {
    // Rotating on reverse iterators moves the last entry to the front, so {a, b, c} becomes {c, a,
    // b}. The other branch moves the first entry to the end.
    std::rotate(ring_.rbegin(), ring_.rbegin() + 1, ring_.rend());
  } else {
    std::rotate(ring_.begin(), ring_.begin() + 1, ring_.end());
  }
}

void CLightEngine::ClearReactiveState() {
  std::lock_guard lock(stateLock_);
  // Both the levels and the ring are cleared under one lock, so no reader sees one cleared without
  // the other.
  zoneLevels_.fill(0);
  ring_.fill(0);
}

uint8_t CLightEngine::GetZoneLevel(size_t zone) const {
  std::lock_guard lock(stateLock_);
  return zone < zoneLevels_.size() ? zoneLevels_[zone] : 0;
}

void CLightEngine::SetZoneLevel(size_t zone, uint8_t level) {
  std::lock_guard lock(stateLock_);
  if (zone < zoneLevels_.size()) zoneLevels_[zone] = level;
}

std::array<uint8_t, kRingLength> CLightEngine::GetRing() const {
  std::lock_guard lock(stateLock_);
  return ring_;
}

void CLightEngine::SetRing(const std::array<uint8_t, kRingLength>& ring) {
  std::lock_guard lock(stateLock_);
  ring_ = ring;
}

}  // namespace ririr
