// The lists of light effects: the effects every device kind runs itself
// (the read-only "default_light.json" beside the program) and the user's
// own effects ("brimo_light.config" in the device's data folder), and the
// translation between an effect's index (SelectItem) and its device code.
//
//   default_light.json
//     {"DefaultLightName": [ per device entry: [ {"LightName": "Wave",
//                                                 "visible": true,
//                                                 "value": 0}, ... ] ],
//      "AreaLightName":    [ per device entry: [ {"LightName": "..."}, ... ] ]}
//   brimo_light.config
//     {"LightInfo": [ per device entry: [ {"LightName": "...", "Guid": "..."}, ... ] ]}
//
// The device entry is the device's kind index: 0 keyboard, 1 mouse, 2 mouse
// pad, 3 headset. An effect's position in its list is its SelectItem, so the
// readers keep every element in place: an element they cannot use stays in
// the list with neutral values instead of being left out. Reads never throw
// and never change a file; a missing, unreadable, oversized or malformed
// file, a missing member or a missing entry gives empty lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ririr::lighting {

inline constexpr const char* kDefaultLightFileName = "default_light.json";
inline constexpr const char* kUserLightFileName = "brimo_light.config";

// Both files hold a few short names per effect; ours is some 10 KB.
inline constexpr size_t kLightListFileLimit = 1024 * 1024;

struct LightEffect {
  std::string name;  // "LightName"; empty when missing or not a string
  // "visible": a boolean, or an integer (non-zero = visible); an effect
  // without a usable flag is shown, an element that is not an object is not.
  bool visible = true;
  // "value", the device's own code for the effect. Nothing when it is
  // missing, not an integer, or outside 0 … 255: a code that does not fit the
  // device's byte is treated as absent rather than clamped, since clamping
  // would send the code of a different effect.
  std::optional<uint8_t> code;

  bool operator==(const LightEffect&) const = default;
};

struct EffectLists {
  std::vector<LightEffect> effects;    // "DefaultLightName"[entry]
  std::vector<std::string> areaNames;  // "AreaLightName"[entry], "LightName" of each

  bool operator==(const EffectLists&) const = default;
};

// The effect lists of device entry `entryIndex` in the file at `path`.
EffectLists ReadEffectLists(const std::string& path, int entryIndex);

struct UserEffect {
  std::string name;  // "LightName"
  std::string guid;  // "Guid": names the effect's ".light" file

  bool operator==(const UserEffect&) const = default;
};

// The user's effects of device entry `entryIndex` in the lighting
// configuration at `path` ("LightInfo"[entry]).
std::vector<UserEffect> ReadUserEffects(const std::string& path, int entryIndex);

// Only their names, in order.
std::vector<std::string> ReadUserEffectNames(const std::string& path, int entryIndex);

// The largest SelectItem a kind sends as its own code; a larger one (and a
// negative one) is sent as the code of SelectItem 0: 30 on the keyboard,
// 9 on the mouse, 8 on the mouse pad and the headset. Unknown kinds: 0.
int LargestCodedIndex(int kind);

// The device code of SelectItem `index` on a device of `kind`, after the
// kind's rule above. Nothing when the list is too short to hold the index
// the rule picks, or that effect has no code: the caller then leaves the
// effect byte as it is.
std::optional<uint8_t> EffectCode(const std::vector<LightEffect>& effects, int kind, int index);

// The SelectItem of a device code: the first effect whose code equals it.
// Nothing when none does (the caller decides what a device's unknown code
// becomes).
std::optional<int> EffectIndexOfCode(const std::vector<LightEffect>& effects, uint8_t code);

}  // namespace ririr::lighting
