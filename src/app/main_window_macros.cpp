// The main window's side of the macro panel: its buttons, list and row
// notifications, the row menu, deleting a macro that keys play, and macro
// recording through the global input hook.
#include <QCursor>

#include "app/main_window.h"
#include "device/device_tables.h"
#include "device_objects/usb_device.h"
#include "macro/macro_editing.h"
#include "macro/panel/macro_control.h"
#include "platform/debug_log.h"
#include "profile/panel/device_profile.h"
#include "ui/file_dialog.h"
#include "ui/paint_manager.h"
#include "ui/popup_menu.h"

namespace ririr {
namespace {

constexpr const char* kMacroActionMenu = "XML\\Menus\\macro_action_menu.xml";

// The menu items that start recording, with the variant and the delay mode
// (0: the fixed delay when "macro_check_time" is on, else the played delays).
struct RecordTrigger {
  const char* item;
  macro::RecordVariant variant;
  int mode;
};
constexpr RecordTrigger kRecordTriggers[] = {
    {"redio_previous_record_time", macro::RecordVariant::kInsertBefore, 0},
    {"redio_previous_constant_time", macro::RecordVariant::kInsertBefore, 2},
    {"redio_previous_ignore_time", macro::RecordVariant::kInsertBefore, 3},
    {"redio_later_record_time", macro::RecordVariant::kInsertAfter, 0},
    {"redio_later_constant_time", macro::RecordVariant::kInsertAfter, 2},
    {"redio_later_ignore_time", macro::RecordVariant::kInsertAfter, 3},
    {"macro_action_edit", macro::RecordVariant::kEditSingle, 3},
};

// The buttons that move or delete rows.
struct RowButton {
  const char* name;
  void (*operation)(CMacroControlUI& panel);
};
constexpr RowButton kRowButtons[] = {
    {"macro_btn_up", [](CMacroControlUI& panel) { panel.MoveRowUp(); }},
    {"macro_btn_down", [](CMacroControlUI& panel) { panel.MoveRowDown(); }},
    {"macro_btn_uptop", [](CMacroControlUI& panel) { panel.MoveRowTop(); }},
    {"macro_btn_downbottom", [](CMacroControlUI& panel) { panel.MoveRowBottom(); }},
    {"macro_btn_delete", [](CMacroControlUI& panel) { panel.DeleteRow(); }},
    {"macro_btn_deleteall", [](CMacroControlUI& panel) { panel.DeleteAllRows(); }},
};

// The buttons that insert a mouse move, with its direction.
constexpr uint16_t kMouseMoveMessage = 0x200;
struct MoveButton {
  const char* name;
  int variant;  // 0 left, 1 right, 2 up, 3 down
};
constexpr MoveButton kMoveButtons[] = {
    {"macro_inset_moveleftkey_btn", 0},
    {"macro_inset_moverightkey_btn", 1},
    {"macro_inset_moveupkey_btn", 2},
    {"macro_inset_movedownkey_btn", 3},
};

HookMode HookModeOf(macro::RecordVariant variant) {
  switch (variant) {
    case macro::RecordVariant::kWhole: return HookMode::kKbMacro;
    case macro::RecordVariant::kInsertBefore: return HookMode::kKbMacroPrevious;
    case macro::RecordVariant::kInsertAfter: return HookMode::kKbMacroLater;
    case macro::RecordVariant::kEditSingle: return HookMode::kKbMacroSingle;
  }
  return HookMode::kKbMacro;
}

// The recording variant of a hook message, and whether it carries a key.
struct RecorderEntry {
  macro::RecordVariant variant;
  bool keyboard;
};
std::optional<RecorderEntry> RecorderEntryOf(HookMessage message) {
  switch (message) {
    case HookMessage::kKeyKbMacro: return RecorderEntry{macro::RecordVariant::kWhole, true};
    case HookMessage::kKeyKbMacroPrevious: return RecorderEntry{macro::RecordVariant::kInsertBefore, true};
    case HookMessage::kKeyKbMacroLater: return RecorderEntry{macro::RecordVariant::kInsertAfter, true};
    case HookMessage::kKeyKbMacroSingle: return RecorderEntry{macro::RecordVariant::kEditSingle, true};
    case HookMessage::kKeyMsMacro: return RecorderEntry{macro::RecordVariant::kWhole, false};
    case HookMessage::kKeyMsMacroPrevious: return RecorderEntry{macro::RecordVariant::kInsertBefore, false};
    case HookMessage::kKeyMsMacroLater: return RecorderEntry{macro::RecordVariant::kInsertAfter, false};
    case HookMessage::kKeyMsMacroSingle: return RecorderEntry{macro::RecordVariant::kEditSingle, false};
    default: return std::nullopt;
  }
}

bool HasMacros(CVantiroUSBDevice& device) {
  const ModelId model = device.GetModelId();
  return IsKeyboardModel(model) || IsMouseModel(model);
}

}  // namespace

CMacroControlUI* CMainWnd::MacroPanelOf(CVantiroUSBDevice& device) {
  return qobject_cast<CMacroControlUI*>(CPaintManagerUI::FindSubControlByName(&device, "MacroControlItem"));
}

bool CMainWnd::RouteMacroPanel(CVantiroUSBDevice& device, TNotifyUI& msg) {
  if (!HasMacros(device)) return false;
  CMacroControlUI* panel = MacroPanelOf(device);
  if (panel == nullptr) return false;
  const std::string& name = msg.pSender->GetName();
  if (msg.sType == "itemselect") {
    panel->OnMacroSelected();
    return true;
  }
  if (msg.sType == "killfocus") {
    ReportMacroSave(panel->SaveMacro());
    return true;
  }
  if (msg.sType == "click") return OnMacroButton(device, *panel, name);
  return false;
}

bool CMainWnd::OnMacroButton(CVantiroUSBDevice& device, CMacroControlUI& panel, const std::string& name) {
  // Row operations save at once.
  const auto saved = [this, &panel] { ReportMacroSave(panel.SaveMacro()); };
  for (const RowButton& button : kRowButtons) {
    if (!NameEquals(name, button.name)) continue;
    button.operation(panel);
    saved();
    return true;
  }
  for (const MoveButton& button : kMoveButtons) {
    if (!NameEquals(name, button.name)) continue;
    if (panel.InsertMouseEvent(kMouseMoveMessage, button.variant)) saved();
    return true;
  }
  FileDialogRequest request;
  request.filter = "Macro Files(*.mac)|*.mac;";
  request.defaultExtension = "mac";
  if (NameEquals(name, "macro_btn_starredio")) {
    StartMacroRecording(device, panel, macro::RecordVariant::kWhole,
                        panel.IsFixedDelay() ? macro::DelayMode::kConstantTime : macro::DelayMode::kRecordTime);
  } else if (NameEquals(name, "macro_btn_stopredio")) {
    StopMacroRecording();
  } else if (NameEquals(name, "macro_btn_name_add")) {
    if (ReportMacroList(panel.AddMacro().result)) device.RefreshNameLists();
  } else if (NameEquals(name, "macro_btn_name_edit")) {
    if (ReportMacroList(panel.RenameMacro().result)) device.RefreshNameLists();
  } else if (NameEquals(name, "macro_btn_name_sub")) {
    DeleteSelectedMacro(device, panel);
  } else if (NameEquals(name, "macro_btn_save")) {
    saved();
  } else if (NameEquals(name, "macro_btn_cancel")) {
    panel.OnMacroSelected();
  } else if (NameEquals(name, "macro_btn_import")) {
    request.kind = FileDialogRequest::Kind::kOpen;
    const std::string path = OpenFileDialog(this, request);
    if (!path.empty() && ReportMacroList(panel.ImportMacro(path).result)) device.RefreshNameLists();
  } else if (NameEquals(name, "macro_btn_export")) {
    if (panel.GetSelectedMacroIndex() < 0) return true;
    request.kind = FileDialogRequest::Kind::kSave;
    const std::string path = SaveFileDialog(this, request);
    if (!path.empty() && panel.ExportMacro(path) != macro::MacroListResult::kOk) {
      Tell("message_macro_not_exported");
    }
  } else {
    return false;
  }
  return true;
}

void CMainWnd::DeleteSelectedMacro(CVantiroUSBDevice& device, CMacroControlUI& panel) {
  // Keys store the macro's place in the list file, which can lie past its
  // row when the file holds entries that cannot be listed.
  const std::optional<size_t> position = panel.GetSelectedMacroPosition();
  if (!position || !Confirm("message_text_4")) return;
  const size_t index = *position;
  const std::vector<KeyRecord> keys = device.GetKeyList();
  if (macro::AnyKeyPlaysMacro(keys, index) && !Confirm("message_text_2")) return;
  // The keys are worked out first and changed only once the list file is
  // written: a failed delete leaves list, files and profile as they were.
  const macro::KeyRenumbering renumbered = macro::RenumberKeysAfterMacroDelete(keys, index);
  if (!ReportMacroList(panel.DeleteMacro().result)) return;
  device.RefreshNameLists();
  if (!renumbered.changed) return;
  if (!device.SetKeyList(renumbered.keys)) Tell("message_profile_write_failed");
  // The device plays the same macros as the profile says: its macros, key
  // table and settings go out together.
  device.WriteWholeProfile();
}

bool CMainWnd::ReportMacroList(macro::MacroListResult result) {
  switch (result) {
    case macro::MacroListResult::kOk:
      return true;
    case macro::MacroListResult::kLimitReached:
      Tell("message_macro_limit");
      return false;
    case macro::MacroListResult::kNameInUse:
      Tell("message_text_5");
      return false;
    case macro::MacroListResult::kSourceUnreadable:
    case macro::MacroListResult::kSourceTooLarge:
    case macro::MacroListResult::kNotAMacroFile:
      Tell("message_macro_not_imported");
      return false;
    case macro::MacroListResult::kListUnreadable:
    case macro::MacroListResult::kWriteFailed:
    case macro::MacroListResult::kNoIdentifier:
      Tell("message_macro_write_failed");
      return false;
    default:
      // A blank name, nothing selected: nothing to say.
      return false;
  }
}

void CMainWnd::ReportMacroSave(CMacroControlUI::SaveResult result) {
  if (result == CMacroControlUI::SaveResult::kWriteFailed) Tell("message_macro_write_failed");
}

void CMainWnd::OpenMacroActionMenu() {
  CVantiroUSBDevice* device = devices_ ? devices_->CurrentDevice() : nullptr;
  if (device == nullptr || !HasMacros(*device) || MacroPanelOf(*device) == nullptr) return;
  // A menu still open from an earlier row goes first.
  CMenuWnd::Show(*this, kMacroActionMenu, QCursor::pos(), kMenuAlignLeft | kMenuAlignTop);
}

bool CMainWnd::OnMacroMenuCommand(const std::string& item) {
  CVantiroUSBDevice* device = devices_ ? devices_->CurrentDevice() : nullptr;
  CMacroControlUI* panel = device != nullptr && HasMacros(*device) ? MacroPanelOf(*device) : nullptr;
  if (panel == nullptr) return false;
  for (const RecordTrigger& trigger : kRecordTriggers) {
    if (!NameEquals(item, trigger.item)) continue;
    macro::DelayMode mode = static_cast<macro::DelayMode>(trigger.mode);
    if (trigger.mode == 0) {
      mode = panel->IsFixedDelay() ? macro::DelayMode::kConstantTime : macro::DelayMode::kRecordTime;
    }
    StartMacroRecording(*device, *panel, trigger.variant, mode);
    return true;
  }
  if (!panel->InsertMenuEvent(item)) return false;
  ReportMacroSave(panel->SaveMacro());
  return true;
}

void CMainWnd::StartMacroRecording(CVantiroUSBDevice& device, CMacroControlUI& panel, macro::RecordVariant variant,
                                   macro::DelayMode mode) {
  // Recording into another device's panel ends that recording first.
  if (recordingPanel_ != nullptr && recordingPanel_ != &panel) StopMacroRecording();
  if (!hook_.Install(0, HookModeOf(variant), GetHandle(), true, true)) {
    DebugLog("main window: the input hook cannot be installed; nothing is recorded");
    Tell("message_macro_record_unavailable");
    return;
  }
  panel.StartRecording(variant, mode);
  if (!macroRecording_) {
    // A page that goes away while recording (its device was removed) takes
    // the hook with it: no key stays swallowed for nothing.
    connect(&panel, &QObject::destroyed, this, [this] { StopMacroRecording(); });
  }
  macroRecording_ = true;
  recordingPanel_ = &panel;
  recordingDevice_ = &device;
  // Nothing else may change under the recording: the device, the profile,
  // the keys.
  if (CControlUI* selector = FindControl("device_select_layout")) selector->SetEnabled(false);
  if (CDeviceProfileUI* profiles = ProfilePanelOf(device)) profiles->SetEnabled(false);
  device.SetKeyPanelLocked(true);
}

void CMainWnd::StopMacroRecording() {
  if (!macroRecording_) return;
  macroRecording_ = false;
  hook_.Uninstall();
  if (CControlUI* selector = FindControl("device_select_layout")) selector->SetEnabled(true);
  if (recordingDevice_ != nullptr) {
    if (CDeviceProfileUI* profiles = ProfilePanelOf(*recordingDevice_)) profiles->SetEnabled(true);
    recordingDevice_->SetKeyPanelLocked(false);
  }
  if (recordingPanel_ != nullptr) {
    disconnect(recordingPanel_, &QObject::destroyed, this, nullptr);
    ReportMacroSave(recordingPanel_->StopRecording());
  }
  recordingPanel_ = nullptr;
  recordingDevice_ = nullptr;
}

void CMainWnd::OnMacroRecorderEvent(HookMessage message, uintptr_t wParam, intptr_t lParam) {
  const std::optional<RecorderEntry> entry = RecorderEntryOf(message);
  if (!entry || lParam == 0) return;
  if (recordingPanel_ == nullptr) {
    StopMacroRecording();
    return;
  }
  ++hookCounts_.macroRecorder;
  // The record lives on the hook's stack until this handler returns.
  if (entry->keyboard) {
    recordingPanel_->OnKeyEvent(entry->variant, wParam, *reinterpret_cast<const KbdLlHookStruct*>(lParam));
  } else {
    recordingPanel_->OnMouseEvent(entry->variant, wParam, *reinterpret_cast<const MouseHookStructEx*>(lParam));
  }
}

}  // namespace ririr
