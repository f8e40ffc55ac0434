// The mouse's name lists (macros, effects) and what it writes from them:
// key tables and macro containers.
#include <algorithm>

#include "device/models/command_sequence.h"
#include "device_objects/models/mouse_device.h"
#include "keys/panel/key_set_control.h"
#include "lighting/effect_lists.h"
#include "lighting/light_kinds.h"
#include "macro/macro_container.h"
#include "macro/macro_files.h"
#include "platform/debug_log.h"

namespace ririr {

void CVantiroMouseDevice::RefreshNameLists() {
  const std::string folder = GetUserDataFolder();
  // Names by macro index: an entry that cannot be used keeps its place.
  macroNames_.assign(macro::ReadMacroGuids(folder).size(), std::string());
  for (const macro::MacroListEntry& entry : macro::ReadMacroList(folder)) {
    if (entry.position < macroNames_.size()) macroNames_[entry.position] = entry.name;
  }
  const lighting::EffectLists lists =
      lighting::ReadEffectLists(GetDefaultDataFolder() + lighting::kDefaultLightFileName, GetKindIndex());
  effects_ = lists.effects;
  areaEffectNames_ = lists.areaNames;
  userEffectNames_ = lighting::ReadUserEffectNames(folder + lighting::kUserLightFileName, GetKindIndex());
  FillPanelLists();
  // The buttons' labels name the macros they play.
  RefreshKeyLabels();
  // The macro combo was filled again: the key on show shows its macro again.
  if (CKeySetControlUI* keys = KeyPanel(); keys != nullptr && keys->IsVisible()) ShowKeyPanel();
}

std::optional<uint8_t> CVantiroMouseDevice::EffectCodeOf(int index) const {
  return lighting::EffectCode(effects_, lighting::kKindMouse, index);
}

std::optional<int> CVantiroMouseDevice::EffectIndexOf(uint8_t code) const {
  return lighting::EffectIndexOfCode(effects_, code);
}

std::vector<int> CVantiroMouseDevice::CollectUsedMacros() {
  std::vector<uint32_t> codes;
  for (const KeyRecord& key : keyAssignments_) codes.push_back(key.assignment);
  return mouse::CollectUsedMacros(codes, keySlots_, MacroCount());
}

size_t CVantiroMouseDevice::MacroCount() const { return macro::ReadMacroGuids(GetUserDataFolder()).size(); }

void CVantiroMouseDevice::RepairMacroKeys() {
  RefreshNameLists();
  bool changed = false;
  for (KeyRecord& key : keyAssignments_) {
    const uint8_t type = AssignmentType(key.assignment);
    if ((type == 0x70 || type == 0x71) && AssignmentParam1(key.assignment) >= macroNames_.size()) {
      key.assignment = key.defaultAssignment;
      changed = true;
    }
  }
  if (!changed) return;
  profile_.SetKeyList(keyAssignments_);
  SaveProfile();
  ShowKeyPanel();
  RefreshKeyLabels();
}

int CVantiroMouseDevice::WriteKeyAssignments(int tableNumber, const std::vector<uint32_t>& assignments) {
  CDeviceChannel& channel = CommandChannel();
  int result = kResultNoResponse;
  // The buttons are laid over the mouse's own table: without it (its first
  // read failed) it is read now, and without it nothing is written, since a
  // table of zeros would take every button's function away.
  if (IsChannelUsable() && (keyTableRead_ || ReadDeviceMemory())) {
    std::array<uint8_t, kDeviceInfoSize> info{};
    result = channel.CmdReadInfo(info.data());
    if (result == kResultSuccess) {
      const mouse::MouseInfo fresh = mouse::ParseInfo(info);
      std::vector<uint32_t> defaults;
      for (const KeyRecord& key : keyAssignments_) defaults.push_back(key.defaultAssignment);
      const size_t macroCount = MacroCount();
      const std::vector<uint8_t> image =
          mouse::BuildKeyTable(keyTable_, fresh.keySlots, keySlots_, assignments, defaults, macroCount);
      result = RunCommandSequence(channel, {[&image, tableNumber](CDeviceChannel& c) {
                                    if (c.SetDataLength(static_cast<int>(image.size())) != 1) {
                                      return kResultInvalidArgument;
                                    }
                                    return c.CmdWriteKeyTable(tableNumber, image.data(), image.size());
                                  }});
      // What the mouse now holds is what the next write starts from.
      if (result == kResultSuccess) keyTable_ = image;
    }
  }
  ReportWrite("key table", result == kResultSuccess ? WriteOutcome::kReached : WriteOutcome::kFailed);
  return result;
}

int CVantiroMouseDevice::WriteMacros(const std::vector<int>& macroIndexes) {
  if (macroIndexes.empty() || MacroCount() == 0) return 0;
  CDeviceChannel& channel = CommandChannel();
  // Failures are negative: 0 is this operation's success.
  const auto failed = [this](int result) {
    ReportWrite("macros", WriteOutcome::kFailed);
    return result < 0 ? result : kResultWriteFailed;
  };
  if (!IsChannelUsable()) return failed(kResultNoResponse);
  std::array<uint8_t, kDeviceInfoSize> info{};
  const int read = channel.CmdReadInfo(info.data());
  if (read != kResultSuccess) return failed(read);
  const mouse::MouseInfo fresh = mouse::ParseInfo(info);
  const std::vector<macro::MacroRecord> records = macro::LoadMacroRecords(GetUserDataFolder(), macroIndexes);
  const size_t length = macro::ContainerLength(records);
  const size_t capacity = fresh.MacroCapacity();
  if (length > capacity) {
    const size_t excess = macro::MacroOverflowCount(length, capacity);
    DebugLogF("鼠标：宏太大 %zu > %zu", length, capacity);
    const int count = static_cast<int>(std::min<size_t>(excess, 0x7FFFFFFF));
    TellMacrosTooLarge(count);
    return count;
  }
  const std::optional<std::vector<uint8_t>> container = macro::BuildMacroContainer(records);
  if (!container) return failed(kResultInvalidArgument);
  const int result = RunCommandSequence(channel, {[&container](CDeviceChannel& c) {
                                          return c.CmdWriteMacros(container->data(), container->size());
                                        }});
  if (result != kResultSuccess) return failed(result);
  ReportWrite("macros", WriteOutcome::kReached);
  return 0;
}

}  // namespace ririr
