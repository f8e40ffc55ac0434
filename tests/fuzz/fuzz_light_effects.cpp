// The effect list beside the program and the user's lighting configuration
// are files anyone can edit: whatever bytes they hold must load without a
// crash, an exception or a read out of bounds, and every code lookup must
// stay inside the list it was given.
//
// The input is used as "default_light.json" and as "brimo_light.config";
// every device entry (and a few that do not exist) is read from both, and
// every index and code is looked up on every kind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/private_folder.h"
#include "lighting/effect_lists.h"
#include "lighting/light_kinds.h"
#include "platform/atomic_file.h"

namespace {

using namespace ririr::lighting;

const std::string& Folder() { return ririr::fuzz::PrivateFolder("light"); }

constexpr int kKinds[] = {kKindKeyboard, kKindMouse, kKindMousePad, kKindHeadset, 0};

void LookUp(const std::vector<LightEffect>& effects) {
  for (int kind : kKinds) {
    for (int index = -2; index <= 40; ++index) {
      const std::optional<uint8_t> code = EffectCode(effects, kind, index);
      if (!code) continue;
      const std::optional<int> back = EffectIndexOfCode(effects, *code);
      // The first effect with the code: never past the list, never after
      // the effect the code came from.
      if (!back || *back < 0 || static_cast<size_t>(*back) >= effects.size()) std::abort();
      if (*back > index && index >= 0 && index <= LargestCodedIndex(kind)) std::abort();
    }
    for (int item = -1; item <= 40; ++item) {
      if (const std::optional<int> common = CommonEffectOf(kind, item)) {
        if (SelectItemOfCommon(kind, *common) != item) std::abort();
      }
    }
  }
  for (int code = 0; code <= 0xFF; ++code) {
    const std::optional<int> index = EffectIndexOfCode(effects, static_cast<uint8_t>(code));
    if (index && effects.at(static_cast<size_t>(*index)).code != code) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (Folder().empty()) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string effectsPath = Folder() + kDefaultLightFileName;
  const std::string userPath = Folder() + kUserLightFileName;
  ririr::WriteFileAtomically(effectsPath, text);
  ririr::WriteFileAtomically(userPath, text);

  for (int entry = -1; entry <= 5; ++entry) {
    const EffectLists lists = ReadEffectLists(effectsPath, entry);
    for (const LightEffect& effect : lists.effects) {
      if (effect.name.size() > size) std::abort();
    }
    LookUp(lists.effects);
    const std::vector<UserEffect> user = ReadUserEffects(userPath, entry);
    if (ReadUserEffectNames(userPath, entry).size() != user.size()) std::abort();
  }
  for (int64_t value : {int64_t{-1}, int64_t{0}, int64_t{3}, int64_t{4}, int64_t{5}, static_cast<int64_t>(size)}) {
    for (int kind : kKinds) {
      if (DeviceBrightness(kind, value) > LargestBrightness(kind)) std::abort();
    }
    if (BrightnessLevel(value) > 4 || SpeedLevel(value) > kLargestSpeed) std::abort();
    if (SpeedFromDevice(static_cast<uint8_t>(value)) > kLargestSpeed) std::abort();
  }
  return 0;
}
