#include "device/command_frame.h"

#include <cstring>

namespace ririr {

uint16_t CommandChecksum(const uint8_t* frame64) {
  uint32_t sum = 0;
  for (size_t i = 3; i < kCommandFrameSize; ++i) sum += frame64[i];
  return static_cast<uint16_t>(sum);
}

void StoreChecksum(CommandFrame& frame) {
  const uint16_t sum = CommandChecksum(frame);
  frame[1] = static_cast<uint8_t>(sum & 0xFF);
  frame[2] = static_cast<uint8_t>(sum >> 8);
}

CommandFrame MakeCommandFrame(uint8_t code, uint8_t length, uint16_t offset, const uint8_t* payload) {
  CommandFrame frame{};
  frame[0] = kCommandReportId;
  frame[3] = code;
  frame[4] = length;
  frame[5] = static_cast<uint8_t>(offset & 0xFF);
  frame[6] = static_cast<uint8_t>(offset >> 8);
  if (payload != nullptr) {
    const size_t n = length < kCommandMaxPayload ? length : kCommandMaxPayload;
    std::memcpy(frame.data() + kCommandPayloadOffset, payload, n);
  }
  StoreChecksum(frame);
  return frame;
}

}  // namespace ririr
