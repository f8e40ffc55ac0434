// The profile data objects: each device object owns one. It holds the device
// node of the active profile as an in-memory JSON value, converts between
// that JSON and the packed records the device code sends, and writes the node
// back into the profile file.
//
// Every getter reads the node, refreshes the cached member and returns a
// copy; every setter updates the cached member and the node in memory only.
// Nothing reaches the disk until Save(). A null node makes every getter
// return its fallback; a setter on a null node creates the members it writes.
// Nothing here throws: members of the wrong type read as their fallback.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

#include "profile/profile_records.h"

namespace ririr {

// What the last LoadProfile did.
struct ProfileLoadReport {
  bool nodeFromProfile = false;  // the profile file held the device node
  bool nodeFromDefault = false;  // the node came from the default profile file
  bool wroteBack = false;        // the profile file was rewritten with the node
  std::string keptAsidePath;     // where an unusable profile file was moved, if it was
};

// The common part, used as it is for the mouse pad.
class CBasicProfiledata {
 public:
  // Upper bound of SetDeviceIndex: a device node lives in a small array.
  static constexpr int kLargestDeviceIndex = 255;

  CBasicProfiledata() = default;
  virtual ~CBasicProfiledata() = default;
  CBasicProfiledata(const CBasicProfiledata&) = default;
  CBasicProfiledata& operator=(const CBasicProfiledata&) = default;
  CBasicProfiledata(CBasicProfiledata&&) = default;
  CBasicProfiledata& operator=(CBasicProfiledata&&) = default;

  // Writes the node into the profile file (SaveDeviceNode with copies of the
  // node and the profile path). True when the file was written.
  virtual bool Save();
  // Reads the JSON file at `path` (a missing one gives an empty root), sets
  // root["Device"][deviceIndex] = value, keeps the other members and writes the
  // root back. A file that exists but cannot be used is kept aside first
  // (KeepFileAside); a file that cannot be read, or not be kept aside, is left
  // alone and false returned.
  virtual bool SaveDeviceNode(Json::Value value, std::string path);
  // Writes `value` as the whole content of `path`; true on success.
  virtual bool WriteFile(const Json::Value& value, const std::string& path);

  // Setup. The path setters ignore an empty path.
  void SetDefaultPath(const std::string& path);
  const std::string& GetDefaultPath() const { return defaultPath_; }
  void SetProfilePath(const std::string& path);
  const std::string& GetProfilePath() const { return profilePath_; }
  void SetLightConfigPath(const std::string& path);
  const std::string& GetLightConfigPath() const { return lightConfigPath_; }
  // 0 … kLargestDeviceIndex; other values are ignored.
  void SetDeviceIndex(int index);
  int GetDeviceIndex() const { return deviceIndex_; }

  // Reads the device node from the profile file at `path`. When the file has
  // none, the node of the default profile file (SetDefaultPath) is taken and
  // written into the profile file, whose other members stay. A profile file
  // that exists but is not usable JSON of the expected shape is kept aside
  // (renamed, see KeepFileAside) before it is rewritten. Returns a copy of the
  // node (null when neither file has one).
  Json::Value LoadProfile(const std::string& path);
  const ProfileLoadReport& LastLoadReport() const { return lastLoad_; }

  // Reads the lighting configuration file; its folder also holds the ".light"
  // files of the user effects. Returns a copy.
  Json::Value LoadLightConfig(const std::string& path);

  // A copy of the device node.
  Json::Value GetNode() const { return node_; }

  // "LightInfo". Fallback: all 14 bytes 0. Light and Speed are clamped to 0 … 4.
  LightInfoRecord GetLightInfo();
  void SetLightInfo(uint32_t word0, uint32_t word1, uint32_t word2, uint16_t word3);
  void SetLightInfo(const LightInfoRecord& record);

  // "AudioLightInfo". Fallback: all 0.
  void SetAudioLightInfo(uint32_t word0, uint32_t word1, uint8_t colorTypeFlags);
  AudioLightRecord GetAudioLightInfo();

  // "LightList": one slot per element; a null (or non-object) element is an
  // empty slot. Fallback: empty list. The setter writes null for slots whose
  // valid flag is 0 and replaces the whole array.
  std::vector<LightSlotRecord> GetLightList();
  void SetLightList(const std::vector<LightSlotRecord>& slots);

  // The steps of the user effect selected by SelectItem of the cached light
  // selection: "LightInfo"[deviceIndex][SelectItem]."Guid" of the lighting
  // configuration names the file Guid + ".light" beside it. Empty when no
  // configuration is loaded, the entry or file is missing, or the Guid is not
  // a plain file name.
  std::vector<CustomEffectStep> GetCustomEffect();

  // "KeyList": element i is key i (at most 65536 keys, the index is 16-bit).
  // Fallback: empty list. The setter writes only "Assignment" of element i for
  // every record i of the list; "DefaultAssignment" comes from the default
  // profile and is never written.
  std::vector<KeyRecord> GetKeyList();
  void SetKeyList(const std::vector<KeyRecord>& keys);

 protected:
  // The node made an object, for setters.
  Json::Value& WritableNode();

  std::string profilePath_;
  std::string defaultPath_;
  LightInfoRecord lightInfo_;
  AudioLightRecord audioLight_;
  std::vector<LightSlotRecord> lightSlots_;
  Json::Value node_;
  std::string lightConfigPath_;
  std::vector<CustomEffectStep> customEffect_;
  Json::Value lightConfig_;
  std::string lightConfigFolder_;
  std::vector<KeyRecord> keys_;
  int deviceIndex_ = 0;
  ProfileLoadReport lastLoad_;
};

class CMouseProfiledata : public CBasicProfiledata {
 public:
  // "DPIStages"."StageDPIs". The getter reads "StageActive" into the active
  // stage and merges: element j of the file overwrites cached stage j, or is
  // appended; cached stages beyond the file's count stay. Without the member
  // the cached stages are kept. The setter replaces the cached list and writes
  // the seven members of element i for every stage i (later elements stay).
  std::vector<DpiStageRecord> GetDpiStages();
  void SetDpiStages(const std::vector<DpiStageRecord>& stages);

  // "DPIStages"."StageActive"; a missing or non-int value keeps the cached one.
  int GetActiveStage();
  void SetActiveStage(int stage);

  // "SystemStages" and "ReportStages" (read only when "SystemStages" is
  // there); see SystemWords. Fallback: all 0.
  SystemWords GetMouseSystem();
  void SetMouseSystem(uint32_t word0, uint32_t word1, uint32_t word2);

  // "CorrectInfo". Fallback: empty list. The setter replaces the array.
  std::vector<CorrectionEntry> GetCorrectInfo();
  void SetCorrectInfo(const std::vector<CorrectionEntry>& entries);

 private:
  std::vector<DpiStageRecord> stages_;
  int activeStage_ = 0;
  SystemWords system_{};
  std::vector<CorrectionEntry> corrections_;
};

class CKeyboardProfiledata : public CBasicProfiledata {
 public:
  // Bounds of the custom light groups: at most this many groups and keys.
  static constexpr int kCustomLightGroupLimit = 256;
  static constexpr int kCustomLightKeyLimit = 512;

  // "SystemStages"; see SystemWords. Fallback: all 0.
  SystemWords GetKeyboardSystem();
  void SetKeyboardSystem(uint32_t word0, uint32_t word1, uint32_t word2);

  // "CustomLightMode"."LightColorInfo"[group][0 … count − 1]. A missing colour
  // (or member of one) is created as 0 in the node and returned as 0. A group
  // or count outside the bounds gives an empty list and touches nothing.
  std::vector<CustomKeyColour> GetCustomLight(int group, int count);
  void SetCustomLight(int group, const std::vector<CustomKeyColour>& colours);
  // "CustomLightMode"."CustomLightModeGroupIndex"; a missing or non-int
  // value keeps the cached one.
  void SetCustomLightGroup(int group);
  int GetCustomLightGroup();

 private:
  SystemWords system_{};
  std::vector<CustomKeyColour> customColours_;
  int customGroup_ = 0;
};

class CHs6533Profiledata : public CBasicProfiledata {
 public:
  // The user's own equaliser: its bands live in "CustomEQHzValueInfo".
  static constexpr int kUserEqualiser = 13;
  // Bound of the user equaliser slots.
  static constexpr int kCustomEqSlotLimit = 64;

  // "SystemSetStages". Fallback: all 0.
  HeadsetSystemValues GetHeadsetSystem();
  void SetHeadsetSystem(const HeadsetSystemValues& values);

  // "EQHzValueInfo"[preset][band]."value": preset 1 for eqType 0 (and any
  // value outside 1 … 13), eqType for 1 … 12. eqType 13 gives an empty list
  // and writes nothing. Missing values are created as 0.
  std::vector<int> GetEqValues(int eqType);
  void SetEqValues(int eqType, const EqBandValues& values);

  // "CustomEQNameInfo"[i]."Name". The setter replaces the whole array.
  std::vector<std::string> GetCustomEqNames();
  void SetCustomEqNames(const std::vector<std::string>& names);

  // "CustomEQHzValueInfo"[slot][band]."value"; missing values are created as
  // 0. A slot outside 0 … kCustomEqSlotLimit − 1 gives an empty list and
  // touches nothing.
  std::vector<int> GetCustomEqValues(int slot);
  void SetCustomEqValues(int slot, const EqBandValues& values);

  // The preset index that eqType addresses; 0 for the user equaliser.
  static int EqPresetIndex(int eqType);

 private:
  HeadsetSystemValues system_{};
};

}  // namespace ririr
