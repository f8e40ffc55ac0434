// The mouse with its lighting and key-assignment panels: what the panels
// show, and what their notifications change in the profile and the mouse.
#include <algorithm>

#include "device_objects/models/mouse_device.h"
#include "keys/key_model.h"
#include "keys/key_tables.h"
#include "keys/panel/key_set_control.h"
#include "lighting/light_kinds.h"
#include "lighting/panel/light_control.h"
#include "macro/macro_files.h"
#include "macro/panel/macro_control.h"
#include "profile/panel/device_profile.h"
#include "platform/debug_log.h"
#include "profile/indexed_name.h"
#include "controls/device_key_button.h"
#include "ui/button.h"
#include "ui/combo.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace ririr {
namespace {

// Upper bound of the speed slider, passed to FillEffects and used to clamp the speed handler, so
// stored speeds lie in 0..4.
constexpr int kMouseSpeedMax = 4;

}  // namespace

// nullptr when the light panel is absent or is not a CLightControlUI; every caller checks for that
// before use.
CLightControlUI* CVantiroMouseDevice::LightPanel() const { return qobject_cast<CLightControlUI*>(GetLightPanel()); }

// nullptr when keyPanel_ holds no CKeySetControlUI; callers check before use.
CKeySetControlUI* CVantiroMouseDevice::KeyPanel() const { return qobject_cast<CKeySetControlUI*>(keyPanel_.data()); }

void CVantiroMouseDevice::BindPanels() {
  // The profile panel makes the list on first use; its active profile is
  // the one this mouse loads.
  if (auto* profiles = qobject_cast<CDeviceProfileUI*>(Find("DeviceProfileItem"))) {
    // Kind and folders are set before InitProfileList so that the list is built from this mouse's
    // folders.
    profiles->SetDeviceKind(kProfileKindMouse);
    profiles->SetFolders(GetUserDataFolder(), GetDefaultProfileFile());
    profiles->InitProfileList();
    profiles->SelectOptionTab(1);
    // An empty id leaves the mouse's profile name as it was.
    if (!profiles->GetCurrentProfileId().empty()) SetProfileName(profiles->GetCurrentProfileId());
  }
  if (CLightControlUI* light = LightPanel()) light->SetKind(lighting::kKindMouse);
  if (CKeySetControlUI* keys = KeyPanel()) {
    keys->BindControls();
    keys->SetDeviceKind(lighting::kKindMouse);
    // Starts hidden; ShowKeyPanel makes it visible only for a selected key that has an assignment
    // record.
    keys->SetVisible(false);
  }
  // The macro panel lists the macros of the mouse's data folder.
  if (auto* macros = qobject_cast<CMacroControlUI*>(Find("MacroControlItem"))) {
    macros->BindControls();
    macros->SetMacroFolder(GetUserDataFolder());
    macros->InitMacroList();
  }
}

void CVantiroMouseDevice::ReloadMacroPanel() {
  auto* macros = qobject_cast<CMacroControlUI*>(Find("MacroControlItem"));
  // Nothing is rebuilt while the panel is recording, or when there is no macro panel.
  if (macros == nullptr || macros->IsRecording()) return;
  // The list is shown again only when the files changed since the page was
  // built (another program, a copy from a backup): a selection and unsaved
  // rows survive a reconnection.
  std::vector<std::string> names;
  for (const macro::MacroListEntry& entry : macro::ReadMacroList(GetUserDataFolder())) names.push_back(entry.name);
  // Vector comparison looks at size and order, so the same names in another order also rebuild the
  // list.
  if (names != macros->GetMacroNames()) macros->InitMacroList();
}

// Names and visibility flags are parallel vectors: entry i of each comes from effects_[i], so the
// combo's positions follow effects_.
void CVantiroMouseDevice::FillPanelLists() {
  if (CLightControlUI* light = LightPanel()) {
    std::vector<std::string> names;
    std::vector<bool> visible;
    for (const lighting::LightEffect& effect : effects_) {
      names.push_back(effect.name);
      visible.push_back(effect.visible);
    }
    light->FillEffects(names, visible, lighting::LargestBrightness(lighting::kKindMouse), kMouseSpeedMax);
  }
  // macroNames_ is indexed by macro position, with empty strings where an entry could not be used,
  // so combo positions match macro indexes.
  if (CKeySetControlUI* keys = KeyPanel()) keys->SetMacroNames(macroNames_);
}

void CVantiroMouseDevice::SetSameModeAllowed(bool allowed) {
  if (CLightControlUI* light = LightPanel()) light->SetSameModeAllowed(allowed);
}

void CVantiroMouseDevice::ShowLightPanel() {
  // The panel shows the profile's stored lighting, not its own last state.
  if (CLightControlUI* light = LightPanel()) light->ShowSelection(profile_.GetLightInfo());
}

std::optional<LightInfoRecord> CVantiroMouseDevice::GetLightSelection() { return profile_.GetLightInfo(); }

void CVantiroMouseDevice::ApplyLightSelection(const LightInfoRecord& record) {
  ApplyLightChange(record, true);
  // Shown again after the change so that the panel matches the record that was stored.
  ShowLightPanel();
}

void CVantiroMouseDevice::ApplyLightChange(const LightInfoRecord& record, bool leaveSync) {
  // Every panel handler passes true, so any manual change clears the channel's light
  // synchronisation.
  if (leaveSync) CommandChannel().SetLightSynced(false);
  // Loaded before the record goes in, so that the save cannot load it away.
  EnsureProfileLoaded();
  profile_.SetLightInfo(record);
  SaveProfile();
  ApplyProfile();
  const auto [width, height] = ScreenSize();
  // The settings block is sent after each lighting change, with the current screen size.
  WriteSettings(0, 0, 1, width, height);
}

bool CVantiroMouseDevice::HandleLightPanelNotify(TNotifyUI& msg) {
  CLightControlUI* panel = LightPanel();
  if (panel == nullptr || msg.pSender == nullptr) return false;
  // Returns true when the message belonged to the light panel, even if it was ignored, and false
  // otherwise so that other handlers can take it.
  if (!profileLoaded_) {
    // Before the first load the panel does not show the profile's lighting:
    // it is shown now, and the change is not taken.
    LoadProfile();
    RefreshPages();
    return true;
  }
  const std::string name = msg.pSender->GetName();
  const std::string& type = msg.sType;
  // Starts from the stored record, so each control changes only its own field and the rest are
  // written back unchanged.
  LightInfoRecord record = profile_.GetLightInfo();
  // Splits ARGB into bytes: 0xFF3366CC gives red 0x33, green 0x66 and blue 0xCC, and the alpha is
  // dropped. A single picked colour turns multi-colour off.
  const auto takeColour = [&record](uint32_t argb) {
    record.red = static_cast<uint8_t>(argb >> 16);
    record.green = static_cast<uint8_t>(argb >> 8);
    record.blue = static_cast<uint8_t>(argb);
    record.multiColor = 0;
  };
  if (type == "itemselect" && NameEquals(name, "light_combo_modeSelect")) {
    const int index = panel->GetModeIndex();
    // A negative index means no mode is selected: the message is consumed and nothing changes.
    if (index < 0) return true;
    record.selectItem = static_cast<uint8_t>(index);
    panel->ApplyLayout(lighting::kKindMouse, index);
    ApplyLightChange(record, true);
    return true;
  }
  if (type == "valuechanged" && NameEquals(name, "deng_light_slider")) {
    // The brightness is kept within 0..LargestBrightness for the mouse: a value above the top is
    // stored as the top, and a negative value as 0.
    record.light = static_cast<uint8_t>(std::clamp(panel->GetBrightness(), 0, static_cast<int>(lighting::LargestBrightness(lighting::kKindMouse))));
    ApplyLightChange(record, true);
    return true;
  }
  if (type == "valuechanged" && NameEquals(name, "deng_speed_slider")) {
    // With the maximum of 4, a slider value of 6 is stored as 4, and -1 as 0.
    record.speed = static_cast<uint8_t>(std::clamp(panel->GetSpeed(), 0, kMouseSpeedMax));
    ApplyLightChange(record, true);
    return true;
  }
  if (type == "selectchanged" && (NameEquals(name, "deng_FXL_check") || NameEquals(name, "deng_FXR_check"))) {
    // The pair sends one change for each box; the one turned on tells.
    auto* box = qobject_cast<COptionUI*>(msg.pSender);
    // The event of the box being turned off is consumed without a change, so each pair of events
    // applies only once.
    if (box == nullptr || !box->IsSelected()) return true;
    // 1 for the left box, 0 for the right.
    record.fx = NameEquals(name, "deng_FXL_check") ? 1 : 0;
    ApplyLightChange(record, true);
    return true;
  }
  if (type == "selectchanged" && NameEquals(name, "deng_7color_check")) {
    record.multiColor = panel->GetMultiColor() != 0 ? 1 : 0;
    ApplyLightChange(record, true);
    return true;
  }
  if (type == "killfocus" &&
      (NameEquals(name, "deng_edit_R") || NameEquals(name, "deng_edit_G") || NameEquals(name, "deng_edit_B"))) {
    // Any name that is not the R or G edit falls to blue.
    const LightColourComponent component = NameEquals(name, "deng_edit_R")   ? LightColourComponent::kRed
                                           : NameEquals(name, "deng_edit_G") ? LightColourComponent::kGreen
                                                                             : LightColourComponent::kBlue;
    const uint8_t value = panel->ReadColourEdit(component);
    if (component == LightColourComponent::kRed) record.red = value;
    if (component == LightColourComponent::kGreen) record.green = value;
    if (component == LightColourComponent::kBlue) record.blue = value;
    record.multiColor = 0;
    // The edited colour is shown as opaque: red 0x12, green 0x34 and blue 0x56 give 0xFF123456.
    panel->ShowEditedColour(0xFF000000U | static_cast<uint32_t>(record.red) << 16 |
                            static_cast<uint32_t>(record.green) << 8 | record.blue);
    ApplyLightChange(record, true);
    return true;
  }
  if (type == "colorchanged" && NameEquals(name, "deng_Color_Pallet")) {
    const uint32_t argb = panel->GetPaletteColour();
    takeColour(argb);
    panel->ShowPickedColour(argb);
    ApplyLightChange(record, true);
    return true;
  }
  if (type == "click") {
    const std::optional<IndexedName> split = SplitIndexedName(name);
    // Only clicks whose name splits into the prefix color_option_ and a non-negative index pick a
    // preset; other clicks fall through to false.
    if (split && NameEquals(split->prefix, "color_option_") && split->index >= 0) {
      const uint32_t argb = panel->PresetColour(split->index);
      takeColour(argb);
      panel->ShowPickedColour(argb);
      ApplyLightChange(record, true);
      return true;
    }
  }
  return false;
}

// --- keys

void CVantiroMouseDevice::SelectKey(int index) {
  CVantiroUSBDevice::SelectKey(index);
  // After the base class records the selection, the panel switches to the new key or hides itself.
  ShowKeyPanel();
}

void CVantiroMouseDevice::ShowKeyPanel() {
  CKeySetControlUI* panel = KeyPanel();
  if (panel == nullptr) return;
  const int key = GetSelectedKey();
  // No selection (-1), or an index at or past the end of keyAssignments_, hides the panel rather
  // than showing a stale key.
  if (key < 0 || static_cast<size_t>(key) >= keyAssignments_.size()) {
    panel->SetVisible(false);
    return;
  }
  panel->SetVisible(true);
  panel->ShowKey(keyAssignments_[static_cast<size_t>(key)]);
}

void CVantiroMouseDevice::StoreKeyCode(const AssignmentRecord& record) {
  const int key = GetSelectedKey();
  // An invalid selection drops the code silently.
  if (key < 0 || static_cast<size_t>(key) >= keyAssignments_.size()) return;
  keyAssignments_[static_cast<size_t>(key)].assignment = record.code.ToJson();
  profile_.SetKeyList(keyAssignments_);
  // Only the profile and the labels change here; the mouse itself is written by WriteWholeProfile.
  SaveProfile();
  RefreshKeyLabels();
}

bool CVantiroMouseDevice::SetKeyList(const std::vector<KeyRecord>& keys) {
  EnsureProfileLoaded();
  keyAssignments_ = keys;
  profile_.SetKeyList(keyAssignments_);
  // Saved through profile_.Save directly so that its success can be returned to the caller; a
  // failure is logged, and the in-memory list and labels are updated anyway.
  const bool saved = profile_.Save();
  if (!saved) DebugLog("mouse: the profile could not be saved");
  RefreshKeyLabels();
  // The panel is refreshed only when it is already showing, so a hidden panel stays hidden.
  if (CKeySetControlUI* panel = KeyPanel(); panel != nullptr && panel->IsVisible()) ShowKeyPanel();
  return saved;
}

void CVantiroMouseDevice::SetKeyPanelLocked(bool locked) {
  if (CKeySetControlUI* panel = KeyPanel()) panel->SetEnabled(!locked);
}

// Each button's own tooltip is cached and the label is added to the cached text, so repeated calls
// give "Own: label" and never "Own: label: label".
void CVantiroMouseDevice::RefreshKeyLabels() {
  const auto translate = [](std::string_view key) { return CResourceManager::Instance().Text(std::string(key)); };
  // The cache is rebuilt only when the key count differs from the cache size; otherwise the
  // original tooltips are kept.
  if (keyTooltips_.size() != static_cast<size_t>(GetKeyCount())) {
    keyTooltips_.assign(static_cast<size_t>(GetKeyCount()), std::string());
    for (int i = 0; i < GetKeyCount(); ++i) {
      if (CControlUI* button = GetKeyButton(i)) keyTooltips_[static_cast<size_t>(i)] = button->GetToolTip();
    }
  }
  for (int i = 0; i < GetKeyCount(); ++i) {
    CControlUI* button = GetKeyButton(i);
    if (button == nullptr) continue;
    const std::string& own = keyTooltips_[static_cast<size_t>(i)];
    // Buttons past the end of the assignment list get back their own tooltip.
    if (static_cast<size_t>(i) >= keyAssignments_.size()) {
      button->SetToolTip(own);
      continue;
    }
    const KeyRecord& key = keyAssignments_[static_cast<size_t>(i)];
    // Macro assignments are labelled through macroNames_, and text keys are translated by the
    // resource manager.
    const std::string label = CodeLabel(AssignmentCode::FromJson(key.assignment), macroNames_).Display(translate);
    // The tool tip names the button and what it does now.
    button->SetToolTip(label.empty() ? own : own + ": " + label);
    if (auto* keyButton = qobject_cast<CDeviceKeyButtonUI*>(button)) {
      // The set-key image is shown only for keys whose assignment differs from their default.
      keyButton->SetKeySetImageHidden(key.assignment == key.defaultAssignment);
    }
  }
}

void CVantiroMouseDevice::WriteWholeProfile() {
  const auto [width, height] = ScreenSize();
  // The macros go first: a key table whose buttons name macros the mouse
  // does not hold would play whatever its old container holds. Macros that
  // do not fit leave the key table as the mouse has it; the settings block
  // goes out either way. Each write tells its own outcome.
  const int macros = WriteMacros(CollectUsedMacros());
  // WriteMacros gives a negative value on failure, so nothing more is written.
  if (macros < 0) return;
  // With 0 (macros written, or none to write) key table 0 is written, and its failure stops the
  // settings. A positive count, meaning the macros were too large, skips straight to the settings.
  if (macros == 0 && WriteCurrentKeyAssignments(0) != kResultSuccess) return;
  WriteSettings(0, 0, 1, width, height);
}

bool CVantiroMouseDevice::HandleKeyPanelNotify(TNotifyUI& msg) {
  CKeySetControlUI* panel = KeyPanel();
  if (panel == nullptr || msg.pSender == nullptr) return false;
  const std::string name = msg.pSender->GetName();
  const std::string& type = msg.sType;
  // Stores the code the panel currently holds for the selected key and enables the panel's
  // buttons.
  const auto save = [this, panel] {
    StoreKeyCode(panel->ReadCode());
    panel->EnableButtons(true);
  };
  if (type == "click") {
    if (NameEquals(name, "key_butt_keysave")) {
      save();
    } else if (NameEquals(name, "key_butt_keydefalut")) {
      // Only shows the default; it is stored when saved or when a later change triggers a save.
      panel->ShowDefault();
    } else if (NameEquals(name, "key_butt_keycancel")) {
      panel->ShowCurrent();
      panel->EnableButtons(false);
    } else if (NameEquals(name, "key_butt_prosave")) {
      WriteWholeProfile();
      panel->EnableButtons(false);
    } else {
      return false;
    }
    return true;
  }
  // A selection in any keyset_ combo is stored at once; the category and run-mode combos first
  // update the panel.
  if (type == "itemselect" && name.starts_with("keyset_")) {
    if (NameEquals(name, "keyset_function_combo")) panel->OnCategoryChosen();
    if (NameEquals(name, "keyset_macro_over_combo")) {
      if (auto* combo = qobject_cast<CComboUI*>(msg.pSender)) panel->OnRunModeChosen(combo->GetCurSel());
    }
    save();
    return true;
  }
  if (type == "selectchanged") {
    const std::optional<IndexedName> split = SplitIndexedName(name);
    // Option changes that are not key_ComBox_check_ options are left to other handlers.
    if (!split || !NameEquals(split->prefix, "key_ComBox_check_")) return false;
    auto* option = qobject_cast<COptionUI*>(msg.pSender);
    if (option == nullptr || !option->IsSelected()) return true;
    // The code is stored only when OnModifierOption reports true.
    if (panel->OnModifierOption(split->index)) save();
    return true;
  }
  // Leaving any keyset_ field stores its value, except the keyboard text edit.
  if (type == "killfocus" && name.starts_with("keyset_") && !NameEquals(name, "keyset_keyboard_text_edit")) {
    save();
    return true;
  }
  return false;
}

bool CVantiroMouseDevice::CaptureKey(uint32_t scanCode, bool extended) {
  CKeySetControlUI* panel = KeyPanel();
  // False when there is no panel, no selected key, or the panel does not take the key; nothing is
  // stored in those cases.
  if (panel == nullptr || GetSelectedKey() < 0 || !panel->CaptureKey(scanCode, extended)) return false;
  StoreKeyCode(panel->GetCurrentRecord());
  panel->EnableButtons(true);
  return true;
}

}  // namespace ririr
