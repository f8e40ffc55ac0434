/*
 * Keeps one device's node of a profile JSON file for the device data classes and turns its members
 * into records and back. A profile root holds a "Device" array, and each object works on the
 * element at its device index. LoadProfile copies that element into node_, or takes the default
 * profile's element and writes it back into the file. Most Get methods decode node_ into a record
 * and cache it in a field, and the Set methods clamp or mask records and store them into node_
 * through WritableNode; a few getters also fill missing members of node_ with 0. Nothing reaches
 * the disk until Save rereads the file, puts node_ at the device index and rewrites the whole
 * file. A file of the wrong shape is first moved aside with KeepFileAside.
 */
#include "profile/profile_data.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "platform/debug_log.h"
#include "profile/json_access.h"
#include "profile/json_file.h"

namespace ririr {

using json_access::ArrayMember;
using json_access::ByteOf;
using json_access::Element;
using json_access::ElementOf;
using json_access::Integer;
using json_access::IntOf;
using json_access::Member;
using json_access::Number;
using json_access::ObjectMember;
using json_access::OptionalIntOf;
using json_access::StringOf;
using json_access::Word16Of;

namespace {

// KeyList elements past this count are neither read nor written; it is the number of distinct
// uint16_t values, so the key index given by GetKeyList never wraps.
constexpr size_t kKeyIndexLimit = 65536;

// How the device node sits in a profile file's root.
enum class NodePlace {
  kFound,   // an object at root["Device"][index]
  kAbsent,  // no "Device", a shorter array or a null element
  kBroken,  // the root or "Device" or the element has a type that cannot be
            // a profile: the file is not one of ours as it stands
};

// Classifies first and copies only on kFound; passing nullptr only checks the shape. For example,
// {"Device":[{},null]} is kAbsent at index 1, and {"Device":{}} is kBroken at any index.
NodePlace FindDeviceNode(const Json::Value& root, int index, Json::Value* node) {
  if (!root.isObject()) return NodePlace::kBroken;
  const Json::Value* devices = Member(root, "Device");
  if (devices == nullptr || devices->isNull()) return NodePlace::kAbsent;
  if (!devices->isArray()) return NodePlace::kBroken;
  const Json::Value* element = Element(*devices, static_cast<size_t>(index));
  if (element == nullptr || element->isNull()) return NodePlace::kAbsent;
  if (!element->isObject()) return NodePlace::kBroken;
  if (node != nullptr) *node = *element;
  return NodePlace::kFound;
}

// The root into which a device node is stored before the file is rewritten.
// A usable file keeps its members; a file that exists but cannot be used is
// kept aside first and only the members of a parsed object survive. False
// when the file must not be replaced (unreadable, or it could not be moved).
bool RootForRewrite(const std::string& path, int index, JsonFileState state, Json::Value parsed,
                    Json::Value& root, std::string& keptAside) {
  // The root starts as an empty object, so a missing or empty file is rewritten from scratch.
  root = Json::Value(Json::objectValue);
  switch (state) {
    case JsonFileState::kMissing:
    case JsonFileState::kEmpty:
      return true;
    case JsonFileState::kUnreadable:
      DebugLogF("profile file %s cannot be read; it is left as it is", path.c_str());
      // Returning false here means a file whose content could not be seen is never overwritten.
      return false;
    case JsonFileState::kParsed:
      // A parsed file is reused whole unless the device's place in it is broken; an absent node
      // still reuses it, so the other devices' nodes survive the rewrite.
      if (FindDeviceNode(parsed, index, nullptr) != NodePlace::kBroken) {
        root = std::move(parsed);
        return true;
      }
      break;
    case JsonFileState::kMalformed:
      break;
  }
  // Malformed or broken files are renamed before anything replaces them; if the rename fails, the
  // caller writes nothing.
  keptAside = KeepFileAside(path);
  if (keptAside.empty()) return false;
  // Only a parsed object keeps its members after being set aside; malformed text or a non-object
  // root gives the empty object set above.
  if (parsed.isObject()) root = std::move(parsed);
  return true;
}

void PutDeviceNode(Json::Value& root, int index, Json::Value value) {
  ElementOf(ArrayMember(root, "Device"), static_cast<size_t>(index)) = std::move(value);
}

// A non-object element, such as the null that SetLightList writes for an invalid slot, gives a
// default slot; any object is marked valid, even an object with no members.
LightSlotRecord ReadLightSlot(const Json::Value& element) {
  LightSlotRecord slot;
  if (!element.isObject()) return slot;
  slot.regMode = ByteOf(element, "LEDREGMode");
  // Brightness and speed are clamped on read as well as on write, so an edited file cannot bring
  // values out of range into a record; a missing member counts as 0 before clamping.
  slot.brightness = ClampBrightness(Integer(Member(element, "LEDBrightness")).value_or(0));
  slot.speed = ClampSpeed(Integer(Member(element, "LEDSpeed")).value_or(0));
  slot.direction = ByteOf(element, "LEDDirection");
  slot.multiColor = ByteOf(element, "LEDMultiColor");
  slot.red = ByteOf(element, "red");
  slot.green = ByteOf(element, "green");
  slot.blue = ByteOf(element, "blue");
  slot.valid = 1;
  return slot;
}

CustomEffectStep ReadEffectStep(const Json::Value& element) {
  CustomEffectStep step;
  step.regMode = ByteOf(element, "LEDREGMode");
  step.direction = ByteOf(element, "LEDDirection");
  step.brightness = ClampBrightness(Integer(Member(element, "LEDBrightness")).value_or(0));
  step.speed = ClampSpeed(Integer(Member(element, "LEDSpeed")).value_or(0));
  step.multiColor = ByteOf(element, "LEDMultiColor");
  step.red = ByteOf(element, "red");
  step.green = ByteOf(element, "green");
  step.blue = ByteOf(element, "blue");
  const Json::Value* time = Member(element, "Time");
  // A number that fits only in uint64 is taken as the int64 maximum, so it clamps to the int
  // maximum instead of reading as 0. Every value ends in the range 0 to INT_MAX: -5 gives 0, and
  // 3000000000 gives 2147483647.
  const bool hugeTime = time != nullptr && time->isUInt64() && !time->isInt64();
  step.time = static_cast<int>(std::clamp<int64_t>(hugeTime ? std::numeric_limits<int64_t>::max()
                                                            : Integer(time).value_or(0),
                                                   0, std::numeric_limits<int>::max()));
  step.cycle = IntOf(element, "Cyle");
  return step;
}

// A Guid names a file beside the lighting configuration: no folders, no
// climbing out of it.
bool IsPlainFileName(const std::string& name) {
  // The Guid is joined as folder + name + ".light", so "." and "..", any '/' and an embedded NUL
  // are refused; "abc" passes and "../x" does not.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Keeps the trailing slash so that a name can be appended directly: "/d/light.json" gives "/d/". A
// path with no '/' gives "", and the effect file name then stands on its own.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void WriteBandValues(Json::Value& bands, const EqBandValues& values) {
  // Only the first values.size() bands are written, into each band's "value" member.
  for (size_t band = 0; band < values.size(); ++band) {
    Json::Value& entry = ElementOf(bands, band);
    json_access::AsObject(entry)["value"] = Number(values[band]);
  }
}

// The ten band values of one equaliser array; a band element or "value" that
// is missing or not an int is written as 0.
std::vector<int> ReadOrCreateBands(Json::Value& bands) {
  std::vector<int> values;
  values.reserve(kEqBandCount);
  for (size_t band = 0; band < kEqBandCount; ++band) {
    Json::Value& entry = ElementOf(bands, band);
    const std::optional<int> value = OptionalIntOf(entry, "value");
    // Reading also completes node_: each missing or non-int value is stored as 0 there, so the
    // next Save writes all ten bands.
    if (!value) json_access::AsObject(entry)["value"] = Number(0);
    values.push_back(value.value_or(0));
  }
  return values;
}

}  // namespace

// ----- CBasicProfiledata -------------------------------------------------

bool CBasicProfiledata::Save() { return SaveDeviceNode(node_, profilePath_); }

// Rereads the file instead of writing from memory, so nodes that other devices saved into the same
// file since this one loaded are kept. False for an empty path, an unreadable file, a file that
// could not be moved aside, or a failed write.
bool CBasicProfiledata::SaveDeviceNode(Json::Value value, std::string path) {
  if (path.empty()) return false;
  JsonFileState state = JsonFileState::kMissing;
  Json::Value parsed = ReadJsonFile(path, &state);
  Json::Value root;
  std::string keptAside;
  if (!RootForRewrite(path, deviceIndex_, state, std::move(parsed), root, keptAside)) return false;
  PutDeviceNode(root, deviceIndex_, std::move(value));
  return WriteFile(root, path);
}

bool CBasicProfiledata::WriteFile(const Json::Value& value, const std::string& path) {
  return TryWriteJsonFile(path, value);
}

void CBasicProfiledata::SetDefaultPath(const std::string& path) {
  // An empty path is ignored and the earlier path stays; the other two setters below behave the
  // same.
  if (!path.empty()) defaultPath_ = path;
}

void CBasicProfiledata::SetProfilePath(const std::string& path) {
  if (!path.empty()) profilePath_ = path;
}

void CBasicProfiledata::SetLightConfigPath(const std::string& path) {
  if (!path.empty()) lightConfigPath_ = path;
}

void CBasicProfiledata::SetDeviceIndex(int index) {
  // An index outside 0 to kLargestDeviceIndex is ignored and the current index stays.
  if (index >= 0 && index <= kLargestDeviceIndex) deviceIndex_ = index;
}

Json::Value CBasicProfiledata::LoadProfile(const std::string& path) {
  // The report describes only the latest load; each call starts it afresh.
  lastLoad_ = ProfileLoadReport{};
  JsonFileState state = JsonFileState::kMissing;
  Json::Value root = ReadJsonFile(path, &state);
  Json::Value node;
  if (FindDeviceNode(root, deviceIndex_, &node) == NodePlace::kFound) {
    node_ = std::move(node);
    lastLoad_.nodeFromProfile = true;
    return node_;
  }

  // The profile has no device node: take the default profile's and give the
  // profile file a copy of it.
  node_ = Json::Value();
  if (!defaultPath_.empty()) {
    // The default file's state is not asked for; a default file that is missing or broken just
    // gives no node.
    const Json::Value defaults = ReadJsonFile(defaultPath_);
    if (FindDeviceNode(defaults, deviceIndex_, &node) == NodePlace::kFound) {
      node_ = std::move(node);
      lastLoad_.nodeFromDefault = true;
    }
  }
  // The write-back happens even when no default node was found and then stores a null element. A
  // file set aside on the way is recorded in keptAsidePath, and wroteBack holds the result of the
  // write.
  if (!path.empty()) {
    Json::Value rewritten;
    if (RootForRewrite(path, deviceIndex_, state, std::move(root), rewritten, lastLoad_.keptAsidePath)) {
      PutDeviceNode(rewritten, deviceIndex_, node_);
      lastLoad_.wroteBack = WriteFile(rewritten, path);
    }
  }
  return node_;
}

Json::Value CBasicProfiledata::LoadLightConfig(const std::string& path) {
  lightConfig_ = ReadJsonFile(path);
  // The folder is stored for GetCustomEffect; a failed read leaves a null configuration, in which
  // GetCustomEffect finds no steps.
  lightConfigFolder_ = FolderOf(path);
  return lightConfig_;
}

// Every Set method, and every getter that fills in defaults, writes to node_ through this so that
// node_ is an object first, including the null node left by a failed load.
Json::Value& CBasicProfiledata::WritableNode() { return json_access::AsObject(node_); }

LightInfoRecord CBasicProfiledata::GetLightInfo() {
  LightInfoRecord record;
  if (const Json::Value* info = Member(node_, "LightInfo"); info != nullptr && info->isObject()) {
    record.selectItem = ByteOf(*info, "SelectItem");
    record.light = ClampBrightness(Integer(Member(*info, "Light")).value_or(0));
    record.speed = ClampSpeed(Integer(Member(*info, "Speed")).value_or(0));
    record.fx = ByteOf(*info, "Fx");
    record.multiColor = ByteOf(*info, "MultiColor");
    record.red = ByteOf(*info, "Red");
    record.green = ByteOf(*info, "Green");
    record.blue = ByteOf(*info, "Blue");
    record.zzccLedMode = ByteOf(*info, "ZZCCLedMode");
    record.customGroup = ByteOf(*info, "CustomGroup");
    record.oldLedmode = ByteOf(*info, "OldLedmode");
  }
  // The cached selectItem chooses the entry that GetCustomEffect reads, so GetLightInfo or
  // SetLightInfo must run before it.
  lightInfo_ = record;
  return lightInfo_;
}

void CBasicProfiledata::SetLightInfo(uint32_t word0, uint32_t word1, uint32_t word2, uint16_t word3) {
  SetLightInfo(LightInfoRecord::FromWords(LightInfoWords{word0, word1, word2, word3}));
}

void CBasicProfiledata::SetLightInfo(const LightInfoRecord& record) {
  lightInfo_ = record;
  lightInfo_.light = ClampBrightness(record.light);
  lightInfo_.speed = ClampSpeed(record.speed);
  // A new object replaces "LightInfo" as a whole, so any member not listed here is dropped from
  // node_.
  Json::Value info(Json::objectValue);
  info["SelectItem"] = Number(lightInfo_.selectItem);
  info["Light"] = Number(lightInfo_.light);
  info["Speed"] = Number(lightInfo_.speed);
  info["Fx"] = Number(lightInfo_.fx);
  info["MultiColor"] = Number(lightInfo_.multiColor);
  info["Red"] = Number(lightInfo_.red);
  info["Green"] = Number(lightInfo_.green);
  info["Blue"] = Number(lightInfo_.blue);
  info["ZZCCLedMode"] = Number(lightInfo_.zzccLedMode);
  info["CustomGroup"] = Number(lightInfo_.customGroup);
  info["OldLedmode"] = Number(lightInfo_.oldLedmode);
  WritableNode()["LightInfo"] = std::move(info);
}

void CBasicProfiledata::SetAudioLightInfo(uint32_t word0, uint32_t word1, uint8_t colorTypeFlags) {
  audioLight_ = AudioLightRecord::FromWords(word0, word1, colorTypeFlags);
  // Unlike SetLightInfo, the existing "AudioLightInfo" object is updated in place, so members not
  // listed here stay.
  Json::Value& info = ObjectMember(WritableNode(), "AudioLightInfo");
  info["AudioMode"] = Number(audioLight_.audioMode);
  info["BkColorR"] = Number(audioLight_.bkColorR);
  info["BkColorG"] = Number(audioLight_.bkColorG);
  info["BkColorB"] = Number(audioLight_.bkColorB);
  info["FgColorR"] = Number(audioLight_.fgColorR);
  info["FgColorG"] = Number(audioLight_.fgColorG);
  info["FgColorB"] = Number(audioLight_.fgColorB);
  info["7ColorFlags"] = Number(audioLight_.sevenColorFlags);
  info["ColorTypeFlags"] = Number(audioLight_.colorTypeFlags);
}

AudioLightRecord CBasicProfiledata::GetAudioLightInfo() {
  AudioLightRecord record;
  if (const Json::Value* info = Member(node_, "AudioLightInfo"); info != nullptr && info->isObject()) {
    record.audioMode = ByteOf(*info, "AudioMode");
    record.bkColorR = ByteOf(*info, "BkColorR");
    record.bkColorG = ByteOf(*info, "BkColorG");
    record.bkColorB = ByteOf(*info, "BkColorB");
    record.fgColorR = ByteOf(*info, "FgColorR");
    record.fgColorG = ByteOf(*info, "FgColorG");
    record.fgColorB = ByteOf(*info, "FgColorB");
    record.sevenColorFlags = ByteOf(*info, "7ColorFlags");
    record.colorTypeFlags = ByteOf(*info, "ColorTypeFlags");
  }
  audioLight_ = record;
  return audioLight_;
}

std::vector<LightSlotRecord> CBasicProfiledata::GetLightList() {
  std::vector<LightSlotRecord> slots;
  if (const Json::Value* list = Member(node_, "LightList"); list != nullptr && list->isArray()) {
    slots.reserve(list->size());
    // One slot per element, so positions in the list match positions in the file, null elements
    // included.
    for (const Json::Value& element : *list) slots.push_back(ReadLightSlot(element));
  }
  lightSlots_ = std::move(slots);
  return lightSlots_;
}

void CBasicProfiledata::SetLightList(const std::vector<LightSlotRecord>& slots) {
  lightSlots_ = slots;
  Json::Value list(Json::arrayValue);
  for (LightSlotRecord& slot : lightSlots_) {
    // An invalid slot is reset in the cache and stored as null so that the array keeps its
    // positions. Any nonzero valid becomes 1: slots with valid 0 and valid 2 give [null, {…}] and
    // cached valid values 0 and 1.
    if (slot.valid == 0) {
      slot = LightSlotRecord{};
      list.append(Json::Value());
      continue;
    }
    slot.valid = 1;
    slot.brightness = ClampBrightness(slot.brightness);
    slot.speed = ClampSpeed(slot.speed);
    Json::Value element(Json::objectValue);
    element["LEDREGMode"] = Number(slot.regMode);
    element["LEDBrightness"] = Number(slot.brightness);
    element["LEDSpeed"] = Number(slot.speed);
    element["LEDDirection"] = Number(slot.direction);
    element["LEDMultiColor"] = Number(slot.multiColor);
    element["red"] = Number(slot.red);
    element["green"] = Number(slot.green);
    element["blue"] = Number(slot.blue);
    list.append(std::move(element));
  }
  WritableNode()["LightList"] = std::move(list);
}

// Follows lightConfig_["LightInfo"][deviceIndex_][selectItem]["Guid"] to the effect file: with
// folder "/d/" and Guid "abc", the file read is "/d/abc.light". Any missing step returns an empty
// list, and non-object steps are skipped.
std::vector<CustomEffectStep> CBasicProfiledata::GetCustomEffect() {
  customEffect_.clear();
  const Json::Value* configs = Member(lightConfig_, "LightInfo");
  const Json::Value* perDevice = configs == nullptr ? nullptr : Element(*configs, static_cast<size_t>(deviceIndex_));
  const Json::Value* entry = perDevice == nullptr ? nullptr : Element(*perDevice, lightInfo_.selectItem);
  if (entry == nullptr) return customEffect_;
  const std::string guid = StringOf(*entry, "Guid");
  if (!IsPlainFileName(guid)) return customEffect_;

  const Json::Value effect = ReadJsonFile(lightConfigFolder_ + guid + ".light");
  const Json::Value* steps = Member(effect, "LEDEffectList");
  if (steps == nullptr || !steps->isArray()) return customEffect_;
  customEffect_.reserve(steps->size());
  for (const Json::Value& element : *steps) {
    if (element.isObject()) customEffect_.push_back(ReadEffectStep(element));
  }
  return customEffect_;
}

std::vector<KeyRecord> CBasicProfiledata::GetKeyList() {
  std::vector<KeyRecord> keys;
  if (const Json::Value* list = Member(node_, "KeyList"); list != nullptr && list->isArray()) {
    const size_t count = std::min<size_t>(list->size(), kKeyIndexLimit);
    keys.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      const Json::Value& element = (*list)[static_cast<Json::ArrayIndex>(i)];
      KeyRecord key;
      key.index = static_cast<uint16_t>(i);
      // A value is cast and then masked, so a negative number keeps only the mask bits: -1 gives
      // exactly kAssignmentMask.
      key.assignment =
          static_cast<uint32_t>(Integer(Member(element, "Assignment")).value_or(0)) & kAssignmentMask;
      key.defaultAssignment =
          static_cast<uint32_t>(Integer(Member(element, "DefaultAssignment")).value_or(0)) & kAssignmentMask;
      keys.push_back(key);
    }
  }
  keys_ = std::move(keys);
  return keys_;
}

void CBasicProfiledata::SetKeyList(const std::vector<KeyRecord>& keys) {
  keys_ = keys;
  // Both masks apply to the cache, but only "Assignment" is stored; "DefaultAssignment" and any
  // KeyList elements past keys_.size() stay as they are in node_.
  if (keys_.size() > kKeyIndexLimit) keys_.resize(kKeyIndexLimit);
  Json::Value& list = ArrayMember(WritableNode(), "KeyList");
  for (size_t i = 0; i < keys_.size(); ++i) {
    keys_[i].assignment &= kAssignmentMask;
    keys_[i].defaultAssignment &= kAssignmentMask;
    json_access::AsObject(ElementOf(list, i))["Assignment"] = Number(keys_[i].assignment);
  }
}

// ----- CMouseProfiledata -------------------------------------------------

std::vector<DpiStageRecord> CMouseProfiledata::GetDpiStages() {
  const Json::Value* stages = Member(node_, "DPIStages");
  // A missing or non-object "DPIStages" returns the previous cache unchanged. StageActive is taken
  // only when it is an int.
  if (stages == nullptr || !stages->isObject()) return stages_;
  if (const std::optional<int> active = OptionalIntOf(*stages, "StageActive")) activeStage_ = *active;
  const Json::Value* list = Member(*stages, "StageDPIs");
  if (list == nullptr || !list->isArray()) return stages_;
  for (Json::ArrayIndex j = 0; j < list->size(); ++j) {
    const Json::Value& element = (*list)[j];
    DpiStageRecord stage;
    stage.enabled = ByteOf(element, "StageActive");
    stage.xyFlag = ByteOf(element, "StageXY");
    stage.dpiX = Word16Of(element, "StageDPIX");
    stage.dpiY = Word16Of(element, "StageDPIY");
    stage.red = ByteOf(element, "StageColorR");
    stage.green = ByteOf(element, "StageColorG");
    stage.blue = ByteOf(element, "StageColorB");
    // Stages are overwritten in place, so cached stages past the file's list keep their earlier
    // values instead of being removed.
    if (j < stages_.size()) {
      stages_[j] = stage;
    } else {
      stages_.push_back(stage);
    }
  }
  return stages_;
}

void CMouseProfiledata::SetDpiStages(const std::vector<DpiStageRecord>& stages) {
  stages_ = stages;
  // List elements past stages.size() are kept in node_.
  Json::Value& list = ArrayMember(ObjectMember(WritableNode(), "DPIStages"), "StageDPIs");
  for (size_t i = 0; i < stages_.size(); ++i) {
    const DpiStageRecord& stage = stages_[i];
    Json::Value& element = json_access::AsObject(ElementOf(list, i));
    element["StageActive"] = Number(stage.enabled);
    element["StageXY"] = Number(stage.xyFlag);
    element["StageDPIX"] = Number(stage.dpiX);
    element["StageDPIY"] = Number(stage.dpiY);
    element["StageColorR"] = Number(stage.red);
    element["StageColorG"] = Number(stage.green);
    element["StageColorB"] = Number(stage.blue);
  }
}

int CMouseProfiledata::GetActiveStage() {
  if (const Json::Value* stages = Member(node_, "DPIStages")) {
    // activeStage_ keeps its earlier value when the member is missing or not an int.
    if (const std::optional<int> active = OptionalIntOf(*stages, "StageActive")) activeStage_ = *active;
  }
  return activeStage_;
}

void CMouseProfiledata::SetActiveStage(int stage) {
  activeStage_ = stage;
  ObjectMember(WritableNode(), "DPIStages")["StageActive"] = Number(stage);
}

SystemWords CMouseProfiledata::GetMouseSystem() {
  SystemWords words{};
  const Json::Value* system = Member(node_, "SystemStages");
  if (system != nullptr && system->isObject()) {
    uint16_t reportRate = 0;
    if (const Json::Value* report = Member(node_, "ReportStages")) reportRate = Word16Of(*report, "StageActive");
    // Each word packs two 16-bit members, high then low: MouseSpeed 10 and DoubleClickTime 500
    // give 10 << 16 | 500 = 655860. The report rate in the high half of word 2 comes from
    // "ReportStages", but only when "SystemStages" is an object; otherwise all three words are 0.
    words[0] = static_cast<uint32_t>(Word16Of(*system, "MouseSpeed")) << 16 | Word16Of(*system, "DoubleClickTime");
    words[1] = static_cast<uint32_t>(Word16Of(*system, "ScorllPage")) << 16 | Word16Of(*system, "PointerPrecision");
    words[2] = static_cast<uint32_t>(reportRate) << 16 | Word16Of(*system, "WheelScorlllinse");
  }
  system_ = words;
  return system_;
}

void CMouseProfiledata::SetMouseSystem(uint32_t word0, uint32_t word1, uint32_t word2) {
  system_ = {word0, word1, word2};
  Json::Value& system = ObjectMember(WritableNode(), "SystemStages");
  // The inverse of GetMouseSystem: each low half is written to one member and each high half to
  // the other, and word 2's high half goes to "ReportStages".
  system["DoubleClickTime"] = Number(word0 & 0xFFFF);
  system["MouseSpeed"] = Number(word0 >> 16);
  system["PointerPrecision"] = Number(word1 & 0xFFFF);
  system["ScorllPage"] = Number(word1 >> 16);
  system["WheelScorlllinse"] = Number(word2 & 0xFFFF);
  ObjectMember(WritableNode(), "ReportStages")["StageActive"] = Number(word2 >> 16);
}

std::vector<CorrectionEntry> CMouseProfiledata::GetCorrectInfo() {
  std::vector<CorrectionEntry> entries;
  if (const Json::Value* list = Member(node_, "CorrectInfo"); list != nullptr && list->isArray()) {
    entries.reserve(list->size());
    for (const Json::Value& element : *list) {
      CorrectionEntry entry;
      entry.pixThresh = ByteOf(element, "CorrectPixThresh");
      entry.minSq = ByteOf(element, "CorrectMinSq");
      entry.select = ByteOf(element, "CorrectSelect");
      entry.name = StringOf(element, "CorrectName");
      entries.push_back(std::move(entry));
    }
  }
  corrections_ = std::move(entries);
  return corrections_;
}

void CMouseProfiledata::SetCorrectInfo(const std::vector<CorrectionEntry>& entries) {
  corrections_ = entries;
  Json::Value list(Json::arrayValue);
  for (const CorrectionEntry& entry : corrections_) {
    Json::Value element(Json::objectValue);
    element["CorrectPixThresh"] = Number(entry.pixThresh);
    element["CorrectMinSq"] = Number(entry.minSq);
    element["CorrectSelect"] = Number(entry.select);
    element["CorrectName"] = Json::Value(entry.name);
    list.append(std::move(element));
  }
  WritableNode()["CorrectInfo"] = std::move(list);
}

// ----- CKeyboardProfiledata ----------------------------------------------

SystemWords CKeyboardProfiledata::GetKeyboardSystem() {
  SystemWords words{};
  if (const Json::Value* system = Member(node_, "SystemStages"); system != nullptr && system->isObject()) {
    // The same high-and-low packing as the mouse: RepeatDelay 1 and Repeat 2 give 65538.
    words[0] = static_cast<uint32_t>(Word16Of(*system, "RepeatDelay")) << 16 | Word16Of(*system, "Repeat");
    words[1] = static_cast<uint32_t>(Word16Of(*system, "PollingRate")) << 16 | Word16Of(*system, "Key6Flag");
    words[2] = static_cast<uint32_t>(Word16Of(*system, "WinFlag")) << 16 | Word16Of(*system, "WFlag");
  }
  system_ = words;
  return system_;
}

void CKeyboardProfiledata::SetKeyboardSystem(uint32_t word0, uint32_t word1, uint32_t word2) {
  system_ = {word0, word1, word2};
  Json::Value& system = ObjectMember(WritableNode(), "SystemStages");
  system["Repeat"] = Number(word0 & 0xFFFF);
  system["RepeatDelay"] = Number(word0 >> 16);
  system["Key6Flag"] = Number(word1 & 0xFFFF);
  system["PollingRate"] = Number(word1 >> 16);
  system["WFlag"] = Number(word2 & 0xFFFF);
  system["WinFlag"] = Number(word2 >> 16);
}

std::vector<CustomKeyColour> CKeyboardProfiledata::GetCustomLight(int group, int count) {
  // Out-of-range arguments return an empty list without touching node_. Otherwise the group and
  // key objects are created and each missing component is stored as 0, so reading changes node_.
  if (group < 0 || group >= kCustomLightGroupLimit || count < 0 || count > kCustomLightKeyLimit) return {};
  Json::Value& groups = ArrayMember(ObjectMember(WritableNode(), "CustomLightMode"), "LightColorInfo");
  Json::Value& keys = ElementOf(groups, static_cast<size_t>(group));
  if (!keys.isArray()) keys = Json::Value(Json::arrayValue);
  std::vector<CustomKeyColour> colours;
  colours.reserve(static_cast<size_t>(count));
  static constexpr const char* kMembers[] = {"Red", "Green", "Blue", "Alpha"};
  for (size_t key = 0; key < static_cast<size_t>(count); ++key) {
    Json::Value& colour = json_access::AsObject(ElementOf(keys, key));
    uint8_t components[4] = {};
    for (size_t c = 0; c < 4; ++c) {
      const std::optional<int64_t> value = Integer(Member(colour, kMembers[c]));
      if (!value) colour[kMembers[c]] = Number(0);
      // The cast keeps only the low byte, so 300 reads as 44.
      components[c] = static_cast<uint8_t>(value.value_or(0));
    }
    colours.push_back(CustomKeyColour{components[0], components[1], components[2], components[3]});
  }
  customColours_ = colours;
  return colours;
}

void CKeyboardProfiledata::SetCustomLight(int group, const std::vector<CustomKeyColour>& colours) {
  if (group < 0 || group >= kCustomLightGroupLimit) return;
  customColours_ = colours;
  // Colours past kCustomLightKeyLimit are dropped, and keys in node_ past the new count are kept.
  if (customColours_.size() > static_cast<size_t>(kCustomLightKeyLimit)) {
    customColours_.resize(static_cast<size_t>(kCustomLightKeyLimit));
  }
  Json::Value& groups = ArrayMember(ObjectMember(WritableNode(), "CustomLightMode"), "LightColorInfo");
  Json::Value& keys = ElementOf(groups, static_cast<size_t>(group));
  if (!keys.isArray()) keys = Json::Value(Json::arrayValue);
  for (size_t key = 0; key < customColours_.size(); ++key) {
    Json::Value& colour = json_access::AsObject(ElementOf(keys, key));
    colour["Red"] = Number(customColours_[key].red);
    colour["Green"] = Number(customColours_[key].green);
    colour["Blue"] = Number(customColours_[key].blue);
    colour["Alpha"] = Number(customColours_[key].alpha);
  }
}

void CKeyboardProfiledata::SetCustomLightGroup(int group) {
  customGroup_ = group;
  ObjectMember(WritableNode(), "CustomLightMode")["CustomLightModeGroupIndex"] = Number(group);
}

int CKeyboardProfiledata::GetCustomLightGroup() {
  if (const Json::Value* mode = Member(node_, "CustomLightMode")) {
    if (const std::optional<int> group = OptionalIntOf(*mode, "CustomLightModeGroupIndex")) customGroup_ = *group;
  }
  return customGroup_;
}

// ----- CHs6533Profiledata ------------------------------------------------

namespace {
// The order of the names gives the index of each value in HeadsetSystemValues for both
// GetHeadsetSystem and SetHeadsetSystem.
constexpr const char* kHeadsetSystemMembers[kHeadsetSystemValueCount] = {
    "MagicEnable", "MagicType", "EqType", "CustomEqSeletIndex",
    "MicInSelect", "MicInValue", "MicMoniterSelect", "MicMoniterValue"};
}  // namespace

HeadsetSystemValues CHs6533Profiledata::GetHeadsetSystem() {
  HeadsetSystemValues values{};
  if (const Json::Value* system = Member(node_, "SystemSetStages"); system != nullptr && system->isObject()) {
    for (size_t i = 0; i < values.size(); ++i) values[i] = IntOf(*system, kHeadsetSystemMembers[i]);
  }
  system_ = values;
  return system_;
}

void CHs6533Profiledata::SetHeadsetSystem(const HeadsetSystemValues& values) {
  system_ = values;
  Json::Value& system = ObjectMember(WritableNode(), "SystemSetStages");
  for (size_t i = 0; i < values.size(); ++i) system[kHeadsetSystemMembers[i]] = Number(values[i]);
}

int CHs6533Profiledata::EqPresetIndex(int eqType) {
  // kUserEqualiser maps to 0, which GetEqValues and SetEqValues treat as no preset; 1 to 12 map to
  // themselves, and any other type falls back to preset 1, so 13 gives 1. Element 0 of
  // "EQHzValueInfo" is never used.
  if (eqType == kUserEqualiser) return 0;
  if (eqType >= 1 && eqType <= 12) return eqType;
  return 1;
}

std::vector<int> CHs6533Profiledata::GetEqValues(int eqType) {
  const int preset = EqPresetIndex(eqType);
  if (preset == 0) return {};
  Json::Value& presets = ArrayMember(WritableNode(), "EQHzValueInfo");
  return ReadOrCreateBands(ElementOf(presets, static_cast<size_t>(preset)));
}

void CHs6533Profiledata::SetEqValues(int eqType, const EqBandValues& values) {
  const int preset = EqPresetIndex(eqType);
  if (preset == 0) return;
  Json::Value& presets = ArrayMember(WritableNode(), "EQHzValueInfo");
  WriteBandValues(ElementOf(presets, static_cast<size_t>(preset)), values);
}

std::vector<std::string> CHs6533Profiledata::GetCustomEqNames() {
  std::vector<std::string> names;
  if (const Json::Value* list = Member(node_, "CustomEQNameInfo"); list != nullptr && list->isArray()) {
    names.reserve(list->size());
    for (const Json::Value& element : *list) names.push_back(StringOf(element, "Name"));
  }
  // Names are not cached; a non-string or missing "Name" comes back as StringOf gives it.
  return names;
}

void CHs6533Profiledata::SetCustomEqNames(const std::vector<std::string>& names) {
  Json::Value list(Json::arrayValue);
  for (const std::string& name : names) {
    Json::Value element(Json::objectValue);
    element["Name"] = Json::Value(name);
    list.append(std::move(element));
  }
  // The whole list is replaced, so fewer names shorten it.
  WritableNode()["CustomEQNameInfo"] = std::move(list);
}

std::vector<int> CHs6533Profiledata::GetCustomEqValues(int slot) {
  // A slot out of range returns an empty list and leaves node_ untouched.
  if (slot < 0 || slot >= kCustomEqSlotLimit) return {};
  Json::Value& slots = ArrayMember(WritableNode(), "CustomEQHzValueInfo");
  return ReadOrCreateBands(ElementOf(slots, static_cast<size_t>(slot)));
}

void CHs6533Profiledata::SetCustomEqValues(int slot, const EqBandValues& values) {
  if (slot < 0 || slot >= kCustomEqSlotLimit) return;
  Json::Value& slots = ArrayMember(WritableNode(), "CustomEQHzValueInfo");
  WriteBandValues(ElementOf(slots, static_cast<size_t>(slot)), values);
}

}  // namespace ririr
