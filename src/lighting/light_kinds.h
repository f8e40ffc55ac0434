// The kinds of lighted device as the lighting model knows them, with the
// ranges of their light settings, and the same-mode mapping that gives
// devices of different kinds a matching effect.
#pragma once

#include <cstdint>
#include <optional>

namespace ririr::lighting {

// Device kinds (the model numbers of the cable products).
inline constexpr int kKindKeyboard = 1;
inline constexpr int kKindMouse = 2;
inline constexpr int kKindMousePad = 3;
inline constexpr int kKindHeadset = 7;

// The device entry of a kind in the lists of "default_light.json" and
// "brimo_light.config" (the kind index of the device tables): 0 keyboard,
// 1 mouse, 2 mouse pad, 3 headset; nothing for an unknown kind.
std::optional<int> EntryIndexOfKind(int kind);

// The largest speed of every kind (speed 0 is the slowest); the devices count
// it backwards on the wire (SpeedToDevice).
inline constexpr uint8_t kLargestSpeed = 4;

// The largest brightness level a kind's device byte takes: 4 on the
// keyboard (five levels), 3 on the mouse, the mouse pad and the headset
// (four levels). Also the maximum of the panel's brightness slider.
// Unknown kinds get 3.
uint8_t LargestBrightness(int kind);

// A brightness level for a kind's device byte: below 0 -> 0, above the
// kind's largest level -> that level.
uint8_t DeviceBrightness(int kind, int64_t level);

// A brightness level 0 … 4, the range of the five-entry brightness table of
// the light engines ("Light" of the lighting selection).
uint8_t BrightnessLevel(int64_t level);

// A speed 0 … 4, the range of the five-entry step-interval tables.
uint8_t SpeedLevel(int64_t speed);

// The speed byte of the devices (4 − speed, speed clamped first) and back:
// a byte above 4 from a device reads as speed 0 rather than wrapping below
// zero.
uint8_t SpeedToDevice(int64_t speed);
uint8_t SpeedFromDevice(uint8_t deviceByte);

// Same mode: the five effects every kind has (0 breathing, 1 static,
// 2 flash, 3 spectrum, 4 off) and the SelectItem of each in every kind:
//   keyboard            26, 6, 23, 4, 28
//   mouse               2, 3, 4, 1, 9
//   mouse pad, headset  2, 3, 4, 1, 8
inline constexpr int kCommonEffectCount = 5;

// The common effect of a kind's SelectItem; nothing when the effect has no
// counterpart on the other kinds or the kind is unknown.
std::optional<int> CommonEffectOf(int kind, int selectItem);

// The SelectItem of a common effect on a kind; nothing for an unknown kind
// or a number outside 0 … 4.
std::optional<int> SelectItemOfCommon(int kind, int commonEffect);

// The SelectItem that gives a device of kind `toKind` the effect that
// `selectItem` is on `fromKind`; nothing when there is no such effect.
std::optional<int> MatchingSelectItem(int fromKind, int selectItem, int toKind);

}  // namespace ririr::lighting
