// A main window reduced to what device discovery needs: a window built from
// the test layout (tests/fixtures/skin_discovery) that holds
// "device_select_layout", "device_switch", "device_power_switch" and
// "No_device_Link", owns a device list and a scanner on the emulator, hands
// the scanner's messages (0x0C12, 0x0C13) and the devices' 0x0D03 to the
// list, and records what the list asks of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device_objects/device_controls_register.h"
#include "device_objects/device_manager.h"
#include "device/discovery_scanner.h"
#include "device_objects/usb_device.h"
#include "emulator/emulator.h"
#include "platform/qt/named_messages.h"
#include "ui/resource_manager.h"
#include "ui/window.h"

namespace ririr::testing {

// The single-instance wake-up message that the first pass posts.
inline constexpr const char* kWakeUpMessageName = "Ririr ezudoror";

inline std::string DiscoverySkinFolder() { return std::string(RIRIR_FIXTURES_DIR) + "/skin_discovery/"; }

// A device model as the real ones behave towards discovery: online means the
// channel is open and (through the receiver) the online check passes; the
// first load reads the information block and the power poll the status
// record, each only while the device is online.
class DiscoveryTestDevice : public CVantiroUSBDevice {
 public:
  DiscoveryTestDevice(std::shared_ptr<IHidBackend> backend, std::string className)
      : CVantiroUSBDevice(std::move(backend)), className_(std::move(className)) {}
  ~DiscoveryTestDevice() override { StopThreads(); }

  std::string GetClass() const override { return className_; }

  int IsDeviceOnline() override {
    return CommandChannel().Opened() && CommandChannel().IsOnline() ? 1 : 0;
  }
  void OnDeviceReady() override {
    ++readyCalls;
    if (IsDeviceOnline() == 0) return;
    CommandChannel().CmdBegin();
    CommandChannel().CmdReadInfo(DeviceInfo().data());
    CommandChannel().CmdEnd();
  }
  void PollPowerStatus() override {
    ++powerPolls;
    if (!CommandChannel().Opened() || IsPowerPollBusy() || IsDeviceOnline() == 0) return;
    std::array<uint8_t, CMpDevicePowerUI::kStatusSize> record{};
    if (CommandChannel().CmdReadStatus(0, record.data(), record.size()) != kResultSuccess) return;
    record[3] = CommandChannel().Wireless() ? 1 : 0;
    if (ShowDevicePowerStatus(*this, record)) ++statusShown;
  }

  int readyCalls = 0;
  int powerPolls = 0;
  int statusShown = 0;

 private:
  std::string className_;
};

class DiscoveryHost : public WindowImplBase, public IDeviceManagerHost {
 public:
  explicit DiscoveryHost(std::shared_ptr<emu::Emulator> emulator) : emulator_(std::move(emulator)) {
    CResourceManager::Instance().SetSkinFolder(DiscoverySkinFolder());
    RegisterDeviceControls();
    wakeUpMessage = RegisterNamedMessage(kWakeUpMessageName);
  }
  // The scanner stops first (its hand-overs are cut short by its stop
  // event), then the list goes, then the window's controls with the devices.
  ~DiscoveryHost() override {
    if (scanner) scanner->Stop();
  }

  // Builds the window; the list starts up (mouse and keyboard objects) as the
  // main window's initialisation does.
  bool Open() { return Create(nullptr, "Discovery host", QSize()) && manager != nullptr; }

  std::string GetWindowClassName() const override { return "DiscoveryHost"; }
  std::string GetSkinFile() const override { return "XML_DISCOVERY_HOST"; }
  bool ReceivesNamedMessages() const override { return false; }

  void InitWindow() override {
    manager = std::make_unique<CDeviceManager>(PaintManager(), this, this, GetHandle());
    initialized = manager->Initialize();
    manager->SetLinkCheckInterval(linkCheckIntervalMs);
    scanner = std::make_unique<CDiscoveryScanner>(manager->Table(), emulator_);
    sink = std::make_unique<CWindowDiscoverySink>(GetHandle(), wakeUpMessage, &scanner->StopEvent());
  }

  CControlUI* CreateControl(std::string_view className) override {
    for (const char* name : {"VantiroMouseDevice", "VantiroKeyboardDevice", "VantiroMousePadDevice",
                             "VantiroHS6533Device"}) {
      if (className == name) return new DiscoveryTestDevice(emulator_, std::string(className));
    }
    return nullptr;
  }

  void Notify(TNotifyUI& msg) override {
    if (manager) manager->HandleNotify(msg);
    WindowImplBase::Notify(msg);
  }

  // --- scanning
  // One pass on this (the UI) thread: the sink's sends are direct calls.
  ScanPassResult RunPass() { return scanner->RunPass(*sink); }
  bool StartScan() { return scanner->Start(*sink); }

  // --- lookups for the tests
  CDeviceOptionUI* Item(int index) const { return manager->ItemAt(index); }
  DiscoveryTestDevice* DeviceAt(int index) const {
    CDeviceOptionUI* item = manager->ItemAt(index);
    return item != nullptr ? dynamic_cast<DiscoveryTestDevice*>(item->GetDevice()) : nullptr;
  }
  bool ItemVisible(int index) const {
    const CDeviceOptionUI* item = Item(index);
    return item != nullptr && item->IsItemVisible();
  }
  CTabLayoutUI* Tab(const char* name) const { return FindControlAs<CTabLayoutUI>(name); }
  bool NoDeviceLinkShown() const {
    const CControlUI* link = FindControl(kNoDeviceLink);
    return link != nullptr && link->IsVisible();
  }

  // --- IDeviceManagerHost
  void OnDeviceListRefresh() override { ++refreshes; }
  void LeaveCurrentDevice() override { ++leaves; }
  void OfferLightSync(bool offered) override { lightSyncOffered = offered; }
  std::string CurrentProfileName() override { return "profile_for_tests"; }
  void OnCurrentDeviceChanged(int index, int /*modelCode*/, int /*variant*/) override { currentChanges.push_back(index); }

  std::unique_ptr<CDeviceManager> manager;
  std::unique_ptr<CWindowDiscoverySink> sink;
  std::unique_ptr<CDiscoveryScanner> scanner;
  uint32_t wakeUpMessage = 0;
  uint32_t linkCheckIntervalMs = 1;
  bool initialized = false;

  // What reached the window.
  int wakeUps = 0;
  int refreshes = 0;
  int leaves = 0;
  bool lightSyncOffered = false;
  std::vector<int> currentChanges;
  std::vector<int> arrivedRows;
  std::vector<int> lostRows;
  // The scanner's completed passes when each arrival was handled.
  std::vector<uint64_t> passesAtArrival;
  std::vector<std::pair<uintptr_t, intptr_t>> availability;

 protected:
  intptr_t HandleCustomMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam, bool& handled) override {
    if (msg == wakeUpMessage) {
      ++wakeUps;
      handled = true;
      return 1;
    }
    if (msg == kWmDeviceArrived) {
      arrivedRows.push_back(static_cast<int>(wParam));
      passesAtArrival.push_back(scanner->PassCount());
    } else if (msg == kWmDeviceRemoved) {
      lostRows.push_back(static_cast<int>(wParam));
    } else if (msg == kWmDeviceAvailability) {
      availability.emplace_back(wParam, lParam);
    }
    intptr_t result = 0;
    if (manager && manager->HandleMessage(msg, wParam, lParam, result)) {
      handled = true;
      return result;
    }
    return WindowImplBase::HandleCustomMessage(msg, wParam, lParam, handled);
  }

 private:
  std::shared_ptr<emu::Emulator> emulator_;
};

}  // namespace ririr::testing
