// The device object base on the UI thread: binding the picture's buttons
// from a layout, light frames on the emulated wire, the function pages, the
// service timers and what they tell the main window, counts and folders.
#include "device_objects/usb_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "device_test_support.h"
#include "platform/folders.h"
#include "support/spin_until.h"
#include "support/temp_folder.h"
#include "support/wait_until.h"
#include "ui/container.h"
#include "ui/paint_manager.h"

namespace ririr {
namespace {

using emu::Attachment;
using emu::Link;
using emu::MemoryRegion;
using emu::ProductKind;
using testing::CountingDevice;
using testing::FakeItem;
using testing::FakeKeyButton;
using testing::FakeMainWindow;
using testing::SentMessage;

constexpr size_t kMouseRow = 4;     // the mouse's cable command row
constexpr size_t kKeyboardRow = 0;  // the keyboard's cable command row

constexpr const char* kPictureLayout = R"(
  <TestDevice>
    <Container name="SelectPanel">
      <DeviceKeyButton name="key_0"/>
      <DeviceKeyButton name="KEY_2"/>
      <DeviceKeyButton name="key_3"/>
      <DeviceKeyButton name="Light_1"/>
      <DeviceKeyButton name="light_0_0"/>
      <DeviceKeyButton name="light_x"/>
      <Control name="light_0"/>
      <PlainKeyButton name="light_2"/>
      <Container><DeviceKeyButton name="key_1"/></Container>
    </Container>
  </TestDevice>)";

class DeviceObjectTest : public ::testing::Test {
 protected:
  // Builds the device page from layout text (the root element is "TestDevice").
  CountingDevice* Build(const char* xml) {
    CControlUI* root = CDialogBuilder::CreateFromText(xml, &builder, &manager);
    EXPECT_NE(root, nullptr) << CDialogBuilder::LastError();
    device.reset(dynamic_cast<CountingDevice*>(root));
    EXPECT_NE(device, nullptr);
    // The page is on the screen, as the selected page of a shown window is.
    if (device) device->show();
    return device.get();
  }
  CountingDevice* Plain() { return Build("<TestDevice/>"); }

  // Opens the device's command channel on a product's command collection.
  void Connect(int product, Link link) {
    const bool receiver = link == Link::Receiver;
    ASSERT_TRUE(device->CommandChannel().OpenInterface(receiver ? ChannelSide::Receiver : ChannelSide::Wired,
                                                       emulator->CommandPath(product, link)));
    device->CommandChannel().SetMode(receiver ? kModeReceiver : kModeCable);
  }

  // A mouse by cable behind a device with the test picture and three zones.
  int PictureMouseByCable() {
    const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
    Build(kPictureLayout);
    device->SetSkinFile("x.xml");
    device->SetLedCount(3);
    device->BindDeviceControls();
    Connect(mouse, Link::Cable);
    return mouse;
  }

  bool SentCommand(uint64_t mark, uint8_t code) const {
    const std::vector<uint8_t> codes = emulator->CommandCodes(mark);
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  }

  std::shared_ptr<emu::Emulator> emulator = std::make_shared<emu::Emulator>();
  testing::DeviceBuilder builder{emulator};
  CPaintManagerUI manager;
  std::unique_ptr<CountingDevice> device;
};

TEST_F(DeviceObjectTest, BindsDirectKeyButtonsOfThePictureByPrefixAndIndex) {
  Build(kPictureLayout);
  device->SetSkinFile("XML\\DeviceXml\\test.xml");
  device->SetKeyCount(3);
  device->SetLedCount(3);
  device->BindDeviceControls();

  ASSERT_NE(device->GetSelectPanel(), nullptr);
  EXPECT_EQ(device->GetSelectPanel()->GetName(), "SelectPanel");
  auto nameOf = [](CControlUI* control) { return control != nullptr ? control->GetName() : std::string("-"); };
  // key_3 is beyond the count; key_1 is not a direct child of the picture.
  EXPECT_EQ(nameOf(device->GetKeyButton(0)), "key_0");
  EXPECT_EQ(nameOf(device->GetKeyButton(1)), "-");
  EXPECT_EQ(nameOf(device->GetKeyButton(2)), "KEY_2");
  EXPECT_EQ(nameOf(device->GetKeyButton(3)), "-");
  // "light_0" is not of the key-button class; "light_0_0" belongs to a second picture.
  EXPECT_EQ(nameOf(device->GetLightButton(0)), "-");
  EXPECT_EQ(nameOf(device->GetLightButton(1)), "Light_1");
  EXPECT_EQ(nameOf(device->GetLightButton(2)), "light_2");

  // A bound light button starts white at full brightness.
  auto* light1 = dynamic_cast<FakeKeyButton*>(device->GetLightButton(1));
  ASSERT_NE(light1, nullptr);
  EXPECT_EQ(light1->lastRgb, 0xFFFFFFU);
  EXPECT_EQ(light1->lastLevel, 255);
  EXPECT_TRUE(light1->lastOn);
  // One without a light state shows it as its background colour.
  EXPECT_EQ(device->GetLightButton(2)->GetBkColor(), 0xFFFEFEFEU);
  auto* unbound = dynamic_cast<FakeKeyButton*>(device->FindControl("light_0_0"));
  ASSERT_NE(unbound, nullptr);
  EXPECT_EQ(unbound->states, 0);
}

TEST_F(DeviceObjectTest, WithoutSkinFileBindingClearsTheCounts) {
  Build(kPictureLayout);
  device->SetKeyCount(3);
  device->SetLedCount(3);
  device->BindDeviceControls();
  EXPECT_EQ(device->GetKeyCount(), 0);
  EXPECT_EQ(device->GetLedCount(), 0);
  EXPECT_EQ(device->GetKeyButton(0), nullptr);
}

TEST_F(DeviceObjectTest, LedCountClearsColoursAndLightButtonsOnEveryCall) {
  Build(kPictureLayout);
  device->SetSkinFile("x.xml");
  device->SetLedCount(3);
  device->BindDeviceControls();
  device->SetZoneColour(2, 0x01020304);
  device->SetZoneColour(3, 0x05060708);
  EXPECT_EQ(device->GetZoneColour(2), 0x01020304U);
  EXPECT_EQ(device->GetZoneColour(3), 0U);
  EXPECT_EQ(device->GetZoneColour(-1), 0U);

  device->SetLedCount(3);
  EXPECT_EQ(device->GetZoneColour(2), 0U);
  EXPECT_EQ(device->GetLightButton(1), nullptr);
  device->SetLedCount(1000);
  EXPECT_EQ(device->GetLedCount(), 171);
  device->SetLedCount(-5);
  EXPECT_EQ(device->GetLedCount(), 0);
}

TEST_F(DeviceObjectTest, LightFrameByCableReachesTheDeviceAndDrawsVisibleButtons) {
  const int mouse = PictureMouseByCable();
  device->SetZoneColour(0, PackZoneColour(255, 0, 0, 255));
  device->SetZoneColour(1, PackZoneColour(0, 200, 100, 128));
  device->SetZoneColour(2, PackZoneColour(10, 20, 30, 0));
  device->GetLightButton(2)->SetVisible(false);
  device->GetLightButton(2)->SetBkColor(0xFF123456);

  EXPECT_EQ(device->SendLightFrame(), kResultSuccess);
  // The frame worker sends it on its own thread.
  const std::vector<uint8_t> expected{254, 0, 0, 0, 100, 50, 0, 0, 0};
  EXPECT_TRUE(testing::WaitUntil(
      [&] { return emulator->ReadMemory(mouse, MemoryRegion::LiveFrame, 0, 9) == expected; }));
  auto* light1 = dynamic_cast<FakeKeyButton*>(device->GetLightButton(1));
  EXPECT_EQ(light1->lastRgb, 0x00C864U);
  EXPECT_EQ(light1->lastLevel, 128);
  // A hidden button is not drawn.
  EXPECT_EQ(device->GetLightButton(2)->GetBkColor(), 0xFF123456U);
}

// Away from the screen (hidden in the tray, minimised) the frames still go to
// the product but the picture is not painted; it catches up once shown.
TEST_F(DeviceObjectTest, APictureOffTheScreenIsNotDrawnButTheFrameGoes) {
  const int mouse = PictureMouseByCable();
  auto* light1 = dynamic_cast<FakeKeyButton*>(device->GetLightButton(1));
  ASSERT_NE(light1, nullptr);
  device->SendLightFrame();
  device->hide();
  const int draws = light1->states;
  device->SetZoneColour(1, PackZoneColour(0, 0, 255, 255));
  device->SendLightFrame();
  EXPECT_EQ(light1->states, draws);
  EXPECT_TRUE(testing::WaitUntil(
      [&] { return emulator->ReadMemory(mouse, MemoryRegion::LiveFrame, 3, 3) == std::vector<uint8_t>{0, 0, 254}; }));
  // Nothing new for the product; the picture is drawn once back.
  device->show();
  device->SendLightFrame();
  EXPECT_EQ(light1->lastRgb, 0x0000FFU);
  EXPECT_EQ(device->FrameWorker().GetCounters().handedOver, 2U);
}

// While the zones keep their colours, a frame tick neither redraws buttons
// nor hands a frame over; a change, a reopened product or new buttons do.
TEST_F(DeviceObjectTest, AFrameIsMadeOnlyWhenTheZonesOrTheirViewChanged) {
  const int mouse = PictureMouseByCable();
  device->SetZoneColour(1, PackZoneColour(255, 0, 0, 255));
  auto* light1 = dynamic_cast<FakeKeyButton*>(device->GetLightButton(1));
  ASSERT_NE(light1, nullptr);

  device->SendLightFrame();
  const int draws = light1->states;
  for (int i = 0; i < 10; ++i) device->SendLightFrame();
  EXPECT_EQ(device->FrameWorker().GetCounters().handedOver, 1U);
  EXPECT_EQ(light1->states, draws);

  device->SetZoneColour(1, PackZoneColour(0, 0, 255, 255));
  device->SendLightFrame();
  EXPECT_EQ(device->FrameWorker().GetCounters().handedOver, 2U);
  EXPECT_EQ(light1->lastRgb, 0x0000FFU);

  // Opened again: the same frame goes out once more.
  device->HandleServiceTimer(kTimerFirstLoad);
  device->SendLightFrame();
  EXPECT_EQ(device->FrameWorker().GetCounters().handedOver, 3U);
  const std::vector<uint8_t> blue{0, 0, 254};  // zone 1
  EXPECT_TRUE(testing::WaitUntil(
      [&] { return emulator->ReadMemory(mouse, MemoryRegion::LiveFrame, 3, 3) == blue; }));
  // Buttons bound anew start white and get the zone colours with the next frame.
  device->BindDeviceControls();
  EXPECT_EQ(light1->lastRgb, 0xFFFFFFU);
  device->SendLightFrame();
  EXPECT_EQ(light1->lastRgb, 0x0000FFU);
}

TEST_F(DeviceObjectTest, NoFrameThroughTheReceiverOrWhileLightingIsOff) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Both);
  Plain();
  device->SetLedCount(15);
  device->LightEngine().FillZones(PackZoneColour(1, 2, 3, 255));

  Connect(mouse, Link::Receiver);
  uint64_t mark = emulator->TrafficMark();
  EXPECT_EQ(device->SendLightFrame(), kResultSuccess);
  // Not even handed to the frame worker.
  EXPECT_EQ(device->FrameWorker().GetCounters().handedOver, 0U);

  Connect(mouse, Link::Cable);
  device->SetLightingEnabled(false);
  mark = emulator->TrafficMark();
  EXPECT_EQ(device->SendLightFrame(), kResultSuccess);
  EXPECT_EQ(device->FrameWorker().GetCounters().handedOver, 0U);
  EXPECT_FALSE(SentCommand(mark, 0x12));

  device->SetLightingEnabled(true);
  EXPECT_EQ(device->SendLightFrame(), kResultSuccess);
  EXPECT_TRUE(testing::WaitUntil([&] { return SentCommand(mark, 0x12); }));
}

TEST_F(DeviceObjectTest, TurningLightingOnHandsTheKeyboardItsLightsBack) {
  const int keyboard = emulator->AddProduct(ProductKind::Keyboard, Attachment::Cable);
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  struct Row {
    int product;
    size_t row;
    bool enable;
    bool expectLightControl;
  };
  for (const Row& r : {Row{keyboard, kKeyboardRow, true, true}, Row{keyboard, kKeyboardRow, false, false},
                       Row{mouse, kMouseRow, true, false}}) {
    Plain();
    device->SetIdentity(SupportedInterfaces()[r.row]);
    Connect(r.product, Link::Cable);
    const uint64_t mark = emulator->TrafficMark();
    device->SetLightingEnabled(r.enable);
    EXPECT_EQ(device->IsLightingEnabled(), r.enable);
    EXPECT_EQ(SentCommand(mark, 0x1C), r.expectLightControl) << "product " << r.product << " enable " << r.enable;
  }
}

TEST_F(DeviceObjectTest, FunctionPageSelectsTheTabPagesOfTheType) {
  struct Row {
    int type;
    ModelId model;
    int functionPage;  // page of "device_function_switch"
    int keyPage;       // page of "device_key_function_switch"; 9 = left as it was
  };
  const std::vector<Row> rows = {
      {3, kModelMouse, 1, 9},    {8, kModelMouse, 1, 9},       {5, kModelKeyboard, 2, 9},
      {4, kModelMouse, 3, 9},    {4, kModelKeyboard, 3, 9},    {4, kModelMousePad, 0, 2},
      {7, kModelMouse, 0, 2},    {2, kModelMouse, 0, 1},       {6, kModelHeadset, 0, 1},
      {0, kModelMouse, 0, 0},    {1, kModelMouse, 0, 0},       {42, kModelMouse, 0, 0},
  };
  for (const Row& r : rows) {
    Build(R"(<TestDevice>
        <TabLayout name="device_function_switch"><Control/><Control/><Control/><Control/></TabLayout>
        <TabLayout name="device_key_function_switch"><Control/><Control/><Control/><Control/></TabLayout>
      </TestDevice>)");
    SupportedInterface identity;
    identity.model = r.model;
    device->SetIdentity(identity);
    auto* functions = dynamic_cast<CTabLayoutUI*>(device->FindControl("device_function_switch"));
    auto* keyFunctions = dynamic_cast<CTabLayoutUI*>(device->FindControl("device_key_function_switch"));
    ASSERT_NE(functions, nullptr);
    ASSERT_NE(keyFunctions, nullptr);
    functions->SelectItem(3);
    keyFunctions->SelectItem(3);
    device->SetFunctionPage(r.type);
    EXPECT_EQ(device->GetFunctionPage(), r.type);
    EXPECT_EQ(functions->GetCurSel(), r.functionPage) << "type " << r.type << " model " << r.model;
    EXPECT_EQ(keyFunctions->GetCurSel(), r.keyPage == 9 ? 3 : r.keyPage) << "type " << r.type << " model " << r.model;
  }
}

TEST_F(DeviceObjectTest, FunctionPageWithoutBothTabsOnlyStoresTheType) {
  Build(R"(<TestDevice><TabLayout name="device_function_switch"><Control/><Control/></TabLayout></TestDevice>)");
  auto* functions = dynamic_cast<CTabLayoutUI*>(device->FindControl("device_function_switch"));
  functions->SelectItem(0);
  device->SetFunctionPage(3);
  EXPECT_EQ(device->GetFunctionPage(), 3);
  EXPECT_EQ(functions->GetCurSel(), 0);
}

TEST_F(DeviceObjectTest, IdentityAndStoredValues) {
  Plain();
  device->SetIdentity(SupportedInterfaces()[kMouseRow]);
  EXPECT_EQ(device->GetModelId(), kModelMouse);
  EXPECT_EQ(device->GetRole(), kRoleCommand);
  EXPECT_EQ(device->GetIdentity().pid, kProductMouse);
  EXPECT_EQ(device->GetClass(), "TestDevice");
  EXPECT_EQ(device->GetInterface("VantiroUSBDevice"), device.get());

  device->SetLightSettings(0x00020103, 0x30201001, 7, 9);
  EXPECT_EQ(device->LightEngine().GetSettings(), (LightSettings{3, 1, 2, 0, 1, 0x10, 0x20, 0x30, 7, 9}));
  device->SetAudioLightInfo(1, 2, 3);
  EXPECT_EQ(device->GetAudioLightInfo(false), (AudioLightInfo{1, 2, 3}));
  device->SelectKey(4);
  EXPECT_EQ(device->GetSelectedKey(), 4);
  device->SetKindIndex(2);
  EXPECT_EQ(device->GetKindIndex(), 2);
  EXPECT_TRUE(device->CollectUsedMacros().empty());
  EXPECT_EQ(device->WriteSettings(0, 0, 1, 1920, 1080), 0);
  EXPECT_EQ(device->IsDeviceOnline(), 1);
}

TEST_F(DeviceObjectTest, DataFoldersFollowTheKindName) {
  testing::TempFolder temp;
  testing::ScopedEnv data("XDG_DATA_HOME", (temp.Path() + "data").c_str());
  SetProgramFolderOverride(temp.Path() + "program/");
  Plain();
  device->SetKindName("MousePad");
  EXPECT_EQ(CVantiroUSBDevice::GetDefaultDataFolder(), temp.Path() + "program/DefaultData/");
  EXPECT_EQ(device->GetDefaultProfileFile(), temp.Path() + "program/DefaultData/MousePad.Json");
  const std::string user = device->GetUserDataFolder();
  EXPECT_EQ(user, temp.Path() + "data/Ririr ezudoror/MousePad/");
  EXPECT_TRUE(std::filesystem::is_directory(user));
  SetProgramFolderOverride("");
}

// --- service timers

class ServiceTimerTest : public DeviceObjectTest {
 protected:
  void SetUp() override {
    Plain();
    item = std::make_unique<FakeItem>();
    device->SetOptionItem(item.get());
    device->SetMainWindow(window.Handle());
    device->SetKindRow(1);
    device->SetLedCount(3);
  }
  // Fires a service timer and lets the presence check it asks for (through
  // the receiver) be answered.
  void Fire(uint32_t id) {
    device->HandleServiceTimer(id);
    EXPECT_TRUE(testing::SpinUntil([&] {
      return !device->IsPresenceCheckPending(CVantiroUSBDevice::kPresenceFirstLoad) &&
             !device->IsPresenceCheckPending(CVantiroUSBDevice::kPresenceReceiver);
    }));
  }
  std::unique_ptr<FakeItem> item;
  FakeMainWindow window;
};

TEST_F(ServiceTimerTest, FirstLoadByCableLoadsAndStartsTheService) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  Connect(mouse, Link::Cable);
  device->SetHasPowerStatus(true);
  item->ArmTimer(kTimerFirstLoad, 500);
  device->HandleServiceTimer(kTimerFirstLoad);
  EXPECT_EQ(device->readyCalls, 1);
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(item->armed, (std::map<uint32_t, uint32_t>{{kTimerLightFrame, 5}, {kTimerPowerStatus, 50}}));
}

TEST_F(ServiceTimerTest, FirstLoadThroughTheReceiverChecksTheDeviceFirst) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Receiver);
  Connect(mouse, Link::Receiver);

  device->online = false;
  Fire(kTimerFirstLoad);
  EXPECT_EQ(device->readyCalls, 0);
  EXPECT_EQ(window.messages, (std::vector<SentMessage>{{kWmDeviceAvailability, 1, 0}}));
  EXPECT_EQ(item->armed, (std::map<uint32_t, uint32_t>{{kTimerFirstLoad, 3000}}));

  // Hidden already: nothing to tell, but the check is tried again.
  item->itemVisible = false;
  Fire(kTimerFirstLoad);
  EXPECT_EQ(window.messages.size(), 1U);
  EXPECT_EQ(item->Armed(kTimerFirstLoad), 3000U);

  device->online = true;
  Fire(kTimerFirstLoad);
  EXPECT_EQ(device->readyCalls, 1);
  EXPECT_EQ(window.messages.back(), (SentMessage{kWmDeviceAvailability, 1, 1}));
  EXPECT_EQ(item->armed,
            (std::map<uint32_t, uint32_t>{{kTimerLightFrame, 5}, {kTimerReceiverPresence, 2000}}));
}

TEST_F(ServiceTimerTest, ASlowReceiverHoldsNoTimerAndAnOvertakenAnswerIsDropped) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Receiver);
  Connect(mouse, Link::Receiver);
  device->gated = true;
  device->online = false;
  // The timer returns while the check waits for the receiver.
  device->HandleServiceTimer(kTimerFirstLoad);
  EXPECT_TRUE(device->IsPresenceCheckPending(CVantiroUSBDevice::kPresenceFirstLoad));
  EXPECT_EQ(device->readyCalls, 0);
  // Asked again while the first check runs: the first check's answer (off
  // line) is older than this request and must not settle it.
  ASSERT_TRUE(testing::SpinUntil([&] { return device->onlineChecks == 1; }));
  device->HandleServiceTimer(kTimerFirstLoad);
  device->onlineGate.Set();
  ASSERT_TRUE(testing::SpinUntil([&] { return device->PresenceChecksRun() == 1; }));
  testing::SpinUntil([] { return false; }, 100);  // the first answer arrives
  EXPECT_TRUE(device->IsPresenceCheckPending(CVantiroUSBDevice::kPresenceFirstLoad));
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(item->Armed(kTimerFirstLoad), 0U);
  // The second check finds the device.
  device->online = true;
  device->onlineGate.Set();
  ASSERT_TRUE(testing::SpinUntil([&] { return device->readyCalls == 1; }));
  EXPECT_EQ(window.messages, (std::vector<SentMessage>{{kWmDeviceAvailability, 1, 1}}));
  EXPECT_EQ(device->PresenceChecksRun(), 2U);
}

TEST_F(ServiceTimerTest, LightFrameTimerRearmsByLinkAndAFailedFrameNeverHoldsIt) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Both);
  struct Row {
    Link link;
    bool failWrite;
    bool selected;
    uint32_t expectedPeriod;
    int expectedRedraws;
  };
  // A frame that fails pauses the frame worker, not the UI thread's timer.
  for (const Row& r : {Row{Link::Cable, false, true, 5, 1}, Row{Link::Receiver, false, false, 500, 0},
                       Row{Link::Cable, true, true, 5, 1}}) {
    Connect(mouse, r.link);
    emulator->ClearFaults();
    if (r.failWrite) emulator->InjectFault({emu::FaultKind::WriteFailure, mouse, 0x12, Link::Any, 0, -1, {}});
    item->itemSelected = r.selected;
    item->redraws = 0;
    device->HandleServiceTimer(kTimerLightFrame);
    EXPECT_EQ(item->Armed(kTimerLightFrame), r.expectedPeriod) << "fail " << r.failWrite;
    EXPECT_EQ(item->redraws, r.expectedRedraws);
  }
  EXPECT_TRUE(testing::WaitUntil([&] { return device->FrameWorker().GetCounters().failed == 1; }));
  // Shown already: the next frame redraws only the buttons that changed.
  emulator->ClearFaults();
  Connect(mouse, Link::Cable);
  item->redraws = 0;
  device->HandleServiceTimer(kTimerLightFrame);
  EXPECT_EQ(item->redraws, 0);
  EXPECT_EQ(item->Armed(kTimerLightFrame), 5U);
  // Nothing changed since: the timer rests (a slow look only) until a zone
  // changes, from any thread; the change wakes it at frame pace.
  device->HandleServiceTimer(kTimerLightFrame);
  EXPECT_EQ(item->Armed(kTimerLightFrame), 500U);
  std::thread([&] { device->SetZoneColour(0, PackZoneColour(9, 9, 9, 255)); }).join();
  EXPECT_TRUE(testing::SpinUntil([&] { return item->Armed(kTimerLightFrame) == 5U; }));
  device->HandleServiceTimer(kTimerLightFrame);
  EXPECT_EQ(item->Armed(kTimerLightFrame), 5U);
  // Resting again: showing the preview wakes it as well.
  device->HandleServiceTimer(kTimerLightFrame);
  EXPECT_EQ(item->Armed(kTimerLightFrame), 500U);
  device->SetPreviewEnabled(true);
  EXPECT_EQ(item->Armed(kTimerLightFrame), 5U);
  // No preview while the user is away from the window.
  device->SetPreviewEnabled(false);
  item->redraws = 0;
  device->HandleServiceTimer(kTimerLightFrame);
  EXPECT_EQ(item->redraws, 0);
  // With the channel closed the frames stop.
  device->CommandChannel().CloseAll();
  device->HandleServiceTimer(kTimerLightFrame);
  EXPECT_EQ(item->Armed(kTimerLightFrame), 0U);
}

TEST_F(ServiceTimerTest, ReceiverPresenceTellsTheMainWindowOnlyOfChanges) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Receiver);
  Connect(mouse, Link::Receiver);
  device->SetHasPowerStatus(true);
  struct Row {
    bool online;
    bool visible;
    std::vector<SentMessage> told;
    int polls;
  };
  const std::vector<Row> rows = {
      {true, false, {{kWmDeviceAvailability, 1, 1}}, 1},
      {true, true, {}, 0},
      {false, true, {{kWmDeviceAvailability, 1, 0}}, 0},
      {false, false, {}, 0},
  };
  for (const Row& r : rows) {
    window.messages.clear();
    device->powerPolls = 0;
    device->online = r.online;
    item->itemVisible = r.visible;
    Fire(kTimerReceiverPresence);
    EXPECT_EQ(window.messages, r.told) << "online " << r.online << " visible " << r.visible;
    EXPECT_EQ(device->powerPolls, r.polls);
    EXPECT_EQ(item->Armed(kTimerReceiverPresence), 3000U);
  }
  // Back in cable mode: the presence checks end.
  device->CommandChannel().SetMode(kModeCable);
  Fire(kTimerReceiverPresence);
  EXPECT_EQ(item->Armed(kTimerReceiverPresence), 0U);
}

TEST_F(ServiceTimerTest, SyncAndPowerTimersFireOnce) {
  device->HandleServiceTimer(kTimerSyncRequest);
  EXPECT_EQ(device->syncCalls, 1);
  EXPECT_EQ(item->Armed(kTimerSyncRequest), 0U);

  device->HandleServiceTimer(kTimerPowerStatus);
  EXPECT_EQ(device->powerPolls, 1);
  EXPECT_EQ(item->Armed(kTimerPowerStatus), 0U);
  device->SetHasPowerStatus(true);
  device->HandleServiceTimer(kTimerPowerStatus);
  EXPECT_EQ(item->Armed(kTimerPowerStatus), 5000U);
}

TEST_F(ServiceTimerTest, AnItemDestroyedFirstIsForgotten) {
  item.reset();
  EXPECT_EQ(device->GetOptionItem(), nullptr);
  device->HandleServiceTimer(kTimerFirstLoad);
  EXPECT_EQ(device->readyCalls, 1);
}

}  // namespace
}  // namespace ririr
