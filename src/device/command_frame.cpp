/*
 * Builds and checksums the 64-byte command frames. Each builder zeroes a frame, fills the header
 * and payload, then calls StoreChecksum last, because the checksum covers bytes 3..63 and any
 * later change would leave it stale.
 */
#include "device/command_frame.h"

#include <algorithm>
#include <cstring>

namespace ririr {

uint16_t CommandChecksum(const uint8_t* frame64) {
  uint32_t sum = 0;
  // The sum runs in 32 bits and is truncated to 16. Even 61 bytes of 0xFF sum to only 15555, which
  // fits.
  for (size_t i = kFrameChecksumFirstByte; i < kCommandFrameSize; ++i) sum += frame64[i];
  return static_cast<uint16_t>(sum);
}

void StoreChecksum(CommandFrame& frame) {
  const uint16_t sum = CommandChecksum(frame);
  // The checksum is stored low byte first, matching FrameChecksum.
  frame[kFrameChecksumByte] = static_cast<uint8_t>(sum & 0xFF);
  frame[kFrameChecksumByte + 1] = static_cast<uint8_t>(sum >> 8);
}

CommandFrame MakeCommandFrame(uint8_t code, uint8_t length, uint16_t offset, const uint8_t* payload) {
  CommandFrame frame{};
  frame[kFrameReportIdByte] = kCommandReportId;
  frame[kFrameCodeByte] = code;
  frame[kFrameLengthByte] = length;
  SetFrameOffset(frame, offset);
  if (payload != nullptr) {
    // The length byte is stored as given, but at most 56 payload bytes are copied, so a length
    // above 56 cannot write past the frame.
    const size_t n = length < kCommandMaxPayload ? length : kCommandMaxPayload;
    std::memcpy(FramePayload(frame), payload, n);
  }
  StoreChecksum(frame);
  return frame;
}

CommandFrame MakeResponseFrame(const CommandFrame& request, uint8_t code, uint8_t status,
                               const uint8_t* payload, size_t length) {
  CommandFrame frame{};
  frame[kFrameReportIdByte] = kCommandReportId;
  frame[kFrameCodeByte] = code;
  // The response echoes the request's length and offset, whatever payload length it actually
  // carries.
  frame[kFrameLengthByte] = FrameLength(request);
  SetFrameOffset(frame, FrameOffset(request));
  frame[kFrameStatusByte] = status;
  if (payload != nullptr) std::memcpy(FramePayload(frame), payload, std::min(length, kCommandMaxPayload));
  StoreChecksum(frame);
  return frame;
}

}  // namespace ririr
