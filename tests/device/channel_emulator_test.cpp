// The command channel against the emulated products: real frames on the
// emulated wire, the device's answers, and the host's result for every
// fault the emulator can inject.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "device/device_channel.h"
#include "emulator/emulator.h"

namespace ririr {
namespace {

using emu::Attachment;
using emu::FaultKind;
using emu::FaultSpec;
using emu::Link;
using emu::MemoryRegion;
using emu::ProductKind;

// The header fields of a frame sent to the device: code at byte 3, length at byte 4 and a
// little-endian offset at bytes 5 and 6; the defaulted == lets whole vectors be compared.
struct SentFrame {
  uint8_t code;
  uint8_t length;
  uint16_t offset;
  bool operator==(const SentFrame&) const = default;
};

class ChannelOnEmulator : public ::testing::Test {
 protected:
  // Opens a channel on a product's command collection by cable or receiver.
  std::unique_ptr<CDeviceChannel> Connect(int product, Link link) {
    // The channel is given the emulator as its backend, so its frames travel on the emulated wire.
    auto channel = std::make_unique<CDeviceChannel>(emulator);
    const bool receiver = link == Link::Receiver;
    EXPECT_TRUE(channel->OpenInterface(receiver ? ChannelSide::Receiver : ChannelSide::Wired,
                                       emulator->CommandPath(product, link)));
    // SetMode, called after opening, picks the side the commands use and with it the chunk size:
    // 24 bytes through the receiver and 56 by cable.
    channel->SetMode(receiver ? kModeReceiver : kModeCable);
    return channel;
  }

  // Keeps only frames that were sent to the device, were not output reports and are at least 7
  // bytes long; for example, bytes 0x18 and 0x00 at positions 5 and 6 give offset 24.
  std::vector<SentFrame> Sent(uint64_t mark) const {
    std::vector<SentFrame> out;
    for (const auto& record : emulator->Traffic(mark)) {
      if (!record.toDevice || record.outputReport || record.bytes.size() < 7) continue;
      out.push_back({record.bytes[3], record.bytes[4],
                     static_cast<uint16_t>(record.bytes[5] | (record.bytes[6] << 8))});
    }
    return out;
  }

  // Each test gets a fresh emulator; InjectedFaultsGiveTheirResults replaces it for every case.
  std::shared_ptr<emu::Emulator> emulator = std::make_shared<emu::Emulator>();
};

TEST_F(ChannelOnEmulator, MouseReadySequenceThroughTheReceiver) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Receiver);
  auto channel = Connect(mouse, Link::Receiver);
  // The mark is taken after Connect, so the opening's traffic is left out of Sent.
  const uint64_t mark = emulator->TrafficMark();

  ASSERT_TRUE(channel->IsOnline());
  ASSERT_EQ(channel->CmdBegin(), kResultSuccess);
  uint8_t info[kDeviceInfoSize] = {};
  ASSERT_EQ(channel->CmdReadInfo(info), kResultSuccess);
  EXPECT_EQ(info[kInfoKeySlots], 11);  // the mouse's key slots
  // With 11 slots at 3 bytes each, the key table is 33 bytes, which the receiver's 24-byte chunks
  // split into 24 and 9.
  ASSERT_EQ(channel->SetDataLength(3 * info[kInfoKeySlots]), 1);
  std::vector<uint8_t> keys(512);
  ASSERT_EQ(channel->CmdReadKeyTable(keys.data(), keys.size()), kResultSuccess);
  ASSERT_EQ(channel->CmdEnd(), kResultSuccess);

  // The expected order is: online check 0xAA, Begin, the 34 info bytes as 24 and 10, the 33
  // key-table bytes as 24 and 9, and finally End.
  EXPECT_EQ(Sent(mark), (std::vector<SentFrame>{{0xAA, 0, 0},
                                                {0x01, 0, 0},
                                                {0x03, 24, 0},
                                                {0x03, 10, 24},
                                                {0x07, 24, 0},
                                                {0x07, 9, 24},
                                                {0x02, 0, 0}}));
  // The factory assignment of the first button.
  EXPECT_EQ(keys[0], 0x10);
  EXPECT_EQ(keys[1], 0x01);
  EXPECT_EQ(keys[2], 0x00);
}

TEST_F(ChannelOnEmulator, OneFirmwareStateReachableByCableAndReceiver) {
  const int keyboard = emulator->AddProduct(ProductKind::Keyboard, Attachment::Both);
  auto cable = Connect(keyboard, Link::Cable);
  auto receiver = Connect(keyboard, Link::Receiver);
  std::vector<uint8_t> table(512);
  // The pattern i * 13 mod 256 makes a chunk written at the wrong offset show up in the
  // comparison.
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 13);
  ASSERT_EQ(cable->CmdBegin(), kResultSuccess);
  ASSERT_EQ(cable->CmdWriteKeyTable(0, table.data(), table.size()), kResultSuccess);
  ASSERT_EQ(cable->CmdEnd(), kResultSuccess);

  std::vector<uint8_t> back(512);
  ASSERT_EQ(receiver->CmdBegin(), kResultSuccess);
  ASSERT_EQ(receiver->CmdReadKeyTable(back.data(), back.size()), kResultSuccess);
  ASSERT_EQ(receiver->CmdEnd(), kResultSuccess);
  EXPECT_EQ(back, table);
  // A write by cable and a read through the receiver reach the same emulated memory.
  EXPECT_EQ(emulator->ReadMemory(keyboard, MemoryRegion::KeyTable, 0, 512), table);
}

TEST_F(ChannelOnEmulator, UnlinkedReceiverMeansOfflineAndSilent) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Receiver);
  auto channel = Connect(mouse, Link::Receiver);
  emulator->LinkReceiver(mouse, false);
  EXPECT_FALSE(channel->IsOnline());
  // A receiver with no link gives ReceiverSilent, not NoResponse, and the result goes back to
  // Success once the link returns.
  EXPECT_EQ(channel->CmdBegin(), kResultReceiverSilent);
  emulator->LinkReceiver(mouse, true);
  EXPECT_TRUE(channel->IsOnline());
  EXPECT_EQ(channel->CmdBegin(), kResultSuccess);
}

TEST_F(ChannelOnEmulator, InjectedFaultsGiveTheirResults) {
  struct Case {
    const char* name;
    FaultKind kind;
    int result;
  };
  // Faults that do not wait for a time limit.
  const Case cases[] = {
      {"status FF", FaultKind::StatusFF, kResultStatusFF},
      {"status FE", FaultKind::StatusFE, kResultStatusFE},
      {"write failure", FaultKind::WriteFailure, kResultWriteFailed},
      {"stale reply first", FaultKind::StaleReply, kResultSuccess},
      {"corrupt reply checksum", FaultKind::CorruptChecksum, kResultSuccess},
      {"unplugged after the frame", FaultKind::Unplug, kResultNoResponse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh emulator for each case keeps earlier faults and hit counts from carrying over.
    auto fresh = std::make_shared<emu::Emulator>();
    emulator = fresh;
    const int pad = emulator->AddProduct(ProductKind::MousePad);
    auto channel = Connect(pad, Link::Cable);
    FaultSpec fault;
    fault.kind = c.kind;
    fault.command = kCmdWriteMemory;
    // 120 bytes by cable go out as 56, 56 and 8, so skipping one frame puts the fault on the
    // middle frame of three.
    fault.skip = 1;  // the second frame of the write
    const int id = emulator->InjectFault(fault);
    std::vector<uint8_t> block(120, 7);
    const uint64_t mark = emulator->TrafficMark();
    EXPECT_EQ(channel->CmdWriteMemory(0, block.data(), block.size()), c.result);
    EXPECT_EQ(emulator->FaultHits(id), 1);
    // A failure stops the transfer at the faulty frame.
    const size_t frames = emulator->CommandCodes(mark).size();
    // A success sends all three frames. WriteFailure records one frame, because the faulty write
    // never reaches the wire. The other failures stop after the faulty second frame. The stale
    // reply and the bad checksum still end in Success.
    EXPECT_EQ(frames, c.result == kResultSuccess ? 3u : (c.kind == FaultKind::WriteFailure ? 1u : 2u));
  }
}

TEST_F(ChannelOnEmulator, WrongEchoAndSilenceEndWithNoResponse) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse);
  auto channel = Connect(mouse, Link::Cable);
  FaultSpec fault;
  fault.command = kCmdBegin;
  fault.kind = FaultKind::WrongEcho;
  emulator->InjectFault(fault);
  EXPECT_EQ(channel->CmdBegin(), kResultNoResponse);  // one foreign reply, then nothing
  emulator->ClearFaults();
  fault.kind = FaultKind::Silence;
  emulator->InjectFault(fault);
  EXPECT_EQ(channel->CmdBegin(), kResultNoResponse);
  EXPECT_EQ(channel->CmdBegin(), kResultSuccess);  // the fault lasted one frame
}

TEST_F(ChannelOnEmulator, LateReplyIsSkippedByTheNextExchange) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse);
  auto channel = Connect(mouse, Link::Cable);
  FaultSpec fault;
  fault.kind = FaultKind::Latency;
  fault.command = kCmdReadStatus;
  // The delay is 200 ms longer than the cable time limit, so the status read times out before its
  // reply comes.
  fault.latency = std::chrono::milliseconds(kCableTimeoutMs + 200);
  emulator->InjectFault(fault);
  uint8_t status[6];
  EXPECT_EQ(channel->CmdReadStatus(0, status, sizeof status), kResultNoResponse);
  // The late status reply is now queued ahead of the answer to Begin.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(channel->CmdBegin(), kResultSuccess);
}

TEST_F(ChannelOnEmulator, UnplugEndsAWaitingExchangeAtOnce) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Receiver);
  auto channel = Connect(mouse, Link::Receiver);
  FaultSpec fault;
  fault.kind = FaultKind::Unplug;
  fault.command = kCmdReadInfo;
  emulator->InjectFault(fault);
  const auto start = std::chrono::steady_clock::now();
  uint8_t info[kDeviceInfoSize];
  EXPECT_EQ(channel->CmdReadInfo(info), kResultNoResponse);
  // Well inside the receiver's 5000 ms time limit: the read ended on the unplug.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
  // Once the receiver is unplugged, the next command cannot even be written.
  EXPECT_EQ(channel->CmdBegin(), kResultWriteFailed);
  EXPECT_FALSE(emulator->IsReceiverPlugged(mouse));
}

TEST_F(ChannelOnEmulator, LightFramesReachTheLiveFrameByCable) {
  const int keyboard = emulator->AddProduct(ProductKind::Keyboard);
  auto channel = Connect(keyboard, Link::Cable);
  std::vector<uint8_t> frame(510);
  // The pattern 255 - i mod 256 gives every byte a position-dependent value to compare.
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(255 - i % 256);
  const uint64_t mark = emulator->TrafficMark();
  ASSERT_EQ(channel->CmdLightFrame(frame.data(), frame.size()), kResultSuccess);
  // 510 bytes at 56 per cable frame make nine full frames and one of 6, which is ten light frames
  // in all.
  EXPECT_EQ(emulator->CommandCodes(mark), std::vector<uint8_t>(10, kCmdLightFrame));
  EXPECT_EQ(emulator->ReadMemory(keyboard, MemoryRegion::LiveFrame, 0, 510), frame);
}

TEST_F(ChannelOnEmulator, TwoIdenticalMiceKeepTheirOwnMemory) {
  const int first = emulator->AddProduct(ProductKind::Mouse);
  const int second = emulator->AddProduct(ProductKind::Mouse);
  // Identical products still get separate command paths, so the channel reaches only the second
  // one.
  ASSERT_NE(emulator->CommandPath(first, Link::Cable), emulator->CommandPath(second, Link::Cable));
  auto channel = Connect(second, Link::Cable);
  const std::vector<uint8_t> stage = {1, 0, 0x20, 0x03, 0x20, 0x03, 0xFF, 0, 0};
  ASSERT_EQ(channel->CmdWriteMemory(128 + 14, stage.data(), stage.size()), kResultSuccess);
  EXPECT_EQ(emulator->ReadMemory(second, MemoryRegion::Settings, 128 + 14, stage.size()), stage);
  // The first mouse's bytes at the same offset must differ, which proves the write reached only
  // the second mouse's memory.
  EXPECT_NE(emulator->ReadMemory(first, MemoryRegion::Settings, 128 + 14, stage.size()), stage);
}

// Light frames from another thread while the UI thread runs its commands:
// a light chunk never slips between a command and its reply, so every
// command gets its own answer at once.
TEST_F(ChannelOnEmulator, LightFramesFromAnotherThreadNeverTakeACommandsReply) {
  const int mouse = emulator->AddProduct(ProductKind::Mouse);
  // A 300 µs latency on every reply widens the gap between a command and its answer, so an
  // interleaved light chunk would show up.
  emulator->SetLatency(mouse, std::chrono::microseconds(300));
  auto channel = Connect(mouse, Link::Cable);
  std::atomic<bool> done{false};
  std::thread lights([&] {
    const std::vector<uint8_t> frame(45, 0x40);
    while (!done.load()) channel->CmdLightFrame(frame.data(), frame.size());
  });
  int failures = 0;
  for (int i = 0; i < 300; ++i) {
    uint8_t info[kDeviceInfoSize] = {};
    // A failing result, or a key-slot count other than 11, counts as a reply taken by the wrong
    // exchange.
    if (channel->CmdReadInfo(info) != kResultSuccess || info[kInfoKeySlots] != 11) ++failures;
  }
  // The flag is cleared and the thread joined before the check, so nothing is still using the
  // channel.
  done.store(true);
  lights.join();
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace ririr
