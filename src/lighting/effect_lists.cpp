/*
 * Reads light effect lists from JSON files and converts between an effect's position and its
 * device code. Each reader loads the whole document, picks root[member][entry] and maps every
 * element in order, so positions survive unusable elements. A failure at any step leaves the
 * result empty. Missing files are not logged; other read errors and JSON that does not parse are.
 */
#include "lighting/effect_lists.h"

#include <json/json.h>

#include "lighting/light_kinds.h"
#include "platform/debug_log.h"
#include "platform/file_reader.h"
#include "profile/json_access.h"
#include "profile/json_file.h"

namespace ririr::lighting {
namespace {

// The file parsed as JSON; null when it is missing, not a regular file,
// larger than the limit or not JSON.
Json::Value ReadDocument(const std::string& path) {
  std::string text;
  // The size limit is enforced by the reader before any parsing.
  const FileReadResult read = ReadRegularFile(path, kLightListFileLimit, text);
  if (read != FileReadResult::kOk) {
    // A missing file is an expected case and is not logged.
    if (read != FileReadResult::kMissing) DebugLogF("light list %s: %s", path.c_str(), Describe(read));
    return Json::Value();
  }
  Json::Value value;
  if (!ParseJsonText(text, value)) {
    DebugLogF("light list %s: not JSON", path.c_str());
    return Json::Value();
  }
  return value;
}

// root[member][entryIndex] when that is an array.
const Json::Value* EntryList(const Json::Value& root, const char* member, int entryIndex) {
  // Negative indices are rejected before the size_t cast, where they would wrap to huge values.
  if (entryIndex < 0) return nullptr;
  const Json::Value* entries = json_access::Member(root, member);
  if (entries == nullptr) return nullptr;
  const Json::Value* list = json_access::Element(*entries, static_cast<size_t>(entryIndex));
  // An entry that is not an array counts as absent.
  return list != nullptr && list->isArray() ? list : nullptr;
}

LightEffect EffectOf(const Json::Value& element) {
  LightEffect effect;
  // A non-object element still takes its place, as an invisible effect with no name and no code.
  if (!element.isObject()) {
    effect.visible = false;
    return effect;
  }
  effect.name = json_access::StringOf(element, "LightName");
  if (const std::optional<int64_t> visible = json_access::Integer(json_access::Member(element, "visible"))) {
    effect.visible = *visible != 0;
  }
  const std::optional<int64_t> code = json_access::Integer(json_access::Member(element, "value"));
  // Values outside the byte range leave the code empty: 300 and -1 both give no code.
  if (code && *code >= 0 && *code <= 0xFF) effect.code = static_cast<uint8_t>(*code);
  return effect;
}

}  // namespace

EffectLists ReadEffectLists(const std::string& path, int entryIndex) {
  EffectLists lists;
  const Json::Value root = ReadDocument(path);
  if (const Json::Value* effects = EntryList(root, "DefaultLightName", entryIndex)) {
    lists.effects.reserve(effects->size());
    for (Json::ArrayIndex i = 0; i < effects->size(); ++i) lists.effects.push_back(EffectOf((*effects)[i]));
  }
  if (const Json::Value* areas = EntryList(root, "AreaLightName", entryIndex)) {
    lists.areaNames.reserve(areas->size());
    for (Json::ArrayIndex i = 0; i < areas->size(); ++i) {
      // Every element contributes one name, whether usable or not, keeping positions aligned.
      lists.areaNames.push_back(json_access::StringOf((*areas)[i], "LightName"));
    }
  }
  return lists;
}

std::vector<UserEffect> ReadUserEffects(const std::string& path, int entryIndex) {
  std::vector<UserEffect> effects;
  const Json::Value root = ReadDocument(path);
  if (const Json::Value* list = EntryList(root, "LightInfo", entryIndex)) {
    effects.reserve(list->size());
    for (Json::ArrayIndex i = 0; i < list->size(); ++i) {
      effects.push_back({json_access::StringOf((*list)[i], "LightName"), json_access::StringOf((*list)[i], "Guid")});
    }
  }
  return effects;
}

std::vector<std::string> ReadUserEffectNames(const std::string& path, int entryIndex) {
  std::vector<std::string> names;
  // Names are moved out of the temporary vector instead of being copied.
  for (UserEffect& effect : ReadUserEffects(path, entryIndex)) names.push_back(std::move(effect.name));
  return names;
}

int LargestCodedIndex(int kind) {
  switch (kind) {
    case kKindKeyboard:
      return 30;
    case kKindMouse:
      return 9;
    case kKindMousePad:
    case kKindHeadset:
      return 8;
    default:
      return 0;
  }
}

std::optional<uint8_t> EffectCode(const std::vector<LightEffect>& effects, int kind, int index) {
  // For example, index 12 stays 12 on a keyboard, but on a mouse it exceeds 9 and becomes 0.
  if (index < 0 || index > LargestCodedIndex(kind)) index = 0;
  // A list too short for the chosen index gives no code.
  if (static_cast<size_t>(index) >= effects.size()) return std::nullopt;
  return effects[static_cast<size_t>(index)].code;
}

std::optional<int> EffectIndexOfCode(const std::vector<LightEffect>& effects, uint8_t code) {
  for (size_t i = 0; i < effects.size(); ++i) {
    // With duplicate codes, the first position wins.
    if (effects[i].code == code) return static_cast<int>(i);
  }
  return std::nullopt;
}

}  // namespace ririr::lighting
