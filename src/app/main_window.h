// The program's main window: the device selector with one page per device,
// the caption buttons, the tray icon and its menu, the named messages other
// programs send, the UI language and the display scale. It owns the device
// list and the device-scan thread and stops them, within bounded waits, when
// it is destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QPointer>

#include "device_objects/device_manager.h"
#include "device/discovery_scanner.h"
#include "device/light_engine.h"
#include "device/light_sync.h"
#include "macro/macro_recorder.h"
#include "macro/macro_editing.h"
#include "macro/panel/macro_control.h"
#include "platform/qt/copy_data_sender.h"
#include "platform/qt/hook_messages.h"
#include "platform/qt/input_hook.h"
#include "platform/skin_choice.h"
#include "ui/language_manager.h"
#include "ui/tray_icon.h"
#include "ui/window.h"
#include "windows/about_wnd.h"
#include "windows/set_wnd.h"
#include "windows/shell_messages.h"
#include "windows/skin_frame.h"
#include "windows/update_source.h"

namespace ririr {

class CDeviceProfileUI;

class CFontTable;
class CVantiroUSBDevice;
class CPowerEvents;
class CTerminationSignals;
class CSettingsStore;

// Names of the program (title, tray tip, wake-up message) and of the named
// messages it exchanges with other programs.
inline constexpr const char* kAppName = "Ririr ezudoror";
inline constexpr const char* kUpdaterStatusMessage = "{7C21B04E-5D3A-4f8e-A61C-2B9E4D07AF15}";
inline constexpr const char* kLightControlAnnouncement = "{7C21B04E-5D3A-4f8e-A61C-2B9E4D07AF16}";
inline constexpr const char* kLightControlRequest = "{7C21B04E-5D3A-4f8e-A61C-2B9E4D07AF17}";
inline constexpr const char* kWorkToolRequest = "{7C21B04E-5D3A-4f8e-A61C-2B9E4D07AF18}";
inline constexpr const char* kAudioRecorderCommand = "{7C21B04E-5D3A-4f8e-A61C-2B9E4D07AE19}";

// Private messages of the main window.
inline constexpr uint32_t kWmKeyHookSwitch = 0x041E;
inline constexpr uint32_t kWmShowProgress = 0x0C00;
inline constexpr uint32_t kWmOpenSettings = 0x0C15;
inline constexpr uint32_t kWmIgnoredD02 = 0x0D02;

// Window timers.
inline constexpr uint32_t kTimerDisplayScale = 1011;  // 100 ms after "windowinit"
inline constexpr uint32_t kTimerTrayMenu = 1032;      // 10 ms after a right click on the tray icon
inline constexpr uint32_t kTimerProfileSwitch = 1055; // 400 ms after a profile choice
inline constexpr uint32_t kTimerGameLight = 1066;     // 5000 ms after a game message
inline constexpr uint32_t kGameLightHoldMs = 5000;

// A game message's effect is remembered as 1 when the current one is 0 or
// above this.
inline constexpr uint8_t kHighestRememberedEffect = 20;

// The window's size at 96 dpi once the display scale is applied (it is
// created at 800 x 572 and takes this size 100 ms after "windowinit").
inline constexpr int kWorkingWidth = 1000;
inline constexpr int kWorkingHeight = 640;

// The bound within which each worker thread must stop at shutdown.
inline constexpr int kThreadStopBoundMs = 1000;

struct MainWindowOptions {
  // The settings file (the stored language); empty: the user's.
  std::string settingsFile;
  // "Language.config"; empty: the defaults folder's.
  std::string languageConfig;
  // Start the device-scan thread at "windowinit" (tests leave it off).
  bool startScan = true;
  // The program's font table, rebuilt on a language change (may be null).
  CFontTable* fonts = nullptr;
  // How long a game message's lighting stays before the remembered effect
  // returns (tests shorten it).
  uint32_t gameLightHoldMs = kGameLightHoldMs;
  // SIGTERM and SIGINT end the program as the tray menu's "exit" does (the
  // program sets it; tests leave it off).
  bool exitOnTerminationSignal = false;
  // Makes the update source of each settings window; empty: no update
  // service is configured (the rows say so).
  UpdateSourceFactory updateSource;
  // Opens the download addresses of the settings window; empty: the
  // desktop's URL opener.
  std::function<bool(std::string_view url)> openUrl;
  // The settings window's check-date file; empty: the user data folder's.
  std::string checkDateFile;
};

// What became of the hook and game messages so far (the parts that receive
// them count here as well as logging).
struct HookDispatchCounts {
  int keyCapture = 0;     // single keys handed to the key capture
  int macroRecorder = 0;  // keyboard and mouse events handed to the macro recorder
  int gameMessages = 0;   // game messages handled
  int gameRestores = 0;   // remembered effects re-applied by timer 1066
};

class CMainWnd : public WindowImplBase, public IDeviceManagerHost, public SkinReceiver {
  Q_OBJECT

 public:
  explicit CMainWnd(MainWindowOptions options = {});
  ~CMainWnd() override;
  CMainWnd(const CMainWnd&) = delete;
  CMainWnd& operator=(const CMainWnd&) = delete;

  std::string GetWindowClassName() const override { return "MainWnd"; }
  std::string GetSkinFile() const override { return "XML_MAIN"; }
  void InitWindow() override;
  void Notify(TNotifyUI& msg) override;
  CControlUI* CreateControl(std::string_view className) override;

  // --- language: index into "Language.config" (-1 before the first)
  int ReadStoredLanguage();
  // Nothing happens for the current index; otherwise fonts (when the
  // languages involved need it), texts and the stored language follow.
  void ApplyLanguage(int index);
  int LanguageIndex() const { return languageIndex_; }
  // How many times a language was actually applied.
  int LanguageApplications() const { return languageApplications_; }

  // --- light control: whether the program drives the device lights
  bool LightControl() const { return lightControl_; }
  void SetLightControl(bool on, bool announce);

  // --- window states
  void ShowAndRaise();
  void HideToTray();
  bool IsHiddenInTray() const { return hiddenInTray_; }
  // Signals every worker's stop and waits for each within its bound; safe
  // to call again.
  void Shutdown();
  bool IsShutDown() const { return shutDown_; }
  // Whether "exit" ran: the workers are stopped, the window and the tray icon
  // are gone and the message loop was asked to end.
  bool HasExited() const { return exiting_; }
  // The display scale chosen for the screen that holds the window.
  void ApplyDisplayScale();
  bool IsSystemAwake() const { return systemAwake_; }
  // Whether the user works with the window (active, or the mouse over it).
  bool IsUserInteracting() const { return userInteracting_; }

  // --- global input hook and game messages
  CDeviceHook& DeviceHook() { return hook_; }
  const HookDispatchCounts& HookCounts() const { return hookCounts_; }
  // The screen size handed to the devices with their settings.
  int ScreenWidth() const { return screenWidth_; }
  int ScreenHeight() const { return screenHeight_; }

  // One scan pass on this thread (when the scan thread is not running).
  ScanPassResult ScanOnce();

  CDeviceManager* Devices() const { return devices_.get(); }
  // The synchronised lighting of every joined device (its thread runs from
  // "windowinit" to the shutdown).
  CLightSync& LightSync() { return lightSync_; }
  CDiscoveryScanner* Scanner() const { return scanner_.get(); }
  CTrayIcon& Tray() { return tray_; }
  CLanguageManager& Languages() { return languages_; }
  uint32_t WakeUpMessage() const { return wakeUpMessage_; }

  // --- sub-windows (main_window_windows.cpp); each is modal and opens once
  // at a time: a second request while it is open does nothing.
  // Centred on the screen (tray menu, kWmOpenSettings), or at the top right
  // of this window (the caption's "setbtn").
  // The update source of a settings window as the user's settings configure it.
  std::unique_ptr<IUpdateSource> ConfiguredUpdateSource();
  void OpenSettings(bool centred);
  void OpenAbout();
  CSetWnd* SettingsWindow() const { return settingsWnd_.data(); }
  CAboutWnd* AboutWindow() const { return aboutWnd_.data(); }
  // The rows the update page asks about: each connected product with a
  // firmware version, and the program.
  std::vector<UpdateModelEntry> UpdateRowsToCheck() const;
  // The connected products with their firmware versions, for the about window.
  std::vector<ProductVersion> ConnectedProductVersions() const;

  // --- the background (main_window_skin.cpp): the skin frame under the
  // caption's "skinbtn" offers pictures and colours; the choice reaches the
  // window through the process-wide SkinObserver and comes back at the next
  // start from "main.ini".
  // Subscribes to the observer and applies the kept choice; a kept picture
  // that is missing or unusable gives the default background (the file is
  // left as it is).
  void InitSkin();
  // Opens the frame under "skinbtn" (one at a time).
  void OpenSkinFrame();
  void CloseSkinFrame();
  CSkinFrame* SkinFrame() const { return skinFrame_.data(); }
  // "root" takes the colour (and no picture) or the picture (and no colour).
  int Receive(SkinChangedParam param) override;

  // --- IDeviceManagerHost
  void OnDeviceListRefresh() override;
  void OfferLightSync(bool offered) override { lightSyncOffered_ = offered; }
  void OnCurrentDeviceChanged(int index, int modelCode, int variant) override;

 protected:
  intptr_t HandleCustomMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam, bool& handled) override;
  // The window manager's close button hides the window to the tray.
  bool OnCloseRequest() override;
  void showEvent(QShowEvent* event) override;
  // Activation and the mouse entering or leaving the window set whether the
  // user works with it, which every device's picture follows.
  bool event(QEvent* event) override;

 private:
  void OnWindowInit();
  void OnClick(TNotifyUI& msg);
  void Route(TNotifyUI& msg);
  // Handlers of parts of the program that are not built yet end here.
  void NotYetBuilt(std::string_view name);
  // Notifications of the key panel (and the keys of the device picture) and
  // of the function tabs, for the current device. True when handled.
  bool RouteKeyPanel(CVantiroUSBDevice& device, TNotifyUI& msg);
  bool RouteOptionTab(CVantiroUSBDevice& device, TNotifyUI& msg);
  // The profile panel of a device page, or nullptr.
  static CDeviceProfileUI* ProfilePanelOf(CVantiroUSBDevice& device);
  // A button of the profile panel; false when it has no handler yet.
  bool OnProfileButton(CVantiroUSBDevice& device, const std::string& name);
  // The combo's profile becomes the active one and the device loads it,
  // shows it and writes it.
  void ActivateProfile(CVantiroUSBDevice& device, CDeviceProfileUI& panel);
  // The device loads its profile file again, shows it and writes it.
  void LoadAndWriteProfile(CVantiroUSBDevice& device);
  // Asks the user with the message box (a language key); true when confirmed.
  bool Confirm(const char* key);
  // Tells the user with the message box (a language key), at once.
  void Tell(const char* key);
  // Tells the user a text (already translated) once the current event is
  // handled; the same text queued twice in a row is told once.
  void TellLater(std::string text);
  void ShowPendingTells();
  // A write that did not reach the device: the status line until a write
  // goes through, and the message box once.
  void ShowWriteOutcome(WriteOutcome outcome);
  // Macros that do not fit the device's memory by `excess` events.
  void ShowMacrosTooLarge(intptr_t excess);
  // A report on the status line (a language key), until cleared.
  void ShowStatusReport(const char* key);
  void ClearStatusReport();
  // Frame timers that rest look again (the window came back on the screen).
  void WakeDevicePictures();
  // Same mode is offered while two or more devices are shown.
  void UpdateSameMode();
  // Gives every connected device the effect that matches the current one's.
  void OnSameMode(CVantiroUSBDevice& current);
  // Marks the status line when the HID back end is the emulator.
  void ShowDemoMode();
  void OnTrayNotify(intptr_t mouseMessage);
  void OpenTrayMenu();
  void OnMenuCommand(uintptr_t wParam);
  void OnTimer(uint32_t id);
  void OnKeyHookSwitch(uintptr_t install);
  // Hook and game messages; false when msg is none of them.
  bool OnHookOrGameMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);
  // The selected device's key-assignment panel takes the key.
  void OnKeyCaptureEvent(uintptr_t wParam, intptr_t lParam);
  // The recording macro panel takes the event (one entry point per message).
  void OnMacroRecorderEvent(HookMessage message, uintptr_t wParam, intptr_t lParam);
  // --- the macro panel (main_window_macros.cpp)
  static CMacroControlUI* MacroPanelOf(CVantiroUSBDevice& device);
  bool RouteMacroPanel(CVantiroUSBDevice& device, TNotifyUI& msg);
  bool OnMacroButton(CVantiroUSBDevice& device, CMacroControlUI& panel, const std::string& name);
  // Asks, renumbers the keys that play macros, deletes the macro and writes
  // the device, in that order.
  void DeleteSelectedMacro(CVantiroUSBDevice& device, CMacroControlUI& panel);
  // The status line tells a list or file operation that failed; true when
  // it succeeded.
  bool ReportMacroList(macro::MacroListResult result);
  void ReportMacroSave(CMacroControlUI::SaveResult result);
  void OpenMacroActionMenu();
  // A command of the row menu; false when it is none of the macro panel's.
  bool OnMacroMenuCommand(const std::string& item);
  void StartMacroRecording(CVantiroUSBDevice& device, CMacroControlUI& panel, macro::RecordVariant variant,
                           macro::DelayMode mode);
  // Ends a recording: hook removed, controls unlocked, the macro saved.
  void StopMacroRecording();
  void OnGameMessage(uintptr_t variant, intptr_t effect);
  void RestoreGameLighting();
  // Hands the light settings to the device, saves and applies its profile
  // and sends the settings.
  void CommitLightSettings(CVantiroUSBDevice& device, const LightSettings& settings);
  void ReadScreenSize();
  void WatchTerminationSignals();
  void AnswerWorkTool();
  void Exit();
  void CloseSubWindows();
  void UpdateNoDeviceLink();
  void ShowLightControlText();
  void TellDevicesInteraction();
  // Hides the window, or minimises it where there is no tray to bring it
  // back from.
  void HideOrMinimise();
  // The window's and each mouse's and keyboard's hidden-in-tray flag.
  void SetHiddenInTray(bool hidden);
  // The light-sync thread writes into every device of the list.
  void UpdateLightSyncTargets();
  // A monitor's resolution change, or the window moving to another monitor,
  // chooses the display scale again.
  void WatchScreens();
  void WatchOwnScreen();
  void OnDisplayChange();
  // Arrivals and removals that came while the system slept, applied in
  // order once it is awake again.
  void ReplayHeldDeviceMessages();
  void TellDevicesLightControl(bool on);

  MainWindowOptions options_;
  std::unique_ptr<CSettingsStore> settings_;
  CLanguageManager languages_;
  CTrayIcon tray_;
  std::unique_ptr<CDeviceManager> devices_;
  std::unique_ptr<CDiscoveryScanner> scanner_;
  std::unique_ptr<CWindowDiscoverySink> sink_;
  std::unique_ptr<CPowerEvents> power_;
  // SIGTERM and SIGINT, when the options ask for them.
  std::unique_ptr<CTerminationSignals> terminationSignals_;
  CLightSync lightSync_;
  // Answers to other programs (the work tool's requests) go out here, so a
  // program that is slow to take them never holds this window.
  std::unique_ptr<CCopyDataSender> copies_;
  // Removes any hook when the window goes.
  CDeviceHook hook_;
  HookDispatchCounts hookCounts_;
  // The macro recording under way, if any.
  bool macroRecording_ = false;
  QPointer<CMacroControlUI> recordingPanel_;
  QPointer<CVantiroUSBDevice> recordingDevice_;
  std::string statusReport_;  // the report on the status line, "" when none
  bool writeFailureTold_ = false;          // the box told a failure no write has ended since
  std::vector<std::string> pendingTells_;  // texts for the message box, oldest first
  std::vector<std::pair<uint32_t, uintptr_t>> heldDeviceMessages_;

  QPointer<CSetWnd> settingsWnd_;
  QPointer<CAboutWnd> aboutWnd_;
  QPointer<CSkinFrame> skinFrame_;

  uint32_t wakeUpMessage_ = 0;
  uint32_t updaterStatusMessage_ = 0;
  uint32_t lightRequestMessage_ = 0;
  uint32_t workToolMessage_ = 0;

  int languageIndex_ = -1;
  int languageApplications_ = 0;
  bool lightControl_ = true;
  bool windowActive_ = false;
  bool userInteracting_ = false;
  bool displayChanged_ = false;
  bool systemAwake_ = true;
  bool hiddenInTray_ = false;
  bool lightSyncOffered_ = false;
  bool shutDown_ = false;
  bool exiting_ = false;
  int uiDpi_ = 96;
  int screenWidth_ = 0;
  int screenHeight_ = 0;
  bool firstShowReported_ = false;
  bool watchingOwnScreen_ = false;
};

}  // namespace ririr
