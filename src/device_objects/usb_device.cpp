#include "device_objects/usb_device.h"

#include <algorithm>
#include <bit>
#include <chrono>

#include "platform/debug_log.h"
#include "platform/folders.h"
#include "profile/indexed_name.h"

namespace ririr {
namespace {

constexpr uint32_t kLightFramePeriodCableMs = 5;
constexpr uint32_t kLightFramePeriodReceiverMs = 500;
// While the zones stand still the frame timer rests: a zone change wakes it
// through the light engine's notice; this slow look covers what has none
// (the channel closing).
constexpr uint32_t kLightFramePeriodRestMs = 500;
constexpr uint32_t kFirstLoadRetryMs = 3000;
constexpr uint32_t kPowerStatusFirstMs = 50;
constexpr uint32_t kPowerStatusPeriodMs = 5000;
constexpr uint32_t kReceiverPresenceFirstMs = 2000;
constexpr uint32_t kReceiverPresencePeriodMs = 3000;
constexpr size_t kInputReportCapacity = 64;

size_t SideIndex(ChannelSide side) { return side == ChannelSide::Receiver ? 1 : 0; }

}  // namespace

CVantiroUSBDevice::CVantiroUSBDevice(std::shared_ptr<IHidBackend> backend, QWidget* parent)
    : CHorizontalLayoutUI(parent),
      commandChannel_(backend),
      inputChannel_(backend),
      frameWorker_([this](const uint8_t* frame, size_t length) { return SendFrameBytes(frame, length); }),
      messages_([this](uint32_t msg, uintptr_t wParam, intptr_t lParam) {
        return HandleWorkerMessage(msg, wParam, lParam);
      }),
      presenceProbe_([this](uint32_t purposes) { return CheckPresenceNow(purposes); },
                     [this](uint32_t purposes, uint64_t ticket, uint32_t online) {
                       PostMessage(messages_, kMsgPresenceAnswer, purposes | (uintptr_t{online} << 16U),
                                   static_cast<intptr_t>(ticket));
                     }) {
  // Any thread that changes a zone while the frame timer rests wakes it.
  light_.SetZoneNotifier([handle = messages_.Handle()] { PostMessage(handle, kMsgZonesChanged, 0, 0); });
}

CVantiroUSBDevice::~CVantiroUSBDevice() {
  StopThreads();
  commandChannel_.CloseAll();
  inputChannel_.CloseAll();
}

std::string CVantiroUSBDevice::GetClass() const { return "VantiroUSBDevice"; }

CControlUI* CVantiroUSBDevice::GetInterface(std::string_view name) {
  if (NameEquals(name, "VantiroUSBDevice")) return this;
  return CHorizontalLayoutUI::GetInterface(name);
}

void CVantiroUSBDevice::Notify(TNotifyUI& /*msg*/) {}

uint16_t CVantiroUSBDevice::FirmwareVersion() {
  CHidDevice& cable = commandChannel_.Wired();
  return commandChannel_.Opened() && cable.IsOpen() ? cable.Attributes().VersionNumber : 0;
}

// --- identity and counts

void CVantiroUSBDevice::SetKeyCount(int count) {
  const auto n = static_cast<size_t>(std::max(count, 0));
  if (n == keyButtons_.size()) return;
  keyButtons_.assign(n, nullptr);
}

void CVantiroUSBDevice::SetLedCount(int count) {
  // The engine clamps to its fixed zone array and clears every colour.
  const size_t n = light_.SetLedCount(static_cast<size_t>(std::max(count, 0)));
  lightButtons_.assign(n, nullptr);
}

void CVantiroUSBDevice::SetIdentity(const SupportedInterface& row) {
  identity_ = row;
  modelId_ = row.model;
  role_ = row.role;
}

void CVantiroUSBDevice::SetOptionItem(CControlUI* item) { optionItem_ = item; }

IDeviceItem* CVantiroUSBDevice::OptionItem() const { return dynamic_cast<IDeviceItem*>(optionItem_.data()); }

CControlUI* CVantiroUSBDevice::GetKeyButton(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= keyButtons_.size()) return nullptr;
  return keyButtons_[static_cast<size_t>(index)].data();
}

CControlUI* CVantiroUSBDevice::GetLightButton(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= lightButtons_.size()) return nullptr;
  return lightButtons_[static_cast<size_t>(index)].data();
}

// --- folders

std::string CVantiroUSBDevice::GetDefaultDataFolder() { return DefaultsFolder(); }

std::string CVantiroUSBDevice::GetUserDataFolder() const {
  return kindName_.empty() ? UserDataFolder() : DeviceDataFolder(kindName_);
}

std::string CVantiroUSBDevice::GetDefaultProfileFile() const { return GetDefaultDataFolder() + kindName_ + ".Json"; }

// --- flags and settings

void CVantiroUSBDevice::SetLightingEnabled(bool enabled) {
  lightingEnabled_ = enabled;
  // Off: another program drives the lights from now on, so nothing more goes
  // out, not even a frame that waits or a keep-alive. On: the next frame is
  // made whole.
  RestartFrames();
  WakeLightFrames();
  // The keyboard runs its own effects again once the host lets go of its lights.
  if (enabled && modelId_ == kModelKeyboard) commandChannel_.CmdLightControl();
}

void CVantiroUSBDevice::SetLightSettings(uint32_t word0, uint32_t word1, uint32_t word2, uint16_t half3) {
  light_.SetSettings(LightSettings::FromWords(word0, word1, word2, half3));
}

void CVantiroUSBDevice::SetAudioLightInfo(uint32_t word0, uint32_t word1, uint32_t colourType) {
  audioLightInfo_ = {word0, word1, colourType};
}

AudioLightInfo CVantiroUSBDevice::GetAudioLightInfo(bool /*takeButtonColour*/) { return audioLightInfo_; }

int CVantiroUSBDevice::WriteKeyAssignments(int /*tableNumber*/, const std::vector<uint32_t>& /*assignments*/) {
  return 0;
}

int CVantiroUSBDevice::WriteCurrentKeyAssignments(int /*tableNumber*/) { return 0; }

int CVantiroUSBDevice::WriteMacros(const std::vector<int>& /*macroIndexes*/) { return 0; }

int CVantiroUSBDevice::WriteSettings(int /*profileSlot*/, int /*firstByte*/, int /*flag*/, int /*screenWidth*/,
                                     int /*screenHeight*/) {
  return 0;
}

void CVantiroUSBDevice::SetZoneColour(int index, uint32_t rgba) {
  if (index >= 0) light_.SetZoneColour(static_cast<size_t>(index), rgba);
}

uint32_t CVantiroUSBDevice::GetZoneColour(int index) const {
  return index >= 0 ? light_.GetZoneColour(static_cast<size_t>(index)) : 0;
}

void CVantiroUSBDevice::DecayZoneLevel(int zone, int mode) {
  if (zone >= 0) light_.DecayZoneLevel(static_cast<size_t>(zone), mode);
}

// --- controls of the page

void CVantiroUSBDevice::BindDeviceControls() {
  if (skinFile_.empty()) {
    SetKeyCount(0);
    SetLedCount(0);
    selectPanel_ = nullptr;
    return;
  }
  CControlUI* panel = FindControl("SelectPanel");
  if (panel == nullptr) panel = FindChildOfClass("SelectPanel");
  selectPanel_ = panel;
  pictureCurrent_ = false;  // new buttons are drawn with the next frame
  auto* container = dynamic_cast<CContainerUI*>(panel);
  if (container == nullptr) return;
  for (int i = 0; i < container->GetCount(); ++i) {
    CControlUI* child = container->GetItemAt(i);
    if (child == nullptr || child->GetClass() != "DeviceKeyButton") continue;
    const std::optional<IndexedName> split = SplitIndexedName(child->GetName());
    if (!split || split->index < 0) continue;
    const auto index = static_cast<size_t>(split->index);
    if (NameEquals(split->prefix, "key_")) {
      if (index < keyButtons_.size()) keyButtons_[index] = child;
    } else if (NameEquals(split->prefix, "light_")) {
      if (index < lightButtons_.size()) {
        lightButtons_[index] = child;
        DrawLightButton(child, PackZoneColour(255, 255, 255, 255));
      }
    }
  }
}

void CVantiroUSBDevice::DrawLightButton(CControlUI* button, uint32_t zone) {
  const uint32_t rgb = static_cast<uint32_t>(ZoneRed(zone)) << 16 | static_cast<uint32_t>(ZoneGreen(zone)) << 8 |
                       ZoneBlue(zone);
  const uint8_t level = ZoneBrightness(zone);
  if (auto* view = dynamic_cast<IZoneView*>(button)) {
    view->SetLightState(rgb, level, true);
    return;
  }
  auto scaled = [level](uint8_t component) { return static_cast<uint32_t>(component * level / 256U); };
  const uint32_t argb = 0xFF000000U | scaled(ZoneRed(zone)) << 16 | scaled(ZoneGreen(zone)) << 8 | scaled(ZoneBlue(zone));
  if (button->GetBkColor() != argb) button->SetBkColor(argb);
}

void CVantiroUSBDevice::SetFunctionPage(int type) {
  functionPage_ = type;
  auto* functions = dynamic_cast<CTabLayoutUI*>(FindControl("device_function_switch"));
  auto* keyFunctions = dynamic_cast<CTabLayoutUI*>(FindControl("device_key_function_switch"));
  if (functions == nullptr || keyFunctions == nullptr) return;
  if (type == 3 || type == 8) {
    functions->SelectItem(1);
  } else if (type == 5) {
    functions->SelectItem(2);
  } else if (type == 4 && (modelId_ == kModelKeyboard || modelId_ == kModelMouse)) {
    functions->SelectItem(3);
  } else {
    // Type 4 of the other models falls through here like type 7.
    functions->SelectItem(0);
    int keyPage = 0;
    if (type == 2 || type == 6) {
      keyPage = 1;
    } else if (type == 4 || type == 7) {
      keyPage = 2;
    }
    keyFunctions->SelectItem(keyPage);
  }
}

// --- light frames

int CVantiroUSBDevice::SendLightFrame() {
  if (!lightingEnabled_) {
    lastFrameNew_ = false;  // nothing to show: the frame timer idles
    return kResultSuccess;
  }
  // Nothing new since the last frame: the buttons show it and the frame
  // worker holds it (and keeps the product in step).
  const uint64_t generation = light_.ZoneGeneration();
  const bool wireless = commandChannel_.Wireless();
  // The picture is drawn only while the window is on the screen: hidden in
  // the tray or minimised, the frames still go to the product, but nothing
  // is painted (the picture catches up when the window shows again).
  const bool onScreen = IsPictureOnScreen();
  const bool pictureStale = onScreen && (!pictureCurrent_ || pictureGeneration_ != generation);
  if (frameCurrent_ && generation == frameGeneration_ && wireless == frameWireless_ && !pictureStale) {
    lastFrameNew_ = false;
    return kResultSuccess;
  }
  if (onScreen) {
    pictureCurrent_ = true;
    pictureGeneration_ = generation;
    const int count = GetLedCount();
    for (int i = 0; i < count; ++i) {
      CControlUI* button = GetLightButton(i);
      if (button != nullptr && button->IsVisible()) DrawLightButton(button, light_.GetZoneColour(static_cast<size_t>(i)));
    }
    DrawExtraZoneButtons();
  }
  if (frameCurrent_ && generation == frameGeneration_ && wireless == frameWireless_) return kResultSuccess;
  frameCurrent_ = true;
  frameGeneration_ = generation;
  frameWireless_ = wireless;
  std::array<uint8_t, kMaxLightFrameBytes> frame{};
  const size_t length = light_.BuildFrame(frame.data(), frame.size());
  // Through the receiver the picture animates but nothing is sent.
  if (wireless || length == 0) {
    frameWorker_.Forget();
    return kResultSuccess;
  }
  frameWorker_.Start();  // nothing when it runs already
  frameWorker_.Submit(frame.data(), length);
  return kResultSuccess;
}

void CVantiroUSBDevice::RestartFrames() {
  frameWorker_.Forget();
  frameCurrent_ = false;
}

bool CVantiroUSBDevice::IsPictureOnScreen() const {
  const QWidget* top = window();
  return top != nullptr && top->isVisible() && !top->isMinimized();
}

int CVantiroUSBDevice::SendFrameBytes(const uint8_t* frame, size_t length) {
  bool complete = true;
  const int result = commandChannel_.CmdLightFrame(frame, length, &complete);
  return result == kResultSuccess && !complete ? CLightFrameWorker::kFramePartlySent : result;
}

// --- service timers

uint32_t CVantiroUSBDevice::SyncRequestDelayMs() const {
  return IsMouseModel(modelId_) || IsKeyboardModel(modelId_) ? 50 : 500;
}

void CVantiroUSBDevice::TellAvailability(bool available) {
  SendMessage(mainWindow_, kWmDeviceAvailability, static_cast<uintptr_t>(kindRow_), available ? 1 : 0);
}

void CVantiroUSBDevice::TellWriteOutcome(WriteOutcome outcome) {
  SendMessage(mainWindow_, kWmDeviceWriteOutcome, static_cast<uintptr_t>(kindRow_), static_cast<intptr_t>(outcome));
}

void CVantiroUSBDevice::TellMacrosTooLarge(int excess) {
  SendMessage(mainWindow_, kWmDeviceMacrosTooLarge, static_cast<uintptr_t>(kindRow_), excess);
}

void CVantiroUSBDevice::HandleServiceTimer(uint32_t id) {
  IDeviceItem* item = OptionItem();
  // The item's timers repeat until killed; each action here fires once and
  // re-arms what it needs.
  if (item != nullptr) item->KillTimer(id);
  switch (id) {
    case kTimerLightFrame:
      OnServiceLightFrame(item);
      break;
    case kTimerFirstLoad:
      OnServiceFirstLoad(item);
      break;
    case kTimerSyncRequest:
      OnDeviceSyncRequest();
      break;
    case kTimerReserved1:
      Reserved1();
      break;
    case kTimerReserved2:
      Reserved2();
      break;
    case kTimerPowerStatus:
      PollPowerStatus();
      if (hasPowerStatus_ && item != nullptr) item->ArmTimer(kTimerPowerStatus, kPowerStatusPeriodMs);
      break;
    case kTimerReceiverPresence:
      OnServiceReceiverPresence(item);
      break;
    default:
      break;
  }
}

void CVantiroUSBDevice::OnServiceFirstLoad(IDeviceItem* item) {
  // Opened again (plugged in, or back on the cable): what the product shows
  // is no longer known, so the next frame goes out whatever it is.
  RestartFrames();
  if (ThroughReceiver()) {
    // Through the receiver the device may be asleep or away: asked on the
    // presence worker, so a receiver that does not answer holds no window.
    if (item != nullptr) CheckPresence(kPresenceFirstLoad, [this](bool online) { FinishFirstLoad(online); });
    return;
  }
  OnDeviceReady();
  StartService(OptionItem());
}

void CVantiroUSBDevice::FinishFirstLoad(bool online) {
  // Closed or back on the cable meanwhile: the reopening loads again.
  if (!ThroughReceiver()) return;
  IDeviceItem* item = OptionItem();
  if (!online) {
    if (item != nullptr && item->IsItemVisible()) TellAvailability(false);
    if (item != nullptr) item->ArmTimer(kTimerFirstLoad, kFirstLoadRetryMs);
    return;
  }
  TellAvailability(true);
  OnDeviceReady();
  StartService(OptionItem());
}

void CVantiroUSBDevice::StartService(IDeviceItem* item) {
  if (item == nullptr) return;
  item->ArmTimer(kTimerLightFrame, kLightFramePeriodCableMs);
  if (hasPowerStatus_ && commandChannel_.Opened()) item->ArmTimer(kTimerPowerStatus, kPowerStatusFirstMs);
  if (ThroughReceiver()) item->ArmTimer(kTimerReceiverPresence, kReceiverPresenceFirstMs);
}

bool CVantiroUSBDevice::ThroughReceiver() const { return commandChannel_.Wireless() && commandChannel_.Opened(); }

void CVantiroUSBDevice::OnServiceLightFrame(IDeviceItem* item) {
  frameTimerResting_ = false;
  lastFrameNew_ = true;  // a model's own SendLightFrame counts as new
  SendLightFrame();
  if (item == nullptr) return;
  // The buttons whose colour changed redraw themselves; the whole picture is
  // redrawn only when it comes into view (selected, with the preview on).
  const bool previewShown = item->IsItemSelected() && previewEnabled_;
  if (previewShown && !previewShown_) {
    item->RedrawPreview();
    pictureCurrent_ = false;  // the buttons get the colours of the next frame
  }
  previewShown_ = previewShown;
  if (!commandChannel_.Opened()) {
    // Unplugged: the frame worker stops trying; the first load after the
    // next open brings frames again.
    RestartFrames();
    return;
  }
  uint32_t period = kLightFramePeriodCableMs;
  if (commandChannel_.Wireless()) {
    period = kLightFramePeriodReceiverMs;
  } else if (!lastFrameNew_) {
    // Nothing changed: rest until the engine says a zone changed. A change
    // since this frame was made wakes the timer at once.
    frameTimerResting_ = true;
    light_.ArmZoneNotice();
    period = light_.ZoneGeneration() != frameGeneration_ ? kLightFramePeriodCableMs : kLightFramePeriodRestMs;
  }
  item->ArmTimer(kTimerLightFrame, period);
}

void CVantiroUSBDevice::WakeLightFrames() {
  if (!frameTimerResting_) return;
  frameTimerResting_ = false;
  if (IDeviceItem* item = OptionItem()) item->ArmTimer(kTimerLightFrame, kLightFramePeriodCableMs);
}

void CVantiroUSBDevice::OnServiceReceiverPresence(IDeviceItem* item) {
  if (item != nullptr && ThroughReceiver()) {
    // An answer that comes after a switch to the cable or a close is about
    // a link no longer in use.
    CheckPresence(kPresenceReceiver, [this](bool online) {
      if (ThroughReceiver()) FinishReceiverPresence(online);
    });
    return;
  }
  // On the cable or closed the check needs no answer from the wire: an open
  // channel by cable is a present device (a model's own online check may
  // speak only of the receiver).
  FinishReceiverPresence(commandChannel_.Opened());
}

void CVantiroUSBDevice::FinishReceiverPresence(bool online) {
  IDeviceItem* item = OptionItem();
  const bool visible = item != nullptr && item->IsItemVisible();
  if (online && !visible) {
    TellAvailability(true);
    if (hasPowerStatus_) PollPowerStatus();
  } else if (!online && visible) {
    TellAvailability(false);
  }
  if (item != nullptr && ThroughReceiver()) {
    item->ArmTimer(kTimerReceiverPresence, kReceiverPresencePeriodMs);
  }
}

// --- presence checks

size_t CVantiroUSBDevice::PresenceSlot(PresencePurpose purpose) {
  return static_cast<size_t>(std::countr_zero(static_cast<uint32_t>(purpose)));
}

void CVantiroUSBDevice::CheckPresence(PresencePurpose purpose, std::function<void(bool online)> onAnswer) {
  const size_t slot = PresenceSlot(purpose);
  if (slot >= presenceRequests_.size()) return;
  const uint64_t ticket = presenceProbe_.Request(purpose);
  if (ticket == 0) return;  // stopping: nothing will answer
  presenceRequests_[slot] = {ticket, std::move(onAnswer)};
}

void CVantiroUSBDevice::CancelPresenceChecks(uint32_t purposes) {
  for (size_t slot = 0; slot < presenceRequests_.size(); ++slot) {
    if ((purposes & (1U << slot)) != 0) presenceRequests_[slot] = {};
  }
}

bool CVantiroUSBDevice::IsPresenceCheckPending(PresencePurpose purpose) const {
  const size_t slot = PresenceSlot(purpose);
  return slot < presenceRequests_.size() && static_cast<bool>(presenceRequests_[slot].onAnswer);
}

uint32_t CVantiroUSBDevice::CheckPresenceNow(uint32_t purposes) {
  uint32_t online = 0;
  // The device list asks the receiver itself; the service timers ask the model.
  if ((purposes & kPresenceLink) != 0 && commandChannel_.IsOnline()) online |= kPresenceLink;
  if ((purposes & ~uint32_t{kPresenceLink}) != 0 && IsDeviceOnline() != 0) online |= purposes & ~uint32_t{kPresenceLink};
  return online;
}

void CVantiroUSBDevice::OnPresenceAnswer(uint32_t purposes, uint64_t ticket, uint32_t online) {
  for (size_t slot = 0; slot < presenceRequests_.size(); ++slot) {
    if ((purposes & (1U << slot)) == 0) continue;
    PresenceRequest& request = presenceRequests_[slot];
    // A request made after this check began waits for the next answer.
    if (!request.onAnswer || request.ticket > ticket) continue;
    const auto onAnswer = std::move(request.onAnswer);
    request = {};
    onAnswer((online & (1U << slot)) != 0);
  }
}

// --- light thread

void CVantiroUSBDevice::StartLightThread() {
  StopLightThread();
  lightThread_.Start([this](CEvent& stop) { LightThreadBody(stop); }, "ririr-light");
}

StopOutcome CVantiroUSBDevice::StopLightThread() { return lightThread_.Stop(kLightThreadStopMs); }

const char* CVantiroUSBDevice::LightThreadExitLine() const { return "MS灯光线程设定退出"; }

const char* CVantiroUSBDevice::InputThreadExitLine() const { return "MS设备同步线程设定退出"; }

void CVantiroUSBDevice::StepCurrentMode(uint32_t nowMs) {
  switch (light_.GetSettings().mode) {
    case 1:
      StepSpectrum();
      break;
    case 2:
      StepBreathingSpectrum();
      break;
    case 4:
      StepFlash(nowMs);
      break;
    case 7:
      StepBreathingCycle();
      break;
    case 8:
      StepFlashCycle(nowMs);
      break;
    case 9:
      StepOff();
      break;
    default:
      StepStatic();
      break;
  }
}

void CVantiroUSBDevice::LightThreadBody(CEvent& stop) {
  CEvent& changed = commandChannel_.StateChanged();
  uint32_t lastStep = LightClockMs();
  for (;;) {
    lightThreadWakeups_.fetch_add(1, std::memory_order_relaxed);
    // Nothing to compute while the channel is closed, or while the
    // synchronised lighting drives the zones: sleep until that changes.
    if (!commandChannel_.Opened() || commandChannel_.LightSynced()) {
      if (WaitForAny({&stop, &changed}, kWaitForever) == 0) break;
      lastStep = LightClockMs();
      continue;
    }
    // A step after the mode's frame threshold of 2 ms ticks, slept through
    // in one wait.
    const uint32_t due = lastStep + kLightTickMs * light_.CurrentFrameThreshold();
    const auto left = static_cast<int32_t>(due - LightClockMs());
    const int woken = left > 0 ? WaitForAny({&stop, &changed}, left) : (stop.IsSet() ? 0 : -1);
    if (woken == 0) break;
    if (woken == 1) continue;  // the channel changed: look again
    lastStep = LightClockMs();
    StepCurrentMode(lastStep);
  }
  DebugLog(LightThreadExitLine());
}

// --- input threads

CWorkerThread& CVantiroUSBDevice::InputThread(ChannelSide side) {
  return side == ChannelSide::Receiver ? receiverInputThread_ : cableInputThread_;
}

const CWorkerThread& CVantiroUSBDevice::InputThread(ChannelSide side) const {
  return side == ChannelSide::Receiver ? receiverInputThread_ : cableInputThread_;
}

InputThreadStats CVantiroUSBDevice::GetInputThreadStats(ChannelSide side) const {
  const AtomicInputStats& stats = inputStats_[SideIndex(side)];
  return {stats.readsStarted.load(), stats.reportsReceived.load(), stats.readsFailed.load()};
}

bool CVantiroUSBDevice::OpenInputInterface(ChannelSide side, const std::string& path) {
  StopInputThread(side);
  // OpenInterface closes the side first and (re)opens it under the channel's locks.
  const bool opened = inputChannel_.OpenInterface(side, path);
  // On the input channel the wireless flag tells that the receiver side is open.
  if (side == ChannelSide::Receiver) inputChannel_.SetMode(opened ? kModeReceiver : kModeCable);
  if (opened) InputThread(side).Start([this, side](CEvent& stop) { InputThreadBody(stop, side); }, "ririr-input");
  return opened;
}

void CVantiroUSBDevice::CloseInputInterface(ChannelSide side) {
  StopInputThread(side);
  inputChannel_.CloseInterface(side);
  if (side == ChannelSide::Receiver) inputChannel_.SetMode(kModeCable);
}

StopOutcome CVantiroUSBDevice::StopInputThread(ChannelSide side) {
  CHidDevice& hid = side == ChannelSide::Receiver ? inputChannel_.Receiver() : inputChannel_.Wired();
  // The thread may wait in its unlimited read: abort that read, keep the interface.
  return InputThread(side).Stop(InputThreadStopBoundMs(), [&hid] { hid.AbortTransfers(); });
}

void CVantiroUSBDevice::InputThreadBody(CEvent& stop, ChannelSide side) {
  CHidDevice& hid = side == ChannelSide::Receiver ? inputChannel_.Receiver() : inputChannel_.Wired();
  AtomicInputStats& stats = inputStats_[SideIndex(side)];
  std::array<uint8_t, kInputReportCapacity> report{};
  while (!stop.Wait(1)) {
    if (!hid.IsOpen()) {
      stop.Wait(100);
      continue;
    }
    ++stats.readsStarted;
    size_t length = 0;
    if (hid.Read(report.data(), report.size(), &length, kHidInfinite) != 1) {
      // Aborted, closed or unplugged: wait for the stop (or a reopen) without spinning.
      ++stats.readsFailed;
      stop.Wait(100);
      continue;
    }
    ++stats.reportsReceived;
    if (!hid.UnpackInputReport(report.data(), length)) continue;
    const uint16_t code = hid.FirstInputUsage();
    if (code >= kNotifySyncRequest) {
      PostMessage(messages_, kMsgDeviceNotification, code, side == ChannelSide::Receiver ? 1 : 0);
    }
  }
  DebugLog(InputThreadExitLine());
}

intptr_t CVantiroUSBDevice::HandleWorkerMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (msg == kMsgZonesChanged) {
    WakeLightFrames();
    return 1;
  }
  if (msg == kMsgPresenceAnswer) {
    OnPresenceAnswer(static_cast<uint32_t>(wParam & 0xFFFFU), static_cast<uint64_t>(lParam),
                     static_cast<uint32_t>(wParam >> 16U) & 0xFFFFU);
    return 1;
  }
  if (msg != kMsgDeviceNotification) return 0;
  const auto code = static_cast<uint16_t>(wParam);
  const ChannelSide side = lParam != 0 ? ChannelSide::Receiver : ChannelSide::Wired;
  if (code == kNotifySyncRequest) {
    DebugLog("接收到自动添加设备的同步信息要求");
    if (IDeviceItem* item = OptionItem()) item->ArmTimer(kTimerSyncRequest, SyncRequestDelayMs());
  } else if (code > kNotifySyncRequest) {
    OnDeviceNotification(code, side);
  }
  return 1;
}

void CVantiroUSBDevice::StopThreads() {
  // A frame send that waits for the device is cut short; the channel closes
  // right after this anyway.
  frameWorker_.Stop(kLightThreadStopMs, [this] { commandChannel_.Wired().AbortTransfers(); });
  // A presence check waits on the receiver side.
  presenceProbe_.Stop(kLightThreadStopMs, [this] {
    commandChannel_.Receiver().AbortTransfers();
    commandChannel_.Wired().AbortTransfers();
  });
  CancelPresenceChecks();
  StopLightThread();
  StopInputThread(ChannelSide::Wired);
  StopInputThread(ChannelSide::Receiver);
}

}  // namespace ririr
