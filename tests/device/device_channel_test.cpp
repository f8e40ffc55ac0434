/*
 * Drives CDeviceChannel against FakeHidBackend interfaces whose responders script every reply, and
 * checks the frames written and the results returned. A transfer is split into ChunkSize frames,
 * 56 bytes by cable and 24 through the receiver, each carrying its checksum. Each reply is matched
 * by code, and its status is mapped to a result. The fixture's two interfaces both answer from one
 * MemoryDevice, and a test must call OpenInterface before SetMode picks the side in use. Other
 * cases cover argument checks made before any I/O, light frames, logging and closing from another
 * thread.
 */
#include "device/device_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_hid_backend.h"
#include "support/log_capture.h"

namespace ririr {
namespace {

using testing::FakeHidBackend;
using testing::FakeInterface;
using testing::LogCapture;
using testing::Report;
using testing::ReplyTo;

constexpr const char* kWiredPath = "/dev/hidraw1#vid_3a7e&pid_4b5a&mi_01&col04";
constexpr const char* kReceiverPath = "/dev/hidraw2#vid_3a7e&pid_4b5b&mi_01&col04";

// A device memory behind the fake interface: reads answer from `memory`,
// writes store into it, everything else is acknowledged.
struct MemoryDevice {
  // 0x10000 bytes cover the whole 16-bit offset space, so any accepted transfer indexes inside it.
  std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000, 0);

  std::vector<Report> Answer(const Report& frame) {
    const uint8_t code = FrameCode(frame.data());
    const size_t length = FrameLength(frame.data());
    const size_t offset = FrameOffset(frame.data());
    if (code == kCmdWriteMemory || code == kCmdWriteKeyTable || code == kCmdWriteMacros ||
        code == kCmdWriteShoot) {
      // A write stores length payload bytes starting at the frame's offset.
      for (size_t i = 0; i < length; ++i) memory[offset + i] = FramePayload(frame.data())[i];
      return {ReplyTo(frame)};
    }
    if (code == kCmdReadMemory || code == kCmdReadInfo || code == kCmdReadKeyTable ||
        code == kCmdReadStatus || code == kCmdReadTable) {
      // A read answers with length bytes copied from memory at the frame's offset.
      return {ReplyTo(frame, 0, std::vector<uint8_t>(memory.begin() + static_cast<long>(offset),
                                                    memory.begin() + static_cast<long>(offset + length)))};
    }
    // The 0xFF in the first payload byte is what IsOnline reads as linked, as the online-check
    // cases show.
    if (code == kCmdOnlineCheck) return {ReplyTo(frame, 0, {0xFF})};
    return {ReplyTo(frame)};
  }
};

struct FrameSummary {
  uint8_t code;
  uint8_t length;
  uint16_t offset;
  bool operator==(const FrameSummary&) const = default;
};

std::vector<FrameSummary> Summaries(const std::vector<Report>& frames) {
  std::vector<FrameSummary> out;
  for (const Report& f : frames) {
    out.push_back({FrameCode(f.data()), FrameLength(f.data()), FrameOffset(f.data())});
  }
  return out;
}

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wired = backend->Add(kWiredPath);
    receiver = backend->Add(kReceiverPath);
    // Both interfaces answer from the same memory, so the cable and the receiver see one state.
    for (auto* device : {&wired, &receiver}) {
      (*device)->responder = [this](const Report& frame) { return memory.Answer(frame); };
    }
  }

  void OpenCable() {
    ASSERT_TRUE(channel.OpenInterface(ChannelSide::Wired, kWiredPath));
    channel.SetMode(kModeCable);
  }
  void OpenReceiver() {
    ASSERT_TRUE(channel.OpenInterface(ChannelSide::Receiver, kReceiverPath));
    channel.SetMode(kModeReceiver);
  }

  std::shared_ptr<FakeHidBackend> backend = std::make_shared<FakeHidBackend>();
  std::shared_ptr<FakeInterface> wired;
  std::shared_ptr<FakeInterface> receiver;
  MemoryDevice memory;
  // Declared after backend, so backend is already built when it is passed to the channel.
  CDeviceChannel channel{backend};
};

TEST(CommandFrame, ChecksumOfAnEmptyPayloadIsTheHeaderSum) {
  const CommandFrame frame = MakeCommandFrame(0x05, 0x18, 0x1234);
  // With no payload, the checksum is the sum of bytes 3 to 6: 0x05 + 0x18 + 0x34 + 0x12 = 0x63.
  EXPECT_EQ(CommandChecksum(frame), 0x05 + 0x18 + 0x34 + 0x12);
  EXPECT_EQ(FrameChecksum(frame), 0x05 + 0x18 + 0x34 + 0x12);
  EXPECT_EQ(frame[kFrameReportIdByte], 0x04);
  EXPECT_EQ(FrameStatus(frame), 0x00);
}

TEST(CommandFrame, ChecksumCoversBytesThreeToSixtyThreeAndWraps) {
  std::vector<uint8_t> payload(56, 0xFF);
  const CommandFrame frame = MakeCommandFrame(0x06, 56, 0xFFFF, payload.data());
  // The sum is 6 + 56 + 255 + 255 + 56 × 255 = 14852, taken as 16 bits.
  const uint32_t sum = 0x06 + 56 + 0xFF + 0xFF + 56 * 0xFF;
  EXPECT_EQ(CommandChecksum(frame), static_cast<uint16_t>(sum));
}

TEST_F(ChannelTest, ConstructionDefaults) {
  EXPECT_FALSE(channel.Opened());
  EXPECT_FALSE(channel.Wireless());
  // Before any SetMode, the chunk size is 24 and both data lengths are 512.
  EXPECT_EQ(channel.ChunkSize(), 24);
  EXPECT_EQ(channel.DataLength(), 512);
  EXPECT_EQ(channel.DataLength2(), 512);
}

TEST_F(ChannelTest, SetModeSwitchesInterfaceAndChunkSize) {
  channel.SetMode(kModeReceiver);
  EXPECT_TRUE(channel.Wireless());
  EXPECT_EQ(channel.ChunkSize(), 24);
  // Only kModeReceiver picks the receiver; modes 0, 1 and 3 all use the cable side with 56-byte
  // chunks.
  for (int mode : {0, 1, 3}) {
    channel.SetMode(mode);
    EXPECT_FALSE(channel.Wireless()) << mode;
    EXPECT_EQ(channel.ChunkSize(), 56) << mode;
  }
}

TEST_F(ChannelTest, OpenedFollowsTheInterfaceInUse) {
  ASSERT_TRUE(channel.OpenInterface(ChannelSide::Wired, kWiredPath));
  channel.SetMode(kModeCable);
  EXPECT_TRUE(channel.Opened());
  channel.SetMode(kModeReceiver);  // receiver side not open
  // Opened reports the side the mode selects, not whether any side is open.
  EXPECT_FALSE(channel.Opened());
  ASSERT_TRUE(channel.OpenInterface(ChannelSide::Receiver, kReceiverPath));
  EXPECT_TRUE(channel.Opened());
  channel.CloseInterface(ChannelSide::Receiver);
  EXPECT_FALSE(channel.Opened());
  // A path the backend never added fails to open.
  EXPECT_FALSE(channel.OpenInterface(ChannelSide::Wired, "/dev/hidraw9#vid_0000"));
}

TEST_F(ChannelTest, ClosedChannelReturnsZeroAndWritesNothing) {
  // On a closed channel, commands return NoResponse, leave the channel not busy and write nothing.
  EXPECT_EQ(channel.CmdBegin(), kResultNoResponse);
  uint8_t info[kDeviceInfoSize] = {};
  EXPECT_EQ(channel.CmdReadInfo(info), kResultNoResponse);
  EXPECT_FALSE(channel.Busy());
  EXPECT_TRUE(wired->Written().empty());
  EXPECT_TRUE(receiver->Written().empty());
}

TEST_F(ChannelTest, SetDataLengthRefusesMoreThan512) {
  EXPECT_EQ(channel.SetDataLength(33), 1);
  // 513 is refused and the earlier length of 33 stays in force.
  EXPECT_EQ(channel.SetDataLength(513), 0);
  EXPECT_EQ(channel.DataLength(), 33);
  EXPECT_EQ(channel.SetDataLength(512), 1);
  EXPECT_EQ(channel.DataLength(), 512);
}

TEST_F(ChannelTest, ChunkedTransfersByCableAndThroughTheReceiver) {
  struct Case {
    bool viaReceiver;
    uint16_t offset;
    size_t length;
    std::vector<FrameSummary> frames;
  };
  // 66 bytes go as 56 and 10 by cable, or as 24, 24 and 18 through the receiver. 71 bytes from 384
  // go as 24, 24 and 23 at offsets 384, 408 and 432. Exactly 56 bytes is one frame, and a zero
  // length sends nothing.
  const Case cases[] = {
      {false, 0, 66, {{0x06, 56, 0}, {0x06, 10, 56}}},
      {true, 0, 66, {{0x06, 24, 0}, {0x06, 24, 24}, {0x06, 18, 48}}},
      {true, 384, 71, {{0x06, 24, 384}, {0x06, 24, 408}, {0x06, 23, 432}}},
      {false, 100, 56, {{0x06, 56, 100}}},
      {false, 7, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    auto& device = c.viaReceiver ? receiver : wired;
    // A fresh channel for each case keeps an earlier mode from carrying over.
    CDeviceChannel fresh(backend);
    ASSERT_TRUE(fresh.OpenInterface(c.viaReceiver ? ChannelSide::Receiver : ChannelSide::Wired,
                                    c.viaReceiver ? kReceiverPath : kWiredPath));
    fresh.SetMode(c.viaReceiver ? kModeReceiver : kModeCable);
    const size_t before = device->Written().size();
    std::vector<uint8_t> data(c.length);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
    EXPECT_EQ(fresh.CmdWriteMemory(c.offset, data.data(), data.size()), kResultSuccess);
    auto written = device->Written();
    // Frames written by earlier cases are dropped, so only this case's frames are summarised.
    written.erase(written.begin(), written.begin() + static_cast<long>(before));
    EXPECT_EQ(Summaries(written), c.frames);
    for (const Report& frame : written) EXPECT_EQ(CommandChecksum(frame.data()), FrameChecksum(frame.data()));

    std::vector<uint8_t> back(c.length, 0xEE);
    // Reading back through MemoryDevice must return the written bytes.
    EXPECT_EQ(fresh.CmdReadMemory(c.offset, back.data(), back.size()), kResultSuccess);
    EXPECT_EQ(back, data);
  }
}

TEST_F(ChannelTest, ReadInfoGathersThirtyFourBytes) {
  OpenReceiver();
  // The 34 info bytes come through the receiver as 24 and then 10.
  for (int i = 0; i < 34; ++i) memory.memory[static_cast<size_t>(i)] = static_cast<uint8_t>(0xA0 + i);
  uint8_t info[kDeviceInfoSize] = {};
  ASSERT_EQ(channel.CmdReadInfo(info), kResultSuccess);
  EXPECT_EQ(info[0], 0xA0);
  EXPECT_EQ(info[33], 0xA0 + 33);
  EXPECT_EQ(Summaries(receiver->Written()),
            (std::vector<FrameSummary>{{0x03, 24, 0}, {0x03, 10, 24}}));
}

TEST_F(ChannelTest, ReadInfoKeepsTheOldBlockWhenAChunkFails) {
  OpenCable();
  wired->responder = [](const Report& frame) { return std::vector<Report>{ReplyTo(frame, 0xFE)}; };
  uint8_t info[kDeviceInfoSize];
  std::fill(std::begin(info), std::end(info), 0x5A);
  EXPECT_EQ(channel.CmdReadInfo(info), kResultStatusFE);
  // Every chunk fails with status FE and the caller's buffer stays untouched, so the data is only
  // copied out once all chunks succeed.
  for (uint8_t b : info) EXPECT_EQ(b, 0x5A);
}

TEST_F(ChannelTest, StatusBytesMapToResultsAndStopTheSequence) {
  struct Case {
    uint8_t status;
    int result;
    size_t frames;  // frames sent for a 3-chunk write before it stops
  };
  // Statuses 0 and 1 count as success; FF and FE stop after the first of the three frames that 150
  // bytes need by cable (56, 56 and 38).
  const Case cases[] = {{0x00, kResultSuccess, 3}, {0x01, kResultSuccess, 3},
                        {0xFF, kResultStatusFF, 1}, {0xFE, kResultStatusFE, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    // Each case gets its own interface, so Written counts only that case's frames.
    auto device = backend->Add("/dev/hidraw4#vid_3a7e&pid_2c17&mi_01&col04");
    device->responder = [&c](const Report& frame) { return std::vector<Report>{ReplyTo(frame, c.status)}; };
    CDeviceChannel pad(backend);
    ASSERT_TRUE(pad.OpenInterface(ChannelSide::Wired, "/dev/hidraw4#vid_3a7e&pid_2c17&mi_01&col04"));
    pad.SetMode(kModeCable);
    std::vector<uint8_t> data(150, 1);
    EXPECT_EQ(pad.CmdWriteMemory(0, data.data(), data.size()), c.result);
    EXPECT_EQ(device->Written().size(), c.frames);
  }
}

TEST_F(ChannelTest, ForeignCodeOnceIsSkippedTwiceIsNoResponse) {
  OpenCable();
  int foreignReplies = 1;
  // Replies with the foreign code 0x07 come ahead of the true reply: one is skipped, but two end
  // the exchange with NoResponse.
  wired->responder = [&](const Report& frame) {
    std::vector<Report> out;
    for (int i = 0; i < foreignReplies; ++i) {
      Report foreign = frame;
      foreign[kFrameCodeByte] = 0x07;
      out.push_back(ReplyTo(foreign));
    }
    out.push_back(ReplyTo(frame));
    return out;
  };
  EXPECT_EQ(channel.CmdBegin(), kResultSuccess);

  foreignReplies = 2;
  EXPECT_EQ(channel.CmdBegin(), kResultNoResponse);
}

TEST_F(ChannelTest, OnlineCheckCodeAnswersMeanSilenceOnlyThroughTheReceiver) {
  // Both replies carry the online-check code with a first payload byte of 0.
  auto answerWithAA = [](const Report& frame) {
    Report aa = frame;
    aa[3] = kCmdOnlineCheck;
    return std::vector<Report>{ReplyTo(aa, 0, {0x00}), ReplyTo(aa, 0, {0x00})};
  };
  receiver->responder = answerWithAA;
  OpenReceiver();
  // Through the receiver, these answers mean the device is silent.
  EXPECT_EQ(channel.CmdBegin(), kResultReceiverSilent);

  wired->responder = answerWithAA;
  CDeviceChannel cable(backend);
  ASSERT_TRUE(cable.OpenInterface(ChannelSide::Wired, kWiredPath));
  cable.SetMode(kModeCable);
  EXPECT_EQ(cable.CmdBegin(), kResultNoResponse);  // not matched, and not taken as silence
}

TEST_F(ChannelTest, WriteFailureAndVanishedDevice) {
  OpenCable();
  // failWrites makes the write fail, and setting gone under the interface's mutex makes the next
  // write fail too.
  wired->failWrites = true;
  EXPECT_EQ(channel.CmdBegin(), kResultWriteFailed);
  wired->failWrites = false;
  wired->responder = nullptr;
  {
    std::lock_guard lock(wired->mutex);
    wired->gone = true;
  }
  EXPECT_EQ(channel.CmdEnd(), kResultWriteFailed);
}

TEST_F(ChannelTest, KeyTableRefusesOtherTablesAndShortBuffersWithoutIo) {
  OpenCable();
  std::vector<uint8_t> table(512, 0x10);
  // A table index other than 0, a length other than 512 and a read buffer of 100 bytes are all
  // refused before any frame is written.
  EXPECT_EQ(channel.CmdWriteKeyTable(1, table.data(), table.size()), kResultInvalidArgument);
  EXPECT_EQ(channel.CmdWriteKeyTable(0, table.data(), 511), kResultInvalidArgument);
  std::vector<uint8_t> small(100);
  EXPECT_EQ(channel.CmdReadKeyTable(small.data(), small.size()), kResultInvalidArgument);
  EXPECT_TRUE(wired->Written().empty());

  ASSERT_EQ(channel.SetDataLength(33), 1);
  EXPECT_EQ(channel.CmdWriteKeyTable(0, table.data(), table.size()), kResultSuccess);
  // After SetDataLength(33), the key-table write sends only one frame of 33 bytes.
  EXPECT_EQ(Summaries(wired->Written()), (std::vector<FrameSummary>{{0x09, 33, 0}}));
  uint8_t led[11];
  EXPECT_EQ(channel.CmdReadTable(led, sizeof led), kResultSuccess);
  // The 11-byte table read goes out as a single frame with code 0x1B.
  EXPECT_EQ(Summaries(wired->Written()).back(), (FrameSummary{0x1B, 11, 0}));
}

TEST_F(ChannelTest, TransfersPastTheOffsetSpaceAreRefusedWithoutIo) {
  OpenCable();
  std::vector<uint8_t> data(64, 1);
  // 0xFFF0 + 17 and 0xFFC1 + 64 both end at 0x10001. 200 × 512 lies past the space. 57 bytes
  // exceed one status frame's payload.
  EXPECT_EQ(channel.CmdWriteMemory(0xFFF0, data.data(), 17), kResultInvalidArgument);
  EXPECT_EQ(channel.CmdReadMemory(0xFFC1, data.data(), 64), kResultInvalidArgument);
  EXPECT_EQ(channel.CmdWriteLightTable(200, 512, data.data(), 10), kResultInvalidArgument);
  EXPECT_EQ(channel.CmdReadStatus(0, data.data(), 57), kResultInvalidArgument);
  EXPECT_TRUE(wired->Written().empty());
  // 0xFFF0 + 16 ends exactly at 0x10000, so the last byte written is 0xFFFF and the transfer is
  // allowed.
  EXPECT_EQ(channel.CmdWriteMemory(0xFFF0, data.data(), 16), kResultSuccess);  // ends at 0xFFFF
}

TEST_F(ChannelTest, LightFrameOf170ZonesGoesOutInTenCableChunks) {
  OpenCable();
  std::vector<uint8_t> frame(510);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(channel.CmdLightFrame(frame.data(), frame.size()), kResultSuccess);
  const auto written = wired->Written();
  ASSERT_EQ(written.size(), 10u);
  for (size_t k = 0; k < 10; ++k) {
    EXPECT_EQ(written[k][3], 0x12);
    // 510 bytes are nine frames of 56 and a last frame of 6.
    EXPECT_EQ(written[k][4], k < 9 ? 56 : 6);
    EXPECT_EQ(written[k][5] | (written[k][6] << 8), 56 * k);
    // The first payload byte of chunk k is source byte 56k, which also shows the chunk came from
    // the right place.
    EXPECT_EQ(written[k][8], static_cast<uint8_t>(56 * k));
  }
}

TEST_F(ChannelTest, LightFrameIsQuietAndTakesWhateverReplyComes) {
  OpenCable();
  LogCapture log;
  wired->responder = [](const Report& frame) {
    Report other = frame;
    other[kFrameCodeByte] = 0x05;  // a stale reply to something else is simply consumed
    return std::vector<Report>{ReplyTo(other)};
  };
  std::vector<uint8_t> frame(45, 9);
  EXPECT_EQ(channel.CmdLightFrame(frame.data(), frame.size()), kResultSuccess);
  // A light frame logs nothing.
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ChannelTest, LightChunksAreDroppedWhileALoggedExchangeRuns) {
  OpenCable();
  LogCapture log;
  std::vector<uint8_t> lights(112, 3);
  int lightResult = 99;
  bool once = true;
  // The responder calls back into the channel while Begin is waiting for its reply.
  wired->responder = [&](const Report& frame) {
    // While the Begin exchange is under way, the light path tries to send.
    if (FrameCode(frame.data()) == kCmdBegin && once) {
      once = false;
      lightResult = channel.CmdLightFrame(lights.data(), lights.size());
    }
    return memory.Answer(frame);
  };
  EXPECT_EQ(channel.CmdBegin(), kResultSuccess);
  EXPECT_EQ(lightResult, kResultSuccess);  // dropped chunks count as sent
  // Only the Begin frame reached the wire; the light frame's 112 bytes, two cable chunks, were
  // dropped.
  EXPECT_EQ(Summaries(wired->Written()), (std::vector<FrameSummary>{{0x01, 0, 0}}));
  // One log line for each of the two dropped chunks.
  EXPECT_EQ(log.Count("放弃灯光数据"), 2);
}

TEST_F(ChannelTest, ShootWritesAlwaysUse56ByteFrames) {
  OpenReceiver();
  std::vector<uint8_t> shoot(130, 0x42);
  // Even through the receiver, 130 bytes go as 56, 56 and 18.
  EXPECT_EQ(channel.CmdWriteShoot(shoot.data(), shoot.size()), kResultSuccess);
  EXPECT_EQ(Summaries(receiver->Written()),
            (std::vector<FrameSummary>{{0x17, 56, 0}, {0x17, 56, 56}, {0x17, 18, 112}}));
}

TEST_F(ChannelTest, WriteLightTableUsesBaseTimesStridePlusChunk) {
  OpenReceiver();
  std::vector<uint8_t> colours(60, 0x11);
  // The first offset is base times stride, 2 × 512 = 1024. The 60 bytes then go in receiver chunks
  // of 24, 24 and 12, at 1024, 1048 and 1072.
  EXPECT_EQ(channel.CmdWriteLightTable(2, 512, colours.data(), colours.size()), kResultSuccess);
  EXPECT_EQ(Summaries(receiver->Written()),
            (std::vector<FrameSummary>{{0x0B, 24, 1024}, {0x0B, 24, 1048}, {0x0B, 12, 1072}}));
}

TEST_F(ChannelTest, ReadStatusIsOneFrame) {
  OpenCable();
  memory.memory[0] = 87;
  memory.memory[1] = 2;
  uint8_t status[6] = {};
  EXPECT_EQ(channel.CmdReadStatus(0, status, sizeof status), kResultSuccess);
  EXPECT_EQ(status[0], 87);
  EXPECT_EQ(status[1], 2);
  // The 6-byte status read is a single frame with code 0x1A.
  EXPECT_EQ(Summaries(wired->Written()), (std::vector<FrameSummary>{{0x1A, 6, 0}}));
}

TEST_F(ChannelTest, OnlineCheckOnlyThroughTheReceiver) {
  OpenCable();
  // By cable, IsOnline answers true without sending anything.
  EXPECT_TRUE(channel.IsOnline());
  EXPECT_TRUE(wired->Written().empty());

  struct Case {
    uint8_t status;
    uint8_t byte8;
    bool online;
  };
  // Status 0 or 1 with a 0xFF byte means online; a 0 byte, or status FF or FE, means offline.
  const Case cases[] = {{0x00, 0xFF, true}, {0x00, 0x00, false}, {0xFF, 0xFF, false},
                        {0xFE, 0xFF, false}, {0x01, 0xFF, true}};
  OpenReceiver();
  for (const Case& c : cases) {
    receiver->responder = [&c](const Report& frame) {
      return std::vector<Report>{ReplyTo(frame, c.status, {c.byte8})};
    };
    EXPECT_EQ(channel.IsOnline(), c.online) << int(c.status) << " " << int(c.byte8);
  }
  // The check is sent as an 0xAA frame with no length or offset.
  EXPECT_EQ(Summaries(receiver->Written()).front(), (FrameSummary{0xAA, 0, 0}));
}

TEST_F(ChannelTest, LoggedExchangeWritesCommandAndReplyLines) {
  OpenCable();
  LogCapture log;
  ASSERT_EQ(channel.CmdBegin(), kResultSuccess);
  const std::vector<std::string> lines = log.Lines();
  // Six lines: a label and two lines of 32 bytes for the command, then a label and two lines of 32
  // bytes for the reply.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "命令");
  EXPECT_EQ(lines[1],
            "04 01 00 01   00 00 00 00   00 00 00 00   00 00 00 00  00 00 00 00  00 00 00 00  "
            "00 00 00 00  00 00 00 00");
  const std::string zeros =
      "00 00 00 00   00 00 00 00   00 00 00 00   00 00 00 00  00 00 00 00  00 00 00 00  "
      "00 00 00 00  00 00 00 00";
  EXPECT_EQ(lines[2], zeros);
  EXPECT_EQ(lines[3], "返回");
  EXPECT_EQ(lines[4].substr(0, 11), "04 01 00 01");
  EXPECT_EQ(lines[5], zeros);
}

TEST_F(ChannelTest, ShortRepliesArePaddedWithZeros) {
  OpenCable();
  wired->responder = [](const Report& frame) {
    Report reply = ReplyTo(frame, 0, std::vector<uint8_t>(56, 0x77));
    // Cutting the reply to 12 bytes leaves four payload bytes; the channel fills the rest of the
    // frame with zeros.
    reply.resize(12);  // the device sent only four data bytes
    return std::vector<Report>{reply};
  };
  uint8_t info[kDeviceInfoSize];
  ASSERT_EQ(channel.CmdReadInfo(info), kResultSuccess);
  EXPECT_EQ(info[3], 0x77);
  EXPECT_EQ(info[4], 0x00);
  EXPECT_EQ(info[33], 0x00);
}

TEST_F(ChannelTest, ZeroLengthTransfersStillNeedAnOpenChannel) {
  uint8_t byte = 0;
  // A zero length still needs an open channel; once open, it succeeds without writing a frame.
  EXPECT_EQ(channel.CmdReadMemory(0, &byte, 0), kResultNoResponse);
  EXPECT_EQ(channel.CmdWriteMemory(0, &byte, 0), kResultNoResponse);
  EXPECT_EQ(channel.CmdLightFrame(&byte, 0), kResultNoResponse);
  OpenCable();
  EXPECT_EQ(channel.CmdReadMemory(0, &byte, 0), kResultSuccess);
  EXPECT_EQ(channel.CmdLightFrame(&byte, 0), kResultSuccess);
  EXPECT_TRUE(wired->Written().empty());
}

TEST_F(ChannelTest, CloseFromAnotherThreadEndsAWaitingExchange) {
  OpenReceiver();
  receiver->responder = nullptr;  // the device never answers
  auto exchange = std::async(std::launch::async, [this] {
    const auto start = std::chrono::steady_clock::now();
    const int result = channel.CmdBegin();
    return std::make_pair(result, std::chrono::steady_clock::now() - start);
  });
  // Wait until the frame is out, so the exchange is blocked in its read.
  for (int i = 0; i < 2000 && receiver->Written().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  channel.CloseInterface(ChannelSide::Receiver);
  ASSERT_EQ(exchange.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto [result, elapsed] = exchange.get();
  EXPECT_EQ(result, kResultNoResponse);
  // Far inside the receiver's 5000 ms time limit: the close woke the read.
  EXPECT_LT(elapsed, std::chrono::milliseconds(kReceiverTimeoutMs / 2));
  EXPECT_FALSE(channel.Opened());
  EXPECT_EQ(channel.CmdBegin(), kResultNoResponse);
}

}  // namespace
}  // namespace ririr
