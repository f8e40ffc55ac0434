/*
 * Maps device kinds to their table entries, clamps brightness and speed to each kind's device
 * range, and translates effects between kinds through one row per kind. Each row lists the kind's
 * SelectItem for common effects 0 to 4, with position i holding common effect i.
 * MatchingSelectItem finds the position of an effect on the source row and reads the target row at
 * that position.
 */
#include "lighting/light_kinds.h"

#include <algorithm>
#include <array>

#include "profile/profile_records.h"

namespace ririr::lighting {
namespace {

using CommonRow = std::array<int, kCommonEffectCount>;

// For example, keyboard 23 sits at position 2 (flash), so it matches mouse 4 and pad or headset 4.
constexpr CommonRow kKeyboardCommon = {26, 6, 23, 4, 28};
constexpr CommonRow kMouseCommon = {2, 3, 4, 1, 9};
constexpr CommonRow kPadHeadsetCommon = {2, 3, 4, 1, 8};

const CommonRow* CommonRowOf(int kind) {
  switch (kind) {
    case kKindKeyboard:
      return &kKeyboardCommon;
    case kKindMouse:
      return &kMouseCommon;
    // The mouse pad and the headset share one row, so their effects match one to one.
    case kKindMousePad:
    case kKindHeadset:
      return &kPadHeadsetCommon;
    default:
      return nullptr;
  }
}

}  // namespace

std::optional<int> EntryIndexOfKind(int kind) {
  switch (kind) {
    case kKindKeyboard:
      return 0;
    case kKindMouse:
      return 1;
    case kKindMousePad:
      return 2;
    case kKindHeadset:
      return 3;
    default:
      return std::nullopt;
  }
}

uint8_t LargestBrightness(int kind) { return kind == kKindKeyboard ? 4 : 3; }

uint8_t DeviceBrightness(int kind, int64_t level) {
  // The clamp happens in 64 bits before narrowing, so a huge or negative level cannot wrap. For
  // example, level 9 on a mouse gives 3 and level −2 gives 0.
  return static_cast<uint8_t>(std::clamp<int64_t>(level, 0, LargestBrightness(kind)));
}

uint8_t BrightnessLevel(int64_t level) { return ClampBrightness(level); }

uint8_t SpeedLevel(int64_t speed) { return ClampSpeed(speed); }

// The scale is reversed: speed 4 gives byte 0, speed 1 gives byte 3, and speed 7 is clamped to 4
// first and gives 0.
uint8_t SpeedToDevice(int64_t speed) { return static_cast<uint8_t>(kLargestSpeed - SpeedLevel(speed)); }

uint8_t SpeedFromDevice(uint8_t deviceByte) {
  // The min keeps the subtraction from going below zero. For example, byte 6 is taken as 4 and
  // gives speed 0.
  return static_cast<uint8_t>(kLargestSpeed - std::min<uint8_t>(deviceByte, kLargestSpeed));
}

std::optional<int> CommonEffectOf(int kind, int selectItem) {
  const CommonRow* row = CommonRowOf(kind);
  if (row == nullptr) return std::nullopt;
  for (int common = 0; common < kCommonEffectCount; ++common) {
    // The scan returns the first position holding `selectItem`, for example mouse 9 gives 4 (off).
    if ((*row)[static_cast<size_t>(common)] == selectItem) return common;
  }
  return std::nullopt;
}

std::optional<int> SelectItemOfCommon(int kind, int commonEffect) {
  const CommonRow* row = CommonRowOf(kind);
  if (row == nullptr || commonEffect < 0 || commonEffect >= kCommonEffectCount) return std::nullopt;
  return (*row)[static_cast<size_t>(commonEffect)];
}

std::optional<int> MatchingSelectItem(int fromKind, int selectItem, int toKind) {
  const std::optional<int> common = CommonEffectOf(fromKind, selectItem);
  if (!common) return std::nullopt;
  // Traced: mouse 9 goes to common 4, and keyboard gives 28.
  return SelectItemOfCommon(toKind, *common);
}

}  // namespace ririr::lighting
