// The scan passes on their own: the run-time table, two-stage matching,
// enumeration only while a row is free, losses, the first-pass report, and
// the scan thread's cooperative stop, with a sink that records what it is
// handed.
#include "device/discovery_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulator/emulator.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

namespace ririr {
namespace {

using emu::Attachment;
using emu::Link;
using emu::ProductKind;
using testing::LogCapture;
using testing::WaitUntil;

constexpr int kMouseCommandRow = 4;
constexpr int kMouseInputRow = 5;
constexpr int kMouseReceiverCommandRow = 6;
constexpr int kMouseReceiverInputRow = 7;

// Records the hand-overs; may be told to refuse one (as a stop would).
class RecordingSink : public IDiscoverySink {
 public:
  bool InterfaceArrived(int row) override {
    std::lock_guard lock(mutex_);
    arrived.push_back(row);
    if (scanner != nullptr) passesAtArrival.push_back(scanner->PassCount());
    return refuseArrivals-- <= 0;
  }
  bool InterfaceLost(int row) override {
    std::lock_guard lock(mutex_);
    lost.push_back(row);
    return true;
  }
  bool FirstPassDone() override {
    firstPasses.fetch_add(1);
    return true;
  }
  std::vector<int> Arrived() const {
    std::lock_guard lock(mutex_);
    std::vector<int> rows = arrived;
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  std::vector<int> Lost() const {
    std::lock_guard lock(mutex_);
    std::vector<int> rows = lost;
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  std::vector<uint64_t> PassesAtArrival() const {
    std::lock_guard lock(mutex_);
    return passesAtArrival;
  }

  std::atomic<int> firstPasses{0};
  int refuseArrivals = 0;
  // When set, the completed passes are noted with every arrival.
  const CDiscoveryScanner* scanner = nullptr;

 private:
  mutable std::mutex mutex_;
  std::vector<int> arrived;
  std::vector<int> lost;
  std::vector<uint64_t> passesAtArrival;
};

// The debug line of a stop outcome as the log receives it.
std::string OutcomeLine(StopOutcome outcome) {
  std::string line = StopOutcomeLogLine(outcome);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

class ScannerTest : public ::testing::Test {
 protected:
  std::shared_ptr<emu::Emulator> emulator = std::make_shared<emu::Emulator>();
  std::shared_ptr<CInterfaceTable> table = std::make_shared<CInterfaceTable>();
  CDiscoveryScanner scanner{table, emulator};
  RecordingSink sink;
};

TEST_F(ScannerTest, TheRunTimeTableStartsAsACopyOfTheConstantTable) {
  const SupportedInterfaceTable rows = table->Snapshot();
  for (int i = 0; i < CInterfaceTable::Size(); ++i) {
    const SupportedInterface& expected = SupportedInterfaces()[static_cast<size_t>(i)];
    EXPECT_EQ(rows[static_cast<size_t>(i)].vid, expected.vid);
    EXPECT_EQ(rows[static_cast<size_t>(i)].pid, expected.pid);
    EXPECT_EQ(rows[static_cast<size_t>(i)].partnerIndex, expected.partnerIndex);
    EXPECT_EQ(rows[static_cast<size_t>(i)].connected, 0);
    EXPECT_TRUE(rows[static_cast<size_t>(i)].path.empty());
  }
  EXPECT_TRUE(table->AnyRowFree());
  EXPECT_EQ(table->Row(-1).vid, 0);
  EXPECT_EQ(table->Row(CInterfaceTable::Size()).vid, 0);
}

TEST_F(ScannerTest, TheFirstPassIsReportedOnceEvenWithNothingAttached) {
  for (int i = 0; i < 3; ++i) {
    const ScanPassResult pass = scanner.RunPass(sink);
    EXPECT_TRUE(pass.enumerated);
    EXPECT_EQ(pass.claimed, 0);
  }
  EXPECT_EQ(sink.firstPasses.load(), 1);
  EXPECT_TRUE(scanner.FirstPassReported());
  EXPECT_EQ(scanner.PassCount(), 3u);
  EXPECT_TRUE(sink.Arrived().empty());
}

TEST_F(ScannerTest, APluggedProductClaimsItsRowsOnTheNextPass) {
  scanner.RunPass(sink);
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  const ScanPassResult pass = scanner.RunPass(sink);
  EXPECT_EQ(pass.claimed, 2);
  EXPECT_EQ(pass.probed, 2);  // only the two collections the table knows are opened
  EXPECT_EQ(sink.Arrived(), (std::vector<int>{kMouseCommandRow, kMouseInputRow}));
  const SupportedInterface command = table->Row(kMouseCommandRow);
  EXPECT_EQ(command.connected, 1);
  EXPECT_EQ(command.path, emulator->CommandPath(mouse, Link::Cable));
  EXPECT_EQ(table->Row(kMouseInputRow).path, emulator->InputPath(mouse, Link::Cable));
  // The probe sent nothing to the device.
  EXPECT_TRUE(emulator->CommandCodes().empty());
  // A pass later nothing new is claimed.
  EXPECT_EQ(scanner.RunPass(sink).claimed, 0);
  EXPECT_EQ(sink.Arrived().size(), 2u);
}

TEST_F(ScannerTest, AnUnpluggedInterfaceFreesItsRowAndIsReportedLost) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Both);
  EXPECT_EQ(scanner.RunPass(sink).claimed, 4);
  emulator->PlugCable(mouse, false);
  const ScanPassResult pass = scanner.RunPass(sink);
  EXPECT_EQ(pass.lost, 2);
  EXPECT_EQ(sink.Lost(), (std::vector<int>{kMouseCommandRow, kMouseInputRow}));
  EXPECT_EQ(table->Row(kMouseCommandRow).connected, 0);
  EXPECT_TRUE(table->Row(kMouseCommandRow).path.empty());
  EXPECT_TRUE(table->IsInUse(kMouseReceiverCommandRow));
  EXPECT_TRUE(table->IsInUse(kMouseReceiverInputRow));
  // Plugged again, the cable rows are claimed with the new paths.
  emulator->PlugCable(mouse, true);
  EXPECT_EQ(scanner.RunPass(sink).claimed, 2);
  EXPECT_EQ(table->Row(kMouseCommandRow).path, emulator->CommandPath(mouse, Link::Cable));
}

TEST_F(ScannerTest, ASecondIdenticalMouseIsIgnoredWhileTheFirstStaysAttached) {
  const int first = emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  const int second = emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  const ScanPassResult pass = scanner.RunPass(sink);
  EXPECT_EQ(pass.claimed, 2);
  EXPECT_EQ(pass.probed, 2);  // the second mouse's interfaces are no candidates
  EXPECT_EQ(table->Row(kMouseCommandRow).path, emulator->CommandPath(first, Link::Cable));
  EXPECT_EQ(scanner.RunPass(sink).probed, 0);
  EXPECT_EQ(sink.Arrived().size(), 2u);
  // Once the first is gone, the second takes the rows.
  emulator->PlugCable(first, false);
  scanner.RunPass(sink);
  scanner.RunPass(sink);
  EXPECT_EQ(table->Row(kMouseCommandRow).path, emulator->CommandPath(second, Link::Cable));
}

TEST_F(ScannerTest, EnumerationIsSkippedWhileEveryRowIsConnected) {
  emulator->AddProduct(ProductKind::Mouse, Attachment::Both);
  emulator->AddProduct(ProductKind::Keyboard, Attachment::Both);
  emulator->AddProduct(ProductKind::MousePad, Attachment::Cable);
  const int headset = emulator->AddProduct(ProductKind::Headset, Attachment::Cable);
  EXPECT_EQ(scanner.RunPass(sink).claimed, CInterfaceTable::Size());
  EXPECT_FALSE(table->AnyRowFree());
  const ScanPassResult idle = scanner.RunPass(sink);
  EXPECT_FALSE(idle.enumerated);
  EXPECT_EQ(idle.lost, 0);
  // The existence checks still run.
  emulator->PlugCable(headset, false);
  const ScanPassResult lost = scanner.RunPass(sink);
  EXPECT_FALSE(lost.enumerated);
  EXPECT_EQ(lost.lost, 1);
  EXPECT_EQ(sink.Lost(), (std::vector<int>{10}));
  EXPECT_TRUE(scanner.RunPass(sink).enumerated);
}

TEST_F(ScannerTest, ACancelledHandOverEndsThePassWithoutCountingIt) {
  emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  sink.refuseArrivals = 1;
  const ScanPassResult pass = scanner.RunPass(sink);
  EXPECT_TRUE(pass.cancelled);
  EXPECT_EQ(pass.claimed, 1);
  EXPECT_EQ(scanner.PassCount(), 0u);
  EXPECT_EQ(sink.firstPasses.load(), 0);
  // The next pass goes on where this one stopped.
  const ScanPassResult next = scanner.RunPass(sink);
  EXPECT_FALSE(next.cancelled);
  EXPECT_EQ(next.claimed, 1);
  EXPECT_EQ(sink.firstPasses.load(), 1);
}

TEST_F(ScannerTest, TheThreadRunsPassesAndStopsWithinItsBound) {
  LogCapture log;
  sink.scanner = &scanner;
  ASSERT_TRUE(scanner.Start(sink));
  EXPECT_FALSE(scanner.Start(sink));
  // Single passes are refused while the thread scans.
  EXPECT_TRUE(scanner.RunPass(sink).cancelled);
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  const uint64_t plugged = scanner.PassCount();
  while (sink.Arrived().size() < 2) std::this_thread::yield();
  // Found by the pass under way or the next one.
  for (uint64_t passes : sink.PassesAtArrival()) EXPECT_LE(passes, plugged + 1);
  emulator->PlugCable(mouse, false);
  while (sink.Lost().size() < 2) std::this_thread::yield();
  EXPECT_EQ(scanner.Stop(), StopOutcome::kEnded);
  EXPECT_FALSE(scanner.IsRunning());
  EXPECT_EQ(sink.firstPasses.load(), 1);
  EXPECT_EQ(log.Count("抓取设备线程设定退出"), 1);
  EXPECT_EQ(scanner.Stop(), StopOutcome::kNotRunning);
}

// With a back end that reports changes, the thread scans on each plug and
// unplug instead of every 100 ms, and still stops at once.
TEST_F(ScannerTest, TheThreadScansWhenProductsComeAndGoAndSleepsInBetween) {
  ASSERT_TRUE(scanner.Start(sink));
  ASSERT_TRUE(WaitUntil([&] { return sink.firstPasses.load() == 1; }));
  const uint64_t idle = scanner.PassCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(scanner.PassCount(), idle);  // polling would have made three passes

  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Cable);
  EXPECT_TRUE(WaitUntil([&] { return sink.Arrived().size() == 2; }, 1000));
  emulator->PlugCable(mouse, false);
  EXPECT_TRUE(WaitUntil([&] { return sink.Lost().size() == 2; }, 1000));

  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(scanner.Stop(), StopOutcome::kEnded);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
}

// A sink whose hand-over waits like a busy window: only the scanner's stop
// event ends it.
class BlockingSink : public IDiscoverySink {
 public:
  explicit BlockingSink(CEvent& stop) : stop_(stop) {}
  bool InterfaceArrived(int /*row*/) override {
    entered.fetch_add(1);
    stop_.Wait();
    cancelled.fetch_add(1);
    return false;
  }
  bool InterfaceLost(int /*row*/) override { return true; }
  bool FirstPassDone() override { return true; }
  std::atomic<int> entered{0};
  std::atomic<int> cancelled{0};

 private:
  CEvent& stop_;
};

TEST_F(ScannerTest, AStopEndsAHandOverThatWaitsForTheWindow) {
  LogCapture log;
  BlockingSink blocking(scanner.StopEvent());
  emulator->AddProduct(ProductKind::Keyboard, Attachment::Cable);
  ASSERT_TRUE(scanner.Start(blocking));
  while (blocking.entered.load() == 0) std::this_thread::yield();
  EXPECT_EQ(scanner.Stop(), StopOutcome::kEnded);
  EXPECT_EQ(blocking.cancelled.load(), 1);
  EXPECT_EQ(blocking.entered.load(), 1);  // the pass ended at the cancelled hand-over
  EXPECT_EQ(scanner.PassCount(), 0u);
  EXPECT_EQ(log.Count("抓取设备线程设定退出"), 1);
  EXPECT_EQ(log.Count(OutcomeLine(StopOutcome::kEnded)), 1);
  EXPECT_EQ(log.Count(OutcomeLine(StopOutcome::kTimedOut)), 0);
}

}  // namespace
}  // namespace ririr
