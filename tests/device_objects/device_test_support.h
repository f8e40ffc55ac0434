// Helpers for the device-object tests: a selector item that records what
// the device asks of it, a key button with a light state, a main window that
// records the messages it is sent, and a device model that counts what the
// base calls.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device_objects/usb_device.h"
#include "emulator/emulator.h"
#include "platform/event.h"
#include "platform/qt/window_messages.h"
#include "ui/control.h"
#include "ui/dialog_builder.h"

namespace ririr::testing {

class FakeItem : public CControlUI, public IDeviceItem {
 public:
  bool IsItemVisible() const override { return itemVisible; }
  bool IsItemSelected() const override { return itemSelected; }
  void ArmTimer(uint32_t id, uint32_t elapseMs) override { armed[id] = elapseMs; }
  void KillTimer(uint32_t id) override {
    armed.erase(id);
    ++kills;
  }
  void RedrawPreview() override { ++redraws; }
  // The period a timer is armed with, 0 when it is not armed.
  uint32_t Armed(uint32_t id) const {
    auto it = armed.find(id);
    return it == armed.end() ? 0 : it->second;
  }

  bool itemVisible = true;
  bool itemSelected = true;
  std::map<uint32_t, uint32_t> armed;
  int kills = 0;
  int redraws = 0;
};

// A "DeviceKeyButton" that shows a light state.
class FakeKeyButton : public CControlUI, public IZoneView {
 public:
  std::string GetClass() const override { return "DeviceKeyButton"; }
  void SetLightState(uint32_t rgb, uint8_t level, bool on) override {
    lastRgb = rgb;
    lastLevel = level;
    lastOn = on;
    ++states;
  }
  uint32_t lastRgb = 0;
  uint8_t lastLevel = 0;
  bool lastOn = false;
  int states = 0;
};

// A "DeviceKeyButton" that only has the control's own look.
class PlainKeyButton : public CControlUI {
 public:
  std::string GetClass() const override { return "DeviceKeyButton"; }
};

struct SentMessage {
  uint32_t msg;
  uintptr_t wParam;
  intptr_t lParam;
  bool operator==(const SentMessage&) const = default;
};

class FakeMainWindow {
 public:
  FakeMainWindow()
      : target_([this](uint32_t msg, uintptr_t wParam, intptr_t lParam) {
          messages.push_back({msg, wParam, lParam});
          return intptr_t{1};
        }) {}
  MessageTargetHandle Handle() const { return target_.Handle(); }
  std::vector<SentMessage> messages;

 private:
  CMessageTarget target_;
};

// A model that counts what the base calls and answers the online check as
// told; with `gated` set each check waits until the test sets `onlineGate`
// once for it, as a slow receiver would hold it.
class CountingDevice : public CVantiroUSBDevice {
 public:
  using CVantiroUSBDevice::CVantiroUSBDevice;
  ~CountingDevice() override {
    gated = false;
    onlineGate.Set();
    StopThreads();
  }

  std::string GetClass() const override { return "TestDevice"; }
  void OnDeviceReady() override { ++readyCalls; }
  void OnDeviceSyncRequest() override { ++syncCalls; }
  void PollPowerStatus() override { ++powerPolls; }
  int IsDeviceOnline() override {
    ++onlineChecks;
    if (gated) onlineGate.Wait(5000);
    return online ? 1 : 0;
  }
  void StepCurrentMode(uint32_t nowMs) override {
    ++modeSteps;
    CVantiroUSBDevice::StepCurrentMode(nowMs);
  }
  void OnDeviceNotification(uint16_t code, ChannelSide side) override {
    notifications.push_back({code, side});
  }

  struct Notification {
    uint16_t code;
    ChannelSide side;
    bool operator==(const Notification&) const = default;
  };

  std::atomic<bool> online{true};
  std::atomic<bool> gated{false};
  std::atomic<int> onlineChecks{0};
  CEvent onlineGate{CEvent::Mode::kAutoReset, false};
  int readyCalls = 0;
  int syncCalls = 0;
  int powerPolls = 0;
  std::atomic<int> modeSteps{0};
  std::vector<Notification> notifications;
};

// Builds "TestDevice", "DeviceKeyButton" and "PlainKeyButton" elements.
class DeviceBuilder : public IDialogBuilderCallback {
 public:
  explicit DeviceBuilder(std::shared_ptr<IHidBackend> backend) : backend_(std::move(backend)) {}
  CControlUI* CreateControl(std::string_view className) override {
    if (className == "TestDevice") return new CountingDevice(backend_);
    if (className == "DeviceKeyButton") return new FakeKeyButton();
    if (className == "PlainKeyButton") return new PlainKeyButton();
    return nullptr;
  }

 private:
  std::shared_ptr<IHidBackend> backend_;
};

}  // namespace ririr::testing
