// Discovery with the device list in a window, one scan pass at a time on the
// UI thread: start-up, products plugged and pulled, the same object coming
// back, cable and receiver of one product, a silent device behind its
// receiver, a second identical mouse, and the selector's consistency.
#include "device_objects/device_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "device_test_support.h"
#include "discovery_host.h"
#include "support/log_capture.h"
#include "support/spin_until.h"
#include "ui/button.h"
#include "ui/label.h"

namespace ririr {
namespace {

using emu::Attachment;
using emu::Link;
using emu::ProductKind;
using testing::DiscoveryHost;
using testing::DiscoveryTestDevice;
using testing::LogCapture;
using testing::SpinUntil;

// Item indices in the device list: start-up makes the mouse item first and the keyboard item
// second, before any product is plugged, so these indices hold in every test.
constexpr int kMouseItem = 0;
constexpr int kKeyboardItem = 1;
// Rows of the manager's table. One test checks kMouseReceiverCommandRow with Table()->IsInUse to
// see that a receiver row is claimed while the device keeps its cable.
constexpr int kKeyboardCommandRow = 0;
constexpr int kMouseCommandRow = 4;
constexpr int kMouseReceiverCommandRow = 6;
constexpr int kMouseReceiverInputRow = 7;

// Each test starts from a fresh emulator with no products and a fresh host window. SetUp asserts
// both Open and the manager's Initialize, so a failed start ends the test before any scan.
class DiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<DiscoveryHost>(emulator);
    ASSERT_TRUE(host->Open());
    ASSERT_TRUE(host->initialized);
  }
  // Resetting here destroys the host first. Its destructor stops the scanner before the list and
  // the devices go, while the fixture's emulator is still alive.
  void TearDown() override { host.reset(); }

  // This is not null-checked. It is valid after SetUp because Open fails when no manager was made.
  CDeviceManager& Manager() { return *host->manager; }
  // DeviceAt returns null when the item is missing or its device is not a DiscoveryTestDevice,
  // since it uses dynamic_cast.
  DiscoveryTestDevice* Mouse() { return host->DeviceAt(kMouseItem); }
  DiscoveryTestDevice* Keyboard() { return host->DeviceAt(kKeyboardItem); }
  // Fires one of the item's timers and runs events until the presence check
  // it asked for (through the receiver) is answered.
  void FireAndAwait(CDeviceOptionUI* item, uint32_t id) {
    // The timer handler is called directly instead of waiting for a real expiry, so the test
    // decides when the check starts.
    item->OnTimer(id);
    const CVantiroUSBDevice* device = item->GetDevice();
    // The helper waits on both presence kinds because it serves kTimerFirstLoad and
    // kTimerReceiverPresence. A timeout fails the expectation but lets the test continue.
    EXPECT_TRUE(SpinUntil([&] {
      return !device->IsPresenceCheckPending(CVantiroUSBDevice::kPresenceFirstLoad) &&
             !device->IsPresenceCheckPending(CVantiroUSBDevice::kPresenceReceiver);
    }));
  }
  // This returns true when every code equals code, and also for an empty list. Callers that need
  // traffic check the size separately.
  bool Only(const std::vector<uint8_t>& codes, uint8_t code) {
    return std::all_of(codes.begin(), codes.end(), [code](uint8_t c) { return c == code; });
  }

  // The emulator is shared with the host, which builds its devices and scanner on it. It is
  // declared before host, so it is destroyed after host.
  std::shared_ptr<emu::Emulator> emulator = std::make_shared<emu::Emulator>();
  std::unique_ptr<DiscoveryHost> host;
};

// No product is plugged yet, yet Open already makes the mouse and keyboard objects. Both items
// start hidden.
TEST_F(DiscoveryTest, StartUpCreatesTheMouseAndTheKeyboardWithHiddenItems) {
  ASSERT_EQ(Manager().ItemCount(), 2);
  ASSERT_NE(Mouse(), nullptr);
  ASSERT_NE(Keyboard(), nullptr);
  EXPECT_EQ(Mouse()->GetKindName(), "mouse");
  EXPECT_EQ(Mouse()->GetClass(), "VantiroMouseDevice");
  EXPECT_EQ(Mouse()->GetModelId(), kModelMouse);
  EXPECT_EQ(Mouse()->GetKindRow(), 0);
  EXPECT_EQ(Mouse()->GetKindIndex(), 1);
  EXPECT_EQ(Mouse()->GetLedCount(), 15);
  EXPECT_EQ(Mouse()->GetKeyCount(), 11);
  EXPECT_TRUE(Mouse()->HasPowerStatus());
  EXPECT_EQ(Mouse()->GetProfileName(), "profile_for_tests");
  EXPECT_EQ(Mouse()->GetLightName(), "brimo_light");
  EXPECT_EQ(Mouse()->GetMainWindow(), host->GetHandle());
  EXPECT_EQ(Keyboard()->GetKindName(), "keyboard");
  EXPECT_EQ(Keyboard()->GetModelId(), kModelKeyboard);
  EXPECT_FALSE(Keyboard()->HasPowerStatus());
  // Items, pages and power panels line up.
  for (int i = 0; i < 2; ++i) {
    CDeviceOptionUI* item = host->Item(i);
    EXPECT_FALSE(item->IsItemVisible());
    EXPECT_EQ(item->GetDevice(), host->Tab(kDeviceSwitch)->GetItemAt(i));
    EXPECT_EQ(item->GetPowerTabIndex(), i);
    EXPECT_EQ(item->GetSelectOption()->GetBindTabIndex(), i);
    EXPECT_EQ(item->GetSelectOption()->GetGroup(), "tab_header_device");
    EXPECT_FALSE(item->GetSynchroOption()->IsVisible());
    EXPECT_EQ(item->GetDevice()->GetOptionItem(), item);
    // The item's preview is the device's own select panel, not a copy.
    EXPECT_EQ(item->GetPreview(), item->GetDevice()->GetSelectPanel());
    EXPECT_NE(item->GetPreview(), nullptr);
  }
  EXPECT_EQ(host->Item(kMouseItem)->GetKind(), "ms");
  EXPECT_EQ(host->Item(kKeyboardItem)->GetKind(), "kb");
  EXPECT_EQ(host->Item(kMouseItem)->GetNameLabel()->GetText(), "mouse");
  EXPECT_EQ(Manager().PowerPanelOf(Mouse())->GetKindModel(), 2);
  EXPECT_TRUE(host->NoDeviceLinkShown());
  // The pair is the first visible index and the visible count. With nothing visible it is (-1, 0);
  // later, two visible items from index 0 give (0, 2).
  EXPECT_EQ(Manager().FirstVisibleItem(), std::make_pair(-1, 0));
  EXPECT_EQ(Manager().CurrentDevice(), nullptr);
}

TEST_F(DiscoveryTest, APluggedMouseAppearsOnTheNextPass) {
  // This first pass with nothing plugged leaves the item hidden. The mouse added after it is found
  // only by the next pass.
  host->RunPass();
  EXPECT_FALSE(host->ItemVisible(kMouseItem));
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  LogCapture log;
  host->RunPass();
  EXPECT_EQ(log.Count("添加一个鼠标设备"), 2);  // command and input collections
  EXPECT_TRUE(host->ItemVisible(kMouseItem));
  // With no other visible item, the arriving mouse is selected and made current.
  EXPECT_TRUE(host->Item(kMouseItem)->IsItemSelected());
  EXPECT_EQ(Manager().CurrentDevice(), Mouse());
  EXPECT_EQ(Manager().CurrentIndex(), kMouseItem);
  EXPECT_FALSE(host->NoDeviceLinkShown());
  EXPECT_GE(host->refreshes, 2);
  CDeviceChannel& channel = Mouse()->CommandChannel();
  EXPECT_TRUE(channel.Opened());
  EXPECT_FALSE(channel.Wireless());
  // A cable link uses the cable chunk size. The receiver switch later checks kReceiverChunkSize
  // instead.
  EXPECT_EQ(channel.ChunkSize(), kCableChunkSize);
  EXPECT_EQ(channel.Wired().DevicePath(), emulator->CommandPath(mouse, Link::Cable));
  EXPECT_TRUE(Mouse()->IsInputThreadRunning(ChannelSide::Wired));
  // A cable arrival arms the first-load timer on the item. This test never fires it.
  EXPECT_TRUE(host->Item(kMouseItem)->HasTimer(kTimerFirstLoad));
  // No second mouse object: still one item per kind.
  EXPECT_EQ(Manager().ItemCount(), 2);
  EXPECT_EQ(Manager().Devices(kModelMouse).size(), 1u);
}

TEST_F(DiscoveryTest, AnUnpluggedDeviceKeepsItsSettingsAndTheSameObjectComesBack) {
  const int keyboard = emulator->AddProduct(ProductKind::Keyboard, Attachment::Cable);
  host->RunPass();
  DiscoveryTestDevice* device = Keyboard();
  ASSERT_TRUE(host->ItemVisible(kKeyboardItem));
  // Arbitrary values, captured back from the engine so that the comparison after re-plugging shows
  // they survived.
  device->SetLightSettings(0x11223304, 0x55667788, 0x99AABBCC, 0xDDEE);
  const LightSettings settings = device->LightEngine().GetSettings();

  // Passing false pulls the cable. The next pass removes both collections, closes the channel and
  // stops the wired input thread, but keeps the object.
  emulator->PlugCable(keyboard, false);
  LogCapture log;
  host->RunPass();
  EXPECT_EQ(log.Count("删除一个键盘设备"), 2);
  EXPECT_FALSE(host->ItemVisible(kKeyboardItem));
  EXPECT_FALSE(device->CommandChannel().Opened());
  EXPECT_FALSE(device->CommandChannel().Wired().IsOpen());
  EXPECT_FALSE(device->IsInputThreadRunning(ChannelSide::Wired));
  EXPECT_TRUE(host->NoDeviceLinkShown());

  emulator->PlugCable(keyboard, true);
  host->RunPass();
  // Pointer equality shows the re-plugged keyboard is bound to the same object, not a newly made
  // one.
  EXPECT_EQ(Keyboard(), device);
  EXPECT_EQ(Manager().ItemCount(), 2);
  EXPECT_TRUE(host->ItemVisible(kKeyboardItem));
  EXPECT_EQ(device->LightEngine().GetSettings(), settings);
  EXPECT_TRUE(device->CommandChannel().Opened());
  EXPECT_EQ(device->CommandChannel().Wired().DevicePath(), emulator->CommandPath(keyboard, Link::Cable));
}

TEST_F(DiscoveryTest, TheReceiverOfACableAttachedMouseChangesNothing) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  host->RunPass();
  // CommandCodes(mark) later returns only the commands sent after this mark.
  const uint64_t mark = emulator->TrafficMark();
  emulator->PlugReceiver(mouse, true);
  host->RunPass();
  // The receiver's command row is taken in the table even though the device keeps its cable
  // channel.
  EXPECT_TRUE(host->manager->Table()->IsInUse(kMouseReceiverCommandRow));
  CDeviceChannel& channel = Mouse()->CommandChannel();
  EXPECT_FALSE(channel.Wireless());
  EXPECT_TRUE(channel.Opened());
  EXPECT_FALSE(channel.Receiver().IsOpen());
  EXPECT_EQ(channel.Wired().DevicePath(), emulator->CommandPath(mouse, Link::Cable));
  EXPECT_EQ(Manager().ItemCount(), 2);
  EXPECT_TRUE(host->ItemVisible(kMouseItem));
  // No link checks are queued and no command is sent, because the cable channel stays in use.
  EXPECT_EQ(Manager().PendingLinkChecks(Mouse()), 0);
  EXPECT_TRUE(emulator->CommandCodes(mark).empty());  // no command went anywhere
}

TEST_F(DiscoveryTest, PullingTheCableSwitchesTheSameObjectToTheReceiver) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Both);
  // The battery value set here is expected back on the power panel as "64%".
  emulator->SetBattery(mouse, 64, 2);
  // With both links present, the first pass picks the cable: Wireless() is false.
  host->RunPass();
  DiscoveryTestDevice* device = Mouse();
  ASSERT_FALSE(device->CommandChannel().Wireless());
  ASSERT_TRUE(host->ItemVisible(kMouseItem));

  LogCapture log;
  emulator->PlugCable(mouse, false);
  // After the cable is pulled, the same object moves to the receiver channel, its path and its
  // chunk size.
  host->RunPass();
  EXPECT_EQ(Mouse(), device);
  CDeviceChannel& channel = device->CommandChannel();
  EXPECT_TRUE(channel.Wireless());
  EXPECT_TRUE(channel.Opened());
  EXPECT_EQ(channel.ChunkSize(), kReceiverChunkSize);
  EXPECT_EQ(channel.Receiver().DevicePath(), emulator->CommandPath(mouse, Link::Receiver));
  EXPECT_TRUE(host->ItemVisible(kMouseItem));
  EXPECT_EQ(log.Count("鼠标设备丢失"), 1);
  // The linked device answers the first online check: no retries, the
  // status is read and shown, and the receiver presence timer runs.
  ASSERT_TRUE(SpinUntil([&] { return Manager().PendingLinkChecks(device) == 0; }));
  EXPECT_EQ(log.Count("获取2.4G模式失败"), 0);
  EXPECT_EQ(log.Count("获取2"), 1);
  // statusShown counts successful ShowDevicePowerStatus calls. PollPowerStatus reads the record
  // only while the device is online.
  EXPECT_EQ(device->statusShown, 1);
  EXPECT_TRUE(host->Item(kMouseItem)->HasTimer(kTimerReceiverPresence));
  CControlUI* value = CPaintManagerUI::FindSubControlByName(Manager().PowerPanelOf(device), "device_power_value");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetText(), "64%");
  // The receiver's input interface serves the device.
  EXPECT_TRUE(device->IsInputThreadRunning(ChannelSide::Receiver));
  EXPECT_FALSE(device->IsInputThreadRunning(ChannelSide::Wired));
}

TEST_F(DiscoveryTest, PluggingTheCableBackSwitchesToCableAndRearmsTheFirstLoad) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Receiver);
  host->RunPass();
  DiscoveryTestDevice* device = Mouse();
  CDeviceOptionUI* item = host->Item(kMouseItem);
  // Attachment::Receiver gives a receiver-only product, so the channel is wireless from the first
  // pass.
  ASSERT_TRUE(device->CommandChannel().Wireless());
  // Through the receiver the item waits for the first online check.
  EXPECT_FALSE(item->IsItemVisible());
  // Firing the first-load check, with the device linked, makes the item visible.
  FireAndAwait(item, kTimerFirstLoad);
  EXPECT_TRUE(item->IsItemVisible());
  // The pair is wParam 0 (the mouse item) and lParam 1 (available).
  EXPECT_EQ(host->availability.back(), std::make_pair(uintptr_t{0}, intptr_t{1}));
  // The timer is killed so that the later HasTimer check shows the cable switch armed it again.
  item->KillTimer(kTimerFirstLoad);

  emulator->PlugCable(mouse, true);
  host->RunPass();
  EXPECT_EQ(Mouse(), device);
  CDeviceChannel& channel = device->CommandChannel();
  EXPECT_FALSE(channel.Wireless());
  EXPECT_TRUE(channel.Opened());
  EXPECT_EQ(channel.Wired().DevicePath(), emulator->CommandPath(mouse, Link::Cable));
  EXPECT_TRUE(item->HasTimer(kTimerFirstLoad));
  EXPECT_TRUE(item->IsItemVisible());
  EXPECT_EQ(Manager().ItemCount(), 2);
}

TEST_F(DiscoveryTest, TheCableShowsAnItemThatTheReceiverHadHidden) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Receiver);
  host->RunPass();
  CDeviceOptionUI* item = host->Item(kMouseItem);
  ASSERT_FALSE(item->IsItemVisible());
  // No availability message is sent while the receiver-only device waits for its first check.
  ASSERT_TRUE(host->availability.empty());
  emulator->PlugCable(mouse, true);
  host->RunPass();
  // The switch tells the window that the device is available.
  ASSERT_EQ(host->availability.size(), 1u);
  EXPECT_EQ(host->availability.back(), std::make_pair(uintptr_t{0}, intptr_t{1}));
  EXPECT_TRUE(item->IsItemVisible());
  EXPECT_TRUE(item->IsItemSelected());  // it was the only one
  EXPECT_TRUE(item->HasTimer(kTimerFirstLoad));
  EXPECT_FALSE(host->NoDeviceLinkShown());
}

TEST_F(DiscoveryTest, ASilentDeviceBehindItsReceiverIsHiddenAndNeverWrittenTo) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Both);
  host->RunPass();
  DiscoveryTestDevice* device = Mouse();
  CDeviceOptionUI* item = host->Item(kMouseItem);
  ASSERT_TRUE(item->IsItemVisible());
  // Stopping the cable's first-load timer leaves only the timers fired by hand below.
  item->KillTimer(kTimerFirstLoad);

  // The receiver stays plugged but stops reaching the device, so each online check through it
  // fails.
  emulator->LinkReceiver(mouse, false);
  const uint64_t mark = emulator->TrafficMark();
  LogCapture log;
  emulator->PlugCable(mouse, false);
  host->RunPass();
  ASSERT_TRUE(device->CommandChannel().Wireless());
  // The online checks run on the item's timer, one per expiry.
  EXPECT_GT(Manager().PendingLinkChecks(device), 0);
  ASSERT_TRUE(SpinUntil([&] { return Manager().PendingLinkChecks(device) == 0; }));
  // With the device silent, kLinkCheckAttempts - 1 failure lines are logged, where the answering
  // case logs none.
  EXPECT_EQ(log.Count("获取2.4G模式失败"), kLinkCheckAttempts - 1);
  EXPECT_EQ(log.Count("获取2"), 1);
  // No status is shown, because PollPowerStatus returns before reading while offline.
  EXPECT_EQ(device->statusShown, 0);
  // The presence check finds it offline and the window hides its item.
  FireAndAwait(item, kTimerReceiverPresence);
  EXPECT_FALSE(item->IsItemVisible());
  EXPECT_TRUE(host->NoDeviceLinkShown());
  // lParam 0 marks item 0 unavailable.
  EXPECT_EQ(host->availability.back(), std::make_pair(uintptr_t{0}, intptr_t{0}));
  // The power poll and the first load find it offline as well.
  item->OnTimer(kTimerPowerStatus);
  FireAndAwait(item, kTimerFirstLoad);
  EXPECT_FALSE(item->IsItemVisible());
  const std::vector<uint8_t> codes = emulator->CommandCodes(mark);
  // There is at least one command per link-check attempt, and all of them are code 0xAA. The
  // silent device gets nothing else.
  EXPECT_GE(codes.size(), static_cast<size_t>(kLinkCheckAttempts));
  EXPECT_TRUE(Only(codes, 0xAA));
}

TEST_F(DiscoveryTest, AReceiverAloneShowsItsDeviceOnlyWhileTheDeviceAnswers) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Receiver);
  // The receiver is unlinked before the first pass, so the device never answers at first.
  emulator->LinkReceiver(mouse, false);
  const uint64_t mark = emulator->TrafficMark();
  host->RunPass();
  CDeviceOptionUI* item = host->Item(kMouseItem);
  DiscoveryTestDevice* device = Mouse();
  EXPECT_TRUE(device->CommandChannel().Opened());
  EXPECT_FALSE(item->IsItemVisible());
  FireAndAwait(item, kTimerFirstLoad);
  EXPECT_FALSE(item->IsItemVisible());
  // OnDeviceReady is not called while the first-load check fails, so readyCalls stays 0.
  EXPECT_EQ(device->readyCalls, 0);
  EXPECT_TRUE(item->HasTimer(kTimerFirstLoad));  // tried again later
  EXPECT_TRUE(Only(emulator->CommandCodes(mark), 0xAA));
  // The traffic is non-empty, so the Only check above is not satisfied by an empty list.
  EXPECT_FALSE(emulator->CommandCodes(mark).empty());

  // Linked again: available, shown, read.
  emulator->LinkReceiver(mouse, true);
  // With the receiver linked, the re-armed first-load check passes, shows the item and calls
  // OnDeviceReady once.
  FireAndAwait(item, kTimerFirstLoad);
  EXPECT_TRUE(item->IsItemVisible());
  EXPECT_EQ(device->readyCalls, 1);
}

TEST_F(DiscoveryTest, ASecondIdenticalMouseGetsNoRowAndNoItem) {
  const int first = emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  const int second = emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  // Two identical cable mice are plugged. A second pass shows that no later pass adopts the second
  // one.
  host->RunPass();
  host->RunPass();
  EXPECT_EQ(Manager().ItemCount(), 2);
  EXPECT_EQ(Manager().Devices(kModelMouse).size(), 1u);
  // The single mouse object is bound to the first mouse's cable path.
  EXPECT_EQ(Mouse()->CommandChannel().Wired().DevicePath(), emulator->CommandPath(first, Link::Cable));
  EXPECT_EQ(host->arrivedRows.size(), 2u);
  // Reading from mark 0 for the second product shows that no command was ever sent to it.
  EXPECT_TRUE(emulator->CommandCodes(0, second).empty());
}

TEST_F(DiscoveryTest, HidingTheOnlyVisibleItemShowsNoDeviceLinkAndPageZero) {
  emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  const int keyboard = emulator->AddProduct(ProductKind::Keyboard, Attachment::Cable);
  host->RunPass();
  ASSERT_EQ(Manager().FirstVisibleItem(), std::make_pair(0, 2));
  // Two visible items offer synchronised lighting. Hiding the mouse by hand withdraws the offer.
  EXPECT_TRUE(host->lightSyncOffered);
  // Only the keyboard stays, selected.
  Manager().HideItem(kMouseItem);
  EXPECT_FALSE(host->lightSyncOffered);
  ASSERT_TRUE(host->Item(kKeyboardItem)->IsItemSelected());
  // Both tab layouts follow the selected keyboard's index.
  EXPECT_EQ(host->Tab(kDeviceSwitch)->GetCurSel(), 1);
  EXPECT_EQ(host->Tab(kDevicePowerSwitch)->GetCurSel(), 1);
  const int leavesBefore = host->leaves;

  emulator->PlugCable(keyboard, false);
  host->RunPass();
  // Hiding the current, last visible item calls LeaveCurrentDevice exactly once.
  EXPECT_EQ(host->leaves, leavesBefore + 1);
  EXPECT_FALSE(host->ItemVisible(kKeyboardItem));
  EXPECT_FALSE(host->Item(kKeyboardItem)->IsItemSelected());
  EXPECT_TRUE(host->NoDeviceLinkShown());
  // With nothing visible, both tabs fall back to page 0 and the current index is -1.
  EXPECT_EQ(host->Tab(kDeviceSwitch)->GetCurSel(), 0);
  EXPECT_EQ(host->Tab(kDevicePowerSwitch)->GetCurSel(), 0);
  EXPECT_EQ(Manager().CurrentDevice(), nullptr);
  EXPECT_EQ(Manager().CurrentIndex(), -1);
}

TEST_F(DiscoveryTest, HidingTheSelectedItemSelectsTheFirstOtherVisibleOne) {
  emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  const int keyboard = emulator->AddProduct(ProductKind::Keyboard, Attachment::Cable);
  const int pad = emulator->AddProduct(ProductKind::MousePad, Attachment::Cable);
  host->RunPass();
  // The pad adds a third item at index 2, so selection can move over three items.
  ASSERT_EQ(Manager().ItemCount(), 3);
  EXPECT_EQ(Manager().FirstVisibleItem(), std::make_pair(0, 3));
  EXPECT_EQ(Manager().CurrentIndex(), 0);
  Manager().SelectNext();
  EXPECT_EQ(Manager().CurrentDevice(), Keyboard());
  Manager().SelectNext();
  EXPECT_EQ(Manager().CurrentIndex(), 2);
  // SelectNext went from 0 to 1 to 2 and stays at 2, the last item.
  Manager().SelectNext();  // nothing after the last
  EXPECT_EQ(Manager().CurrentIndex(), 2);
  Manager().SelectPrevious();
  EXPECT_EQ(Manager().CurrentIndex(), 1);
  EXPECT_EQ(host->Tab(kDeviceSwitch)->GetCurSel(), 1);

  emulator->PlugCable(keyboard, false);
  host->RunPass();
  // Hiding the selected keyboard selects the first other visible item, the mouse at 0, not the pad
  // at 2.
  EXPECT_EQ(Manager().CurrentDevice(), Mouse());
  EXPECT_TRUE(host->Item(kMouseItem)->IsItemSelected());
  EXPECT_EQ(host->Tab(kDeviceSwitch)->GetCurSel(), 0);
  // A hidden item is skipped.
  Manager().SelectNext();
  // From 0, SelectNext skips the hidden keyboard at 1 and lands on the pad at 2.
  EXPECT_EQ(Manager().CurrentIndex(), 2);
  (void)pad;
}

TEST_F(DiscoveryTest, AMousePadIsCreatedWhenItFirstArrivesAndShowsItsStatus) {
  const int pad = emulator->AddProduct(ProductKind::MousePad, Attachment::Cable);
  emulator->SetPadPhone(pad, 2);
  LogCapture log;
  host->RunPass();
  EXPECT_EQ(log.Count("添加一个鼠标垫设备"), 2);
  // The mouse pad is not made at start-up. Its item and object are added when it first arrives.
  ASSERT_EQ(Manager().ItemCount(), 3);
  auto* device = host->DeviceAt(2);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetClass(), "VantiroMousePadDevice");
  EXPECT_EQ(device->GetKindName(), "MousePad");
  EXPECT_EQ(device->GetKindRow(), 2);
  EXPECT_EQ(host->Item(2)->GetKind(), "hard_mp");
  EXPECT_TRUE(host->ItemVisible(2));
  EXPECT_EQ(host->Tab(kDeviceSwitch)->GetItemAt(2), device);
  EXPECT_EQ(Manager().PowerPanelOf(device)->GetKindModel(), 3);
  // Without power status its panel hides the power layout.
  CControlUI* layout = CPaintManagerUI::FindSubControlByName(Manager().PowerPanelOf(device), "device_power_Layout");
  ASSERT_NE(layout, nullptr);
  EXPECT_FALSE(layout->IsVisible());
  // Pulled and plugged again: the same object.
  emulator->PlugCable(pad, false);
  host->RunPass();
  emulator->PlugCable(pad, true);
  host->RunPass();
  // Pulling and re-plugging reuses the third item and its object rather than adding a fourth.
  EXPECT_EQ(Manager().ItemCount(), 3);
  EXPECT_EQ(host->DeviceAt(2), device);
}

TEST_F(DiscoveryTest, AHeadsetArrivesOnItsSingleCollection) {
  const int headset = emulator->AddProduct(ProductKind::Headset, Attachment::Cable);
  host->RunPass();
  ASSERT_EQ(Manager().ItemCount(), 3);
  auto* device = host->DeviceAt(2);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetClass(), "VantiroHS6533Device");
  EXPECT_EQ(device->GetKindName(), "HD");
  // The headset arrives on a single collection, number 0.
  EXPECT_EQ(device->GetIdentity().col, 0);
  EXPECT_EQ(host->Item(2)->GetKind(), "hd");
  EXPECT_TRUE(host->ItemVisible(2));
  EXPECT_EQ(device->CommandChannel().Wired().DevicePath(), emulator->CommandPath(headset, Link::Cable));
  emulator->PlugCable(headset, false);
  host->RunPass();
  // Pulling the headset's cable hides its item and closes its channel.
  EXPECT_FALSE(host->ItemVisible(2));
  EXPECT_FALSE(device->CommandChannel().Opened());
}

TEST_F(DiscoveryTest, AvailabilityMessagesShowAndHideTheItem) {
  emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  host->RunPass();
  intptr_t result = 0;
  // This message goes straight to the manager without the scanner. lParam 0 hides item wParam and
  // lParam 1 shows it again.
  ASSERT_TRUE(Manager().HandleMessage(kWmDeviceAvailability, kMouseItem, 0, result));
  EXPECT_FALSE(host->ItemVisible(kMouseItem));
  EXPECT_TRUE(host->NoDeviceLinkShown());
  ASSERT_TRUE(Manager().HandleMessage(kWmDeviceAvailability, kMouseItem, 1, result));
  EXPECT_TRUE(host->ItemVisible(kMouseItem));
  EXPECT_TRUE(host->Item(kMouseItem)->IsItemSelected());
  // Out of range and unknown messages change nothing.
  EXPECT_TRUE(Manager().HandleMessage(kWmDeviceAvailability, 9, 0, result));
  EXPECT_TRUE(Manager().HandleMessage(kWmDeviceArrived, 11, 0, result));
  EXPECT_TRUE(Manager().HandleMessage(kWmDeviceRemoved, static_cast<uintptr_t>(-1), 0, result));
  // The manager does not take 0x0D02, so it returns false and the host passes such a message on.
  EXPECT_FALSE(Manager().HandleMessage(0x0D02, 0, 0, result));
  EXPECT_EQ(Manager().ItemCount(), 2);
  EXPECT_TRUE(host->ItemVisible(kMouseItem));
}

TEST_F(DiscoveryTest, SynchronisedLightingIsOfferedOnlyWithMoreThanOneVisibleItem) {
  emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  const int keyboard = emulator->AddProduct(ProductKind::Keyboard, Attachment::Cable);
  host->RunPass();
  ASSERT_TRUE(host->lightSyncOffered);
  // Both channels and both items are marked synchronised, so the test can see the removal clear
  // each of them.
  Mouse()->CommandChannel().SetLightSynced(true);
  Keyboard()->CommandChannel().SetLightSynced(true);
  host->Item(kMouseItem)->SetSynchroSelected(true);
  host->Item(kKeyboardItem)->SetSynchroSelected(true);
  emulator->PlugCable(keyboard, false);
  host->RunPass();
  // Once only one item is visible, the offer is withdrawn and every sync flag is cleared.
  EXPECT_FALSE(host->lightSyncOffered);
  EXPECT_FALSE(Mouse()->CommandChannel().LightSynced());
  EXPECT_FALSE(Keyboard()->CommandChannel().LightSynced());
  EXPECT_FALSE(host->Item(kMouseItem)->IsSynchroSelected());
  EXPECT_FALSE(host->Item(kKeyboardItem)->IsSynchroSelected());
}

TEST_F(DiscoveryTest, TheFirstPassPostsTheWakeUpMessageOnce) {
  host->RunPass();
  host->RunPass();
  host->RunPass();
  // The wake-up message is posted, so it arrives only when events run. Three passes alone leave
  // the count at 0.
  EXPECT_EQ(host->wakeUps, 0);  // posted, not sent
  ASSERT_TRUE(SpinUntil([&] { return host->wakeUps > 0; }));
  host->RunPass();
  // This spin has a never-true condition and a short limit, only to run pending events. A second
  // post would raise wakeUps above 1.
  SpinUntil([] { return false; }, 20);
  EXPECT_EQ(host->wakeUps, 1);
}

}  // namespace
}  // namespace ririr
