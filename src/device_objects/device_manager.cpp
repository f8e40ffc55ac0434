/*
 * Keeps the main window's device list. The scanner's thread hands interface arrivals and removals
 * to the window through CWindowDiscoverySink, and they turn into devices. Each device's page,
 * power panel and selector item are built from layouts, and pointers to them are kept in entries_.
 * A command row opens the device's command channel under its cable identity; when both rows of a
 * cable/receiver pair are in use, SwitchLink moves that channel between them, and a switch to the
 * receiver starts a timer-driven chain of presence checks. Input rows open or close the input side
 * of a matching device. The selector methods keep visibility, selection, power tab, arrows, the
 * no-device hint and the light-sync offer in step; Initialize must run first, as it finds the
 * layouts all of them need.
 */
#include "device_objects/device_manager.h"

#include <algorithm>

#include "platform/debug_log.h"
#include "ui/button.h"

namespace ririr {
namespace {

// Rows match when vid, pid, interface, collection, model, role and usage page and usage agree;
// other fields, such as the path and the partner links, are not compared.
bool SameIdentity(const SupportedInterface& a, const SupportedInterface& b) {
  return a.vid == b.vid && a.pid == b.pid && a.mi == b.mi && a.col == b.col && a.model == b.model &&
         a.role == b.role && a.usagePage == b.usagePage && a.usage == b.usage;
}

// The keyboard test comes first, so a model that is both keyboard and mouse logs the keyboard
// line; the mouse pad and the headset share one line; any other model returns nullptr and logs
// nothing.
const char* ArrivalLine(ModelId model) {
  if (IsKeyboardModel(model)) return "添加一个键盘设备";
  if (IsMouseModel(model)) return "添加一个鼠标设备";
  if (model == kModelMousePad || model == kModelHeadset) return "添加一个鼠标垫设备";
  return nullptr;
}

// Chooses the removal line by the same order of tests as ArrivalLine.
const char* LossLine(ModelId model) {
  if (IsKeyboardModel(model)) return "删除一个键盘设备";
  if (IsMouseModel(model)) return "删除一个鼠标设备";
  if (model == kModelMousePad || model == kModelHeadset) return "删除一个鼠标垫设备";
  return nullptr;
}

// Owns a freshly built control until it is handed to a layout.
struct BuiltControl {
  // The guard deletes its control on scope exit unless Release handed it on, so each early return
  // in CreateDevice frees whatever was built.
  explicit BuiltControl(CControlUI* built) : control(built) {}
  ~BuiltControl() { delete control; }
  // Copying is deleted so two guards can never delete the same control.
  BuiltControl(const BuiltControl&) = delete;
  BuiltControl& operator=(const BuiltControl&) = delete;
  // After Release the destructor deletes a null pointer, which does nothing.
  CControlUI* Release() {
    CControlUI* released = control;
    control = nullptr;
    return released;
  }
  CControlUI* control;
};

}  // namespace

// --- the scanner's sink on the window side

bool CWindowDiscoverySink::Hand(uint32_t msg, int row) {
  // The row travels in wParam; the stop event lets the wait end with kCancelled instead of
  // blocking the scanner's thread.
  const MessageResult result =
      SendMessage(window_, msg, static_cast<uintptr_t>(row), 0, stopEvent_);
  // Only a stop cancels; a window that is gone simply takes nothing more.
  return result.status != MessageStatus::kCancelled;
}

// HandleMessage routes kWmDeviceArrived to OnInterfaceArrived on the window's thread.
bool CWindowDiscoverySink::InterfaceArrived(int row) { return Hand(kWmDeviceArrived, row); }

bool CWindowDiscoverySink::InterfaceLost(int row) { return Hand(kWmDeviceRemoved, row); }

// The wake-up message is posted without waiting, and only when one was given; the scanner goes on
// unless a stop event exists and is set.
bool CWindowDiscoverySink::FirstPassDone() {
  if (wakeUpMessage_ != 0) PostMessage(window_, wakeUpMessage_, 0, 0);
  return stopEvent_ == nullptr || !stopEvent_->IsSet();
}

// Returns false when the device has no panel of this type or the panel does not accept the record.
bool ShowDevicePowerStatus(CVantiroUSBDevice& device, std::span<const uint8_t> record) {
  auto* panel = qobject_cast<CMpDevicePowerUI*>(device.GetPowerPanel());
  return panel != nullptr && panel->ShowStatus(record);
}

// --- construction and start-up

CDeviceManager::CDeviceManager(CPaintManagerUI& paint, IDialogBuilderCallback* builder, IDeviceManagerHost* host,
                               MessageTargetHandle mainWindow)
    : paint_(paint),
      builder_(builder),
      host_(host),
      mainWindow_(std::move(mainWindow)),
      table_(std::make_shared<CInterfaceTable>()) {}

CDeviceManager::~CDeviceManager() {
  // The items may outlive the list (they belong to the window's layout):
  // give their timers back to their devices.
  for (const auto& entry : entries_) {
    // An answer still to come must not find this list.
    if (CVantiroUSBDevice* device = entry->device.data()) device->CancelPresenceChecks(CVantiroUSBDevice::kPresenceLink);
    // Clearing the handler drops the lambda that captured this manager, so a timer firing after
    // destruction cannot call into it.
    if (CDeviceOptionUI* item = entry->item.data()) {
      item->KillTimer(kTimerLinkCheck);
      item->SetTimerHandler({});
    }
  }
}

// Fails only when the selector, the device pages or the power panels are missing; the no-device
// link is optional and checked for null wherever it is used.
bool CDeviceManager::Initialize() {
  selectLayout_ = qobject_cast<CContainerUI*>(paint_.FindControl(kDeviceSelectLayout));
  deviceSwitch_ = qobject_cast<CTabLayoutUI*>(paint_.FindControl(kDeviceSwitch));
  powerSwitch_ = qobject_cast<CTabLayoutUI*>(paint_.FindControl(kDevicePowerSwitch));
  noDeviceLink_ = paint_.FindControl(kNoDeviceLink);
  if (selectLayout_.isNull() || deviceSwitch_.isNull() || powerSwitch_.isNull()) {
    DebugLog("设备列表：主窗口缺少设备布局");
    return false;
  }
  // The mouse and the keyboard exist from the start (device-kind rows 0 and
  // 1, in that order); the mouse pad and the headset when they first arrive.
  for (size_t kindRow = 0; kindRow < 2; ++kindRow) {
    // DeviceKinds rows 0 and 1 are read directly, so the table must keep the mouse and the
    // keyboard in those rows.
    const DeviceKindEntry& kind = DeviceKinds()[kindRow];
    const int row = FindInterfaceRow(static_cast<uint16_t>(kind.vid), static_cast<uint16_t>(kind.pid),
                                     static_cast<ModelId>(kind.model), static_cast<InterfaceRole>(kind.role));
    // A kind with no interface row gets no device; the device is created hidden and shows when its
    // command interface attaches.
    if (row >= 0) CreateDevice(row, kRoleCommand);
  }
  // No item is visible yet, so this shows the hint and hides the pages and power panels.
  UpdateNoDeviceLink();
  return true;
}

// --- messages

bool CDeviceManager::HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
  // For availability, lParam nonzero means available. A handled message sets result to 1; any
  // other returns false and goes back to the window.
  switch (msg) {
    case kWmDeviceArrived:
      OnInterfaceArrived(static_cast<int>(wParam));
      break;
    case kWmDeviceRemoved:
      OnInterfaceLost(static_cast<int>(wParam));
      break;
    case kWmDeviceAvailability:
      OnAvailability(static_cast<int>(wParam), lParam != 0);
      break;
    default:
      return false;
  }
  result = 1;
  return true;
}

bool CDeviceManager::HandleNotify(const TNotifyUI& msg) {
  // Only selection changes with a sender are handled here.
  if (msg.pSender == nullptr || msg.sType != notify::kSelectChanged) return false;
  if (NameEquals(msg.pSender->GetName(), "device_select")) {
    // The option group clears the other options only after this
    // notification: the sender itself says whether it is the selection.
    const auto* option = qobject_cast<const COptionUI*>(msg.pSender);
    // If several items share the sender, the last one wins; an option not in the list leaves -1
    // and the notification passes on.
    int index = -1;
    for (int i = 0; i < ItemCount(); ++i) {
      const CDeviceOptionUI* item = ItemAt(i);
      if (item != nullptr && item->GetSelectOption() == option) index = i;
    }
    if (index < 0) return false;
    // A selected option records its item only while the item is visible, else -1. A deselected one
    // records whichever other visible item is selected, skipping this one.
    if (option->IsSelected()) {
      RecordSelection(ItemAt(index)->IsItemVisible() ? index : -1);
    } else {
      RecordSelection(SelectedItemIndex(index));
    }
    return true;
  }
  // The synchronisation buttons carry no action of their own here.
  return NameEquals(msg.pSender->GetName(), "synchro_device_select");
}

// --- arrivals and removals

int CDeviceManager::IdentityRowOf(int row) const {
  // Example: an input row of a receiver finds its product's command row, then ResolveCableRow
  // gives the cable row the device is kept under; no command row gives -1.
  if (!CInterfaceTable::IsRow(row)) return -1;
  const SupportedInterface r = table_->Row(row);
  // An input row stands for the first command row of its product.
  const int commandRow = r.role == kRoleCommand ? row : FindInterfaceRow(r.vid, r.pid, r.model, kRoleCommand);
  // A receiver row stands for its cable partner.
  return commandRow < 0 ? -1 : ResolveCableRow(commandRow);
}

// Requires a mutual link: the partner must point back at this row and have its own partner flag
// set, and the table must mark it in use.
bool CDeviceManager::PartnerInUse(int row) const {
  const SupportedInterface r = table_->Row(row);
  if (r.hasPartner == 0) return false;
  const SupportedInterface partner = table_->Row(r.partnerIndex);
  return partner.partnerIndex == row && partner.hasPartner != 0 && table_->IsInUse(r.partnerIndex);
}

// Builds the product's device on the first arrival of any of its rows, then attaches this row by
// role; rows of any other role only log and refresh.
void CDeviceManager::OnInterfaceArrived(int row) {
  if (!CInterfaceTable::IsRow(row)) return;
  const SupportedInterface r = table_->Row(row);
  const int commandRow = FindInterfaceRow(r.vid, r.pid, r.model, kRoleCommand);
  const int identityRow = IdentityRowOf(row);
  if (const char* line = ArrivalLine(r.model)) DebugLog(line);
  // The device is built from the command row even when an input row arrives first; FindDevice by
  // identity keeps a second arrival from building a duplicate.
  if (identityRow >= 0 && FindDevice(identityRow) == nullptr && commandRow >= 0) {
    CreateDevice(commandRow, kRoleCommand);
  }
  if (r.role == kRoleCommand) {
    AttachCommand(row);
  } else if (r.role == kRoleInput) {
    AttachInput(row, r.model);
  }
  // The host refreshes after every arrival, whether or not anything changed.
  UpdateNoDeviceLink();
  if (host_ != nullptr) host_->OnDeviceListRefresh();
}

// Nothing is destroyed on loss: only channels close and the item hides, so a later arrival finds
// the same device by identity.
void CDeviceManager::OnInterfaceLost(int row) {
  if (!CInterfaceTable::IsRow(row)) return;
  const SupportedInterface r = table_->Row(row);
  if (const char* line = LossLine(r.model)) DebugLog(line);
  if (r.role == kRoleCommand) {
    DetachCommand(row);
  } else if (r.role == kRoleInput) {
    DetachInput(row, r.model);
  }
}

// Builds a device's power panel, selector item and device page from the layout files of its kind
// row. Returns the device, or nullptr with nothing added to any layout.
CVantiroUSBDevice* CDeviceManager::CreateDevice(int row, InterfaceRole role) {
  if (!CInterfaceTable::IsRow(row) || selectLayout_.isNull() || deviceSwitch_.isNull() || powerSwitch_.isNull()) {
    return nullptr;
  }
  const SupportedInterface r = table_->Row(row);
  // A receiver row is looked up by its cable partner's identity.
  const ModelId kindModel = CableModel(r.model);
  // Example: a receiver row with a partner takes the cable's vid and pid, so the receiver and the
  // cable find the same kind row.
  const SupportedInterface keyRow = IsReceiverModel(r.model) && r.hasPartner != 0 ? table_->Row(r.partnerIndex) : r;
  const int kindRow = FindKindRow(keyRow.vid, keyRow.pid, kindModel, role);
  if (kindRow < 0) return nullptr;
  const DeviceKindEntry& kind = DeviceKinds()[static_cast<size_t>(kindRow)];
  // DeviceSkins is indexed by the kind row as well, so both tables must keep their rows in one
  // order.
  const DeviceSkinEntry& skin = DeviceSkins()[static_cast<size_t>(kindRow)];

  BuiltControl builtPanel(CDialogBuilder::Create(CMpDevicePowerUI::kLayout, builder_, &paint_));
  BuiltControl builtItem(CDialogBuilder::Create(kind.optionXml, builder_, &paint_));
  BuiltControl builtDevice(CDialogBuilder::Create(skin.deviceXml, builder_, &paint_));
  auto* panel = qobject_cast<CMpDevicePowerUI*>(builtPanel.control);
  auto* item = qobject_cast<CDeviceOptionUI*>(builtItem.control);
  auto* device = qobject_cast<CVantiroUSBDevice*>(builtDevice.control);
  // Any control of an unexpected type ends here before anything was added; the three guards delete
  // what was built.
  if (panel == nullptr || item == nullptr || device == nullptr) {
    DebugLogF("设备列表：无法创建设备 %s", std::string(kind.kindName).c_str());
    return nullptr;
  }

  // The panel joins the power switch first, since its index there becomes the item's power tab
  // below.
  powerSwitch_->Add(builtPanel.Release());
  panel->SetKind(kindModel, role);

  device->SetSkinFile(skin.deviceXml);
  device->SetMainWindow(mainWindow_);
  device->SetKeyCount(skin.keyCount);
  device->SetLedCount(skin.ledCount);
  device->SetKindRow(kindRow);
  device->SetHasPowerStatus(skin.hasPowerStatus != 0);
  device->SetExtra(skin.extra);
  device->SetProfileName(host_ != nullptr ? host_->CurrentProfileName() : std::string());
  device->SetKindName(kind.kindName);
  device->SetPowerPanel(panel);
  panel->ShowPowerLayout(skin.hasPowerStatus != 0);
  // Devices are kept under their cable identity.
  device->SetIdentity(SupportedInterfaces()[static_cast<size_t>(ResolveCableRow(row))]);
  device->SetKindIndex(kind.kindIndex);
  device->SetLightName(skin.lightName);
  device->BindDeviceControls();

  // The layouts now own the page and the item; entries_ keeps only pointers that are checked for
  // null before each use.
  deviceSwitch_->Add(builtDevice.Release());
  selectLayout_->Add(builtItem.Release());
  auto entry = std::make_unique<Entry>();
  entry->device = device;
  entry->item = item;
  entry->panel = panel;
  entries_.push_back(std::move(entry));

  if (COptionUI* synchro = item->GetSynchroOption()) synchro->SetVisible(false);
  if (COptionUI* select = item->GetSelectOption()) {
    select->SetGroup(kind.optionGroup);
    // The option is bound to the page's tab index, which ShowItem selects when this item is
    // chosen.
    select->SetBindTab(kDeviceSwitch, deviceSwitch_->GetItemIndex(device));
  }
  item->SetPowerTabName(kind.powerSwitchName);
  item->SetPowerTabIndex(powerSwitch_->GetItemIndex(panel));
  item->SetKind(kindModel, role);
  // New items start hidden; AttachCommand or OnAvailability shows them.
  item->SetItemVisible(false);
  item->SetNameText(kind.kindName);
  item->SetDevice(device);
  device->SetOptionItem(item);
  item->SetPreview(device->GetSelectPanel());
  // The item hosts the device's service timers and the online checks of a
  // switch to the receiver.
  item->SetTimerHandler([this, item](uint32_t id) { OnItemTimer(item, id); });
  return device;
}

void CDeviceManager::AttachCommand(int row) {
  if (!CInterfaceTable::IsRow(row)) return;
  const SupportedInterface r = table_->Row(row);
  const bool receiverRow = IsReceiverModel(r.model);
  // The product's other identity is in use: the cable takes over from the
  // receiver; a receiver arriving beside the cable changes nothing.
  if (PartnerInUse(row)) {
    // Example: a cable arriving while its receiver is in use makes SwitchLink move the open
    // channel to the cable.
    if (!receiverRow) SwitchLink(row);
    return;
  }
  const int identityRow = ResolveCableRow(row);
  CVantiroUSBDevice* device = FindDevice(identityRow);
  if (device == nullptr) return;
  CDeviceChannel& channel = device->CommandChannel();
  // An open channel is left as it is; otherwise it opens on the row's side under the IO lock, as
  // every open and close here does.
  if (!channel.Opened()) {
    std::lock_guard io(channel.IoLock());
    const ChannelSide side = receiverRow ? ChannelSide::Receiver : ChannelSide::Wired;
    if (channel.OpenInterface(side, r.path)) {
      channel.SetMode(receiverRow ? kModeReceiver : kModeCable);
      // Only a successful open resets the identity, always to the cable row's entry.
      device->SetIdentity(SupportedInterfaces()[static_cast<size_t>(identityRow)]);
    }
  }
  const int index = IndexOfDevice(device);
  CDeviceOptionUI* item = ItemAt(index);
  if (item == nullptr) return;
  // A receiver attach leaves the item as it is; a cable attach shows it, selecting it only when no
  // other item is visible.
  if (!receiverRow) ShowItem(index, true, FirstVisibleItem().second == 0);
  item->ArmTimer(kTimerFirstLoad, kFirstLoadDelayMs);
}

void CDeviceManager::DetachCommand(int row) {
  if (!CInterfaceTable::IsRow(row)) return;
  const SupportedInterface r = table_->Row(row);
  if (IsMouseModel(r.model)) DebugLog("鼠标设备丢失");
  const bool receiverRow = IsReceiverModel(r.model);
  // The other identity stays: the cable leaving hands over to the receiver;
  // the receiver leaving beside the cable changes nothing.
  if (PartnerInUse(row)) {
    if (!receiverRow) SwitchLink(row);
    return;
  }
  const int identityRow = ResolveCableRow(row);
  CVantiroUSBDevice* device = FindDevice(identityRow);
  if (device == nullptr) return;
  // The link checks stop before the channel closes, so no timer starts a check on it.
  if (Entry* entry = EntryOf(device)) StopLinkChecks(*entry);
  {
    CDeviceChannel& channel = device->CommandChannel();
    std::lock_guard io(channel.IoLock());
    channel.CloseAll();
  }
  // HideItem moves the selection to another visible item if this one was current.
  HideItem(IndexOfDevice(device));
}

// Moves the command channel to the other link: a wireless channel goes to this row's cable path, a
// wired one to the partner receiver's path.
void CDeviceManager::SwitchLink(int row) {
  if (!CInterfaceTable::IsRow(row)) return;
  const SupportedInterface cable = table_->Row(row);
  if (cable.hasPartner == 0) return;
  // The device may be kept under either row's identity, so both are tried.
  CVantiroUSBDevice* device = FindDevice(row);
  if (device == nullptr) device = FindDevice(cable.partnerIndex);
  Entry* entry = EntryOf(device);
  if (device == nullptr || entry == nullptr) return;
  StopLinkChecks(*entry);

  CDeviceChannel& channel = device->CommandChannel();
  const bool toCable = channel.Wireless();
  const std::string path = toCable ? cable.path : table_->Row(cable.partnerIndex).path;
  bool switched;
  {
    std::lock_guard io(channel.IoLock());
    const ChannelSide newSide = toCable ? ChannelSide::Wired : ChannelSide::Receiver;
    switched = channel.OpenInterface(newSide, path);
    if (switched) {
      channel.SetMode(toCable ? kModeCable : kModeReceiver);
    } else {
      // A failed switch leaves the channel closed in its old mode; the
      // item's timers then serve the device as offline.
      channel.CloseInterface(newSide == ChannelSide::Wired ? ChannelSide::Receiver : ChannelSide::Wired);
    }
  }
  // A failed switch arms no timer and tells nobody.
  if (!switched) return;
  CDeviceOptionUI* item = entry->item.data();
  if (toCable) {
    if (item != nullptr) item->ArmTimer(kTimerFirstLoad, kFirstLoadDelayMs);
    // Told through the window, as the device's own timers tell it.
    SendMessage(mainWindow_, kWmDeviceAvailability, static_cast<uintptr_t>(device->GetKindRow()), 1);
    if (device->HasPowerStatus()) device->PollPowerStatus();
    return;
  }
  // Devices that report power status get the link-check chain; the others only arm the receiver
  // presence timer.
  if (device->HasPowerStatus()) {
    StartLinkChecks(*entry);
  } else if (item != nullptr) {
    item->ArmTimer(kTimerReceiverPresence, kReceiverPresenceDelayMs);
  }
}

// The online checks after a switch to the receiver run on the device's
// presence worker, one at a time: each answer arms the item's timer for the
// next check, so the UI thread neither sleeps between them nor waits for a
// receiver that does not answer. The first check is asked for at once.
void CDeviceManager::StartLinkChecks(Entry& entry) {
  entry.linkChecksDone = 0;
  entry.linkCheckRunning = true;
  LinkCheck(entry);
}

void CDeviceManager::LinkCheck(Entry& entry) {
  CVantiroUSBDevice* device = entry.device.data();
  // A stopped chain or a page that is gone ends here without a check.
  if (device == nullptr || !entry.linkCheckRunning) return;
  CDeviceChannel& channel = device->CommandChannel();
  // Back to cable or closed meanwhile: these checks are over.
  if (!channel.Wireless() || !channel.Opened()) {
    StopLinkChecks(entry);
    return;
  }
  // The answer looks the entry up again by device, so an answer for a device no longer listed is
  // dropped.
  device->CheckPresence(CVantiroUSBDevice::kPresenceLink, [this, device](bool online) {
    if (Entry* answered = EntryOf(device)) OnLinkCheckAnswer(*answered, online);
  });
}

void CDeviceManager::OnLinkCheckAnswer(Entry& entry, bool online) {
  // Answers that arrive after a stop are ignored.
  if (!entry.linkCheckRunning) return;
  ++entry.linkChecksDone;
  CDeviceOptionUI* item = entry.item.data();
  // The chain ends on the first online answer, after kLinkCheckAttempts answers, or with no item
  // left to time the next check; otherwise the next check waits linkCheckIntervalMs_.
  if (online || entry.linkChecksDone >= kLinkCheckAttempts || item == nullptr) {
    FinishLinkChecks(entry);
    return;
  }
  DebugLog("获取2.4G模式失败");
  item->ArmTimer(kTimerLinkCheck, linkCheckIntervalMs_);
}

// Runs whether the receiver answered or not: the power status is polled once, then the receiver
// presence timer takes over.
void CDeviceManager::FinishLinkChecks(Entry& entry) {
  entry.linkCheckRunning = false;
  CVantiroUSBDevice* device = entry.device.data();
  if (device == nullptr) return;
  DebugLog("获取2");
  device->PollPowerStatus();
  if (CDeviceOptionUI* item = entry.item.data()) {
    item->ArmTimer(kTimerReceiverPresence, kReceiverPresenceDelayMs);
  }
}

void CDeviceManager::StopLinkChecks(Entry& entry) {
  // The flag is cleared first, so an answer already under way is ignored by OnLinkCheckAnswer.
  entry.linkCheckRunning = false;
  if (CVantiroUSBDevice* device = entry.device.data()) device->CancelPresenceChecks(CVantiroUSBDevice::kPresenceLink);
  if (CDeviceOptionUI* item = entry.item.data()) item->KillTimer(kTimerLinkCheck);
}

// Checks still left in a running chain, e.g. kLinkCheckAttempts minus 2 after two answers; 0 when
// no chain runs or the device has no entry.
int CDeviceManager::PendingLinkChecks(const CVantiroUSBDevice* device) const {
  const Entry* entry = EntryOf(device);
  if (entry == nullptr || !entry->linkCheckRunning) return 0;
  return kLinkCheckAttempts - entry->linkChecksDone;
}

// Link-check ticks are handled here; every other timer id goes to the device's service timer
// handler.
void CDeviceManager::OnItemTimer(CDeviceOptionUI* item, uint32_t id) {
  if (id == kTimerLinkCheck) {
    // The item's timers repeat until killed; each check arms the next.
    item->KillTimer(id);
    if (Entry* entry = EntryOf(item->GetDevice())) LinkCheck(*entry);
    return;
  }
  if (CVantiroUSBDevice* device = item->GetDevice()) device->HandleServiceTimer(id);
}

// Gives the row's path to the first device of the same cable model whose identity matches the key
// and whose input side for this link is still closed; at most one device takes it.
void CDeviceManager::AttachInput(int row, ModelId model) {
  if (!CInterfaceTable::IsRow(row)) return;
  const SupportedInterface r = table_->Row(row);
  const bool receiverRow = IsReceiverModel(model);
  // A receiver input row belongs to the device of its cable partner.
  const SupportedInterface key = receiverRow && r.hasPartner != 0 ? table_->Row(r.partnerIndex) : r;
  const ChannelSide side = receiverRow ? ChannelSide::Receiver : ChannelSide::Wired;
  for (CVantiroUSBDevice* device : Devices(model)) {
    const SupportedInterface& identity = device->GetIdentity();
    // Only vid, pid and model are compared, so any input row of the product fits.
    if (identity.vid != key.vid || identity.pid != key.pid || identity.model != key.model) continue;
    CDeviceChannel& input = device->InputChannel();
    // A device already open on this side is passed over, so a second device of the same product
    // gets the row.
    if ((side == ChannelSide::Receiver ? input.Receiver() : input.Wired()).IsOpen()) continue;
    device->OpenInputInterface(side, r.path);
    return;
  }
}

// Closes the input side on the first matching device, whether or not it was open; the row's path
// is not compared.
void CDeviceManager::DetachInput(int row, ModelId model) {
  if (!CInterfaceTable::IsRow(row)) return;
  const SupportedInterface r = table_->Row(row);
  const bool receiverRow = IsReceiverModel(model);
  const SupportedInterface key = receiverRow && r.hasPartner != 0 ? table_->Row(r.partnerIndex) : r;
  const ChannelSide side = receiverRow ? ChannelSide::Receiver : ChannelSide::Wired;
  for (CVantiroUSBDevice* device : Devices(model)) {
    const SupportedInterface& identity = device->GetIdentity();
    if (identity.vid != key.vid || identity.pid != key.pid || identity.model != key.model) continue;
    device->CloseInputInterface(side);
    return;
  }
}

// An unavailable item hides, with the selection moving on; an available hidden item shows and is
// selected only when no other item is visible.
void CDeviceManager::OnAvailability(int index, bool available) {
  CDeviceOptionUI* item = ItemAt(index);
  if (item == nullptr) return;
  if (!available) {
    HideItem(index);
  } else if (!item->IsItemVisible()) {
    ShowItem(index, true, FirstVisibleItem().second == 0);
  }
}

// --- selector

void CDeviceManager::ShowPowerTab(const CDeviceOptionUI* item) {
  // An item without a power tab (-1) hides the power switch.
  if (powerSwitch_.isNull() || item == nullptr) return;
  const int tab = item->GetPowerTabIndex();
  if (tab >= 0) powerSwitch_->SelectItem(tab);
  powerSwitch_->SetVisible(tab >= 0);
}

// With select, switches the device page and the power tab to this item before its option is
// selected.
void CDeviceManager::ShowItem(int index, bool visible, bool select) {
  CDeviceOptionUI* item = ItemAt(index);
  if (item == nullptr) return;
  item->SetItemVisible(visible);
  COptionUI* option = item->GetSelectOption();
  if (select) {
    if (!deviceSwitch_.isNull() && option != nullptr && option->GetBindTabIndex() >= 0) {
      deviceSwitch_->SelectItem(option->GetBindTabIndex());
    }
    ShowPowerTab(item);
  }
  // With notification: the window answers a change with SyncSelection.
  if (option != nullptr) option->Selected(select, true);
  // With no item visible, both switches fall back to their first tab.
  if (FirstVisibleItem().second == 0) {
    if (!powerSwitch_.isNull()) powerSwitch_->SelectItem(0);
    if (!deviceSwitch_.isNull()) deviceSwitch_->SelectItem(0);
  }
  UpdateNoDeviceLink();
  UpdateLightSyncOffer();
  UpdateSynchroButtons();
}

void CDeviceManager::HideItem(int index) {
  CDeviceOptionUI* item = ItemAt(index);
  if (item == nullptr) return;
  // Read before hiding, since hiding clears visibility; the host leaves the current device before
  // it disappears.
  const bool wasCurrent = item->IsItemVisible() && item->IsItemSelected();
  if (wasCurrent && host_ != nullptr) host_->LeaveCurrentDevice();
  ShowItem(index, false, false);
  if (!wasCurrent) return;
  // The first other visible item becomes current; with none, nothing is selected.
  for (int other = 0; other < ItemCount(); ++other) {
    CDeviceOptionUI* candidate = ItemAt(other);
    if (other != index && candidate != nullptr && candidate->IsItemVisible()) {
      ShowItem(other, true, true);
      return;
    }
  }
}

// Returns the first visible, selected item other than except, or -1.
int CDeviceManager::SelectedItemIndex(int except) const {
  for (int i = 0; i < ItemCount(); ++i) {
    if (i == except) continue;
    const CDeviceOptionUI* item = ItemAt(i);
    if (item != nullptr && item->IsItemVisible() && item->IsItemSelected()) return i;
  }
  return -1;
}

// Nothing happens without a selection or at the first visible item; hidden items are skipped.
void CDeviceManager::SelectPrevious() {
  const int selected = SelectedItemIndex();
  if (selected < 0) return;
  for (int i = selected - 1; i >= 0; --i) {
    const CDeviceOptionUI* item = ItemAt(i);
    if (item != nullptr && item->IsItemVisible()) {
      ShowItem(i, true, true);
      return;
    }
  }
}

// Mirror of SelectPrevious, walking towards the end of the list.
void CDeviceManager::SelectNext() {
  const int selected = SelectedItemIndex();
  if (selected < 0) return;
  for (int i = selected + 1; i < ItemCount(); ++i) {
    const CDeviceOptionUI* item = ItemAt(i);
    if (item != nullptr && item->IsItemVisible()) {
      ShowItem(i, true, true);
      return;
    }
  }
}

void CDeviceManager::SyncSelection() { RecordSelection(SelectedItemIndex()); }

// An index with no item (e.g. -1) stores 0 as model code and variant, and the host is still told.
void CDeviceManager::RecordSelection(int selected) {
  const CDeviceOptionUI* item = ItemAt(selected);
  currentIndex_ = selected;
  currentModelCode_ = item != nullptr ? item->GetModelCode() : 0;
  currentVariant_ = item != nullptr ? item->GetVariant() : 0;
  if (item != nullptr) ShowPowerTab(item);
  // The picture of the device chosen catches up with its lights at once.
  if (CVantiroUSBDevice* device = item != nullptr ? item->GetDevice() : nullptr) device->WakeLightFrames();
  // From the item chosen: during its "selectchanged" the group may not have
  // cleared the previous option yet.
  UpdateSelectorArrows(selected);
  if (host_ != nullptr) host_->OnCurrentDeviceChanged(currentIndex_, currentModelCode_, currentVariant_);
}

// Example: items 1 and 3 of four visible give {1, 2}; none visible gives {-1, 0}.
std::pair<int, int> CDeviceManager::FirstVisibleItem() const {
  int first = -1;
  int count = 0;
  for (int i = 0; i < ItemCount(); ++i) {
    const CDeviceOptionUI* item = ItemAt(i);
    if (item == nullptr || !item->IsItemVisible()) continue;
    if (first < 0) first = i;
    ++count;
  }
  return {first, count};
}

CVantiroUSBDevice* CDeviceManager::CurrentDevice() const {
  const CDeviceOptionUI* item = ItemAt(SelectedItemIndex());
  return item != nullptr ? item->GetDevice() : nullptr;
}

void CDeviceManager::UpdateNoDeviceLink() {
  // The hint shows exactly when no item is visible.
  const bool none = FirstVisibleItem().second == 0;
  if (CControlUI* link = noDeviceLink_.data()) link->SetVisible(none);
  // The hint takes the place of the device page and its power panel, which
  // would otherwise still show the last device.
  if (CControlUI* pages = deviceSwitch_.data()) pages->SetVisible(!none);
  if (CControlUI* panels = powerSwitch_.data()) panels->SetVisible(!none);
  UpdateSelectorArrows();
}

void CDeviceManager::UpdateSelectorArrows() { UpdateSelectorArrows(SelectedItemIndex()); }

// Previous is enabled when a visible item lies before the selection, next when one lies after;
// with no selection both are disabled. Example: items 0, 2 and 3 visible with 2 selected enable
// both.
void CDeviceManager::UpdateSelectorArrows(int selected) {
  bool before = false;
  bool after = false;
  for (int i = 0; i < ItemCount(); ++i) {
    const CDeviceOptionUI* item = ItemAt(i);
    if (item == nullptr || !item->IsItemVisible() || selected < 0 || i == selected) continue;
    (i < selected ? before : after) = true;
  }
  if (CControlUI* previous = paint_.FindControl(kSelectPrevious)) previous->SetEnabled(before);
  if (CControlUI* next = paint_.FindControl(kSelectNext)) next->SetEnabled(after);
}

void CDeviceManager::UpdateLightSyncOffer() {
  // Offered only with two or more visible devices; with fewer, every device's light-synced flag is
  // cleared.
  const bool offered = FirstVisibleItem().second > 1;
  if (!offered) {
    for (CVantiroUSBDevice* device : AllDevices()) device->CommandChannel().SetLightSynced(false);
  }
  if (host_ != nullptr) host_->OfferLightSync(offered);
}

// Synchronisation needs two devices: when at most one visible item is synchro-selected, every
// item's synchro selection, hidden items too, is cleared.
void CDeviceManager::UpdateSynchroButtons() {
  int synchro = 0;
  for (int i = 0; i < ItemCount(); ++i) {
    const CDeviceOptionUI* item = ItemAt(i);
    if (item != nullptr && item->IsItemVisible() && item->IsSynchroSelected()) ++synchro;
  }
  if (synchro > 1) return;
  for (int i = 0; i < ItemCount(); ++i) {
    if (CDeviceOptionUI* item = ItemAt(i); item != nullptr && item->IsSynchroSelected()) {
      item->SetSynchroSelected(false);
    }
  }
}

// --- lookup

int CDeviceManager::ItemCount() const { return selectLayout_.isNull() ? 0 : selectLayout_->GetCount(); }

CDeviceOptionUI* CDeviceManager::ItemAt(int index) const {
  // Out-of-range indices and children of another type give nullptr, so callers may pass -1
  // straight through.
  if (selectLayout_.isNull() || index < 0 || index >= selectLayout_->GetCount()) return nullptr;
  return qobject_cast<CDeviceOptionUI*>(selectLayout_->GetItemAt(index));
}

int CDeviceManager::IndexOfItem(const CDeviceOptionUI* item) const {
  return selectLayout_.isNull() || item == nullptr ? -1 : selectLayout_->GetItemIndex(item);
}

// -1 when the device has no entry or its item is not in the selector.
int CDeviceManager::IndexOfDevice(const CVantiroUSBDevice* device) const {
  const Entry* entry = EntryOf(device);
  return entry == nullptr ? -1 : IndexOfItem(entry->item.data());
}

// Searches the selector's items rather than entries_, comparing the full identity; an invalid row
// gives nullptr.
CVantiroUSBDevice* CDeviceManager::FindDevice(int identityRow) const {
  if (!CInterfaceTable::IsRow(identityRow)) return nullptr;
  const SupportedInterface& sought = SupportedInterfaces()[static_cast<size_t>(identityRow)];
  // The selector's items name the devices that exist.
  for (int i = 0; i < ItemCount(); ++i) {
    const CDeviceOptionUI* item = ItemAt(i);
    CVantiroUSBDevice* device = item != nullptr ? item->GetDevice() : nullptr;
    if (device != nullptr && SameIdentity(device->GetIdentity(), sought)) return device;
  }
  return nullptr;
}

// Compares cable models, so a receiver model finds the devices of its cable model.
std::vector<CVantiroUSBDevice*> CDeviceManager::Devices(ModelId model) const {
  std::vector<CVantiroUSBDevice*> devices;
  for (const auto& entry : entries_) {
    CVantiroUSBDevice* device = entry->device.data();
    if (device != nullptr && CableModel(device->GetModelId()) == CableModel(model)) devices.push_back(device);
  }
  return devices;
}

std::vector<CVantiroUSBDevice*> CDeviceManager::AllDevices() const {
  std::vector<CVantiroUSBDevice*> devices;
  for (const auto& entry : entries_) {
    if (CVantiroUSBDevice* device = entry->device.data()) devices.push_back(device);
  }
  return devices;
}

CMpDevicePowerUI* CDeviceManager::PowerPanelOf(const CVantiroUSBDevice* device) const {
  const Entry* entry = EntryOf(device);
  return entry == nullptr ? nullptr : entry->panel.data();
}

// Linear search by pointer; a null device gives nullptr.
CDeviceManager::Entry* CDeviceManager::EntryOf(const CVantiroUSBDevice* device) {
  if (device == nullptr) return nullptr;
  for (const auto& entry : entries_) {
    if (entry->device.data() == device) return entry.get();
  }
  return nullptr;
}

// The const overload reuses the search; it changes nothing.
const CDeviceManager::Entry* CDeviceManager::EntryOf(const CVantiroUSBDevice* device) const {
  return const_cast<CDeviceManager*>(this)->EntryOf(device);
}

}  // namespace ririr
