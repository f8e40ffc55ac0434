// The workers of a device object: the input threads on emulated input
// collections (notifications reach the UI thread, a blocked read is woken to
// stop, an unplug ends the read), the light thread, and the order in which a
// device stops them when destroyed.
#include <gtest/gtest.h>

#include <QThread>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_threads.h"
#include "device_objects/usb_device.h"
#include "device_test_support.h"
#include "support/log_capture.h"
#include "support/spin_until.h"

namespace ririr {
namespace {

using emu::Attachment;
using emu::Link;
using emu::ProductKind;
using testing::CountingDevice;
using testing::FakeItem;
using testing::LogCapture;
using testing::SpinUntil;

// The destruction test expects this line right after each thread's stop-request line, once for
// each of the three threads that end.
constexpr std::string_view kEndedLine = "线程退出：：对象处于激发状态";
// The blocked-read test expects this line zero times, so a stop that returns kEnded must not also
// write it.
constexpr std::string_view kTimedOutLine = "线程退出：：对象处于非激发状态，超时";

// Each test gets a fresh emulator and a CountingDevice bound to it, with a FakeItem as its option
// item, so that timers the device arms can be read back through item->Armed.
class InputThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device = std::make_unique<CountingDevice>(emulator);
    item = std::make_unique<FakeItem>();
    device->SetOptionItem(item.get());
  }
  // The device goes first because it was handed a raw pointer to the item in SetUp, and its
  // destruction also stops its threads.
  void TearDown() override {
    device.reset();
    item.reset();
  }
  // Waits until the side's thread is inside a read.
  bool Reading(ChannelSide side, uint32_t reads = 1) {
    // Counting reads started lets a caller pass reads = 2 to wait for a second read after a
    // restart; the calling assertion fails if the count is never reached.
    return SpinUntil([&] { return device->GetInputThreadStats(side).readsStarted >= reads; });
  }

  // A new fixture is built for every test, so products added by one test are never seen by
  // another.
  std::shared_ptr<emu::Emulator> emulator = std::make_shared<emu::Emulator>();
  std::unique_ptr<CountingDevice> device;
  std::unique_ptr<FakeItem> item;
};

// The same input thread both arms a timer for 0x0401 and forwards other codes to the model, each
// tagged with the side it came from.
TEST_F(InputThreadTest, SyncRequestArmsTimer1002AndOtherCodesReachTheModel) {
  LogCapture log;
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  // Identity 4 arms the sync timer with 50, while identity 8 in the next test arms it with 500.
  device->SetIdentity(SupportedInterfaces()[4]);
  ASSERT_TRUE(device->OpenInputInterface(ChannelSide::Wired, emulator->InputPath(mouse, Link::Cable)));
  EXPECT_TRUE(device->IsInputThreadRunning(ChannelSide::Wired));

  emulator->SendNotification(mouse, 0x0401);
  // The timer is armed from the input thread, so the test polls instead of checking at once.
  ASSERT_TRUE(SpinUntil([&] { return item->Armed(kTimerSyncRequest) != 0; }));
  EXPECT_EQ(item->Armed(kTimerSyncRequest), 50U);
  EXPECT_EQ(log.Count("接收到自动添加设备的同步信息要求"), 1);

  emulator->SendNotification(mouse, 0x1102);
  emulator->SendNotification(mouse, 0x0400);  // below the sync request: ignored
  emulator->SendNotification(mouse, 0x0403);
  // It waits for two entries, and the equality then shows that 0x0400 never arrived and the other
  // two kept their send order.
  ASSERT_TRUE(SpinUntil([&] { return device->notifications.size() >= 2; }));
  EXPECT_EQ(device->notifications,
            (std::vector<CountingDevice::Notification>{{0x1102, ChannelSide::Wired}, {0x0403, ChannelSide::Wired}}));
}

TEST_F(InputThreadTest, PadAndHeadsetAskToBeReadAfter500Ms) {
  const int pad = emulator->AddProduct(ProductKind::MousePad, Attachment::Cable);
  device->SetIdentity(SupportedInterfaces()[8]);
  ASSERT_TRUE(device->OpenInputInterface(ChannelSide::Wired, emulator->InputPath(pad, Link::Cable)));
  emulator->SendNotification(pad, 0x0401);
  ASSERT_TRUE(SpinUntil([&] { return item->Armed(kTimerSyncRequest) != 0; }));
  EXPECT_EQ(item->Armed(kTimerSyncRequest), 500U);
}

TEST_F(InputThreadTest, ReceiverSideReportsItsNotificationsAsReceiver) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Receiver);
  ASSERT_TRUE(device->OpenInputInterface(ChannelSide::Receiver, emulator->InputPath(mouse, Link::Receiver)));
  // Opening only the receiver side is enough to make the input channel wireless; closing it below
  // clears that again.
  EXPECT_TRUE(device->InputChannel().Wireless());
  emulator->SendNotification(mouse, 0x1023, Link::Receiver);
  ASSERT_TRUE(SpinUntil([&] { return !device->notifications.empty(); }));
  EXPECT_EQ(device->notifications.front(), (CountingDevice::Notification{0x1023, ChannelSide::Receiver}));
  device->CloseInputInterface(ChannelSide::Receiver);
  EXPECT_FALSE(device->IsInputThreadRunning(ChannelSide::Receiver));
  EXPECT_FALSE(device->InputChannel().Receiver().IsOpen());
  EXPECT_FALSE(device->InputChannel().Wireless());
}

// Both sides are opened so that stopping one can be seen to leave the other's thread and interface
// alone.
TEST_F(InputThreadTest, AThreadBlockedInItsReadStopsWithinItsBound) {
  LogCapture log;
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Both);
  ASSERT_TRUE(device->OpenInputInterface(ChannelSide::Wired, emulator->InputPath(mouse, Link::Cable)));
  ASSERT_TRUE(device->OpenInputInterface(ChannelSide::Receiver, emulator->InputPath(mouse, Link::Receiver)));
  // Both threads must already be blocked in a read, or the stop would not prove that a blocked
  // read is woken.
  ASSERT_TRUE(Reading(ChannelSide::Wired));
  ASSERT_TRUE(Reading(ChannelSide::Receiver));

  // The stop writes its request line exactly once and ends the thread without timing out.
  EXPECT_EQ(device->StopInputThread(ChannelSide::Wired), StopOutcome::kEnded);
  EXPECT_EQ(log.Count("MS设备同步线程设定退出"), 1);
  // The interface stays open until it is closed; the thread is stopped first.
  EXPECT_TRUE(device->InputChannel().Wired().IsOpen());
  device->CloseInputInterface(ChannelSide::Wired);
  EXPECT_FALSE(device->InputChannel().Wired().IsOpen());

  // Reopening restarts the thread on a fresh interface, which reads again.
  ASSERT_TRUE(device->OpenInputInterface(ChannelSide::Wired, emulator->InputPath(mouse, Link::Cable)));
  // The baseline is taken after reopening, so only reports read by the new thread count.
  const uint32_t before = device->GetInputThreadStats(ChannelSide::Wired).reportsReceived;
  emulator->SendNotification(mouse, 0x1101, Link::Cable);
  ASSERT_TRUE(SpinUntil([&] { return device->GetInputThreadStats(ChannelSide::Wired).reportsReceived > before; }));
  EXPECT_EQ(log.Count(kTimedOutLine), 0);
}

TEST_F(InputThreadTest, UnpluggingTheProductEndsTheRead) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  ASSERT_TRUE(device->OpenInputInterface(ChannelSide::Wired, emulator->InputPath(mouse, Link::Cable)));
  ASSERT_TRUE(Reading(ChannelSide::Wired));
  // With the cable pulled, the pending read fails instead of blocking.
  emulator->PlugCable(mouse, false);
  ASSERT_TRUE(SpinUntil([&] { return device->GetInputThreadStats(ChannelSide::Wired).readsFailed >= 1; }));
  EXPECT_EQ(device->GetInputThreadStats(ChannelSide::Wired).reportsReceived, 0U);
  // A thread whose read has already failed still reports kEnded when it is stopped.
  EXPECT_EQ(device->StopInputThread(ChannelSide::Wired), StopOutcome::kEnded);
}

TEST_F(InputThreadTest, LightThreadStepsWhileTheCommandChannelIsOpen) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  device->SetLedCount(15);
  LightSettings settings;
  settings.mode = 3;  // static
  settings.speed = 4;
  settings.brightness = 3;
  settings.red = 9;
  device->LightEngine().SetSettings(settings);
  ASSERT_TRUE(device->CommandChannel().OpenInterface(ChannelSide::Wired, emulator->CommandPath(mouse, Link::Cable)));
  // The channel is opened and its mode set before the thread starts, so steps can begin at once.
  device->CommandChannel().SetMode(kModeCable);
  device->StartLightThread();
  ASSERT_TRUE(SpinUntil([&] { return device->modeSteps.load() >= 3; }));
  // Zone 14 is the last of the 15 LEDs set above; it holds red 9, green 0 and blue 0, with
  // brightness setting 3 packed as 255.
  EXPECT_EQ(device->GetZoneColour(14), PackZoneColour(9, 0, 0, 255));
  EXPECT_EQ(device->StopLightThread(), StopOutcome::kEnded);
  EXPECT_FALSE(device->IsLightThreadRunning());
}

// The light thread sleeps until its next step, and while there is nothing to
// step (channel closed, lights synchronised) until the channel changes.
TEST_F(InputThreadTest, LightThreadWakesOncePerStepAndSleepsWhileThereIsNothingToStep) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  device->SetLedCount(15);
  LightSettings settings;
  settings.mode = 3;  // static
  settings.speed = 4;  // a step every 7 ticks of 2 ms
  device->LightEngine().SetSettings(settings);
  CDeviceChannel& channel = device->CommandChannel();

  // Closed: no step, and no wake-up while it stays closed.
  device->StartLightThread();
  ASSERT_TRUE(SpinUntil([&] { return device->LightThreadWakeups() >= 1; }));
  const uint64_t asleep = device->LightThreadWakeups();
  // At one step every 14 ms, 150 ms is about ten steps, so any polling while closed would raise
  // the count.
  QThread::msleep(150);
  EXPECT_EQ(device->LightThreadWakeups(), asleep);
  EXPECT_EQ(device->modeSteps.load(), 0);

  // Opened: steps begin at once, each with one wake-up (a 1 ms poll would
  // wake 14 times a step).
  ASSERT_TRUE(channel.OpenInterface(ChannelSide::Wired, emulator->CommandPath(mouse, Link::Cable)));
  channel.SetMode(kModeCable);
  ASSERT_TRUE(SpinUntil([&] { return device->modeSteps.load() >= 10; }));
  const uint64_t wakeups = device->LightThreadWakeups() - asleep;
  // With at least 10 steps, the bound allows one wake-up per step plus 4 spare, far below the 140
  // or more that a 1 ms poll would give.
  EXPECT_LE(wakeups, static_cast<uint64_t>(device->modeSteps.load()) + 4);

  // Synchronised: the steps stop and the thread sleeps.
  channel.SetLightSynced(true);
  // This waits until a 30 ms window, about two steps, passes with no new step, which shows the
  // sync has taken effect.
  ASSERT_TRUE(SpinUntil([&] {
    const int before = device->modeSteps.load();
    QThread::msleep(30);
    return device->modeSteps.load() == before;
  }));
  const uint64_t synced = device->LightThreadWakeups();
  QThread::msleep(150);
  EXPECT_EQ(device->LightThreadWakeups(), synced);

  // Back on its own: the steps resume.
  const int steps = device->modeSteps.load();
  channel.SetLightSynced(false);
  // Clearing the sync is the only change here, so it alone must wake the sleeping thread.
  EXPECT_TRUE(SpinUntil([&] { return device->modeSteps.load() > steps; }));
  EXPECT_EQ(device->StopLightThread(), StopOutcome::kEnded);
}

TEST_F(InputThreadTest, DestructionStopsLightThenCableThenReceiverThreads) {
  LogCapture log;
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Both);
  // The receiver is opened before the cable, so the expected order shows that the stop order is
  // fixed and does not follow the open order.
  ASSERT_TRUE(device->OpenInputInterface(ChannelSide::Receiver, emulator->InputPath(mouse, Link::Receiver)));
  ASSERT_TRUE(device->OpenInputInterface(ChannelSide::Wired, emulator->InputPath(mouse, Link::Cable)));
  device->StartLightThread();
  ASSERT_TRUE(Reading(ChannelSide::Wired));
  ASSERT_TRUE(Reading(ChannelSide::Receiver));
  // Destroying the device is the only stop, and the log must hold exactly these six lines, so
  // nothing else is written and the timed-out line never appears.
  device.reset();

  std::vector<std::string> lines = log.Lines();
  const std::vector<std::string> expected = {
      "MS灯光线程设定退出", std::string(kEndedLine), "MS设备同步线程设定退出", std::string(kEndedLine),
      "MS设备同步线程设定退出", std::string(kEndedLine)};
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace ririr
