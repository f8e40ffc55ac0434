// Write sequences on the emulated mouse: the frames on the wire, and what
// every fault the emulator can inject does to the sequence and its result.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "device/models/command_sequence.h"
#include "emulator/emulator.h"

namespace ririr {
namespace {

using emu::Attachment;
using emu::FaultKind;
using emu::FaultSpec;
using emu::Link;
using emu::MemoryRegion;
using emu::ProductKind;

// Command codes as the emulator records them. kOnline is the receiver's online check, which
// Commands filters out.
constexpr uint8_t kBegin = 0x01;
constexpr uint8_t kEnd = 0x02;
constexpr uint8_t kWriteMemory = 0x06;
constexpr uint8_t kOnline = 0xAA;

// Each test runs twice, once over the cable and once through the receiver.
class SequenceOnEmulator : public ::testing::TestWithParam<Link> {
 protected:
  void SetUp() override {
    // The mouse is attached both ways, so a command path exists for either parameter.
    mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Both);
    const bool receiver = GetParam() == Link::Receiver;
    channel = std::make_unique<CDeviceChannel>(emulator);
    ASSERT_TRUE(channel->OpenInterface(receiver ? ChannelSide::Receiver : ChannelSide::Wired,
                                       emulator->CommandPath(mouse, GetParam())));
    // The mode is set to match the side the channel was opened on.
    channel->SetMode(receiver ? kModeReceiver : kModeCable);
  }

  // Writes six bytes at offset 200 of the settings memory.
  int WriteSix() {
    // Static, so the capture-free lambda can use the bytes and they outlive the call.
    static const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6};
    return RunCommandSequence(*channel, {[](CDeviceChannel& c) {
                                return c.CmdWriteMemory(200, bytes.data(), bytes.size());
                              }});
  }

  // The command codes sent since `mark`, without the receiver's online checks.
  std::vector<uint8_t> Commands(uint64_t mark) const {
    std::vector<uint8_t> codes;
    // Only commands addressed to this mouse since the mark are counted.
    for (uint8_t code : emulator->CommandCodes(mark, mouse)) {
      if (code != kOnline) codes.push_back(code);
    }
    return codes;
  }

  std::shared_ptr<emu::Emulator> emulator = std::make_shared<emu::Emulator>();
  int mouse = -1;
  std::unique_ptr<CDeviceChannel> channel;
};

TEST_P(SequenceOnEmulator, ASequenceThatSucceedsIsBeginStepsEnd) {
  const uint64_t mark = emulator->TrafficMark();
  // A clean run is Begin, the one write, then End, and the six bytes land in settings memory at
  // offset 200.
  EXPECT_EQ(WriteSix(), kResultSuccess);
  EXPECT_EQ(Commands(mark), (std::vector<uint8_t>{kBegin, kWriteMemory, kEnd}));
  EXPECT_EQ(emulator->ReadMemory(mouse, MemoryRegion::Settings, 200, 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  if (GetParam() == Link::Receiver) {
    // One online check before each of the three commands.
    const std::vector<uint8_t> all = emulator->CommandCodes(mark, mouse);
    EXPECT_EQ(std::count(all.begin(), all.end(), kOnline), 3);
  }
}

struct FaultCase {
  FaultKind kind;
  int expected;
};

TEST_P(SequenceOnEmulator, AFailedStepIsReturnedAndEndStillGoesOut) {
  // Each fault injected on WriteMemory surfaces as its own result code. ClearFaults at the top of
  // each pass keeps only one fault active.
  const FaultCase cases[] = {{FaultKind::StatusFF, kResultStatusFF},
                             {FaultKind::StatusFE, kResultStatusFE},
                             {FaultKind::WriteFailure, kResultWriteFailed},
                             {FaultKind::Silence, kResultNoResponse}};
  for (const FaultCase& c : cases) {
    emulator->ClearFaults();
    emulator->InjectFault({.kind = c.kind, .product = mouse, .command = kWriteMemory});
    const uint64_t mark = emulator->TrafficMark();
    EXPECT_EQ(WriteSix(), c.expected) << static_cast<int>(c.kind);
    const std::vector<uint8_t> sent = Commands(mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), kBegin);
    // Whatever the step's fault, the sequence is still closed with End.
    EXPECT_EQ(sent.back(), kEnd) << static_cast<int>(c.kind);
  }
}

TEST_P(SequenceOnEmulator, AFailedBeginIsClosedAndNothingElseIsSent) {
  // When Begin fails, the step never runs, yet End still goes out.
  emulator->InjectFault({.kind = FaultKind::StatusFF, .product = mouse, .command = kBegin});
  const uint64_t mark = emulator->TrafficMark();
  EXPECT_EQ(WriteSix(), kResultStatusFF);
  EXPECT_EQ(Commands(mark), (std::vector<uint8_t>{kBegin, kEnd}));
}

// Begin and the write succeed here, so End's status is what the sequence returns.
TEST_P(SequenceOnEmulator, AFailedEndIsTheResult) {
  emulator->InjectFault({.kind = FaultKind::StatusFE, .product = mouse, .command = kEnd});
  EXPECT_EQ(WriteSix(), kResultStatusFE);
}

TEST_P(SequenceOnEmulator, AnUnpluggedLinkEndsTheSequenceWithoutAHang) {
  emulator->InjectFault({.kind = FaultKind::Unplug, .product = mouse, .command = kWriteMemory});
  // The call has to return a failure rather than block.
  EXPECT_NE(WriteSix(), kResultSuccess);
  // Later sequences on the dead link fail at once.
  EXPECT_NE(WriteSix(), kResultSuccess);
}

TEST_P(SequenceOnEmulator, AClosedChannelSendsNothing) {
  channel->CloseAll();
  const uint64_t mark = emulator->TrafficMark();
  // With the channel closed, the result is no response and the mouse sees no traffic at all.
  EXPECT_EQ(WriteSix(), kResultNoResponse);
  EXPECT_TRUE(emulator->CommandCodes(mark, mouse).empty());
}

// The name generator gives the two runs the suffixes Cable and Receiver.
INSTANTIATE_TEST_SUITE_P(Links, SequenceOnEmulator, ::testing::Values(Link::Cable, Link::Receiver),
                         [](const auto& param) { return param.param == Link::Cable ? "Cable" : "Receiver"; });

TEST(SequenceThroughTheReceiver, ASilentMouseStopsTheSequenceBeforeBegin) {
  auto emulator = std::make_shared<emu::Emulator>();
  // The mouse is reachable only through the receiver, and LinkReceiver(mouse, false) takes it
  // offline.
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Receiver);
  CDeviceChannel channel(emulator);
  ASSERT_TRUE(channel.OpenInterface(ChannelSide::Receiver, emulator->CommandPath(mouse, Link::Receiver)));
  channel.SetMode(kModeReceiver);
  emulator->LinkReceiver(mouse, false);
  const uint64_t mark = emulator->TrafficMark();
  // The step would succeed, but the failed online check ends the sequence with no response before
  // Begin.
  EXPECT_EQ(RunCommandSequence(channel, {[](CDeviceChannel&) { return kResultSuccess; }}), kResultNoResponse);
  // Only online checks may appear; Begin must not reach the mouse.
  for (uint8_t code : emulator->CommandCodes(mark, mouse)) EXPECT_EQ(code, kOnline);
}

}  // namespace
}  // namespace ririr
