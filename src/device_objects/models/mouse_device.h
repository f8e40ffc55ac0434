// The mouse's device object: its page (picture, lighting, keys, DPI stages,
// report rate, pointer settings), its profile, and what it reads from and
// writes to the mouse by cable or through the receiver.
//
// When the mouse becomes usable the object reads the information block and
// the key table (which give the key slots and the DPI scale), loads the
// profile and shows it. Every change on the page is stored in the profile,
// saved, and written to the mouse's on-board profile 0 as one settings block
// (or key table, or macro container). A write that fails is told to the main
// window, which shows it. The mouse asks to be read again (notification
// 0x0401) when its own buttons changed something; then the block is read
// back and the page follows it.
//
// Threads: everything here runs on the UI thread except the effect
// generators (StepCurrentMode and below), which the light thread runs; they
// touch only the light engine and the reactive state under its lock.
#pragma once

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/models/mouse_protocol.h"
#include "device_objects/usb_device.h"
#include "keys/assignment_code.h"
#include "lighting/effect_lists.h"
#include "profile/profile_data.h"

namespace ririr {

class CSliderUI;
class CLightControlUI;
class CKeySetControlUI;

class CVantiroMouseDevice : public CVantiroUSBDevice {
  Q_OBJECT

 public:
  // Chooses a colour for the DPI stage buttons: given the current colour
  // (0xFFRRGGBB), the chosen one or nothing. The program asks the user; tests
  // and the scenario runner answer themselves.
  using ColourChooser = std::function<std::optional<uint32_t>(uint32_t current)>;
  static void SetColourChooser(ColourChooser chooser);

  explicit CVantiroMouseDevice(std::shared_ptr<IHidBackend> backend = nullptr, QWidget* parent = nullptr);
  ~CVantiroMouseDevice() override;

  std::string GetClass() const override;  // "VantiroMouseDevice"
  CControlUI* GetInterface(std::string_view name) override;

  // --- base operations the mouse replaces
  void BindDeviceControls() override;
  void ApplyProfile() override;
  void OnDeviceReady() override;
  void OnDeviceSyncRequest() override;
  void PollPowerStatus() override;
  // Through the receiver: the online check. By cable: no (the receiver's
  // rule); callers that only need a usable channel ask IsChannelUsable().
  int IsDeviceOnline() override;
  void LoadProfile() override;
  void RefreshPages() override;
  void RepairMacroKeys() override;
  void LoadDefaultProfile() override;
  int WriteKeyAssignments(int tableNumber, const std::vector<uint32_t>& assignments) override;
  int WriteCurrentKeyAssignments(int tableNumber) override;
  // 0 on success or with nothing to send; a positive number when the macros
  // do not fit (the excess in 4-byte events, plus one; nothing is sent); a
  // negative result when something failed: the failing command's result
  // code, -1 for a closed channel, a failed online check or a command that
  // went unanswered, -201 for macros that cannot be put in a container.
  int WriteMacros(const std::vector<int>& macroIndexes) override;
  int WriteSettings(int profileSlot, int firstByte, int flag, int screenWidth, int screenHeight) override;
  void RefreshNameLists() override;
  std::vector<KeyRecord> GetKeyList() const override { return keyAssignments_; }
  bool SetKeyList(const std::vector<KeyRecord>& keys) override;
  // Macros first (a key table naming macros the mouse does not hold would
  // play whatever its old container holds), then the key table, then the
  // settings block.
  void WriteWholeProfile() override;
  void SetKeyPanelLocked(bool locked) override;
  void SetFunctionPage(int type) override;
  void SetProfilePaths() override;
  std::string GetProfilePath() const override;
  void SaveProfile() override;
  void SetKindIndex(int index) override;
  void SetLightSettings(uint32_t word0, uint32_t word1, uint32_t word2, uint16_t half3) override;
  void SelectKey(int index) override;
  bool HandlePageNotify(TNotifyUI& msg) override;
  bool HandleKeyPanelNotify(TNotifyUI& msg) override;
  bool HandleLightPanelNotify(TNotifyUI& msg) override;
  bool CaptureKey(uint32_t scanCode, bool extended) override;
  std::optional<LightInfoRecord> GetLightSelection() override;
  void ApplyLightSelection(const LightInfoRecord& record) override;
  void SetSameModeAllowed(bool allowed) override;
  void ShowLightSelection() override { ShowLightPanel(); }

  // The macros the buttons play, in the order WriteKeyAssignments numbers
  // them: the list WriteMacros takes.
  std::vector<int> CollectUsedMacros() override;

  // --- the mouse page
  void SetStageEnabled(int stage, bool enabled);
  bool IsStageEnabled(int stage) const;
  void ShowStageValue(int stage, int unit);
  int GetStageSlider(int stage) const;
  int GetStageEdit(int stage) const;
  void SelectStage(int stage);
  uint32_t GetStageColour(int stage) const;
  void SetStageColour(int stage, uint32_t argb);
  void ShowPollingRate(int index);
  void ShowOptionPage(int page);
  int GetPointerSpeed() const;
  bool GetPointerPrecision() const;
  int GetScrollSpeed() const;
  bool GetScrollsPage() const;
  int GetDoubleClick() const;
  int GetDoubleClickMax() const;
  void ShowScroll(bool pageFlag, int speed);
  void SetSystemSettings(uint32_t word0, uint32_t word1, uint32_t word2);
  SystemWords GetSystemSettings() const { return systemSettings_; }
  std::vector<DpiStageRecord> GetDpiStageList() const { return dpiStages_; }
  void SetDpiStageList(const std::vector<DpiStageRecord>& stages);

  // --- state, for the page, tests and the scenario runner
  const mouse::MouseInfo& Info() const { return info_; }
  const mouse::DpiScale& Scale() const { return scale_; }
  const mouse::KeySlotMap& KeySlots() const { return keySlots_; }
  const mouse::Block& ProfileBlock() const { return profileBlock_; }
  int CurrentProfile() const { return currentProfile_; }
  const std::vector<KeyRecord>& KeyAssignments() const { return keyAssignments_; }
  CMouseProfiledata& Profile() { return profile_; }
  const std::vector<std::string>& MacroNames() const { return macroNames_; }
  // The screen size written into the settings block (measured at start-up).
  static std::pair<int, int> ScreenSize();

 protected:
  void StepCurrentMode(uint32_t nowMs) override;
  void OnDeviceNotification(uint16_t code, ChannelSide side) override;
  void DrawExtraZoneButtons() override;
  const char* LightThreadExitLine() const override;
  const char* InputThreadExitLine() const override;

 private:
  // Effect generators of the mouse (the light thread).
  void StepWave();
  void StepRingChase();
  void StepReactive();
  void ClearReactiveState() override;
  // Zone colours of one of the seven zone groups of the wave and chase effects.
  void FillGroup(size_t group, uint32_t packed);

  // Reads the information block and the key table; false when the mouse did
  // not answer (then nothing changed).
  bool ReadDeviceMemory();
  // Loads the profile once, before anything changes it.
  void EnsureProfileLoaded();
  // The kept key slots live with the mouse's data.
  std::string KeptSlotsPath() const;
  // The channel is open and, through the receiver, the mouse answers.
  bool IsChannelUsable();
  // Saves the profile and writes the settings block as every page change does.
  void SaveAndWrite();
  // Tells the main window whether a write reached the mouse.
  void ReportWrite(const char* what, WriteOutcome outcome);
  void StoreStageX(int stage, int unit);
  void ShowDpiLimits();
  // The effect code of an effect index, and back; none when the effect list
  // cannot say.
  std::optional<uint8_t> EffectCodeOf(int index) const;
  std::optional<int> EffectIndexOf(uint8_t code) const;
  // Binds the lighting and key panels to the mouse and fills their lists.
  void BindPanels();
  void FillPanelLists();
  // The macro panel shows the macro list again when the files changed.
  void ReloadMacroPanel();
  // The angle-snapping entry a profile without one gets.
  CorrectionEntry DefaultCorrection() const;
  // The colour dialog for a DPI stage; true when a colour was taken.
  bool PickStageColour(int stage);
  // The lighting selection of the profile made the engine's settings.
  void TakeLightFromProfile();
  // The engine's settings stored as the profile's lighting selection.
  void StoreLightInProfile();
  void ShowLightPanel();
  void ShowKeyPanel();
  void ApplyLightChange(const LightInfoRecord& record, bool leaveSync);
  void RefreshKeyLabels();
  // The selected key's assignment replaced in the key list and the profile
  // (saved); the labels follow.
  void StoreKeyCode(const AssignmentRecord& record);
  // The number of macro indexes "macro.config" defines, read now.
  size_t MacroCount() const;
  CLightControlUI* LightPanel() const;
  CKeySetControlUI* KeyPanel() const;
  CControlUI* Find(std::string_view name) const;
  CControlUI* FindNumbered(std::string_view prefix, int index) const;
  CSliderUI* StageSlider(int stage) const;

  CMouseProfiledata profile_;
  mouse::MouseInfo info_;
  mouse::DpiScale scale_;
  mouse::KeySlotMap keySlots_{};
  std::vector<uint8_t> keyTable_;
  mouse::Block profileBlock_{};
  int currentProfile_ = 0;
  std::vector<KeyRecord> keyAssignments_;
  std::vector<DpiStageRecord> dpiStages_;
  SystemWords systemSettings_{};
  std::vector<std::string> macroNames_;
  std::vector<lighting::LightEffect> effects_;  // by effect index
  std::vector<std::string> areaEffectNames_;
  std::vector<std::string> userEffectNames_;
  std::vector<QPointer<CControlUI>> secondLightButtons_;
  QPointer<CControlUI> logoButton_;
  QPointer<CControlUI> keyPanel_;
  std::vector<std::string> keyTooltips_;  // the key buttons' own tool tips
  bool keyTableRead_ = false;
  bool profileLoaded_ = false;

  // The reactive effect's per-zone state, shared by the light thread and the
  // notification 0x0403 on the UI thread.
  std::mutex reactiveLock_;
  std::array<uint8_t, 15> zoneState_{};
  std::array<uint8_t, 15> zoneColourIndex_{};
};

}  // namespace ririr
