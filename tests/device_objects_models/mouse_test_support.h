// The mouse's device object built as the program builds it: the shipped
// mouse page (skin/XML/DeviceXml/mousedevice.xml) with its lighting and key
// panels from their own layouts, the program's default data, a user data
// folder of the test's own, a selector item and a main window that record
// what the device asks of them, a power panel, and an emulated mouse.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/device_tables.h"
#include "device_objects/device_controls_register.h"
#include "device_objects/device_test_support.h"
#include "device_objects/models/mouse_device.h"
#include "device_objects/power_panel.h"
#include "emulator/emulator.h"
#include "keys/panel/key_panel_register.h"
#include "macro/panel/macro_panel_register.h"
#include "lighting/panel/light_panel_register.h"
#include "platform/file_reader.h"
#include "platform/folders.h"
#include "profile/json_file.h"
#include "support/spin_until.h"
#include "support/temp_folder.h"
#include "ui/button.h"
#include "ui/dialog_builder.h"
#include "ui/edit.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"
#include "ui/slider.h"

namespace ririr::testing {

// The repository's data folder (skin, default data).
inline std::string RepositoryData() { return std::string(RIRIR_FIXTURES_DIR) + "/../../data/"; }

// Information block bytes the mouse uses.
inline constexpr size_t kInfoKeySlotsByte = 5;
inline constexpr size_t kInfoMacroUnitsByte = 6;
inline constexpr size_t kInfoDpiStepByte = 11;

// Command codes on the wire.
inline constexpr uint8_t kBegin = 0x01;
inline constexpr uint8_t kEnd = 0x02;
inline constexpr uint8_t kReadInfo = 0x03;
inline constexpr uint8_t kReadMemory = 0x05;
inline constexpr uint8_t kWriteMemory = 0x06;
inline constexpr uint8_t kReadKeyTable = 0x07;
inline constexpr uint8_t kWriteKeyTable = 0x09;
inline constexpr uint8_t kWriteMacros = 0x15;
inline constexpr uint8_t kReadStatus = 0x1A;

// The mouse with its protected light step reachable, so that a test runs
// the effect generators one frame at a time on its own thread.
class TestMouse : public CVantiroMouseDevice {
 public:
  using CVantiroMouseDevice::CVantiroMouseDevice;
  void Step() { StepCurrentMode(LightClockMs()); }
};

// Builds the device page's classes as the main window does: the mouse, and
// the lighting and key panels from their layout files.
class MousePageBuilder : public IDialogBuilderCallback {
 public:
  MousePageBuilder(std::shared_ptr<IHidBackend> backend, CPaintManagerUI* manager)
      : backend_(std::move(backend)), manager_(manager) {}
  CControlUI* CreateControl(std::string_view className) override {
    if (className == "VantiroMouseDevice") return new TestMouse(backend_);
    if (className == "LightSetControlUI") return CDialogBuilder::Create("XML\\CustomControlXML\\LightControl.xml", this, manager_);
    if (className == "KeySetControlUI") return CDialogBuilder::Create("XML\\CustomControlXML\\KeySetControl.xml", this, manager_);
    return nullptr;
  }

 private:
  std::shared_ptr<IHidBackend> backend_;
  CPaintManagerUI* manager_;
};

class MouseFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.Path().empty());
    previousSkin_ = CResourceManager::Instance().GetSkinFolder();
    CResourceManager::Instance().SetSkinFolder(RepositoryData() + "skin/");
    SetProgramFolderOverride(RepositoryData());
    RegisterDeviceControls();
    RegisterLightPanelControls();
    RegisterKeyPanelControls();
    RegisterMacroPanelControls();
  }
  void TearDown() override {
    mouse_.reset();
    power_.reset();
    item_.reset();
    SetProgramFolderOverride("");
    CResourceManager::Instance().SetSkinFolder(previousSkin_);
  }

  // Adds the emulated mouse (before Build, so that a test may change its
  // memory first).
  int AddMouse(emu::Attachment attachment) {
    product_ = emulator_->AddProduct(emu::ProductKind::Mouse, attachment);
    return product_;
  }

  // Builds the page and sets the device up as discovery does for the mouse.
  TestMouse* Build() {
    CControlUI* root = CDialogBuilder::Create(DeviceSkins()[0].deviceXml, &builder_, &manager_);
    EXPECT_NE(root, nullptr) << CDialogBuilder::LastError();
    mouse_.reset(dynamic_cast<TestMouse*>(root));
    EXPECT_NE(mouse_, nullptr);
    if (mouse_ == nullptr) {
      delete root;
      return nullptr;
    }
    power_.reset(CMpDevicePowerUI::Build(&builder_, &manager_));
    EXPECT_NE(power_, nullptr);
    const DeviceKindEntry& kind = DeviceKinds()[0];
    const DeviceSkinEntry& skin = DeviceSkins()[0];
    mouse_->SetSkinFile(skin.deviceXml);
    mouse_->SetMainWindow(window_.Handle());
    mouse_->SetKeyCount(skin.keyCount);
    mouse_->SetLedCount(skin.ledCount);
    mouse_->SetKindRow(0);
    mouse_->SetHasPowerStatus(skin.hasPowerStatus != 0);
    mouse_->SetExtra(skin.extra);
    mouse_->SetProfileName(profileName_);
    mouse_->SetKindName(kind.kindName);
    mouse_->SetPowerPanel(power_.get());
    if (power_ != nullptr) {
      power_->SetKind(kModelMouse, kRoleCommand);
      power_->ShowPowerLayout(true);
    }
    mouse_->SetIdentity(SupportedInterfaces()[static_cast<size_t>(
        FindInterfaceRow(static_cast<uint16_t>(kind.vid), static_cast<uint16_t>(kind.pid),
                         static_cast<ModelId>(kind.model), static_cast<InterfaceRole>(kind.role)))]);
    mouse_->SetKindIndex(kind.kindIndex);
    mouse_->SetLightName(skin.lightName);
    mouse_->BindDeviceControls();
    mouse_->SetOptionItem(item_.get());
    return mouse_.get();
  }

  // Opens the device's command channel on the mouse's command collection.
  void Connect(emu::Link link) {
    const bool receiver = link == emu::Link::Receiver;
    ASSERT_TRUE(mouse_->CommandChannel().OpenInterface(receiver ? ChannelSide::Receiver : ChannelSide::Wired,
                                                       emulator_->CommandPath(product_, link)));
    mouse_->CommandChannel().SetMode(receiver ? kModeReceiver : kModeCable);
  }

  // A mouse by cable, built, connected and made usable; the light thread is
  // stopped again so that a test steps the effects itself.
  TestMouse* ReadyByCable() {
    AddMouse(emu::Attachment::Cable);
    if (Build() == nullptr) return nullptr;
    Connect(emu::Link::Cable);
    mouse_->OnDeviceReady();
    mouse_->StopLightThread();
    return mouse_.get();
  }

  // --- the emulated mouse
  std::vector<uint8_t> Info() const { return emulator_->ReadMemory(product_, emu::MemoryRegion::Info, 0, 34); }
  void PokeInfo(size_t byte, uint8_t value) {
    ASSERT_TRUE(emulator_->WriteMemory(product_, emu::MemoryRegion::Info, byte, {value}));
  }
  std::vector<uint8_t> KeyMemory(size_t slotCount) const {
    return emulator_->ReadMemory(product_, emu::MemoryRegion::KeyTable, 0, 3 * slotCount);
  }
  std::vector<uint8_t> SettingsBlock(size_t profile = 0) const {
    return emulator_->ReadMemory(product_, emu::MemoryRegion::Settings, profile * 128, 71);
  }
  std::vector<uint8_t> CommandsSince(uint64_t mark) const { return emulator_->CommandCodes(mark, product_); }
  size_t CountSince(uint64_t mark, uint8_t code) const {
    const std::vector<uint8_t> codes = CommandsSince(mark);
    return static_cast<size_t>(std::count(codes.begin(), codes.end(), code));
  }

  // The (offset, length) of every command frame of `code` sent to the mouse
  // since the mark.
  std::vector<std::pair<int, int>> FramesSince(uint64_t mark, uint8_t code) const {
    std::vector<std::pair<int, int>> frames;
    for (const emu::TrafficRecord& r : emulator_->Traffic(mark)) {
      if (r.product != product_ || !r.toDevice || r.outputReport || r.bytes.size() < 8 || r.bytes[3] != code) continue;
      frames.emplace_back(r.bytes[5] | r.bytes[6] << 8, r.bytes[4]);
    }
    return frames;
  }

  // --- files
  std::string DataFolder() const { return temp_.Path() + "Ririr ezudoror/mouse/"; }
  std::string ProfilePath() const { return DataFolder() + profileName_ + ".Json"; }
  static std::string FileText(const std::string& path) {
    std::string text;
    if (ReadRegularFile(path, 1 << 20, text) != FileReadResult::kOk) return "<unreadable>";
    return text;
  }
  // The mouse's node of the profile file on disk.
  Json::Value ProfileNode() const {
    const Json::Value root = ReadJsonFile(ProfilePath());
    if (!root.isObject() || !root["Device"].isArray() || root["Device"].size() == 0) return Json::Value();
    return root["Device"][0];
  }

  // --- the page
  template <typename T>
  T* Control(const std::string& name) const {
    auto* control = qobject_cast<T*>(CPaintManagerUI::FindSubControlByName(mouse_.get(), name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  bool Notify(const std::string& type, CControlUI* sender) {
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = sender;
    return mouse_->HandlePageNotify(msg);
  }

  // --- what reached the main window
  std::vector<intptr_t> WriteOutcomes() const {
    std::vector<intptr_t> outcomes;
    for (const SentMessage& m : window_.messages) {
      if (m.msg == kWmDeviceWriteOutcome) outcomes.push_back(m.lParam);
    }
    return outcomes;
  }
  // The excess of every "macros too large" report.
  std::vector<intptr_t> MacrosTooLarge() const {
    std::vector<intptr_t> excess;
    for (const SentMessage& m : window_.messages) {
      if (m.msg == kWmDeviceMacrosTooLarge) excess.push_back(m.lParam);
    }
    return excess;
  }

  TempFolder temp_;
  ScopedEnv dataHome_{"XDG_DATA_HOME", temp_.Path().c_str()};
  std::string previousSkin_;
  std::string profileName_ = "profile_under_test";
  std::shared_ptr<emu::Emulator> emulator_ = std::make_shared<emu::Emulator>();
  CPaintManagerUI manager_;
  MousePageBuilder builder_{emulator_, &manager_};
  FakeMainWindow window_;
  std::unique_ptr<FakeItem> item_ = std::make_unique<FakeItem>();
  std::unique_ptr<CMpDevicePowerUI> power_;
  std::unique_ptr<TestMouse> mouse_;
  int product_ = -1;
};

}  // namespace ririr::testing
