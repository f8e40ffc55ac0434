/*
 * Implements the mouse as a device object. It binds the mouse's page controls and picture zones,
 * loads and saves its JSON profile, reads the mouse's info and key table over the command channel,
 * writes a settings block into on-board memory, and steps the wave, chase and reactive lighting
 * effects for the light thread. Settings flow from the profile (LoadProfile) into keyAssignments_,
 * dpiStages_ and systemSettings_, and from there onto the pages (RefreshPages). A page change goes
 * the other way through HandlePageNotify into those members and the profile, then SaveProfile, and
 * for some changes WriteSettings. profileLoaded_ enforces that order: saves, light changes and
 * page changes force a load first.
 */
#include "device_objects/models/mouse_device.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <random>

#include "device/models/command_sequence.h"
#include "device_objects/device_manager.h"
#include "lighting/light_kinds.h"
#include "platform/debug_log.h"
#include "platform/number_text.h"
#include "profile/json_access.h"
#include "profile/json_file.h"
#include "profile/indexed_name.h"
#include "ui/button.h"
#include "ui/container.h"
#include "ui/edit.h"
#include "ui/paint_manager.h"
#include "ui/slider.h"

namespace ririr {
namespace {

// Cast to int once, since the page code indexes stages with int.
constexpr int kStageCount = static_cast<int>(mouse::kStageCount);
constexpr size_t kMouseZones = 15;
constexpr size_t kZoneGroups = 7;
// ShowStageValue gives the active stage's slider the first thumb and every other stage's slider
// the second.
constexpr const char* kActiveThumb = "Control/SliderBar1_Thumb.png";
constexpr const char* kOtherThumb = "Control/SliderBar2_Thumb.png";
// Settings blocks go to on-board profile 0, first byte 0, flag 1.
constexpr int kProfileSlot = 0;
constexpr const char* kFirstProfileName = "profile1";

// The zones of the seven groups of the wave and chase effects.
constexpr std::array<std::array<int, 3>, kZoneGroups> kZoneGroupsOf = {{
    {0, 13, -1}, {1, 12, -1}, {2, 11, -1}, {3, 10, -1}, {4, 9, -1}, {5, 8, -1}, {6, 14, 7},
}};

// Brightness of the single-colour wave: 48 rising values, then the same falling.
constexpr std::array<uint8_t, 48> kWaveRise = {22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,
                                               61,  65,  69,  73,  77,  81,  85,  89,  94,  99,  104, 109,
                                               114, 119, 124, 129, 134, 140, 146, 152, 158, 164, 170, 176,
                                               182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};

// The index wraps to 0..95. The first 48 positions read the table forward and the next 48 read it
// backward. For example, 47 and 48 both give kWaveRise[47], 95 gives kWaveRise[0], and 96 wraps
// back to kWaveRise[0].
uint8_t WaveWeight(size_t index) {
  index %= 2 * kWaveRise.size();
  return index < kWaveRise.size() ? kWaveRise[index] : kWaveRise[2 * kWaveRise.size() - 1 - index];
}

// The weight acts as a fraction of 256, so even 255 stays just below the full level. For example,
// level 200 with weight 128 gives 100, and with weight 255 it gives 199.
uint8_t LevelScaled(uint8_t level, uint8_t weight) { return static_cast<uint8_t>(level * weight / 256); }

// Typed numbers are kept far below int's range.
constexpr int64_t kLargestTyped = 1000000;

int ParseNumber(std::string_view text) { return static_cast<int>(ParseLeadingInteger(text, kLargestTyped)); }

// The colour 0xFFRRGGBB of a stage.
uint32_t StageArgb(const DpiStageRecord& stage) {
  // Alpha is always full. For example, red 0x12, green 0x34 and blue 0x56 give 0xFF123456.
  return 0xFF000000U | static_cast<uint32_t>(stage.red) << 16 | static_cast<uint32_t>(stage.green) << 8 | stage.blue;
}

// A function-local static shared by every mouse object. It stays empty until SetColourChooser
// fills it, and while it is empty PickStageColour opens the Qt colour dialog instead.
CVantiroMouseDevice::ColourChooser& StageColourChooser() {
  static CVantiroMouseDevice::ColourChooser chooser;
  return chooser;
}

}  // namespace

// Replaces the chooser for all mouse objects at once; an empty chooser brings back the dialog.
void CVantiroMouseDevice::SetColourChooser(ColourChooser chooser) { StageColourChooser() = std::move(chooser); }

CVantiroMouseDevice::CVantiroMouseDevice(std::shared_ptr<IHidBackend> backend, QWidget* parent)
    : CVantiroUSBDevice(std::move(backend), parent) {
  // Every key slot reads as kNoSlot until ReadDeviceMemory resolves the slots.
  keySlots_.fill(mouse::kNoSlot);
}

// The threads are stopped here, while the mouse's own members and overrides still exist, since the
// light thread's steps call into them.
CVantiroMouseDevice::~CVantiroMouseDevice() { StopThreads(); }

std::string CVantiroMouseDevice::GetClass() const { return "VantiroMouseDevice"; }

// Answers its own class name with itself and hands every other name to the base class.
CControlUI* CVantiroMouseDevice::GetInterface(std::string_view name) {
  if (NameEquals(name, "VantiroMouseDevice")) return this;
  return CVantiroUSBDevice::GetInterface(name);
}

CControlUI* CVantiroMouseDevice::Find(std::string_view name) const {
  return CPaintManagerUI::FindSubControlByName(const_cast<CVantiroMouseDevice*>(this), name);
}

// For example, ("DPI_slider_", 2) looks up "DPI_slider_2".
CControlUI* CVantiroMouseDevice::FindNumbered(std::string_view prefix, int index) const {
  return Find(std::string(prefix) + std::to_string(index));
}

CSliderUI* CVantiroMouseDevice::StageSlider(int stage) const {
  return qobject_cast<CSliderUI*>(FindNumbered("DPI_slider_", stage));
}

// Computed on the first call only, so later screen changes are not seen. The logical size is
// scaled by the pixel ratio, so 1280x720 at ratio 1.5 gives 1920x1080. With no primary screen the
// result is 1920x1080.
std::pair<int, int> CVantiroMouseDevice::ScreenSize() {
  // Measured once: the size of the primary screen in device pixels.
  static const std::pair<int, int> size = [] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return std::pair<int, int>{1920, 1080};
    const QSize logical = screen->size();
    const qreal ratio = screen->devicePixelRatio();
    return std::pair<int, int>{static_cast<int>(logical.width() * ratio), static_cast<int>(logical.height() * ratio)};
  }();
  return size;
}

// --- binding

void CVantiroMouseDevice::BindDeviceControls() {
  // The zone array is reset on every bind, so pointers from an earlier bind do not survive it. Of
  // the picture's children, only "logo" and "light_0_N" with N from 0 to 14 are kept; every other
  // name is ignored.
  CVantiroUSBDevice::BindDeviceControls();
  secondLightButtons_.assign(kMouseZones, nullptr);
  logoButton_ = nullptr;
  auto* picture = dynamic_cast<CContainerUI*>(GetSelectPanel());
  if (picture != nullptr) {
    for (int i = 0; i < picture->GetCount(); ++i) {
      CControlUI* child = picture->GetItemAt(i);
      if (child == nullptr) continue;
      if (NameEquals(child->GetName(), "logo")) {
        logoButton_ = child;
        continue;
      }
      const std::optional<IndexedName> split = SplitIndexedName(child->GetName());
      if (split && NameEquals(split->prefix, "light_0_") && split->index >= 0 &&
          static_cast<size_t>(split->index) < kMouseZones) {
        secondLightButtons_[static_cast<size_t>(split->index)] = child;
      }
    }
  }
  SetLightPanel(Find("LightControlItem"));
  keyPanel_ = Find("KeySetControlItem");
  // ShowDpiLimits runs last, so typing stays off until the key table has been read.
  BindPanels();
  RefreshNameLists();
  ShowDpiLimits();
}

// Button i shows zone i's colour. The logo shows the zone that GetExtra names and is skipped when
// that value is negative; hidden buttons are not drawn.
void CVantiroMouseDevice::DrawExtraZoneButtons() {
  for (size_t i = 0; i < secondLightButtons_.size(); ++i) {
    CControlUI* button = secondLightButtons_[i].data();
    if (button != nullptr && button->IsVisible()) DrawLightButton(button, LightEngine().GetZoneColour(i));
  }
  const int32_t logoZone = GetExtra();
  if (logoButton_ != nullptr && logoZone >= 0 && logoButton_->IsVisible()) {
    DrawLightButton(logoButton_.data(), LightEngine().GetZoneColour(static_cast<size_t>(logoZone)));
  }
}

// --- profile

void CVantiroMouseDevice::SetProfilePaths() {
  // For example, with no profile name chosen the path is the user data folder plus
  // "profile1.Json".
  const std::string folder = GetUserDataFolder();
  // Until a profile is chosen the mouse keeps its settings in the first one.
  const std::string name = GetProfileName().empty() ? std::string(kFirstProfileName) : GetProfileName();
  profile_.SetDefaultPath(GetDefaultProfileFile());
  profile_.SetProfilePath(folder + name + ".Json");
  profile_.SetLightConfigPath(folder + GetLightName() + ".config");
}

std::string CVantiroMouseDevice::GetProfilePath() const { return profile_.GetProfilePath(); }

void CVantiroMouseDevice::SaveProfile() {
  // A change before the first load lands in the whole profile, never in a
  // file that would then hold only that change.
  EnsureProfileLoaded();
  if (!profile_.Save()) DebugLog("鼠标：配置文件保存失败");
}

// The base class sets the kind index first; the profile's device index is then forced back to 0.
void CVantiroMouseDevice::SetKindIndex(int index) {
  CVantiroUSBDevice::SetKindIndex(index);
  // The mouse's node is always the first element of the profile's devices.
  profile_.SetDeviceIndex(0);
}

void CVantiroMouseDevice::EnsureProfileLoaded() {
  if (!profileLoaded_) LoadProfile();
}

// The flag is set before loading, so any EnsureProfileLoaded reached during the load does not
// start a second one. The profile file's keys, DPI stages and system words replace the members,
// and then the lighting is applied.
void CVantiroMouseDevice::LoadProfile() {
  profileLoaded_ = true;
  SetProfilePaths();
  profile_.LoadProfile(profile_.GetProfilePath());
  keyAssignments_ = profile_.GetKeyList();
  dpiStages_ = profile_.GetDpiStages();
  systemSettings_ = profile_.GetMouseSystem();
  ApplyProfile();
}

// EnsureProfileLoaded sets the profile paths first. The default file's values then replace the
// members and are saved, so they become the user's profile, and the pages show them.
void CVantiroMouseDevice::LoadDefaultProfile() {
  EnsureProfileLoaded();
  profile_.LoadProfile(GetDefaultProfileFile());
  keyAssignments_ = profile_.GetKeyList();
  dpiStages_ = profile_.GetDpiStages();
  systemSettings_ = profile_.GetMouseSystem();
  ApplyProfile();
  SaveProfile();
  RefreshPages();
}

// Brightness is capped at the mouse's largest level. When the mode changes, the reactive state is
// cleared and the ring restarts with only its first entry set, so the new effect does not inherit
// the old one's state.
void CVantiroMouseDevice::TakeLightFromProfile() {
  const LightInfoRecord record = profile_.GetLightInfo();
  LightSettings settings = LightEngine().GetSettings();
  const uint8_t oldMode = settings.mode;
  settings.mode = record.selectItem;
  settings.brightness = std::min<uint8_t>(record.light, lighting::LargestBrightness(lighting::kKindMouse));
  settings.speed = record.speed;
  settings.direction = record.fx;
  settings.colourful = record.multiColor;
  settings.red = record.red;
  settings.green = record.green;
  settings.blue = record.blue;
  LightEngine().SetSettings(settings);
  if (settings.mode != oldMode) {
    ClearReactiveState();
    std::array<uint8_t, kRingLength> ring{};
    ring[0] = 1;
    LightEngine().SetRing(ring);
  }
}

// The stored record is read first, so any fields not set here keep their values.
void CVantiroMouseDevice::StoreLightInProfile() {
  const LightSettings settings = LightEngine().GetSettings();
  LightInfoRecord record = profile_.GetLightInfo();
  record.selectItem = settings.mode;
  record.light = settings.brightness;
  record.speed = settings.speed;
  record.fx = settings.direction;
  record.multiColor = settings.colourful;
  record.red = settings.red;
  record.green = settings.green;
  record.blue = settings.blue;
  profile_.SetLightInfo(record);
}

void CVantiroMouseDevice::ApplyProfile() {
  // The mouse neither lays per-zone slots over its zones nor plays user
  // effects: its lighting is the selection alone.
  TakeLightFromProfile();
  WakeLightFrames();
}

// The load comes before the change, so a first load cannot later overwrite the new light settings
// with the file's values.
void CVantiroMouseDevice::SetLightSettings(uint32_t word0, uint32_t word1, uint32_t word2, uint16_t half3) {
  EnsureProfileLoaded();
  CVantiroUSBDevice::SetLightSettings(word0, word1, word2, half3);
  StoreLightInProfile();
}

// --- becoming usable

bool CVantiroMouseDevice::IsChannelUsable() {
  CDeviceChannel& channel = CommandChannel();
  return channel.Opened() && PassesOnlineCheck(channel);
}

// Gives 1 only for a wireless channel that is open and online; a cable connection gives 0.
int CVantiroMouseDevice::IsDeviceOnline() {
  CDeviceChannel& channel = CommandChannel();
  return channel.Opened() && channel.Wireless() && channel.IsOnline() ? 1 : 0;
}

std::string CVantiroMouseDevice::KeptSlotsPath() const { return GetUserDataFolder() + "KeySlots.json"; }

// Runs two steps in order; the second uses what the first read. The slot count is info[5] capped
// at kMaxKeySlots, and the data length is 3 bytes per slot, so info[5] = 20 asks for 60 bytes. If
// SetDataLength does not return 1, the sequence stops with an invalid-argument result. On any
// failure no member changes.
bool CVantiroMouseDevice::ReadDeviceMemory() {
  CDeviceChannel& channel = CommandChannel();
  if (!channel.Opened()) return false;
  std::array<uint8_t, kDeviceInfoSize> info{};
  std::vector<uint8_t> table(mouse::kKeyTableBytes, 0);
  const int result = RunCommandSequence(
      channel, {[&info](CDeviceChannel& c) { return c.CmdReadInfo(info.data()); },
                [&info, &table](CDeviceChannel& c) {
                  // The table is as long as the mouse says, within the 512 bytes.
                  const size_t slotCount = std::min<size_t>(info[5], mouse::kMaxKeySlots);
                  if (c.SetDataLength(static_cast<int>(3 * slotCount)) != 1) return kResultInvalidArgument;
                  return c.CmdReadKeyTable(table.data(), table.size());
                }});
  if (result != kResultSuccess) {
    DebugLogF("鼠标：读取设备信息失败 %s", ResultName(result));
    return false;
  }
  DeviceInfo() = info;
  info_ = mouse::ParseInfo(info);
  scale_ = mouse::DpiScale(info_);
  keyTable_ = table;
  keyTableRead_ = true;
  // The slots found in this table are resolved against the kept slots. The kept file is written
  // only once: when none exists yet and this table holds every factory code.
  const mouse::KeySlotMap found = mouse::FindKeySlots(table.data(), table.size(), info_.keySlots);
  // The first read of a table that holds every factory code gives the
  // slots for good: later reads may find codes the user moved.
  const std::optional<mouse::KeySlotMap> kept = mouse::ReadKeptSlots(KeptSlotsPath());
  if (!kept && mouse::IsComplete(found)) mouse::WriteKeptSlots(KeptSlotsPath(), found);
  keySlots_ = mouse::ResolveKeySlots(found, kept, info_.keySlots);
  ShowDpiLimits();
  return true;
}

// Before the key table is read, the sliders keep the skin's range and every DPI edit is disabled.
// The hint shows only when the table was read but the scale cannot convert typed values.
void CVantiroMouseDevice::ShowDpiLimits() {
  // Typing needs the mouse's DPI step: not before the mouse was read, and
  // not from a mouse that reports none.
  const bool typed = keyTableRead_ && scale_.CanConvertTyped();
  for (int stage = 0; stage < kStageCount; ++stage) {
    if (keyTableRead_) {
      if (CSliderUI* slider = StageSlider(stage)) {
        slider->SetMinValue(0);
        slider->SetMaxValue(scale_.LargestUnit());
      }
    }
    if (CControlUI* edit = FindNumbered("DPI_edit_", stage)) {
      if (auto* field = qobject_cast<CEditUI*>(edit); field != nullptr && keyTableRead_) {
        field->SetMaxChar(5);
      }
      // Without a DPI step a typed value has no unit: typing is off.
      edit->SetEnabled(typed);
    }
  }
  if (CControlUI* hint = Find("dpi_unavailable_hint")) hint->SetVisible(keyTableRead_ && !typed);
}

// The mouse is read only by cable, or through the receiver while it is online. A sleeping wireless
// mouse still gets its profile and pages, but no key table, so DPI typing stays off.
void CVantiroMouseDevice::OnDeviceReady() {
  // What an earlier connection read is no longer known to be true.
  keyTableRead_ = false;
  keyTable_.clear();
  const bool usable = CommandChannel().Opened() && (!CommandChannel().Wireless() || CommandChannel().IsOnline());
  if (usable) ReadDeviceMemory();
  LoadProfile();
  ReloadMacroPanel();
  RefreshPages();
  StartLightThread();
}

// The system words pack two halves each: word0 holds the pointer speed (high) and the double-click
// time (low); word1 holds the page-scroll flag (high) and pointer precision (low); word2 holds the
// polling index (high) and the scroll speed (low). For example, word2 = 0x00020005 selects polling
// option 2 and scroll speed 5.
void CVantiroMouseDevice::RefreshPages() {
  RefreshNameLists();
  ShowLightPanel();
  const size_t stages = std::min(dpiStages_.size(), mouse::kStageCount);
  // Every stage's on/off first: the values then see them all, and a box
  // locked as the last one on is freed when another stage is on again.
  for (size_t s = 0; s < stages; ++s) SetStageEnabled(static_cast<int>(s), dpiStages_[s].enabled != 0);
  for (size_t s = 0; s < stages; ++s) {
    ShowStageValue(static_cast<int>(s), dpiStages_[s].dpiX);
    SetStageColour(static_cast<int>(s), StageArgb(dpiStages_[s]));
  }
  ShowPollingRate(static_cast<int>(systemSettings_[2] >> 16));
  // The pointer page shows what the profile holds.
  const auto setSlider = [this](const char* name, int value) {
    if (auto* slider = qobject_cast<CSliderUI*>(Find(name))) slider->SetValue(value);
  };
  const auto setCheck = [this](const char* name, bool on) {
    if (auto* option = qobject_cast<COptionUI*>(Find(name))) option->Selected(on, false);
  };
  setSlider("pointer_speed_slider", static_cast<int>(systemSettings_[0] >> 16));
  setSlider("double_click_slider", static_cast<int>(systemSettings_[0] & 0xFFFF));
  setCheck("pointer_precision_check", (systemSettings_[1] & 0xFFFF) != 0);
  setSlider("scroll_speed_slider", static_cast<int>(systemSettings_[2] & 0xFFFF));
  setCheck("scrolls_page_check", (systemSettings_[1] >> 16) != 0);
  const std::vector<CorrectionEntry> corrections = profile_.GetCorrectInfo();
  // The angle-correction box is on when any entry of the list is selected.
  setCheck("angle_correction_check", std::any_of(corrections.begin(), corrections.end(),
                                                 [](const CorrectionEntry& entry) { return entry.select != 0; }));
  ShowKeyPanel();
  RefreshKeyLabels();
}

// --- synchronisation and notifications

void CVantiroMouseDevice::OnDeviceSyncRequest() {
  CDeviceChannel& channel = CommandChannel();
  channel.SetLightSynced(false);
  if (!IsChannelUsable()) return;
  uint8_t profile = 0;
  if (channel.CmdReadMemory(0, &profile, 1) != kResultSuccess) return;
  mouse::Block block{};
  if (channel.CmdReadMemory(static_cast<uint16_t>(profile * mouse::kBlockStride), block.data(), block.size()) !=
      kResultSuccess) {
    return;
  }
  // The block goes into the whole profile: loaded first, so that the load a
  // save would make cannot replace what was read with the file's values.
  EnsureProfileLoaded();
  currentProfile_ = profile;
  profileBlock_ = block;
  const mouse::BlockLighting lighting = mouse::ParseBlock(block);
  LightSettings settings = LightEngine().GetSettings();
  // An effect code that EffectIndexOf does not know leaves the current mode as it was.
  if (const std::optional<int> index = EffectIndexOf(lighting.effectCode)) settings.mode = static_cast<uint8_t>(*index);
  settings.brightness = lighting.brightness;
  settings.speed = lighting.speed;
  settings.direction = lighting.direction;
  settings.colourful = lighting.colourful;
  settings.red = lighting.colour.red;
  settings.green = lighting.colour.green;
  settings.blue = lighting.colour.blue;
  LightEngine().SetSettings(settings);
  profile_.SetActiveStage(lighting.activeStage);
  StoreLightInProfile();
  SaveProfile();
  RefreshPages();
}

// Code 0x0403 matters only from the wired side while mode 6 runs: under the reactive lock, every
// zone starts rising at full level with a random colour-wheel position. Other codes split into a
// high byte, x in bits 4-7 and y in bits 0-3. For example, 0x1132 sets the current profile to 2
// and block byte 12 to 3. Codes with any other high byte are ignored and the pages are not
// refreshed.
void CVantiroMouseDevice::OnDeviceNotification(uint16_t code, ChannelSide side) {
  if (code == 0x0403) {
    if (side != ChannelSide::Wired || LightEngine().GetSettings().mode != 6) return;
    static thread_local std::minstd_rand random(std::random_device{}());
    std::lock_guard lock(reactiveLock_);
    for (size_t zone = 0; zone < kMouseZones; ++zone) {
      zoneState_[zone] = 1;
      LightEngine().SetZoneLevel(zone, 255);
      zoneColourIndex_[zone] = static_cast<uint8_t>(random() % kColourWheelPeriod);
    }
    return;
  }
  if (!CommandChannel().Opened()) return;
  const uint8_t high = static_cast<uint8_t>(code >> 8);
  const uint8_t x = static_cast<uint8_t>((code >> 4) & 0x0F);
  const uint8_t y = static_cast<uint8_t>(code & 0x0F);
  if (high == 0x10) {
    currentProfile_ = y;
  } else if (high == 0x11) {
    currentProfile_ = y;
    profileBlock_[12] = x;
  } else {
    return;
  }
  RefreshPages();
}

// --- power

void CVantiroMouseDevice::PollPowerStatus() {
  CDeviceChannel& channel = CommandChannel();
  if (!channel.Opened() || IsPowerPollBusy()) return;
  const auto readStatus = [this] {
    CDeviceChannel& c = CommandChannel();
    if (!c.Opened()) return;
    std::array<uint8_t, 6> status{};
    if (c.CmdReadStatus(0, status.data(), status.size()) != kResultSuccess) return;
    status[3] = c.Wireless() ? 1 : 0;
    ShowDevicePowerStatus(*this, status);
  };
  if (!channel.Wireless()) {
    // By cable the open channel is the check.
    readStatus();
    return;
  }
  // Through the receiver the mouse may be asleep: asked on the presence
  // worker, so that a silent receiver holds no window.
  CheckPresence(kPresencePower, [this, readStatus](bool online) {
    if (online && CommandChannel().Wireless() && !IsPowerPollBusy()) readStatus();
  });
}

// --- writes

void CVantiroMouseDevice::ReportWrite(const char* what, WriteOutcome outcome) {
  if (outcome != WriteOutcome::kReached) DebugLogF("鼠标：写入失败 %s", what);
  TellWriteOutcome(outcome);
}

// The screen size is clamped to 0..65535 and the slot to 0..255 before multiplying by the block
// stride. The block is built over the last known profileBlock_ and copied back into it only when
// the write succeeds, so a failed write leaves the last confirmed block in place.
int CVantiroMouseDevice::WriteSettings(int profileSlot, int firstByte, int flag, int screenWidth, int screenHeight) {
  mouse::SettingsInput input;
  input.light = LightEngine().GetSettings();
  input.effectCode = EffectCodeOf(input.light.mode);
  input.system = systemSettings_;
  input.activeStage = profile_.GetActiveStage();
  input.stages = dpiStages_;
  input.corrections = profile_.GetCorrectInfo();
  input.firstByte = static_cast<uint8_t>(firstByte);
  input.flag = static_cast<uint8_t>(flag);
  input.screenWidth = static_cast<uint16_t>(std::clamp(screenWidth, 0, 0xFFFF));
  input.screenHeight = static_cast<uint16_t>(std::clamp(screenHeight, 0, 0xFFFF));
  const mouse::WriteBlock block = mouse::BuildSettingsBlock(input, profileBlock_);
  const auto offset = static_cast<uint16_t>(std::clamp(profileSlot, 0, 255) * mouse::kBlockStride);
  const int result = RunCommandSequence(CommandChannel(), {[&block, offset](CDeviceChannel& c) {
                                          return c.CmdWriteMemory(offset, block.data(), block.size());
                                        }});
  if (result == kResultSuccess) std::copy(block.begin(), block.end(), profileBlock_.begin());
  ReportWrite("settings", result == kResultSuccess ? WriteOutcome::kReached : WriteOutcome::kFailed);
  return result;
}

int CVantiroMouseDevice::WriteCurrentKeyAssignments(int tableNumber) {
  std::vector<uint32_t> codes;
  codes.reserve(keyAssignments_.size());
  for (const KeyRecord& key : keyAssignments_) codes.push_back(key.assignment);
  return WriteKeyAssignments(tableNumber, codes);
}

// The profile is saved before the write, and the block always goes to slot 0 with first byte 0,
// flag 1 and the measured screen size.
void CVantiroMouseDevice::SaveAndWrite() {
  SaveProfile();
  const auto [width, height] = ScreenSize();
  WriteSettings(kProfileSlot, 0, 1, width, height);
}

// --- page operations

void CVantiroMouseDevice::SetStageEnabled(int stage, bool enabled) {
  if (CControlUI* layout = FindNumbered("DPI_layout_", stage)) layout->SetEnabled(enabled);
  auto* box = qobject_cast<COptionUI*>(FindNumbered("DPI_enable_check_", stage));
  if (box == nullptr) return;
  box->Selected(enabled, false);
  box->SetEnabled(true);
  if (enabled) return;
  // The last enabled stage cannot be switched off.
  COptionUI* lastOn = nullptr;
  int on = 0;
  for (int s = 0; s < kStageCount; ++s) {
    auto* other = qobject_cast<COptionUI*>(FindNumbered("DPI_enable_check_", s));
    if (other != nullptr && other->IsSelected()) {
      ++on;
      lastOn = other;
    }
  }
  if (on == 1 && lastOn != nullptr) lastOn->SetEnabled(false);
}

bool CVantiroMouseDevice::IsStageEnabled(int stage) const {
  auto* box = qobject_cast<COptionUI*>(FindNumbered("DPI_enable_check_", stage));
  return box != nullptr && box->IsSelected();
}

// The slider takes the raw unit, while the edit shows that unit converted to DPI. The enable box
// is disabled for the active stage, or when it is the only stage still on.
void CVantiroMouseDevice::ShowStageValue(int stage, int unit) {
  const bool active = stage == profile_.GetActiveStage();
  if (CSliderUI* slider = StageSlider(stage)) {
    slider->SetValue(unit);
    slider->SetThumbImage(active ? kActiveThumb : kOtherThumb);
  }
  if (CControlUI* edit = FindNumbered("DPI_edit_", stage)) edit->SetText(std::to_string(scale_.DpiOfUnit(unit)));
  if (auto* box = qobject_cast<COptionUI*>(FindNumbered("DPI_enable_check_", stage))) {
    int on = 0;
    for (int s = 0; s < kStageCount; ++s) on += IsStageEnabled(s) ? 1 : 0;
    box->SetEnabled(!active && !(box->IsSelected() && on == 1));
  }
  if (auto* select = qobject_cast<COptionUI*>(FindNumbered("DPI_select_check_", stage))) select->Selected(active, false);
}

int CVantiroMouseDevice::GetStageSlider(int stage) const {
  const CSliderUI* slider = StageSlider(stage);
  return slider != nullptr ? slider->GetValue() : 0;
}

// Empty text reads as 0 DPI before the conversion to a unit.
int CVantiroMouseDevice::GetStageEdit(int stage) const {
  const CControlUI* edit = FindNumbered("DPI_edit_", stage);
  const std::string text = edit != nullptr ? edit->GetText() : std::string();
  return scale_.UnitOfDpi(ParseNumber(text.empty() ? "0" : text));
}

void CVantiroMouseDevice::SelectStage(int stage) {
  profile_.SetActiveStage(std::clamp(stage, 0, kStageCount - 1));
  for (int s = 0; s < kStageCount; ++s) {
    if (auto* select = qobject_cast<COptionUI*>(FindNumbered("DPI_select_check_", s))) select->Selected(s == stage, false);
  }
}

// A missing button reads as opaque black.
uint32_t CVantiroMouseDevice::GetStageColour(int stage) const {
  const CControlUI* button = FindNumbered("DPI_color_option_", stage);
  return button != nullptr ? button->GetBkColor() : 0xFF000000U;
}

void CVantiroMouseDevice::SetStageColour(int stage, uint32_t argb) {
  if (CControlUI* button = FindNumbered("DPI_color_option_", stage)) button->SetBkColor(argb);
}

// An index outside 0..4 shows option 0 instead.
void CVantiroMouseDevice::ShowPollingRate(int index) {
  if (index < 0 || index > 4) index = 0;
  for (int i = 0; i < 5; ++i) {
    if (auto* option = qobject_cast<COptionUI*>(FindNumbered("polling_rate_option_", i))) option->Selected(i == index, false);
  }
}

// A page outside the tab range shows page 0. The matching strip option is selected without a
// notification, so no new selectchanged comes back here.
void CVantiroMouseDevice::ShowOptionPage(int page) {
  auto* pages = dynamic_cast<CTabLayoutUI*>(Find("mouse_device_seting_layout"));
  if (pages == nullptr) return;
  if (page < 0 || page >= pages->GetCount()) page = 0;
  pages->SelectItem(page);
  const std::string name = "mouse_device_seting_option_" + std::to_string(page);
  if (CControlUI* strip = Find("mouse_option_layout")) {
    if (auto* option = qobject_cast<COptionUI*>(CPaintManagerUI::FindSubControlByName(strip, name))) {
      option->Selected(true, false);
    }
  }
}

int CVantiroMouseDevice::GetPointerSpeed() const {
  const auto* slider = qobject_cast<CSliderUI*>(Find("pointer_speed_slider"));
  return slider != nullptr ? slider->GetValue() : 0;
}

bool CVantiroMouseDevice::GetPointerPrecision() const {
  const auto* box = qobject_cast<COptionUI*>(Find("pointer_precision_check"));
  return box != nullptr && box->IsSelected();
}

int CVantiroMouseDevice::GetScrollSpeed() const {
  const auto* slider = qobject_cast<CSliderUI*>(Find("scroll_speed_slider"));
  return slider != nullptr ? slider->GetValue() : 0;
}

bool CVantiroMouseDevice::GetScrollsPage() const {
  const auto* box = qobject_cast<COptionUI*>(Find("scrolls_page_check"));
  return box != nullptr && box->IsSelected();
}

int CVantiroMouseDevice::GetDoubleClick() const {
  const auto* slider = qobject_cast<CSliderUI*>(Find("double_click_slider"));
  return slider != nullptr ? slider->GetValue() : 0;
}

int CVantiroMouseDevice::GetDoubleClickMax() const {
  const auto* slider = qobject_cast<CSliderUI*>(Find("double_click_slider"));
  return slider != nullptr ? slider->GetMaxValue() : 0;
}

void CVantiroMouseDevice::ShowScroll(bool pageFlag, int speed) {
  if (auto* box = qobject_cast<COptionUI*>(Find("scrolls_page_check"))) box->Selected(pageFlag, false);
  if (auto* slider = qobject_cast<CSliderUI*>(Find("scroll_speed_slider"))) slider->SetValue(speed);
}

// Keeps the members and the profile in step; nothing is saved or written to the mouse here.
void CVantiroMouseDevice::SetSystemSettings(uint32_t word0, uint32_t word1, uint32_t word2) {
  systemSettings_ = {word0, word1, word2};
  profile_.SetMouseSystem(word0, word1, word2);
}

void CVantiroMouseDevice::SetDpiStageList(const std::vector<DpiStageRecord>& stages) {
  dpiStages_ = stages;
  profile_.SetDpiStages(stages);
}

// The list grows to reach the stage when needed, and negative units are stored as 0.
void CVantiroMouseDevice::StoreStageX(int stage, int unit) {
  std::vector<DpiStageRecord> stages = dpiStages_;
  if (stages.size() < static_cast<size_t>(stage) + 1) stages.resize(static_cast<size_t>(stage) + 1);
  stages[static_cast<size_t>(stage)].dpiX = static_cast<uint16_t>(std::max(unit, 0));
  SetDpiStageList(stages);
}

void CVantiroMouseDevice::SetFunctionPage(int type) {
  CVantiroUSBDevice::SetFunctionPage(type);
  if (CControlUI* hint = Find("device_tishi_info")) hint->SetVisible(false);
}

// Reads Device[0].CorrectInfo[0] of the default profile. "select" stays 0 in either case, so the
// default entry starts switched off.
CorrectionEntry CVantiroMouseDevice::DefaultCorrection() const {
  // The first entry of the default profile; the shipped values without one.
  CorrectionEntry entry{.pixThresh = 10, .minSq = 4, .select = 0, .name = "Angle snapping"};
  const Json::Value root = ReadJsonFile(GetDefaultProfileFile());
  const Json::Value* devices = json_access::Member(root, "Device");
  const Json::Value* device = devices != nullptr ? json_access::Element(*devices, 0) : nullptr;
  const Json::Value* list = device != nullptr ? json_access::Member(*device, "CorrectInfo") : nullptr;
  const Json::Value* first = list != nullptr ? json_access::Element(*list, 0) : nullptr;
  if (first != nullptr && first->isObject()) {
    entry.pixThresh = json_access::ByteOf(*first, "CorrectPixThresh");
    entry.minSq = json_access::ByteOf(*first, "CorrectMinSq");
    entry.name = json_access::StringOf(*first, "CorrectName");
  }
  return entry;
}

bool CVantiroMouseDevice::HandlePageNotify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return false;
  // Returns true, so the change that triggered this is dropped; the pages now show the profile,
  // and the next change is handled normally.
  if (!profileLoaded_) {
    // Until the first load the page shows the skin's values, not the
    // profile's, and a change made on them would store them (or be lost to
    // the load a save makes): the profile is shown instead, not changed.
    LoadProfile();
    RefreshPages();
    return true;
  }
  const std::string name = msg.pSender->GetName();
  const std::optional<IndexedName> split = SplitIndexedName(name);
  const std::string prefix = split ? split->prefix : std::string();
  const int n = split ? split->index : -1;
  // Only names whose index falls in 0..kStageCount-1 count as DPI stage controls.
  const bool stage = n >= 0 && n < kStageCount;
  const std::string& type = msg.sType;
  // The words are captured before the change, and each branch rebuilds only the half it owns.
  const uint32_t w0 = systemSettings_[0];
  const uint32_t w1 = systemSettings_[1];
  const uint32_t w2 = systemSettings_[2];

  if (type == "selectchanged") {
    if (stage && NameEquals(prefix, "DPI_enable_check_")) {
      const bool on = IsStageEnabled(n);
      SetStageEnabled(n, on);
      std::vector<DpiStageRecord> stages = dpiStages_;
      if (stages.size() < static_cast<size_t>(n) + 1) stages.resize(static_cast<size_t>(n) + 1);
      stages[static_cast<size_t>(n)].enabled = on ? 1 : 0;
      SetDpiStageList(stages);
      SaveAndWrite();
      return true;
    }
    // A cleared option is ignored, so only the newly selected stage acts. Every stage's slider
    // value is then stored again.
    if (stage && NameEquals(prefix, "DPI_select_check_")) {
      auto* select = qobject_cast<COptionUI*>(msg.pSender);
      if (select != nullptr && !select->IsSelected()) return true;
      SelectStage(n);
      std::vector<DpiStageRecord> stages = dpiStages_;
      for (int s = 0; s < kStageCount; ++s) {
        const int unit = GetStageSlider(s);
        ShowStageValue(s, unit);
        if (stages.size() < static_cast<size_t>(s) + 1) stages.resize(static_cast<size_t>(s) + 1);
        stages[static_cast<size_t>(s)].dpiX = static_cast<uint16_t>(unit);
      }
      SetDpiStageList(stages);
      SaveAndWrite();
      return true;
    }
    // The high half of word2 becomes the index and the low half is kept. For example, w2 =
    // 0x00010005 with n = 3 gives 0x00030005.
    if (n >= 0 && n < 5 && NameEquals(prefix, "polling_rate_option_")) {
      auto* option = qobject_cast<COptionUI*>(msg.pSender);
      if (option != nullptr && !option->IsSelected()) return true;
      ShowPollingRate(n);
      SetSystemSettings(w0, w1, static_cast<uint32_t>(n) << 16 | (w2 & 0xFFFF));
      SaveAndWrite();
      return true;
    }
    // Changes the low half of word1; it is only saved to the profile, not written to the mouse.
    if (NameEquals(name, "pointer_precision_check")) {
      SetSystemSettings(w0, (w1 & 0xFFFF0000U) | (GetPointerPrecision() ? 1U : 0U), w2);
      SaveProfile();
      return true;
    }
    if (NameEquals(name, "scrolls_page_check")) {
      const bool page = GetScrollsPage();
      ShowScroll(page, GetScrollSpeed());
      SetSystemSettings(w0, (page ? 1U : 0U) << 16 | (w1 & 0xFFFF),
                        (w2 & 0xFFFF0000U) | static_cast<uint32_t>(GetScrollSpeed() & 0xFFFF));
      SaveProfile();
      return true;
    }
    // A profile with no entries is seeded from DefaultCorrection. When the box is on, only the
    // first entry is selected; when it is off, none is.
    if (NameEquals(name, "angle_correction_check")) {
      auto* box = qobject_cast<COptionUI*>(msg.pSender);
      std::vector<CorrectionEntry> corrections = profile_.GetCorrectInfo();
      if (corrections.empty()) corrections.push_back(DefaultCorrection());
      for (size_t i = 0; i < corrections.size(); ++i) {
        corrections[i].select = box != nullptr && box->IsSelected() && i == 0 ? 1 : 0;
      }
      profile_.SetCorrectInfo(corrections);
      SaveAndWrite();
      return true;
    }
    if (n >= 0 && NameEquals(prefix, "mouse_device_seting_option_")) {
      ShowOptionPage(n);
      return true;
    }
    return false;
  }
  if (type == "valuechanged") {
    if (stage && NameEquals(prefix, "DPI_slider_")) {
      const int unit = GetStageSlider(n);
      ShowStageValue(n, unit);
      StoreStageX(n, unit);
      SaveAndWrite();
      return true;
    }
    if (NameEquals(name, "pointer_speed_slider")) {
      SetSystemSettings(static_cast<uint32_t>(GetPointerSpeed() & 0xFFFF) << 16 | (w0 & 0xFFFF), w1, w2);
      SaveProfile();
      return true;
    }
    // ShowScroll(false, ...) clears the page-scroll box, and word1's high half is cleared to
    // match. For example, w1 = 0x00010001 becomes 0x00000001.
    if (NameEquals(name, "scroll_speed_slider")) {
      const int speed = GetScrollSpeed();
      ShowScroll(false, speed);
      SetSystemSettings(w0, w1 & 0xFFFF, (w2 & 0xFFFF0000U) | static_cast<uint32_t>(speed & 0xFFFF));
      SaveProfile();
      return true;
    }
    if (NameEquals(name, "double_click_slider")) {
      SetSystemSettings((w0 & 0xFFFF0000U) | static_cast<uint32_t>(GetDoubleClick() & 0xFFFF), w1, w2);
      SaveProfile();
      return true;
    }
    return false;
  }
  // While a slider is being dragged, only the display follows; the value is stored on
  // "valuechanged".
  if (type == "movevaluechanged") {
    if (stage && NameEquals(prefix, "DPI_slider_")) {
      ShowStageValue(n, GetStageSlider(n));
      return true;
    }
    if (n >= 0 && NameEquals(prefix, "brimo_DPI_slider_")) {
      const auto* slider = qobject_cast<CSliderUI*>(msg.pSender);
      if (CControlUI* edit = FindNumbered("brimo_DPI_edit_", n); edit != nullptr && slider != nullptr) {
        edit->SetText(std::to_string(slider->GetValue()));
      }
      return true;
    }
    return false;
  }
  if (type == "killfocus") {
    if (stage && NameEquals(prefix, "DPI_edit_")) {
      // Without a DPI step a typed value has no unit, so the edit's text is neither converted nor
      // stored.
      if (!scale_.CanConvertTyped()) return true;
      const int unit = GetStageEdit(n);
      ShowStageValue(n, unit);
      StoreStageX(n, unit);
      SaveAndWrite();
      return true;
    }
    // For example, "9000" becomes 6500 and "50" becomes 200; the value is mirrored onto the slider
    // but not stored.
    if (n >= 0 && NameEquals(prefix, "brimo_DPI_edit_")) {
      const int value = std::clamp(ParseNumber(msg.pSender->GetText()), 200, 6500);
      msg.pSender->SetText(std::to_string(value));
      if (auto* slider = qobject_cast<CSliderUI*>(FindNumbered("brimo_DPI_slider_", n))) slider->SetValue(value);
      return true;
    }
    return false;
  }
  if (type == "click" && stage && NameEquals(prefix, "DPI_color_option_")) {
    return PickStageColour(n);
  }
  return false;
}

// Returns true even when the choice is cancelled, because the click was handled. Alpha is forced
// to full, so a chooser result of 0x00ABCDEF is stored as 0xFFABCDEF.
bool CVantiroMouseDevice::PickStageColour(int stage) {
  const uint32_t current = GetStageColour(stage);
  std::optional<uint32_t> chosen;
  if (const ColourChooser& chooser = StageColourChooser()) {
    chosen = chooser(current);
  } else {
    const QColor colour = QColorDialog::getColor(QColor::fromRgb(current), this);
    if (colour.isValid()) chosen = colour.rgb();
  }
  if (!chosen) return true;
  const uint32_t argb = 0xFF000000U | (*chosen & 0xFFFFFF);
  SetStageColour(stage, argb);
  std::vector<DpiStageRecord> stages = dpiStages_;
  if (stages.size() < static_cast<size_t>(stage) + 1) stages.resize(static_cast<size_t>(stage) + 1);
  DpiStageRecord& record = stages[static_cast<size_t>(stage)];
  record.red = static_cast<uint8_t>(argb >> 16);
  record.green = static_cast<uint8_t>(argb >> 8);
  record.blue = static_cast<uint8_t>(argb);
  SetDpiStageList(stages);
  SaveAndWrite();
  return true;
}

// --- light thread

const char* CVantiroMouseDevice::LightThreadExitLine() const { return "MS灯光线程设定退出"; }
const char* CVantiroMouseDevice::InputThreadExitLine() const { return "MS 设备同步线程设定退出"; }

// Modes 0, 5 and 6 are stepped by the mouse; every other mode goes to the base class.
void CVantiroMouseDevice::StepCurrentMode(uint32_t nowMs) {
  switch (LightEngine().GetSettings().mode) {
    case 0:
      StepWave();
      break;
    case 5:
      StepRingChase();
      break;
    case 6:
      StepReactive();
      break;
    default:
      CVantiroUSBDevice::StepCurrentMode(nowMs);
      break;
  }
}

// Entries of -1 are skipped, so groups 0 to 5 light two zones each and group 6 lights three.
void CVantiroMouseDevice::FillGroup(size_t group, uint32_t packed) {
  for (int zone : kZoneGroupsOf[group]) {
    if (zone >= 0) SetZoneColour(zone, packed);
  }
}

// The engine's state lock is held for the whole step. Colourful mode moves the phase around the
// colour wheel; single-colour mode moves it through the 96 wave positions. Group g samples at
// phase + 1 + 7g, so at phase 0 group 0 uses position 1 and group 6 uses position 43.
void CVantiroMouseDevice::StepWave() {
  CLightEngine& engine = LightEngine();
  std::lock_guard state(engine.StateLock());
  const LightSettings light = engine.GetSettings();
  EffectState effect = engine.GetEffectState();
  const uint8_t level = BrightnessLevel(light.brightness);
  if (light.colourful != 0) {
    effect.phase = Advance(light.direction, kColourWheelPeriod, effect.phase, 1);
    for (size_t g = 0; g < kZoneGroups; ++g) {
      const Rgb& c = ColourWheel()[(effect.phase + 1 + 7 * g) % kColourWheelPeriod];
      FillGroup(g, PackZoneColour(c.red, c.green, c.blue, level));
    }
  } else {
    effect.phase = Advance(light.direction, 2 * kWaveRise.size(), effect.phase, 1);
    for (size_t g = 0; g < kZoneGroups; ++g) {
      const uint8_t weighted = LevelScaled(level, WaveWeight(effect.phase + 1 + 7 * g));
      FillGroup(g, PackZoneColour(light.red, light.green, light.blue, weighted));
    }
  }
  engine.SetEffectState(effect);
}

// Each step, every group's level decays by 5. In colourful mode a group keeps its first zone's
// colour while the lead zone is still lit (zone 0 for a nonzero direction, zone 6 otherwise); when
// it is not lit, the phase moves 12 steps on the wheel and the group takes that colour.
void CVantiroMouseDevice::StepRingChase() {
  CLightEngine& engine = LightEngine();
  std::lock_guard state(engine.StateLock());
  const LightSettings light = engine.GetSettings();
  EffectState effect = engine.GetEffectState();
  const uint8_t level = BrightnessLevel(light.brightness);
  effect.phase = Advance(light.direction, kColourWheelPeriod, effect.phase, 1);
  MarkRingZones();
  RotateRing(light.direction);
  for (size_t g = 0; g < kZoneGroups; ++g) {
    DecayZoneLevel(static_cast<int>(g), 5);
    Rgb colour{light.red, light.green, light.blue};
    if (light.colourful != 0) {
      const bool keep = (light.direction != 0 && engine.GetZoneLevel(0) != 0) ||
                        (light.direction == 0 && engine.GetZoneLevel(6) != 0);
      if (keep) {
        const uint32_t first = engine.GetZoneColour(static_cast<size_t>(kZoneGroupsOf[g][0]));
        colour = {ZoneRed(first), ZoneGreen(first), ZoneBlue(first)};
      } else {
        effect.phase = static_cast<uint8_t>(effect.phase + 12);
        colour = ColourWheel()[effect.phase];
      }
    }
    FillGroup(g, PackZoneColour(colour.red, colour.green, colour.blue, LevelScaled(level, engine.GetZoneLevel(g))));
  }
  engine.SetEffectState(effect);
}

// The reactive lock is taken before the engine's, matching StepReactive.
void CVantiroMouseDevice::ClearReactiveState() {
  // The reactive lock before the engine's, as everywhere.
  std::lock_guard lock(reactiveLock_);
  zoneState_.fill(0);
  CVantiroUSBDevice::ClearReactiveState();
}

// A zone in state 1 rises by 15 per step and switches to state 2 when it reaches 255; state 2
// falls by 15 per step down to 0. From 0, the rise takes 17 steps. A zone in state 0 keeps its
// level.
void CVantiroMouseDevice::StepReactive() {
  CLightEngine& engine = LightEngine();
  std::lock_guard lock(reactiveLock_);
  // The zone levels are read and written in one piece.
  std::lock_guard state(engine.StateLock());
  const LightSettings light = engine.GetSettings();
  const uint8_t level = BrightnessLevel(light.brightness);
  for (size_t zone = 0; zone < kMouseZones; ++zone) {
    int zoneLevel = engine.GetZoneLevel(zone);
    if (zoneState_[zone] == 1) {
      zoneLevel = std::min(zoneLevel + 15, 255);
      if (zoneLevel == 255) zoneState_[zone] = 2;
    } else if (zoneState_[zone] == 2) {
      zoneLevel = std::max(zoneLevel - 15, 0);
    }
    engine.SetZoneLevel(zone, static_cast<uint8_t>(zoneLevel));
    Rgb colour{light.red, light.green, light.blue};
    if (light.colourful != 0) colour = ColourWheel()[zoneColourIndex_[zone]];
    SetZoneColour(static_cast<int>(zone), PackZoneColour(colour.red, colour.green, colour.blue,
                                                         LevelScaled(level, static_cast<uint8_t>(zoneLevel))));
  }
}

}  // namespace ririr
