// Discovery on its own thread, handing rows to the window with synchronous
// messages: arrivals and removals while the window runs its event loop, the
// wake-up message after the first pass, and stopping while a hand-over waits
// for a busy window and while the device objects' input threads wait in
// their reads. Passes and outcomes are counted, never timed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "device_test_support.h"
#include "discovery_host.h"
#include "support/log_capture.h"
#include "support/spin_until.h"
#include "support/wait_until.h"

namespace ririr {
namespace {

using emu::Attachment;
using emu::ProductKind;
using testing::DiscoveryHost;
using testing::LogCapture;
using testing::SpinUntil;
using testing::WaitUntil;

constexpr int kMouseItem = 0;
constexpr int kKeyboardItem = 1;

std::string OutcomeLine(StopOutcome outcome) {
  std::string line = StopOutcomeLogLine(outcome);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

class DiscoveryThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<DiscoveryHost>(emulator);
    ASSERT_TRUE(host->Open());
  }
  void TearDown() override { host.reset(); }
  uint64_t Passes() const { return host->scanner->PassCount(); }

  std::shared_ptr<emu::Emulator> emulator = std::make_shared<emu::Emulator>();
  std::unique_ptr<DiscoveryHost> host;
};

TEST_F(DiscoveryThreadTest, AProductPluggedWhileScanningAppearsByTheNextPass) {
  ASSERT_TRUE(host->StartScan());
  ASSERT_TRUE(SpinUntil([&] { return Passes() >= 2; }));
  const int keyboard = emulator->AddProduct(ProductKind::Keyboard, Attachment::Cable);
  const uint64_t plugged = Passes();
  ASSERT_TRUE(SpinUntil([&] { return host->ItemVisible(kKeyboardItem) && host->arrivedRows.size() == 2; }));
  // Handled during the pass under way or the one after it.
  for (uint64_t passes : host->passesAtArrival) EXPECT_LE(passes, plugged + 1);
  EXPECT_TRUE(host->Item(kKeyboardItem)->IsItemSelected());
  EXPECT_FALSE(host->NoDeviceLinkShown());

  emulator->PlugCable(keyboard, false);
  ASSERT_TRUE(SpinUntil([&] { return host->lostRows.size() == 2; }));
  EXPECT_FALSE(host->ItemVisible(kKeyboardItem));
  EXPECT_TRUE(host->NoDeviceLinkShown());
  std::vector<int> lost = host->lostRows;
  std::sort(lost.begin(), lost.end());
  EXPECT_EQ(lost, (std::vector<int>{0, 1}));

  LogCapture log;
  EXPECT_EQ(host->scanner->Stop(), StopOutcome::kEnded);
  EXPECT_EQ(log.Count("抓取设备线程设定退出"), 1);
}

TEST_F(DiscoveryThreadTest, TheFirstPassPostsTheWakeUpMessageOnceWithNothingAttached) {
  ASSERT_TRUE(host->StartScan());
  ASSERT_TRUE(SpinUntil([&] { return host->wakeUps > 0 && Passes() >= 3; }));
  const uint64_t passes = Passes();
  ASSERT_TRUE(SpinUntil([&] { return Passes() >= passes + 2; }));
  EXPECT_EQ(host->wakeUps, 1);
  EXPECT_TRUE(host->arrivedRows.empty());
  EXPECT_EQ(host->scanner->Stop(), StopOutcome::kEnded);
}

TEST_F(DiscoveryThreadTest, StoppingWhileAHandOverWaitsAndDevicesReadEndsWithinTheBounds) {
  emulator->AddProduct(ProductKind::Mouse, Attachment::Both);
  emulator->AddProduct(ProductKind::Keyboard, Attachment::Cable);
  host->RunPass();
  auto* mouse = host->DeviceAt(kMouseItem);
  auto* keyboard = host->DeviceAt(kKeyboardItem);
  ASSERT_TRUE(mouse->IsInputThreadRunning(ChannelSide::Wired));
  ASSERT_TRUE(mouse->IsInputThreadRunning(ChannelSide::Receiver));
  ASSERT_TRUE(keyboard->IsInputThreadRunning(ChannelSide::Wired));
  const size_t handled = host->arrivedRows.size();

  // A product arrives while the window is busy: the scan thread waits in
  // its hand-over.
  emulator->AddProduct(ProductKind::MousePad, Attachment::Cable);
  ASSERT_TRUE(host->StartScan());
  // Waits without running the event loop, so the window stays busy.
  ASSERT_TRUE(WaitUntil([&] { return host->scanner->ArrivalCount() > 0; }));

  LogCapture log;
  EXPECT_EQ(host->scanner->Stop(), StopOutcome::kEnded);
  EXPECT_EQ(log.Count("抓取设备线程设定退出"), 1);
  // The withdrawn hand-over never reaches the window.
  SpinUntil([] { return false; }, 20);
  EXPECT_EQ(host->arrivedRows.size(), handled);
  EXPECT_EQ(host->manager->ItemCount(), 2);

  // The window goes with its devices, whose input threads wait in reads.
  host.reset();
  EXPECT_EQ(log.Count("MS设备同步线程设定退出"), 3);
  EXPECT_EQ(log.Count(OutcomeLine(StopOutcome::kEnded)), 1 + 3);
  EXPECT_EQ(log.Count(OutcomeLine(StopOutcome::kTimedOut)), 0);
  EXPECT_EQ(log.Count(OutcomeLine(StopOutcome::kFailed)), 0);
}

TEST_F(DiscoveryThreadTest, AWindowClosedWhileScanningStopsTheScanThread) {
  emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  ASSERT_TRUE(host->StartScan());
  ASSERT_TRUE(SpinUntil([&] { return host->ItemVisible(kMouseItem); }));
  emulator->AddProduct(ProductKind::Headset, Attachment::Cable);
  LogCapture log;
  host.reset();
  EXPECT_EQ(log.Count("抓取设备线程设定退出"), 1);
  EXPECT_EQ(log.Count(OutcomeLine(StopOutcome::kTimedOut)), 0);
}

}  // namespace
}  // namespace ririr
