// The software light engine shared by every device object: the constant
// tables (brightness levels, cycle colours, colour wheel, breathing curve,
// frame thresholds), the phase step `Advance`, and `CLightEngine`, which
// holds one device's zone colours and effect state and runs the common
// effect generators.
//
// Threads: the device's light thread runs the generators; the UI thread reads
// the zone colours (to draw the picture and build light frames) and changes
// the settings. Zone colours are atomics in a fixed array, so a frame may mix
// zones of two successive steps but never sees a torn or reallocated entry;
// the settings and the effect state (phase, colour index, blink, zone levels,
// ring) are kept under one small mutex of the engine. Plain C++, no Qt.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

namespace ririr {

// At most this many zones exist; zone 170 (the 171st) never enters a frame.
inline constexpr size_t kMaxZoneCount = 171;
// At most this many zones take part in a light frame (3 bytes each).
inline constexpr size_t kFrameZoneLimit = 170;
inline constexpr size_t kMaxLightFrameBytes = 3 * kFrameZoneLimit;
inline constexpr size_t kZoneLevelCount = 170;
inline constexpr size_t kRingLength = 23;
inline constexpr size_t kColourWheelSize = 256;
inline constexpr uint8_t kColourWheelPeriod = 192;
inline constexpr size_t kBreathingCurveSize = 128;

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// Brightness levels by light.brightness (level 4, used by the keyboard, is as bright as 3).
inline constexpr std::array<uint8_t, 5> kBrightnessLevels = {0, 135, 195, 255, 255};
// Frame thresholds by light.speed (0 = slowest): generator calls happen every
// that many counted clock changes, and the flash effects toggle every 200 times
// that many milliseconds.
inline constexpr std::array<uint8_t, 5> kFrameThresholds = {28, 23, 18, 13, 7};
// The four colours of the cycling effects, in cycling order.
inline constexpr std::array<Rgb, 4> kCycleColours = {{{0, 255, 180}, {0, 255, 0}, {255, 255, 255}, {255, 0, 0}}};

// Table look-ups with an out-of-range index clamped to the last entry, so a
// bad value from a profile file or a device block never reads past a table.
uint8_t BrightnessLevel(int brightness);
uint8_t FrameThreshold(int speed);

// 256 entries with a period of 192 (entries 192-255 repeat 0-63): six
// segments of 32 ramping red -> yellow -> green -> cyan -> blue -> magenta -> red.
const std::array<Rgb, kColourWheelSize>& ColourWheel();
// 128 bytes rising from 0 to 255 in 64 steps and falling back symmetrically.
const std::array<uint8_t, kBreathingCurveSize>& BreathingCurve();

// The millisecond clock the light threads count and the flash effects time
// by (steady, wrapping at 2^32).
uint32_t LightClockMs();
// A light thread counts a tick each time this clock advanced by this much;
// a frame takes the speed's threshold of ticks.
inline constexpr uint32_t kLightTickMs = 2;

// The phase step of the effects. direction != 0: value + step, or 0 once that
// reaches `limit`. direction == 0: value - step (as an unsigned byte) while
// that stays below `limit`, else limit - step (wrapping to the top).
uint8_t Advance(int direction, uint8_t limit, uint8_t value, uint8_t step);

// A zone colour packs red, green, blue and brightness as the bytes 0..3 of a
// 32-bit value: red | green << 8 | blue << 16 | brightness << 24.
constexpr uint32_t PackZoneColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t brightness) {
  return static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue) << 16 |
         static_cast<uint32_t>(brightness) << 24;
}
constexpr uint8_t ZoneRed(uint32_t zone) { return static_cast<uint8_t>(zone); }
constexpr uint8_t ZoneGreen(uint32_t zone) { return static_cast<uint8_t>(zone >> 8); }
constexpr uint8_t ZoneBlue(uint32_t zone) { return static_cast<uint8_t>(zone >> 16); }
constexpr uint8_t ZoneBrightness(uint32_t zone) { return static_cast<uint8_t>(zone >> 24); }

// The current lighting settings: 14 bytes in this order (mode, brightness,
// speed, direction, colourful, red, green, blue, then a 32-bit and a 16-bit
// field that the lighting model defines and the engine only carries).
struct LightSettings {
  uint8_t mode = 0;
  uint8_t brightness = 0;  // level 0-3 (4 on the keyboard)
  uint8_t speed = 0;       // 0-4, 0 = slowest
  uint8_t direction = 0;   // 0 / 1
  uint8_t colourful = 0;   // colours come from the colour wheel
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint32_t extra32 = 0;
  uint16_t extra16 = 0;
  bool operator==(const LightSettings&) const = default;

  // The settings as four little-endian parts: bytes 0-3, 4-7, 8-11, 12-13.
  struct Words {
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    uint16_t half3 = 0;
    bool operator==(const Words&) const = default;
  };
  static LightSettings FromWords(uint32_t word0, uint32_t word1, uint32_t word2, uint16_t half3);
  Words ToWords() const;
};

// The effect state that the generators advance.
struct EffectState {
  uint8_t phase = 0;
  uint8_t colourIndex = 0;
  bool blinkOn = false;
  uint32_t blinkTick = 0;  // millisecond clock of the last toggle
};

class CLightEngine {
 public:
  CLightEngine();
  CLightEngine(const CLightEngine&) = delete;
  CLightEngine& operator=(const CLightEngine&) = delete;

  // --- zones (any thread)
  // Sets the zone count (clamped to 0..171) and, on every call, clears every
  // zone colour to 0. Returns the count now in force.
  size_t SetLedCount(size_t count);
  size_t GetLedCount() const { return ledCount_.load(std::memory_order_relaxed); }
  // The packed colour of a zone, 0 for an index at or above the count.
  uint32_t GetZoneColour(size_t index) const;
  // Stores a packed colour; an index at or above the count changes nothing.
  void SetZoneColour(size_t index, uint32_t rgba);
  // Every zone below the count.
  void FillZones(uint32_t rgba);
  // Grows after every write that changed a zone colour, and with every
  // SetLedCount (any thread): a reader that saw the same number before and
  // after has nothing new to show.
  uint64_t ZoneGeneration() const { return zoneGeneration_.load(std::memory_order_acquire); }
  // Called on the writing thread the first time the zone generation grows
  // after ArmZoneNotice, so that a reader can sleep while nothing changes.
  // Set before any other thread writes zones.
  void SetZoneNotifier(std::function<void()> notifier) { zoneNotifier_ = std::move(notifier); }
  void ArmZoneNotice() { zoneNoticeArmed_.store(true, std::memory_order_release); }

  // --- light frame
  // Number of bytes of the frame for the current zone count: 3 per zone, at
  // most 170 zones.
  size_t FrameLength() const;
  // Writes the frame: at 3*i the zone's red, green and blue, each times the
  // zone brightness / 256 (integer part), for every zone below the count
  // except zone 170. Returns the bytes written (FrameLength(), or 0 when
  // `capacity` is too small).
  size_t BuildFrame(uint8_t* out, size_t capacity) const;

  // --- settings and state (any thread; each call takes the engine's lock)
  LightSettings GetSettings() const;
  void SetSettings(const LightSettings& settings);
  EffectState GetEffectState() const;
  void SetEffectState(const EffectState& state);
  // The clamped threshold of the current speed.
  uint8_t CurrentFrameThreshold() const;

  // --- generators (the light thread): each writes every zone below the count
  void StepBreathingSpectrum();
  void StepBreathingCycle();
  void StepStatic();
  void StepSpectrum();
  void StepFlash(uint32_t nowMs);
  void StepFlashCycle(uint32_t nowMs);
  void StepOff();

  // --- reactive state
  // Lowers the level of one zone (below 170) by the rule of the mode (see
  // the definition); an index outside the levels changes nothing.
  void DecayZoneLevel(size_t zone, int mode);
  // Ring positions 0-8: a non-zero entry sets the level of the zone with the
  // same number to 255.
  void MarkRingZones();
  // Rotates the 23 ring bytes by one place: direction != 0 towards higher
  // positions (the last entry comes to 0), 0 towards lower positions.
  void RotateRing(int direction);
  // Zeroes every zone level and the ring.
  void ClearReactiveState();
  uint8_t GetZoneLevel(size_t zone) const;
  void SetZoneLevel(size_t zone, uint8_t level);
  std::array<uint8_t, kRingLength> GetRing() const;
  void SetRing(const std::array<uint8_t, kRingLength>& ring);

  // The engine's lock, for model generators that combine several steps of
  // state in one frame. Recursive so that they may call the accessors above.
  std::recursive_mutex& StateLock() const { return stateLock_; }

 private:
  // Shared by the flash effects: toggles on time and reports whether lit.
  bool FlashTickLocked(uint32_t nowMs);
  // The zone generation grows; an armed notice goes out.
  void ZonesChanged();
  Rgb FixedColourLocked() const;

  std::array<std::atomic<uint32_t>, kMaxZoneCount> zones_;
  std::atomic<size_t> ledCount_{0};
  std::atomic<uint64_t> zoneGeneration_{0};
  std::function<void()> zoneNotifier_;
  std::atomic<bool> zoneNoticeArmed_{false};

  mutable std::recursive_mutex stateLock_;
  LightSettings settings_;
  EffectState effect_;
  std::array<uint8_t, kZoneLevelCount> zoneLevels_{};
  std::array<uint8_t, kRingLength> ring_{};
};

}  // namespace ririr
