// Synchronised lighting: when the user gives every connected device the same
// lighting, one thread computes a single colour and brightness per frame and
// writes it into every zone of every device that joined (its command
// channel's lightSynced flag), so that one effect runs in step on all of them
// whatever their kind. The devices' own light threads leave joined devices
// alone.
//
// `CLightSyncGenerator` is the frame clock and the five effects (no thread,
// no clock of its own: tests drive it with chosen times). `CLightSyncTargets`
// is the list of devices the thread may write to, kept by the UI thread.
// `CLightSync` owns the parameters, the targets and the thread. Plain C++.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "device/device_threads.h"
#include "device/light_engine.h"

namespace ririr {

class CDeviceChannel;

// The effect types of the synchronised lighting.
enum class SyncEffect : uint8_t {
  kBreathing = 0,
  kSteady = 1,
  kFlashing = 2,
  kColourCycle = 3,
  kOff = 4,
};

// What the same-mode command asks for, from the current device's lighting.
struct LightSyncParameters {
  uint8_t effect = 0;      // SyncEffect; any other value produces no frames
  uint8_t brightness = 0;  // level 0-4 (4 is as bright as 3)
  uint8_t speed = 0;       // 0-4, 0 = slowest
  uint8_t direction = 0;   // breathing: non-zero counts the phase up
  uint8_t colourful = 0;   // non-zero: colours come from the colour wheel
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const LightSyncParameters&) const = default;

  // All eight bytes in one word, so that the thread never reads half of an
  // update.
  uint64_t Pack() const;
  static LightSyncParameters Unpack(uint64_t packed);
};

// The frame clock and the effects. A reading of the millisecond clock counts
// a tick when the clock advanced by 2 or more since the last counted one;
// after as many ticks as the speed's frame threshold (28, 23, 18, 13, 7) the
// effect computes the next frame.
class CLightSyncGenerator {
 public:
  // One reading of the clock. The packed zone colour of a new frame, or
  // nothing (no frame due, or an unknown effect type).
  std::optional<uint32_t> Tick(const LightSyncParameters& parameters, uint32_t nowMs);
  // The next frame of the effect now, whatever the clock says; nothing for
  // an unknown effect type.
  std::optional<uint32_t> Frame(const LightSyncParameters& parameters, uint32_t nowMs);
  // Milliseconds until the next reading can count a tick (1 or 2).
  uint32_t MillisecondsToNextTick(uint32_t nowMs) const;

  // --- state, for tests (all start at 0)
  uint32_t Ticks() const { return ticks_; }
  uint8_t BreathingPhase() const { return phase_; }
  uint8_t BreathingColourIndex() const { return breathingColour_; }
  uint8_t CycleColourIndex() const { return cycleColour_; }
  uint8_t FlashColourIndex() const { return flashColour_; }
  bool FlashOn() const { return flashOn_; }

 private:
  uint32_t ticks_ = 0;
  uint32_t lastTickMs_ = 0;
  uint8_t phase_ = 0;
  uint8_t breathingColour_ = 0;
  uint8_t cycleColour_ = 0;
  uint8_t flashColour_ = 0;
  bool flashOn_ = false;
  uint32_t lastToggleMs_ = 0;
};

// The devices the thread may write to: each one's command channel (whose
// lightSynced flag says whether it joined) and light engine. Replaced by the
// UI thread when the device list changes; the thread reads it under the same
// lock, so a device leaves the list before it may go away. Each target's
// channel tells Changed() when it opens, closes, joins or leaves, and so
// does a new list, so that the thread sleeps while nobody joined.
class CLightSyncTargets {
 public:
  struct Target {
    CDeviceChannel* channel = nullptr;
    CLightEngine* engine = nullptr;
  };

  void Set(std::vector<Target> targets);
  // Auto-reset; the light-sync thread is its one waiter.
  CEvent& Changed() { return *changed_; }
  // Whether a device joined whose command channel is open.
  bool AnyJoined() const;
  // Writes the colour into every zone of every joined device; returns the
  // number of devices written to.
  int SendFrame(uint32_t zoneColour) const;

 private:
  mutable std::mutex mutex_;
  std::vector<Target> targets_;
  // Shared with the target channels, which may outlive this list.
  const std::shared_ptr<CEvent> changed_ = std::make_shared<CEvent>(CEvent::Mode::kAutoReset, false);
};

class CLightSync {
 public:
  // The clock the thread reads (milliseconds); the steady clock by default.
  using Clock = std::function<uint32_t()>;

  explicit CLightSync(Clock clock = {});
  ~CLightSync();
  CLightSync(const CLightSync&) = delete;
  CLightSync& operator=(const CLightSync&) = delete;

  // UI thread, any time: what the next frames show.
  void SetParameters(const LightSyncParameters& parameters) { parameters_.store(parameters.Pack()); }
  LightSyncParameters Parameters() const { return LightSyncParameters::Unpack(parameters_.load()); }

  CLightSyncTargets& Targets() { return targets_; }

  // Starts the thread (false when it runs already).
  bool Start();
  // Sets the stop event and waits up to boundMs for the thread.
  StopOutcome Stop(int boundMs);
  bool IsRunning() const { return thread_.IsRunning(); }
  // Frames sent to at least one device since the start.
  uint64_t FramesSent() const { return framesSent_.load(); }
  // How often the thread woke up (a step, a change of the targets, or its stop).
  uint64_t Wakeups() const { return wakeups_.load(); }

 private:
  void Run(CEvent& stop);

  Clock clock_;
  std::atomic<uint64_t> parameters_{0};
  CLightSyncTargets targets_;
  std::atomic<uint64_t> framesSent_{0};
  std::atomic<uint64_t> wakeups_{0};
  CWorkerThread thread_;
};

}  // namespace ririr
