#include "app/main_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/routing.h"
#include "controls/panel_layouts.h"
#include "backends/hid_backend_select.h"
#include "device/device_tables.h"
#include "device_objects/models/mouse_device.h"
#include "device_objects/usb_device.h"
#include "lighting/light_kinds.h"
#include "profile/panel/device_profile.h"
#include "ui/file_dialog.h"
#include "ui/label.h"
#include "ui/message_box.h"
#include "platform/debug_log.h"
#include "platform/folders.h"
#include "platform/process_clock.h"
#include "platform/qt/file_paths.h"
#include "platform/qt/named_messages.h"
#include "platform/qt/power_events.h"
#include "platform/qt/shell.h"
#include "platform/qt/termination_signals.h"
#include "platform/problem_report.h"
#include "platform/settings_store.h"
#include "profile/indexed_name.h"
#include "ui/dialog_builder.h"
#include "ui/font_table.h"
#include "ui/popup_menu.h"
#include "ui/resource_manager.h"
#include "ui/std_controls.h"
#include "ui/window_registry.h"

namespace ririr {
namespace {

// The device page of a kind whose model class is not written yet: the
// device object base with the class name of its layout, so that discovery,
// the selector, the power panel and the light engine work for it.
class CBaseModelDevice : public CVantiroUSBDevice {
 public:
  explicit CBaseModelDevice(std::string className) : className_(std::move(className)) {}
  ~CBaseModelDevice() override { StopThreads(); }
  std::string GetClass() const override { return className_; }

 private:
  std::string className_;
};

// Device classes whose own model is not written yet: the common device object.
constexpr const char* kDeviceClasses[] = {"VantiroKeyboardDevice", "VantiroMousePadDevice", "VantiroHS6533Device"};

// Controls of panels that are not written yet.
constexpr const char* kPendingClasses[] = {
    "CircleProgress", "HandImgButton", "AudioRecord", "HandImgSelectButton", "RedioMacroButton",
    "ComboEditContainerElement", "MagicControl", "Voice6533Control", "ShootControl"};

// The lighting kind of a device model: keyboards and mice by cable or
// through their receivers, the mouse pad and the headset.
std::optional<int> LightKindOfModel(ModelId model) {
  if (IsKeyboardModel(model)) return lighting::kKindKeyboard;
  if (IsMouseModel(model)) return lighting::kKindMouse;
  if (model == kModelMousePad) return lighting::kKindMousePad;
  if (model == kModelHeadset) return lighting::kKindHeadset;
  return std::nullopt;
}

constexpr const char* kLightOnText = "light_control_on";
constexpr const char* kLightOffText = "light_control_off";
constexpr uint32_t kLightOnColour = 0xFF00D4FF;
constexpr uint32_t kLightOffColour = 0xFF8A94A3;

}  // namespace

CMainWnd::CMainWnd(MainWindowOptions options)
    : options_(std::move(options)),
      settings_(std::make_unique<CSettingsStore>(options_.settingsFile.empty() ? CSettingsStore::DefaultFilePath()
                                                                                : options_.settingsFile)),
      languages_(options_.languageConfig.empty() ? CLanguageManager::DefaultConfigPath() : options_.languageConfig) {
  wakeUpMessage_ = RegisterNamedMessage(kAppName);
  updaterStatusMessage_ = RegisterNamedMessage(kUpdaterStatusMessage);
  RegisterNamedMessage(kLightControlAnnouncement);
  lightRequestMessage_ = RegisterNamedMessage(kLightControlRequest);
  workToolMessage_ = RegisterNamedMessage(kWorkToolRequest);
  RegisterNamedMessage(kAudioRecorderCommand);
}

CMainWnd::~CMainWnd() {
  // No hook message may reach the window (or its device pages) while it goes.
  hook_.Uninstall();
  Shutdown();
  CMenuWnd::DestroyMenuOf(GetHandle());
  tray_.Remove();
  // The list goes before the window's controls (the device pages) do.
  devices_.reset();
}

// --------------------------------------------------------------- creation

void CMainWnd::InitWindow() {
  // Texts of the layout resolve through the language manager from now on.
  languages_.Install();
  languages_.LoadLanguageFile("lan_cn.xml");

  tray_.Create(GetHandle(), kWmTrayNotify, QApplication::windowIcon(), kAppName);
  tray_.Show();

  devices_ = std::make_unique<CDeviceManager>(PaintManager(), this, this, GetHandle());
  if (!devices_->Initialize()) DebugLog("main window: the layout lacks the device list's controls");
  scanner_ = std::make_unique<CDiscoveryScanner>(devices_->Table());
  sink_ = std::make_unique<CWindowDiscoverySink>(GetHandle(), wakeUpMessage_, &scanner_->StopEvent());
  ShowLightControlText();
  InitSkin();
}

CControlUI* CMainWnd::CreateControl(std::string_view className) {
  if (className == "VantiroMouseDevice") return new CVantiroMouseDevice;
  for (const char* name : kDeviceClasses) {
    if (className == name) return new CBaseModelDevice(std::string(className));
  }
  if (const std::optional<std::string_view> file = PanelLayoutFile(className)) {
    if (!PathExists(CResourceManager::Instance().ResolveLayout(*file))) {
      NotYetBuilt(className);
      return nullptr;
    }
    if (CControlUI* panel = CDialogBuilder::Create(*file, this, &PaintManager())) return panel;
    // A panel whose class is not built yet: its place says so rather than
    // staying empty.
    NotYetBuilt(className);
    auto* note = new CTextUI;
    note->SetName("panel_later_note");
    note->SetResourceText(true);
    note->SetText("panel_later_text");
    note->SetStyleClass("dim");
    return note;
  }
  for (const char* name : kPendingClasses) {
    if (className == name) {
      NotYetBuilt(className);
      return nullptr;
    }
  }
  return nullptr;
}

void CMainWnd::OnWindowInit() {
  // Other programs learn that this one drives the lights.
  if (CNamedMessageBus* bus = CNamedMessageBus::Default()) bus->Broadcast(kLightControlAnnouncement, 1, 1);
  ApplyLanguage(ReadStoredLanguage());
  ShowDemoMode();
  ReadScreenSize();
  WatchScreens();
  if (options_.exitOnTerminationSignal) WatchTerminationSignals();
  // Hidden until the first device scan has run (its wake-up message shows it).
  ShowWindow(false, false);
  if (options_.startScan) {
    scanner_->Start(*sink_);
    power_ = std::make_unique<CPowerEvents>(CPowerEvents::SendToTarget(GetHandle()));
  }
  lightSync_.Start();
  SetTimer(kTimerDisplayScale, 100);
  UpdateNoDeviceLink();
}

// --------------------------------------------------------------- language

int CMainWnd::ReadStoredLanguage() {
  uint32_t id = 0;
  if (!settings_->GetDword(kApplicationSettingsKey, kLanguageValueName, id)) {
    const std::string type = settings_->ValueType(kApplicationSettingsKey, kLanguageValueName);
    if (!type.empty()) {
      ReportProblem("the stored language in " + settings_->FilePath() + " is a " + type +
                    ", not a number; the first language is used and stored in its place");
    }
    return 0;
  }
  const int index = languages_.GetLanguageIndexById(id);
  return index < 0 ? 0 : index;
}

void CMainWnd::ApplyLanguage(int index) {
  if (index == languageIndex_) return;
  if (options_.fonts != nullptr && CFontTable::LanguageChangeRebuildsFonts(languageIndex_, index)) {
    options_.fonts->Rebuild();
    ReloadAllFonts();
  }
  languageIndex_ = index;
  ++languageApplications_;
  languages_.SetLanguage(index);
  const std::vector<LanguageEntry> list = languages_.Languages();
  if (index >= 0 && static_cast<size_t>(index) < list.size()) {
    if (settings_->SetDword(kApplicationSettingsKey, kLanguageValueName, list[static_cast<size_t>(index)].id)) {
      DebugLog("main window: language stored");
    } else {
      ReportProblem("the language cannot be stored: " + settings_->LastError());
    }
  }
  ReloadAllTexts();
  ShowLightControlText();
  // Sub-windows re-lay out in the new language.
  for (WindowImplBase* window : AllWindows()) {
    if (window != this && window->isVisible()) PostMessage(window->GetHandle(), kWmLanguageChanged, 0, 0);
  }
  update();
}

// --------------------------------------------------------------- light control

void CMainWnd::SetLightControl(bool on, bool announce) {
  lightControl_ = on;
  if (announce) {
    if (CNamedMessageBus* bus = CNamedMessageBus::Default()) bus->Broadcast(kLightControlAnnouncement, 1, on ? 1 : 0);
  }
  ShowLightControlText();
  TellDevicesLightControl(on);
}

void CMainWnd::ShowLightControlText() {
  if (CControlUI* status = FindControl("control_light_status")) {
    status->SetResourceText(true);
    status->SetText(lightControl_ ? kLightOnText : kLightOffText);
    // The accent while the program drives the lights, grey while it does not.
    status->SetTextColor(lightControl_ ? kLightOnColour : kLightOffColour);
  }
}

void CMainWnd::TellDevicesLightControl(bool on) {
  if (!devices_) return;
  for (CVantiroUSBDevice* device : devices_->AllDevices()) device->SetLightingEnabled(on);
}

// --------------------------------------------------------------- window states

void CMainWnd::UpdateNoDeviceLink() {
  if (devices_) devices_->UpdateNoDeviceLink();
}

void CMainWnd::ShowAndRaise() {
  UpdateNoDeviceLink();
  SetHiddenInTray(false);
  if (isMinimized()) showNormal();
  ShowWindow(true, true);
  raise();
  activateWindow();
}

void CMainWnd::HideToTray() {
  StopMacroRecording();
  CloseSubWindows();
  HideOrMinimise();
  SetHiddenInTray(true);
}

void CMainWnd::HideOrMinimise() {
  if (tray_.IsAvailable()) {
    ShowWindow(false, false);
  } else {
    // Without a tray a hidden window could only come back through a second
    // start; minimised, it stays in the task bar and keeps running.
    showMinimized();
  }
}

void CMainWnd::SetHiddenInTray(bool hidden) {
  hiddenInTray_ = hidden;
  if (!devices_) return;
  for (CVantiroUSBDevice* device : devices_->AllDevices()) {
    const ModelId model = device->GetModelId();
    if ((IsMouseModel(model) || IsKeyboardModel(model)) && device->HasPowerStatus()) device->SetHiddenInTray(hidden);
  }
}

void CMainWnd::CloseSubWindows() {
  for (WindowImplBase* window : AllWindows()) {
    if (window != this && window->IsModal()) PostMessage(window->GetHandle(), kWmClose, 0, 0);
  }
}

bool CMainWnd::OnCloseRequest() {
  if (exiting_) return true;
  HideToTray();
  return false;
}

void CMainWnd::ApplyDisplayScale() {
  const bool wasVisible = isVisible() && !isMinimized();
  // Minimised (the tray stand-in where there is no tray) it stays minimised:
  // hidden, it could not be found again.
  const bool wasMinimized = isVisible() && isMinimized();
  QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  int dpi = 96;
  if (screen != nullptr) {
    const QRect monitor = screen->geometry();
    if (monitor.width() > 1500 && monitor.height() > 960) dpi = 144;
  }
  uiDpi_ = dpi;
  // The working size is given at 96 dpi; the scale then enlarges it (1500 x
  // 960 at 144 dpi, which is why that scale needs a larger monitor). The
  // window stays on its monitor and is centred there.
  ApplyScaleToAllWindows(96);
  SetBaseSize(QSize(kWorkingWidth, kWorkingHeight));
  if (!ApplyScaleToAllWindows(uiDpi_)) DebugLog("MAIN_WND DPI SET ERROR");
  CenterWindow();
  if (wasMinimized) {
    showMinimized();
  } else {
    // Shown again without taking the focus from whatever the user works in.
    ShowWindow(wasVisible, false);
  }
}

void CMainWnd::Exit() {
  CloseSubWindows();
  exiting_ = true;
  Shutdown();
  Close(0);
  hide();
  tray_.Remove();
  // Ends the message loop once this message is handled.
  QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
}

void CMainWnd::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  DebugLog("main window: shutting down");
  KillTimer(kTimerDisplayScale);
  KillTimer(kTimerTrayMenu);
  KillTimer(kTimerProfileSwitch);
  KillTimer(kTimerGameLight);
  StopMacroRecording();
  power_.reset();
  if (scanner_) {
    const StopOutcome outcome = scanner_->Stop(kThreadStopBoundMs);
    if (outcome != StopOutcome::kEnded && outcome != StopOutcome::kNotRunning) {
      DebugLog("main window: the device-scan thread did not stop in time");
    }
  }
  if (lightSync_.Stop(kThreadStopBoundMs) == StopOutcome::kTimedOut) {
    DebugLog("main window: the light-sync thread did not stop in time");
  }
  // Nothing may write into the device pages once they start to go.
  lightSync_.Targets().Set({});
  // An answer under way ends within its time-out.
  if (copies_) copies_->Stop();
  // Each device stops its own light and input threads, within their bounds,
  // when its page is destroyed with the window.
}

// --------------------------------------------------------------- notifications

void CMainWnd::Notify(TNotifyUI& msg) {
  const std::string name = msg.pSender != nullptr ? msg.pSender->GetName() : std::string();
  if (msg.sType != "timer") DebugLogF("main window: %s %s", msg.sType.c_str(), name.c_str());
  const std::string& type = msg.sType;
  if (type == "click_wpremove" || type == "click_wpedit") return;
  if (type == "windowinit") {
    OnWindowInit();
  } else if (type == "windowsize") {
    // The scale follows the first layout (timer 1011 handles it).
  } else if (type == "click") {
    OnClick(msg);
  } else if (type == "selectchanged" || type == "valuechanged" || type == "itemselect" || type == "killfocus" ||
             type == "movevaluechanged" || type == "colorchanged" || type == "click_select_end") {
    Route(msg);
  } else if (type == "setfocus" && NameEquals(name, "keyset_keyboard_text_edit")) {
    OnKeyHookSwitch(1);
  } else if (type == "itemactivate" && NameEquals(name, "macro_action")) {
    OpenMacroActionMenu();
  }
  WindowImplBase::Notify(msg);
}

void CMainWnd::OnClick(TNotifyUI& msg) {
  const std::string name = msg.pSender != nullptr ? msg.pSender->GetName() : std::string();
  if (NameEquals(name, "closebtn")) {
    HideToTray();
  } else if (NameEquals(name, "minbtn")) {
    StopMacroRecording();
    showMinimized();
  } else if (NameEquals(name, "maxbtn")) {
    showMaximized();
  } else if (NameEquals(name, "restorebtn")) {
    showNormal();
  } else if (NameEquals(name, "setbtn")) {
    OpenSettings(false);
  } else if (NameEquals(name, "skinbtn")) {
    OpenSkinFrame();
  } else if (NameEquals(name, "nodevice_ok_btn")) {
    HideOrMinimise();
  } else if (NameEquals(name, "control_light_status")) {
    SetLightControl(!lightControl_, true);
  } else if (NameEquals(name, "device_select_prev")) {
    if (devices_) devices_->SelectPrevious();
  } else if (NameEquals(name, "device_select_next")) {
    if (devices_) devices_->SelectNext();
  } else if (NameEquals(name, "reset_repeat_btn")) {
    if (CVantiroUSBDevice* device = devices_ ? devices_->CurrentDevice() : nullptr) {
      if (CControlUI* field = CPaintManagerUI::FindSubControlByName(device, "repeat_input_richedit")) field->SetText("");
    }
  } else if (const std::optional<IndexedName> split = SplitIndexedName(name);
             split && NameEquals(split->prefix, "windowdeviceset_")) {
    // The desktop's own keyboard (0) and mouse (1) settings.
    if (split->index == 0) StartDetachedProgram("gnome-control-center", {"keyboard"});
    if (split->index == 1) StartDetachedProgram("gnome-control-center", {"mouse"});
  } else {
    Route(msg);
  }
}

void CMainWnd::Route(TNotifyUI& msg) {
  const std::string name = msg.pSender != nullptr ? msg.pSender->GetName() : std::string();
  const std::optional<ririr::Route> route = FindRoute(msg.sType, name);
  if (!route) return;
  CVantiroUSBDevice* device = devices_ ? devices_->CurrentDevice() : nullptr;
  bool handled = false;
  switch (route->target) {
    case RouteTarget::kDeviceList:
      if (devices_) devices_->HandleNotify(msg);
      handled = true;
      break;
    case RouteTarget::kDevice:
      handled = device != nullptr && device->HandlePageNotify(msg);
      break;
    case RouteTarget::kKeyPanel:
      handled = device != nullptr && RouteKeyPanel(*device, msg);
      break;
    case RouteTarget::kLightPanel:
      if (device != nullptr && msg.sType == "click" && NameEquals(name, "deng_same_mode")) {
        OnSameMode(*device);
        handled = true;
      } else {
        handled = device != nullptr && device->HandleLightPanelNotify(msg);
      }
      break;
    case RouteTarget::kMacroPanel:
      handled = device != nullptr && RouteMacroPanel(*device, msg);
      break;
    case RouteTarget::kProfilePanel:
      handled = device != nullptr && RouteOptionTab(*device, msg);
      break;
    case RouteTarget::kWindow:
      if (msg.sType == "itemselect") {
        SetTimer(kTimerProfileSwitch, 400);
      } else if (msg.sType == "killfocus") {
        OnKeyHookSwitch(0);
      }
      handled = true;
      break;
    case RouteTarget::kNoAction:
      handled = true;
      break;
    default:
      break;
  }
  if (!handled) NotYetBuilt(name);
}

bool CMainWnd::RouteKeyPanel(CVantiroUSBDevice& device, TNotifyUI& msg) {
  // A key of the device picture selects that key for the panel.
  if (msg.sType == "click") {
    const std::optional<IndexedName> split = SplitIndexedName(msg.pSender->GetName());
    if (split && NameEquals(split->prefix, "key_") && split->index >= 0) {
      device.SelectKey(split->index);
      return true;
    }
  }
  if (msg.sType == "killfocus" && NameEquals(msg.pSender->GetName(), "keyset_keyboard_text_edit")) {
    OnKeyHookSwitch(0);
  }
  return device.HandleKeyPanelNotify(msg);
}

bool CMainWnd::RouteOptionTab(CVantiroUSBDevice& device, TNotifyUI& msg) {
  // The function tabs of a device page, numbered from the lighting tab.
  static constexpr const char* kTabs[] = {"deng_Op_tab",       "key_Op_tab",   "macro_Op_tab",
                                          "system_Op_tab",     "cursor_Op_tab", "6533_voice_Op_tab",
                                          "magic_Op_tab",      "Virtual7.1_Op_tab"};
  if (msg.sType == "click") return OnProfileButton(device, msg.pSender->GetName());
  if (msg.sType != "selectchanged") return false;
  auto* tab = qobject_cast<COptionUI*>(msg.pSender);
  if (tab == nullptr || !tab->IsSelected()) return true;
  // The macro page goes out of sight: its recording, and the hook that
  // swallows the keys, end with it.
  if (!NameEquals(msg.pSender->GetName(), "macro_Op_tab")) StopMacroRecording();
  for (size_t i = 0; i < std::size(kTabs); ++i) {
    if (NameEquals(msg.pSender->GetName(), kTabs[i])) {
      device.SetFunctionPage(static_cast<int>(i) + 1);
      if (CDeviceProfileUI* panel = ProfilePanelOf(device)) panel->SelectOptionTab(static_cast<int>(i) + 1);
      return true;
    }
  }
  return false;
}

CDeviceProfileUI* CMainWnd::ProfilePanelOf(CVantiroUSBDevice& device) {
  return qobject_cast<CDeviceProfileUI*>(CPaintManagerUI::FindSubControlByName(&device, "DeviceProfileItem"));
}

bool CMainWnd::OnProfileButton(CVantiroUSBDevice& device, const std::string& name) {
  CDeviceProfileUI* panel = ProfilePanelOf(device);
  if (panel == nullptr) return false;
  // What went wrong with the profile files, in the message box; the device
  // loads a profile that became the active one.
  const auto report = [this](ProfileListResult result) {
    switch (result) {
      case ProfileListResult::kNameTaken: Tell("message_text_5"); return;
      case ProfileListResult::kBlankName: Tell("message_text_25"); return;
      case ProfileListResult::kLimitReached: Tell("message_profile_limit"); return;
      case ProfileListResult::kNotAProfile:
      case ProfileListResult::kWrongKind:
      case ProfileListResult::kTooLarge:
      case ProfileListResult::kUnreadable:
      case ProfileListResult::kMissing: Tell("message_profile_not_imported"); return;
      case ProfileListResult::kWriteFailed:
      case ProfileListResult::kListUnusable:
      case ProfileListResult::kNoFreeId:
      case ProfileListResult::kDefaultUnusable: Tell("message_profile_write_failed"); return;
      default: return;  // done, nothing selected, the last profile: nothing to say
    }
  };
  FileDialogRequest request;
  request.filter = "Profile Files(*.json)|*.json;";
  request.defaultExtension = "*.*";
  if (NameEquals(name, "device_add_btn")) {
    report(panel->AddProfile());
  } else if (NameEquals(name, "device_sub_btn")) {
    const ProfileListResult result = panel->DeleteProfile();
    report(result);
    if (result == ProfileListResult::kOk) ActivateProfile(device, *panel);
  } else if (NameEquals(name, "device_copy_btn")) {
    report(panel->CopyProfile());
  } else if (NameEquals(name, "device_profile_edit_save_btn")) {
    const std::string text = panel->GetNameEditText();
    if (!text.empty()) report(panel->RenameProfile(text));
  } else if (NameEquals(name, "device_import_btn")) {
    request.kind = FileDialogRequest::Kind::kOpen;
    const std::string path = OpenFileDialog(this, request);
    if (!path.empty()) report(panel->ImportProfile(path));
  } else if (NameEquals(name, "device_export_btn")) {
    request.kind = FileDialogRequest::Kind::kSave;
    const std::string path = SaveFileDialog(this, request);
    if (!path.empty()) report(panel->ExportProfile(path));
  } else if (NameEquals(name, "profile_fun_spread_btn")) {
    panel->ShowProfileMenu(!panel->IsProfileMenuShown());
  } else if (NameEquals(name, "device_reset_btn")) {
    // The profile's file takes the default settings under its own name.
    if (panel->GetSelectedIndex() < 0 || !Confirm("message_text_22")) return true;
    const ProfileListResult result = panel->ResetProfile();
    report(result);
    if (result == ProfileListResult::kOk) LoadAndWriteProfile(device);
  } else if (NameEquals(name, "default_btn")) {
    // The device takes the default settings; its profile file follows when
    // the device saves.
    if (!Confirm("message_text_22")) return true;
    device.LoadDefaultProfile();
    device.WriteCurrentKeyAssignments(0);
    device.WriteSettings(0, 0, 1, screenWidth_, screenHeight_);
  } else {
    return false;
  }
  return true;
}

bool CMainWnd::Confirm(const char* key) {
  return ShowMessageBox(this, "", key, GetDPI(), true, kMessageButtonsConfirmCancel) == 1;
}

void CMainWnd::Tell(const char* key) { ShowMessageBox(this, "", key, GetDPI(), true, kMessageButtonsConfirm); }

void CMainWnd::TellLater(std::string text) {
  // Reports from inside a device's command sequence wait until it is over:
  // the box's modal loop would otherwise let other commands in between.
  if (shutDown_) return;
  if (!pendingTells_.empty() && pendingTells_.back() == text) return;
  pendingTells_.push_back(std::move(text));
  if (pendingTells_.size() == 1) QTimer::singleShot(0, this, [this] { ShowPendingTells(); });
}

void CMainWnd::ShowPendingTells() {
  while (!pendingTells_.empty() && !shutDown_) {
    const std::string text = pendingTells_.front();
    pendingTells_.erase(pendingTells_.begin());
    ShowMessageBox(this, "", text, GetDPI(), false, kMessageButtonsConfirm);
  }
  pendingTells_.clear();
}

void CMainWnd::ActivateProfile(CVantiroUSBDevice& device, CDeviceProfileUI& panel) {
  const int index = panel.GetSelectedIndex();
  if (index < 0) return;
  if (panel.SelectProfile(index, false) != ProfileListResult::kOk) return;
  device.SetProfileName(panel.GetCurrentProfileId());
  LoadAndWriteProfile(device);
}

void CMainWnd::LoadAndWriteProfile(CVantiroUSBDevice& device) {
  device.LoadProfile();
  device.RepairMacroKeys();
  device.RefreshPages();
  device.WriteSettings(0, 0, 1, screenWidth_, screenHeight_);
  const int macros = device.WriteMacros(device.CollectUsedMacros());
  if (macros == 0) device.WriteCurrentKeyAssignments(0);
}

void CMainWnd::ShowWriteOutcome(WriteOutcome outcome) {
  if (outcome == WriteOutcome::kReached) {
    // A failure shown before is over once a write goes through.
    writeFailureTold_ = false;
    if (statusReport_ == "status_write_failed") ClearStatusReport();
    return;
  }
  // The status line shows the failure until a write goes through; the box
  // tells it once, not for every slider step that fails after it.
  ShowStatusReport("status_write_failed");
  if (writeFailureTold_) return;
  writeFailureTold_ = true;
  TellLater(CResourceManager::Instance().Text("message_text_7"));
}

void CMainWnd::ShowMacrosTooLarge(intptr_t excess) {
  // The language's text says by how much ("%d"); it is filled in as text,
  // never used as a format string.
  std::string text = CResourceManager::Instance().Text("message_text_16");
  if (const size_t at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(excess));
  TellLater(std::move(text));
}

void CMainWnd::ShowStatusReport(const char* key) {
  CControlUI* status = FindControl("status_text");
  if (status == nullptr) return;
  statusReport_ = key;
  status->SetText(key);
  status->SetStyleClass("warning");
}

void CMainWnd::ClearStatusReport() {
  statusReport_.clear();
  if (CControlUI* status = FindControl("status_text")) {
    status->SetText("status_ready");
    status->SetStyleClass("dim");
  }
  ShowDemoMode();
}

void CMainWnd::ShowDemoMode() {
  if (!InstalledEmulator()) return;
  // Emulated products: the status line says so, so that nobody takes a
  // change for one made to real hardware.
  if (CControlUI* status = FindControl("status_text")) {
    status->SetText("status_demo");
    status->SetStyleClass("warning");
  }
}

void CMainWnd::NotYetBuilt(std::string_view name) {
  DebugLogF("main window: \"%.*s\" has no handler yet", static_cast<int>(name.size()), name.data());
}

void CMainWnd::OnKeyHookSwitch(uintptr_t install) {
  if (install == 1) {
    if (!hook_.Install(0, HookMode::kSingleKey, GetHandle(), true, true)) {
      // Without an X display (a Wayland-only session, a remote shell) keys
      // cannot be caught: the user picks the key from the lists instead.
      DebugLog("main window: the keyboard hook cannot be installed");
      TellLater(CResourceManager::Instance().Text("message_key_capture_unavailable"));
    }
  } else if (install == 0) {
    hook_.Uninstall();
  }
}

// --------------------------------------------------------------- hook and game messages

bool CMainWnd::OnHookOrGameMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  const std::optional<HookMessage> message = HookMessageFromId(msg);
  if (!message) return false;
  switch (*message) {
    case HookMessage::kKeySingleKey:
      OnKeyCaptureEvent(wParam, lParam);
      break;
    case HookMessage::kKeyHitKey:
      break;  // accepted and ignored
    case HookMessage::kKeyMsMacro:
      DebugLog("WM_HOOK_KEY_MSMACRO");
      OnMacroRecorderEvent(*message, wParam, lParam);
      break;
    case HookMessage::kKeyKbMacro:
    case HookMessage::kKeyKbMacroPrevious:
    case HookMessage::kKeyKbMacroLater:
    case HookMessage::kKeyKbMacroSingle:
    case HookMessage::kKeyMsMacroPrevious:
    case HookMessage::kKeyMsMacroLater:
    case HookMessage::kKeyMsMacroSingle:
      OnMacroRecorderEvent(*message, wParam, lParam);
      break;
    case HookMessage::kGameStart:
    case HookMessage::kGameEnd:
    case HookMessage::kGameKill:
    case HookMessage::kGameDeath:
      OnGameMessage(wParam, lParam);
      break;
    default:
      return false;  // the WM_HOOK_MOU_* and UWM_* names have no handler
  }
  return true;
}

void CMainWnd::OnKeyCaptureEvent(uintptr_t wParam, intptr_t lParam) {
  CVantiroUSBDevice* device = devices_ ? devices_->CurrentDevice() : nullptr;
  if (device == nullptr || lParam == 0) return;
  // The record lives on the hook's stack until this handler returns.
  const auto* record = reinterpret_cast<const KbdLlHookStruct*>(lParam);
  ++hookCounts_.keyCapture;
  // A key counts when it goes down.
  if (wParam != kWmKeyDown && wParam != kWmSysKeyDown) return;
  device->CaptureKey(record->scanCode, (record->flags & kLlkhfExtended) != 0);
}

void CMainWnd::OnGameMessage(uintptr_t variant, intptr_t effect) {
  ++hookCounts_.gameMessages;
  CVantiroUSBDevice* device = devices_ ? devices_->CurrentDevice() : nullptr;
  if (device != nullptr && variant <= 2) {
    device->CommandChannel().SetLightSynced(false);
    LightSettings settings = device->LightEngine().GetSettings();
    if (variant == 0) {
      // OldLedmode is byte 13: the high byte of the last two.
      const uint8_t current = settings.mode;
      const uint8_t remembered = (current == 0 || current > kHighestRememberedEffect) ? uint8_t{1} : current;
      settings.extra16 = static_cast<uint16_t>((settings.extra16 & 0x00FFu) | (static_cast<unsigned>(remembered) << 8));
    }
    settings.mode = static_cast<uint8_t>(static_cast<uintptr_t>(effect) & 0xFFu);
    CommitLightSettings(*device, settings);
  }
  SetTimer(kTimerGameLight, options_.gameLightHoldMs);
}

void CMainWnd::RestoreGameLighting() {
  CVantiroUSBDevice* device = devices_ ? devices_->CurrentDevice() : nullptr;
  if (device == nullptr) return;
  ++hookCounts_.gameRestores;
  device->CommandChannel().SetLightSynced(false);
  LightSettings settings = device->LightEngine().GetSettings();
  settings.mode = static_cast<uint8_t>(settings.extra16 >> 8);
  CommitLightSettings(*device, settings);
}

void CMainWnd::CommitLightSettings(CVantiroUSBDevice& device, const LightSettings& settings) {
  const LightSettings::Words words = settings.ToWords();
  device.SetLightSettings(words.word0, words.word1, words.word2, words.half3);
  device.SaveProfile();
  device.ApplyProfile();
  device.WriteSettings(0, 0, 1, screenWidth_, screenHeight_);
  // The lighting panel shows the effect the game chose, or the one restored.
  device.ShowLightSelection();
}

void CMainWnd::ReadScreenSize() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    screenWidth_ = screen->geometry().width();
    screenHeight_ = screen->geometry().height();
  }
}

// --------------------------------------------------------------- start-up report and signals

void CMainWnd::showEvent(QShowEvent* event) {
  WindowImplBase::showEvent(event);
  WatchOwnScreen();
  // Back from the task bar (where close puts it without a tray) as well as
  // from the tray.
  if (!isMinimized() && hiddenInTray_) SetHiddenInTray(false);
  WakeDevicePictures();
  if (firstShowReported_) return;
  firstShowReported_ = true;
  const long long elapsed = MillisecondsSinceProcessStart();
  DebugLogF("main window: first shown %lld ms after the start", elapsed);
  const char* report = std::getenv("RIRIR_STARTUP_REPORT");
  if (report != nullptr && std::strcmp(report, "1") == 0) {
    std::fprintf(stderr, "startup: first window after %lld ms\n", elapsed);
    std::fflush(stderr);
  }
}

void CMainWnd::WatchTerminationSignals() {
  if (terminationSignals_) return;
  auto watcher = std::make_unique<CTerminationSignals>([this](int /*signalNumber*/) {
    DebugLog("main window: termination signal, exiting");
    if (!exiting_) Exit();
  });
  switch (watcher->GetStatus()) {
    case CTerminationSignals::Status::kWatching:
      terminationSignals_ = std::move(watcher);
      break;
    case CTerminationSignals::Status::kNoPipe:
      DebugLog("main window: no pipe for termination signals");
      break;
    case CTerminationSignals::Status::kWatchedElsewhere:
      break;  // one window of the process watches
  }
}

ScanPassResult CMainWnd::ScanOnce() {
  if (!scanner_ || !sink_) return {};
  return scanner_->RunPass(*sink_);
}

// --------------------------------------------------------------- device list hooks

void CMainWnd::OnDeviceListRefresh() {
  UpdateNoDeviceLink();
  UpdateLightSyncTargets();
  UpdateSameMode();
}

void CMainWnd::UpdateSameMode() {
  if (!devices_) return;
  // The same-mode command needs two devices shown in the list.
  const bool allowed = devices_->FirstVisibleItem().second >= 2;
  for (CVantiroUSBDevice* device : devices_->AllDevices()) {
    device->SetSameModeAllowed(allowed);
    if (!allowed) device->CommandChannel().SetLightSynced(false);
  }
}

void CMainWnd::OnSameMode(CVantiroUSBDevice& current) {
  const std::optional<LightInfoRecord> selection = current.GetLightSelection();
  const std::optional<int> fromKind = LightKindOfModel(current.GetModelId());
  if (!selection || !fromKind || !devices_) return;
  const std::optional<int> common = lighting::CommonEffectOf(*fromKind, selection->selectItem);
  if (!common) return;
  // Keyboards first, then mice, mouse pads and headsets.
  for (const int kind : {lighting::kKindKeyboard, lighting::kKindMouse, lighting::kKindMousePad, lighting::kKindHeadset}) {
    const std::optional<int> selectItem = lighting::SelectItemOfCommon(kind, *common);
    if (!selectItem) continue;
    for (CVantiroUSBDevice* device : devices_->AllDevices()) {
      if (LightKindOfModel(device->GetModelId()) != kind || !device->CommandChannel().Opened()) continue;
      std::optional<LightInfoRecord> record = device->GetLightSelection();
      if (!record) continue;
      record->selectItem = static_cast<uint8_t>(*selectItem);
      record->light = selection->light;
      record->speed = selection->speed;
      record->fx = selection->fx;
      record->multiColor = selection->multiColor;
      record->red = selection->red;
      record->green = selection->green;
      record->blue = selection->blue;
      device->ApplyLightSelection(*record);
    }
  }
}

void CMainWnd::UpdateLightSyncTargets() {
  std::vector<CLightSyncTargets::Target> targets;
  if (devices_) {
    for (CVantiroUSBDevice* device : devices_->AllDevices()) {
      targets.push_back({&device->CommandChannel(), &device->LightEngine()});
    }
  }
  lightSync_.Targets().Set(std::move(targets));
}

// --------------------------------------------------------------- activation, hover and screens

bool CMainWnd::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::WindowStateChange:
      if (isVisible() && !isMinimized() && hiddenInTray_) SetHiddenInTray(false);
      if (isVisible() && !isMinimized()) WakeDevicePictures();
      // Minimised by the window manager: the stop button is out of reach,
      // so a recording (and its swallowing of keys) ends.
      if (isMinimized()) StopMacroRecording();
      break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
      windowActive_ = userInteracting_ = e->type() == QEvent::WindowActivate;
      TellDevicesInteraction();
      break;
    case QEvent::Enter:
    case QEvent::Leave: {
      const bool entered = e->type() == QEvent::Enter;
      DebugLog(entered ? "鼠标移入" : "鼠标移出");
      if (!windowActive_) {
        userInteracting_ = entered;
        TellDevicesInteraction();
      }
      break;
    }
    default:
      break;
  }
  return WindowImplBase::event(e);
}

void CMainWnd::WakeDevicePictures() {
  // The pictures were not drawn while the window was away: a resting frame
  // timer draws them at once.
  if (!devices_) return;
  for (CVantiroUSBDevice* device : devices_->AllDevices()) device->WakeLightFrames();
}

void CMainWnd::TellDevicesInteraction() {
  if (!devices_) return;
  for (CVantiroUSBDevice* device : devices_->AllDevices()) device->SetPreviewEnabled(userInteracting_);
}

void CMainWnd::WatchScreens() {
  auto watch = [this](QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &CMainWnd::OnDisplayChange, Qt::UniqueConnection);
  };
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  connect(qApp, &QGuiApplication::screenAdded, this, watch);
}

void CMainWnd::WatchOwnScreen() {
  // The native window exists from the first show on.
  QWindow* window = windowHandle();
  if (window == nullptr || watchingOwnScreen_) return;
  watchingOwnScreen_ = true;
  connect(window, &QWindow::screenChanged, this, [this](QScreen*) {
    // Moved to another monitor: the scale is chosen again for it.
    DebugLog("界面 DPI 发生变化");
    ApplyDisplayScale();
  });
}

void CMainWnd::OnDisplayChange() {
  DebugLog("显示器分辨率发生变化");
  displayChanged_ = true;
  ApplyDisplayScale();
}

void CMainWnd::OnCurrentDeviceChanged(int index, int modelCode, int variant) {
  DebugLogF("main window: current device %d (model %d, variant %d)", index, modelCode, variant);
  // Neither a key capture nor a macro recording follows the selection to
  // another device.
  StopMacroRecording();
  OnKeyHookSwitch(0);
}

// --------------------------------------------------------------- messages

intptr_t CMainWnd::HandleCustomMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam, bool& handled) {
  if (msg == wakeUpMessage_) {
    DebugLogF("软件标示 %u，%xd%xd", msg, static_cast<unsigned>(wParam), static_cast<unsigned>(lParam));
    handled = true;
    if (!shutDown_) ShowAndRaise();
    return 1;
  }
  if (msg == updaterStatusMessage_) {
    // Relayed to the settings window while it is open.
    if (WindowImplBase* settings = FindWindowByClassName("SetWnd")) PostMessage(settings->GetHandle(), msg, wParam, lParam);
    handled = true;
    return 1;
  }
  if (msg == lightRequestMessage_) {
    handled = true;
    if (wParam == 1 && (lParam == 0 || lParam == 1)) SetLightControl(lParam == 1, false);
    return 1;
  }
  if (msg == workToolMessage_) {
    handled = true;
    AnswerWorkTool();
    return 1;
  }
  if (msg == kWmPowerBroadcast) {
    if (wParam == kPbtApmResumeAutomatic) {
      systemAwake_ = true;
      TellDevicesLightControl(lightControl_);
      ReplayHeldDeviceMessages();
    } else if (wParam == kPbtApmSuspend) {
      systemAwake_ = false;
      TellDevicesLightControl(false);
    }
    handled = true;
    return 1;
  }
  if (!systemAwake_) {
    // The scanner has already claimed or released the interface; dropping
    // the message would lose the device until it is plugged in again.
    if (msg == kWmDeviceArrived || msg == kWmDeviceRemoved) heldDeviceMessages_.emplace_back(msg, wParam);
    handled = true;
    return 0;
  }
  if (OnHookOrGameMessage(msg, wParam, lParam)) {
    handled = true;
    return 0;
  }
  intptr_t result = 0;
  if (devices_ && devices_->HandleMessage(msg, wParam, lParam, result)) {
    if (msg == kWmDeviceAvailability || msg == kWmDeviceArrived || msg == kWmDeviceRemoved) UpdateSameMode();
    handled = true;
    return result;
  }
  switch (msg) {
    case kWmTrayNotify:
      handled = true;
      OnTrayNotify(lParam);
      return 0;
    case kWmMenuCommand:
      handled = true;
      OnMenuCommand(wParam);
      return 0;
    case kWmKeyHookSwitch:
      handled = true;
      OnKeyHookSwitch(wParam);
      return 0;
    case kWmShowProgress:
      handled = true;
      if (CControlUI* progress = FindControl("setting_progress")) progress->SetVisible(true);
      return 0;
    case kWmLanguageChanged:
      handled = true;
      ApplyLanguage(static_cast<int>(wParam));
      if (devices_) {
        for (CVantiroUSBDevice* device : devices_->AllDevices()) {
          const ModelId model = device->GetModelId();
          if (IsMouseModel(model) || IsKeyboardModel(model)) device->ReloadLanguageTexts();
        }
      }
      return 0;
    case kWmOpenSettings:
      handled = true;
      OpenSettings(true);
      return 0;
    case kWmClearUpdateBadge:
      handled = true;
      if (CButtonUI* button = FindControlAs<CButtonUI>("setbtn")) button->SetForeImage("");
      return 0;
    case kWmIgnoredD02:
      handled = true;
      return 0;
    case kWmDeviceWriteOutcome:
      handled = true;
      ShowWriteOutcome(static_cast<WriteOutcome>(lParam));
      return 0;
    case kWmDeviceMacrosTooLarge:
      handled = true;
      ShowMacrosTooLarge(lParam);
      return 0;
    case kWmCopyData: {
      handled = true;
      const auto* copy = reinterpret_cast<const CopyDataStruct*>(lParam);
      // Kinds 1 and 2 come from the audio recorder (spectrum data for the
      // music lighting).
      if (copy == nullptr || (copy->dwData != 1 && copy->dwData != 2)) return 0;
      NotYetBuilt("music lighting data");
      return 1;
    }
    case kWmTimer:
      handled = true;
      OnTimer(static_cast<uint32_t>(wParam));
      return 0;
    default:
      break;
  }
  return WindowImplBase::HandleCustomMessage(msg, wParam, lParam, handled);
}

void CMainWnd::ReplayHeldDeviceMessages() {
  std::vector<std::pair<uint32_t, uintptr_t>> held;
  held.swap(heldDeviceMessages_);
  if (!devices_) return;
  for (const auto& [msg, row] : held) {
    intptr_t result = 0;
    devices_->HandleMessage(msg, row, 0, result);
  }
}

void CMainWnd::OnTimer(uint32_t id) {
  switch (id) {
    case kTimerDisplayScale:
      KillTimer(id);
      ApplyDisplayScale();
      update();
      break;
    case kTimerTrayMenu:
      KillTimer(id);
      OpenTrayMenu();
      break;
    case kTimerProfileSwitch:
      KillTimer(id);
      // A burst of selections in the combo ends in one activation.
      if (CVantiroUSBDevice* device = devices_ ? devices_->CurrentDevice() : nullptr) {
        if (CDeviceProfileUI* panel = ProfilePanelOf(*device)) ActivateProfile(*device, *panel);
      }
      break;
    case kTimerGameLight:
      KillTimer(id);
      RestoreGameLighting();
      break;
    default:
      break;
  }
}

void CMainWnd::OnTrayNotify(intptr_t mouseMessage) {
  if (mouseMessage == kTrayLeftButtonUp) {
    UpdateNoDeviceLink();
    if (isVisible() && !isMinimized()) {
      HideToTray();
    } else {
      CloseSubWindows();
      ApplyDisplayScale();
      ShowAndRaise();
    }
  } else if (mouseMessage == kTrayRightButtonUp) {
    SetTimer(kTimerTrayMenu, 10);
  }
}

void CMainWnd::OpenTrayMenu() {
  CMenuWnd::DestroyMenuOf(GetHandle());
  QPoint point = QCursor::pos();
  int alignment = kMenuAlignLeft | kMenuAlignTop;
  // Beside a panel at the bottom of the screen the menu opens upwards.
  if (QScreen* screen = QGuiApplication::screenAt(point)) {
    const QRect full = screen->geometry();
    const QRect work = screen->availableGeometry();
    if (work.bottom() < full.bottom() && point.y() > work.bottom()) {
      point.setY(work.bottom());
      alignment = kMenuAlignRight | kMenuAlignBottom;
    }
  }
  CMenuWnd::Show(*this, "menu.xml", point, alignment);
}

void CMainWnd::OnMenuCommand(uintptr_t wParam) {
  const std::unique_ptr<MenuCommandRecord> record = TakeMenuCommand(wParam);
  if (!record) return;
  if (NameEquals(record->name, "exit")) {
    Exit();
  } else if (NameEquals(record->name, "about_menu")) {
    OpenAbout();
  } else if (NameEquals(record->name, "setwnd_menu")) {
    OpenSettings(true);
  } else if (!OnMacroMenuCommand(record->name)) {
    NotYetBuilt(record->name);
  }
}

void CMainWnd::AnswerWorkTool() {
  // Asked whether the work tool is there and answered on the copy thread:
  // both wait for the bus and for the other program.
  CNamedMessageBus* bus = CNamedMessageBus::Default();
  if (bus == nullptr) return;
  std::array<uint8_t, 1024> block{};
  std::vector<uint32_t> words = {2, 3, 0, 2, static_cast<uint32_t>(kDeviceKindCount)};
  for (const DeviceKindEntry& kind : DeviceKinds()) {
    words.push_back(static_cast<uint32_t>(kind.vid));
    words.push_back(static_cast<uint32_t>(kind.pid));
    words.push_back(static_cast<uint32_t>(kind.model));
  }
  std::memcpy(block.data(), words.data(), words.size() * sizeof(uint32_t));
  if (shutDown_) return;
  if (!copies_) copies_ = std::make_unique<CCopyDataSender>(*bus);
  copies_->Submit("WorkTool", 5, std::vector<uint8_t>(block.begin(), block.end()), kAppName, true);
}

}  // namespace ririr
