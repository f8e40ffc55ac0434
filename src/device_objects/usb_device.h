// The device object base: one per connected product, at the same time the
// device's page in the window (a horizontal layout built from the device's
// skin file) and the owner of its two channels (commands and light frames;
// device notifications), its identity, its software lighting state, the
// names and folders of its data files, and the threads that serve it.
//
// Discovery creates it, gives it identity, counts, names and its selector
// item, and opens its channels; the item's timers then drive it through
// HandleServiceTimer on the UI thread. The mouse, mouse pad, keyboard and
// headset derive from it and replace the virtual operations they need.
//
// Threads: every operation runs on the UI thread except the bodies of the
// light thread (which only computes zone colours and effect state, through
// the light engine) and of the input threads (which only read the input
// channel's interfaces and post what they read to this object, where it is
// handled on the UI thread). Neither worker touches a widget.
#pragma once

#include <QPointer>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/device_channel.h"
#include "device/device_tables.h"
#include "device/device_threads.h"
#include "controls/zone_view.h"
#include "device/light_engine.h"
#include "device/light_frame_worker.h"
#include "device/presence_probe.h"
#include "platform/qt/window_messages.h"
#include "profile/profile_records.h"
#include "ui/container.h"

namespace ririr {

// Sent to the main window when a wireless device becomes available (1) or
// unavailable (0): wParam = the device's kind row, lParam = 1 or 0.
inline constexpr uint32_t kWmDeviceAvailability = 0x0D03;
// Sent to the main window after a write to a device: wParam = the device's
// kind row, lParam = a WriteOutcome.
inline constexpr uint32_t kWmDeviceWriteOutcome = 0x0D04;
enum class WriteOutcome : intptr_t {
  kFailed = 0,   // a command or check failed: the device may not hold the change
  kReached = 1,  // the device took the write
};
// Sent to the main window when macros do not fit the device's memory and
// nothing of them was sent: wParam = the device's kind row, lParam = by how
// many events they are too long.
inline constexpr uint32_t kWmDeviceMacrosTooLarge = 0x0D05;

// The service timers that the selector item hosts for its device.
inline constexpr uint32_t kTimerLightFrame = 1000;
inline constexpr uint32_t kTimerFirstLoad = 1001;
inline constexpr uint32_t kTimerSyncRequest = 1002;
inline constexpr uint32_t kTimerReserved1 = 1003;
inline constexpr uint32_t kTimerReserved2 = 1004;
inline constexpr uint32_t kTimerPowerStatus = 1005;
inline constexpr uint32_t kTimerReceiverPresence = 1007;

// Device notification codes read by the input threads.
inline constexpr uint16_t kNotifySyncRequest = 0x0401;

// The bounds within which the workers must stop.
inline constexpr int kLightThreadStopMs = 1000;
inline constexpr int kInputThreadStopMs = 500;

// What the device needs of its selector item (the item implements it next to
// being a CControlUI). The item hosts the service timers: when one fires it
// calls HandleServiceTimer(id) of its device. A timer armed again replaces
// the running one.
class IDeviceItem {
 public:
  virtual ~IDeviceItem() = default;
  virtual bool IsItemVisible() const = 0;
  virtual bool IsItemSelected() const = 0;
  virtual void ArmTimer(uint32_t id, uint32_t elapseMs) = 0;
  virtual void KillTimer(uint32_t id) = 0;
  // Redraws the device picture shown with the item.
  virtual void RedrawPreview() = 0;
};

// The audio light values exchanged with the lighting panel.
struct AudioLightInfo {
  uint32_t word0 = 0;
  uint32_t word1 = 0;
  uint32_t colourType = 0;
  bool operator==(const AudioLightInfo&) const = default;
};

// How many reads an input thread began, finished with a report, and saw fail
// (aborted, interface closed, or device gone).
struct InputThreadStats {
  uint32_t readsStarted = 0;
  uint32_t reportsReceived = 0;
  uint32_t readsFailed = 0;
};

class CVantiroUSBDevice : public CHorizontalLayoutUI, public INotifyUI {
  Q_OBJECT

 public:
  // Channels use `backend`, or the process's default HID back end when null.
  // Must be created on the UI thread.
  explicit CVantiroUSBDevice(std::shared_ptr<IHidBackend> backend = nullptr, QWidget* parent = nullptr);
  // Stops the light thread, then the input threads (cable, receiver), then
  // closes both channels.
  ~CVantiroUSBDevice() override;

  std::string GetClass() const override;  // "VantiroUSBDevice"
  CControlUI* GetInterface(std::string_view name) override;
  // Notifications of the device page; the base handles none.
  void Notify(TNotifyUI& msg) override;

  // --- channels
  CDeviceChannel& CommandChannel() { return commandChannel_; }
  CDeviceChannel& InputChannel() { return inputChannel_; }
  std::array<uint8_t, kDeviceInfoSize>& DeviceInfo() { return deviceInfo_; }

  // --- identity, names and counts (set by discovery, in its order)
  void SetSkinFile(std::string_view file) { skinFile_ = std::string(file); }
  const std::string& GetSkinFile() const { return skinFile_; }
  void SetMainWindow(const MessageTargetHandle& window) { mainWindow_ = window; }
  const MessageTargetHandle& GetMainWindow() const { return mainWindow_; }
  // Resizes the key-button list (nothing happens for the current count).
  void SetKeyCount(int count);
  int GetKeyCount() const { return static_cast<int>(keyButtons_.size()); }
  // Resizes the zone lists (0..171) when the count differs and, on every
  // call, clears every zone colour and unbinds every light button.
  void SetLedCount(int count);
  int GetLedCount() const { return static_cast<int>(light_.GetLedCount()); }
  void SetKindRow(int row) { kindRow_ = row; }
  int GetKindRow() const { return kindRow_; }
  void SetHasPowerStatus(bool has) { hasPowerStatus_ = has; }
  bool HasPowerStatus() const { return hasPowerStatus_; }
  // Set while the main window is hidden in the tray (mice and keyboards
  // with power status); the keyboard skips its status polling meanwhile.
  void SetHiddenInTray(bool hidden) { hiddenInTray_.store(hidden); }
  bool IsHiddenInTray() const { return hiddenInTray_.load(); }
  void SetExtra(int32_t extra) { extra_ = extra; }
  int32_t GetExtra() const { return extra_; }
  void SetProfileName(std::string_view name) { profileName_ = std::string(name); }
  const std::string& GetProfileName() const { return profileName_; }
  void SetKindName(std::string_view name) { kindName_ = std::string(name); }
  const std::string& GetKindName() const { return kindName_; }
  void SetLightName(std::string_view name) { lightName_ = std::string(name); }
  const std::string& GetLightName() const { return lightName_; }
  // Copies the row and takes the model code and role from it.
  void SetIdentity(const SupportedInterface& row);
  const SupportedInterface& GetIdentity() const { return identity_; }
  ModelId GetModelId() const { return modelId_; }
  InterfaceRole GetRole() const { return role_; }

  // --- linked controls
  // The selector item: a control that implements IDeviceItem (anything else
  // counts as no item). Held weakly: an item destroyed first is forgotten.
  void SetOptionItem(CControlUI* item);
  CControlUI* GetOptionItem() const { return optionItem_.data(); }
  void SetPowerPanel(CControlUI* panel) { powerPanel_ = panel; }
  CControlUI* GetPowerPanel() const { return powerPanel_.data(); }
  void SetLightPanel(CControlUI* panel) { lightPanel_ = panel; }
  CControlUI* GetLightPanel() const { return lightPanel_.data(); }
  CControlUI* GetSelectPanel() const { return selectPanel_.data(); }
  // Bound buttons by position (nullptr when unbound or gone).
  CControlUI* GetKeyButton(int index) const;
  CControlUI* GetLightButton(int index) const;

  // --- data folders
  // The program's defaults folder ("DefaultData/").
  static std::string GetDefaultDataFolder();
  // The user data folder of this kind ("<user data>/<kindName>/"), created when missing.
  std::string GetUserDataFolder() const;
  // GetDefaultDataFolder() + kindName + ".Json".
  std::string GetDefaultProfileFile() const;

  // --- flags
  // Stores the flag; turning lighting on also hands the keyboard's lights
  // back to the keyboard (CmdLightControl, model 1).
  void SetLightingEnabled(bool enabled);
  bool IsLightingEnabled() const { return lightingEnabled_; }
  // Whether the picture follows every light frame: on while the user works
  // with the main window (it is active or the mouse is over it).
  void SetPreviewEnabled(bool enabled) {
    previewEnabled_ = enabled;
    WakeLightFrames();
  }
  // A resting frame timer (nothing changed since the last frame) looks again
  // at once: what the picture should show may have changed (selection,
  // preview, lighting on or off).
  void WakeLightFrames();
  bool IsPreviewEnabled() const { return previewEnabled_; }
  void SetPowerPollBusy(bool busy) { powerPollBusy_.store(busy); }
  bool IsPowerPollBusy() const { return powerPollBusy_.load(); }
  int GetSelectedKey() const { return selectedKey_; }

  // --- light engine (zone colours, settings, effect state)
  CLightEngine& LightEngine() { return light_; }
  const CLightEngine& LightEngine() const { return light_; }
  const AudioLightInfo& GetStoredAudioLightInfo() const { return audioLightInfo_; }
  std::recursive_mutex& EffectLock() { return effectLock_; }
  std::recursive_mutex& ZoneSlotLock() { return zoneSlotLock_; }

  // --- virtual operations (base behaviour stated; models replace them)
  // Finds "SelectPanel" and binds its direct "DeviceKeyButton" children named
  // "key_"n / "light_"n (prefixes without regard to case, n below the list
  // length); a bound light button starts white at full brightness. With an
  // empty skin file name the counts and lists are cleared instead.
  virtual void BindDeviceControls();
  virtual void ApplyProfile() {}
  virtual void StepBreathingSpectrum() { light_.StepBreathingSpectrum(); }
  virtual void StepBreathingCycle() { light_.StepBreathingCycle(); }
  virtual void StepStatic() { light_.StepStatic(); }
  virtual void StepSpectrum() { light_.StepSpectrum(); }
  virtual void StepFlash(uint32_t nowMs) { light_.StepFlash(nowMs); }
  virtual void StepFlashCycle(uint32_t nowMs) { light_.StepFlashCycle(nowMs); }
  virtual void StepOff() { light_.StepOff(); }
  // Draws the bound visible light buttons and, unless in receiver mode,
  // hands the frame to the device's frame worker, which sends it with
  // CmdLightFrame on its own thread (and pauses itself after a failed send).
  // Returns 1: the UI thread never waits for the device.
  virtual int SendLightFrame();
  virtual void SetZoneColour(int index, uint32_t rgba);
  virtual uint32_t GetZoneColour(int index) const;
  virtual void OnDeviceReady() {}
  virtual void OnDeviceSyncRequest() {}
  virtual void Reserved1() {}
  virtual void Reserved2() {}
  virtual void PollPowerStatus() {}
  virtual int IsDeviceOnline() { return 1; }
  virtual void LoadProfile() {}
  virtual void RefreshPages() {}
  virtual void RepairMacroKeys() {}
  virtual void LoadDefaultProfile() {}
  // The macros (indexes in the macro list) the keys play, in the order the
  // key table numbers them; the base has none.
  virtual std::vector<int> CollectUsedMacros() { return {}; }
  virtual int WriteKeyAssignments(int tableNumber, const std::vector<uint32_t>& assignments);
  virtual int WriteCurrentKeyAssignments(int tableNumber);
  virtual int WriteMacros(const std::vector<int>& macroIndexes);
  virtual int WriteSettings(int profileSlot, int firstByte, int flag, int screenWidth, int screenHeight);
  virtual void RefreshNameLists() {}
  // The keys' assignments as the profile holds them, and a new list stored
  // in the profile (saved at once; false when the file could not be
  // written), the key labels following. The base has no keys.
  virtual std::vector<KeyRecord> GetKeyList() const { return {}; }
  virtual bool SetKeyList(const std::vector<KeyRecord>& /*keys*/) { return false; }
  // Writes the whole profile to the device as "Write to device" does:
  // macros, key table, settings. The base has nothing to write.
  virtual void WriteWholeProfile() {}
  // The key-assignment panel takes no input while locked (during macro
  // recording). The base has none.
  virtual void SetKeyPanelLocked(bool /*locked*/) {}
  virtual void SetKeyMap(const std::vector<uint8_t>& map) { keyMap_ = map; }
  virtual void DecayZoneLevel(int zone, int mode);
  virtual void MarkRingZones() { light_.MarkRingZones(); }
  virtual void RotateRing(int direction) { light_.RotateRing(direction); }
  virtual void ClearReactiveState() { light_.ClearReactiveState(); }
  // After a language change: texts the page composes from language entries
  // (rather than showing one key) are built again. The base shows none.
  virtual void ReloadLanguageTexts() {}
  // The firmware version the product reports: the HID version number of the
  // cable interface of the command channel; 0 while that interface is not
  // open (through its receiver alone a product does not report its own).
  virtual uint16_t FirmwareVersion();
  // Stores the type and shows its pages in "device_function_switch" and
  // "device_key_function_switch" (when both exist).
  virtual void SetFunctionPage(int type);
  virtual int GetFunctionPage() const { return functionPage_; }
  virtual void SetProfilePaths() {}
  virtual std::string GetProfilePath() const { return {}; }
  virtual void SaveProfile() {}
  virtual void SetKindIndex(int index) { kindIndex_ = index; }
  virtual int GetKindIndex() const { return kindIndex_; }
  // Stores the four parts of the light settings (bytes 0-3, 4-7, 8-11, 12-13).
  virtual void SetLightSettings(uint32_t word0, uint32_t word1, uint32_t word2, uint16_t half3);
  // Keeps the audio light values (the lighting panel shows them once it exists).
  virtual void SetAudioLightInfo(uint32_t word0, uint32_t word1, uint32_t colourType);
  virtual AudioLightInfo GetAudioLightInfo(bool takeButtonColour);
  virtual void SelectKey(int index) { selectedKey_ = index; }
  virtual void SetAudioLevels(const uint8_t* /*levels*/, size_t /*count*/) {}
  virtual void SetHostColour(const uint8_t* /*values*/, size_t /*count*/) {}
  // Notifications of the device's own page, of its key-assignment panel and
  // of its lighting panel, handed over by the main window. True when the
  // device acted on it; the base acts on none.
  virtual bool HandlePageNotify(TNotifyUI& /*msg*/) { return false; }
  virtual bool HandleKeyPanelNotify(TNotifyUI& /*msg*/) { return false; }
  virtual bool HandleLightPanelNotify(TNotifyUI& /*msg*/) { return false; }
  // The lighting selection, and a selection given by the same-mode command
  // (stored, saved, applied and written like a panel change). The base has
  // none and takes none.
  virtual std::optional<LightInfoRecord> GetLightSelection() { return std::nullopt; }
  virtual void ApplyLightSelection(const LightInfoRecord& /*record*/) {}
  // The lighting panel shows the device's selection again (after a change
  // made elsewhere, such as a game event). The base has no panel.
  virtual void ShowLightSelection() {}
  // Whether the lighting panel offers the same-mode command (two or more
  // devices are shown).
  virtual void SetSameModeAllowed(bool /*allowed*/) {}
  // A key caught by the key-capture hook (set-1 scan code, extended flag)
  // for the selected key's assignment. True when it changed the assignment.
  virtual bool CaptureKey(uint32_t /*scanCode*/, bool /*extended*/) { return false; }

  // --- service timers (UI thread; the selector item calls this when one fires)
  void HandleServiceTimer(uint32_t id);
  // Period of timer 1002 after a synchronisation request: 50 ms for the
  // mouse and the keyboard, 500 ms for the others.
  virtual uint32_t SyncRequestDelayMs() const;

  // --- threads
  // (Re)starts the light thread.
  void StartLightThread();
  StopOutcome StopLightThread();
  bool IsLightThreadRunning() const { return lightThread_.IsRunning(); }
  // How often the light thread woke up (a step, a change of the channel, or
  // its stop), for tests and measurements.
  uint64_t LightThreadWakeups() const { return lightThreadWakeups_.load(); }
  // The worker that sends this device's light frames (started by the first
  // frame, stopped with the other threads).
  const CLightFrameWorker& FrameWorker() const { return frameWorker_; }

  // --- presence checks (UI thread)
  // What a presence check is for; one check may serve several.
  enum PresencePurpose : uint32_t {
    kPresenceFirstLoad = 1,  // timer 1001 through the receiver
    kPresenceReceiver = 2,   // timer 1007
    kPresenceLink = 4,       // the device list's checks after a switch to the receiver
    kPresencePower = 8,      // the power status poll through the receiver
  };
  // Asks the device's presence worker whether the device answers
  // (IsDeviceOnline; for kPresenceLink the receiver's own online check) and
  // returns at once; `onAnswer` runs later on the UI thread with the result
  // of a check that began after this call. A newer request for the same
  // purpose replaces an unanswered one.
  void CheckPresence(PresencePurpose purpose, std::function<void(bool online)> onAnswer);
  // Drops the unanswered requests of `purposes` (a bit set; all by
  // default): their answers, when they come, are ignored.
  void CancelPresenceChecks(uint32_t purposes = ~0U);
  bool IsPresenceCheckPending(PresencePurpose purpose) const;
  // Checks the presence worker ran, for tests and measurements.
  uint64_t PresenceChecksRun() const { return presenceProbe_.ChecksRun(); }
  // Stops the side's input thread, (re)opens its interface of the input
  // channel and, on success, starts the thread. The receiver side also marks
  // the input channel wireless. Returns the open result.
  bool OpenInputInterface(ChannelSide side, const std::string& path);
  // Stops the side's input thread, then closes its interface.
  void CloseInputInterface(ChannelSide side);
  StopOutcome StopInputThread(ChannelSide side);
  bool IsInputThreadRunning(ChannelSide side) const { return InputThread(side).IsRunning(); }
  InputThreadStats GetInputThreadStats(ChannelSide side) const;

 protected:
  // Called by the light thread whenever the frame counter reaches the
  // threshold of the current speed: runs the generator of light.mode. The
  // base maps 1 spectrum, 2 breathing spectrum, 3 static, 4 flash,
  // 7 breathing cycle, 8 flash cycle, 9 off, and the model-specific modes
  // (0, 5, 6 and above 9) to static.
  virtual void StepCurrentMode(uint32_t nowMs);
  // A device notification above 0x0401, on the UI thread.
  virtual void OnDeviceNotification(uint16_t /*code*/, ChannelSide /*side*/) {}
  // Debug lines of the threads' ends.
  virtual const char* LightThreadExitLine() const;
  virtual const char* InputThreadExitLine() const;
  virtual int InputThreadStopBoundMs() const { return kInputThreadStopMs; }
  // Stops every worker in the order the destructor uses. A model calls it
  // in its own destructor, before the parts the workers call into are gone.
  void StopThreads();
  // The selector item's interface, or nullptr.
  IDeviceItem* OptionItem() const;
  // Sends kWmDeviceAvailability to the main window.
  void TellAvailability(bool available);
  // Sends kWmDeviceWriteOutcome to the main window.
  void TellWriteOutcome(WriteOutcome outcome);
  // Sends kWmDeviceMacrosTooLarge to the main window.
  void TellMacrosTooLarge(int excess);
  // Draws a zone's colour on a picture button.
  void DrawLightButton(CControlUI* button, uint32_t zone);
  // Called when a new frame is drawn, after the light buttons: models with
  // more buttons that show zones draw them here.
  virtual void DrawExtraZoneButtons() {}

 private:
  enum : uint32_t {
    kMsgDeviceNotification = kWmUser + 0x0301,
    // A presence check's answer: wParam = its purposes in bits 0-15 and
    // those found online in bits 16-31, lParam = its ticket.
    kMsgPresenceAnswer = kWmUser + 0x0302,
    // A zone changed while the frame timer rested.
    kMsgZonesChanged = kWmUser + 0x0303,
  };
  static constexpr size_t kPresencePurposeCount = 4;
  struct PresenceRequest {
    uint64_t ticket = 0;
    std::function<void(bool online)> onAnswer;  // empty: nothing waits
  };

  intptr_t HandleWorkerMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);
  void LightThreadBody(CEvent& stop);
  void InputThreadBody(CEvent& stop, ChannelSide side);
  CWorkerThread& InputThread(ChannelSide side);
  const CWorkerThread& InputThread(ChannelSide side) const;
  void OnServiceFirstLoad(IDeviceItem* item);
  void OnServiceLightFrame(IDeviceItem* item);
  // The frame worker's sender: CmdLightFrame, telling a frame that went out
  // only in part (a command took the wire) from one the product took whole.
  int SendFrameBytes(const uint8_t* frame, size_t length);
  // The window that holds the picture is shown and not minimised.
  bool IsPictureOnScreen() const;
  // The frame worker drops what it has and forgets what the product holds;
  // the next frame tick makes a whole frame.
  void RestartFrames();
  void OnServiceReceiverPresence(IDeviceItem* item);
  void FinishFirstLoad(bool online);
  // Arms the timers of a loaded device: frames, power status, and the
  // presence checks through the receiver.
  void StartService(IDeviceItem* item);
  // The command channel is open on the receiver side.
  bool ThroughReceiver() const;
  void FinishReceiverPresence(bool online);
  // On the presence worker: the purposes of `purposes` found online.
  uint32_t CheckPresenceNow(uint32_t purposes);
  void OnPresenceAnswer(uint32_t purposes, uint64_t ticket, uint32_t online);
  // The index of a purpose's bit in presenceRequests_.
  static size_t PresenceSlot(PresencePurpose purpose);

  CDeviceChannel commandChannel_;
  CDeviceChannel inputChannel_;
  CLightFrameWorker frameWorker_;
  std::array<uint8_t, kDeviceInfoSize> deviceInfo_{};
  QPointer<CControlUI> lightPanel_;
  QPointer<CControlUI> selectPanel_;
  QPointer<CControlUI> optionItem_;
  QPointer<CControlUI> powerPanel_;
  std::string skinFile_;
  MessageTargetHandle mainWindow_;
  std::string profileName_;
  std::string lightName_;
  std::string kindName_;
  ModelId modelId_ = 0;
  InterfaceRole role_ = 0;
  int kindRow_ = 0;
  int selectedKey_ = -1;
  int functionPage_ = 0;
  std::vector<QPointer<CControlUI>> keyButtons_;
  std::vector<QPointer<CControlUI>> lightButtons_;
  CLightEngine light_;
  bool lightingEnabled_ = true;
  bool previewEnabled_ = true;
  bool previewShown_ = false;  // the picture followed the lights at the last frame
  // The last frame drawn and handed over: the zone generation and link it
  // was made for; false when the next frame must be made whatever changed.
  bool frameCurrent_ = false;
  uint64_t frameGeneration_ = 0;
  bool frameWireless_ = false;
  bool lastFrameNew_ = true;  // the last frame tick drew and handed over a frame
  // The zone generation the picture's buttons show; false when they must be
  // drawn whatever changed.
  bool pictureCurrent_ = false;
  uint64_t pictureGeneration_ = 0;
  bool frameTimerResting_ = false;  // armed for the slow look, waiting for a zone change
  bool hasPowerStatus_ = false;
  std::atomic<bool> hiddenInTray_{false};
  std::atomic<bool> powerPollBusy_{false};
  SupportedInterface identity_;
  int kindIndex_ = 0;
  int32_t extra_ = 0;
  AudioLightInfo audioLightInfo_;
  std::vector<uint8_t> keyMap_;
  std::recursive_mutex effectLock_;
  std::recursive_mutex zoneSlotLock_;

  // Worker messages (input notifications, presence answers) arrive here on
  // the UI thread.
  CMessageTarget messages_;
  std::array<PresenceRequest, kPresencePurposeCount> presenceRequests_;
  // Declared after messages_, which its answers are posted to.
  CPresenceProbe presenceProbe_;
  CWorkerThread lightThread_;
  std::atomic<uint64_t> lightThreadWakeups_{0};
  CWorkerThread cableInputThread_;
  CWorkerThread receiverInputThread_;
  struct AtomicInputStats {
    std::atomic<uint32_t> readsStarted{0};
    std::atomic<uint32_t> reportsReceived{0};
    std::atomic<uint32_t> readsFailed{0};
  };
  std::array<AtomicInputStats, 2> inputStats_;
};

}  // namespace ririr
