/*
 * Checks the command-frame helpers against fixed wire positions: report id at byte 0, a
 * little-endian checksum at bytes 1 and 2, code at byte 3, length at byte 4, a little-endian
 * offset at bytes 5 and 6, status at byte 7 and the payload after that. The pointer and array
 * overloads of each accessor must agree. SetFrameOffset may change only bytes 5 and 6.
 * MakeResponseFrame copies the request's length and offset and adds code, status and at most
 * kCommandMaxPayload payload bytes, with zeros after them.
 */
#include "device/command_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace ririr {
namespace {

TEST(CommandFrameLayout, AccessorsReadTheHeaderBytesAtTheirWirePositions) {
  CommandFrame frame{};
  // Byte i holds 0x10 + i, so each accessor's value names the byte it read: a code of 0x13 means
  // byte 3.
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(0x10 + i);
  const uint8_t* raw = frame.data();

  EXPECT_EQ(FrameChecksum(frame), 0x1211);  // little-endian bytes 1..2
  EXPECT_EQ(FrameCode(frame), 0x13);
  EXPECT_EQ(FrameLength(frame), 0x14);
  EXPECT_EQ(FrameOffset(frame), 0x1615);  // little-endian bytes 5..6
  EXPECT_EQ(FrameStatus(frame), 0x17);
  EXPECT_EQ(FramePayload(frame)[0], 0x18);
  // The last payload byte is frame byte 63, so the payload runs to the end of the 64-byte frame.
  EXPECT_EQ(FramePayload(frame)[kCommandMaxPayload - 1], 0x10 + 63);

  EXPECT_EQ(FrameChecksum(raw), FrameChecksum(frame));
  EXPECT_EQ(FrameCode(raw), FrameCode(frame));
  EXPECT_EQ(FrameLength(raw), FrameLength(frame));
  EXPECT_EQ(FrameOffset(raw), FrameOffset(frame));
  EXPECT_EQ(FrameStatus(raw), FrameStatus(frame));
  EXPECT_EQ(FramePayload(raw), FramePayload(frame));
}

TEST(CommandFrameLayout, SetFrameOffsetStoresLittleEndianAndTouchesNothingElse) {
  CommandFrame frame{};
  frame.fill(0xEE);
  SetFrameOffset(frame, 0xA1B2);
  for (size_t i = 0; i < frame.size(); ++i) {
    // 0xA1B2 is stored low byte first: 0xB2 at byte 5 and 0xA1 at byte 6, with every other byte
    // left at 0xEE.
    const uint8_t expected = i == 5 ? 0xB2 : i == 6 ? 0xA1 : 0xEE;
    EXPECT_EQ(frame[i], expected) << "byte " << i;
  }
}

TEST(CommandFrameLayout, ResponseRepeatsLengthAndOffsetAndCarriesCodeStatusAndPayload) {
  const std::vector<uint8_t> data(kCommandMaxPayload + 8, 0x5C);
  struct Case {
    const char* what;
    uint8_t code;
    uint8_t status;
    const uint8_t* payload;
    size_t length;
    size_t copied;
  };
  const Case cases[] = {
      {"no payload", kCmdBegin, kStatusOk, nullptr, 0, 0},
      {"null payload with a length", kCmdReadInfo, kStatusFailFF, nullptr, 5, 0},
      {"three bytes", kCmdOnlineCheck, kStatusOk, data.data(), 3, 3},
      {"more than a frame holds", kCmdReadMemory, kStatusFailFE, data.data(), data.size(), kCommandMaxPayload},
  };
  const CommandFrame request = MakeCommandFrame(kCmdReadMemory, 0x21, 0x0345);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandFrame reply = MakeResponseFrame(request, c.code, c.status, c.payload, c.length);
    EXPECT_EQ(reply[0], kCommandReportId);
    EXPECT_EQ(reply[3], c.code);
    EXPECT_EQ(reply[4], 0x21);
    EXPECT_EQ(reply[5], 0x45);
    EXPECT_EQ(reply[6], 0x03);
    EXPECT_EQ(reply[7], c.status);
    EXPECT_EQ(FrameChecksum(reply), CommandChecksum(reply));
    for (size_t i = 0; i < kCommandMaxPayload; ++i) {
      // Payload bytes past the copied count must be zero.
      EXPECT_EQ(reply[kCommandPayloadOffset + i], i < c.copied ? 0x5C : 0x00) << "payload byte " << i;
    }
  }
}

}  // namespace
}  // namespace ririr
