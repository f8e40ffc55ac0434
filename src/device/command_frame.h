// The 64-byte command frame of the products' command collection:
//   [0] report ID 0x04, [1..2] checksum LE (sum of bytes 3..63), [3] command
//   code, [4] payload length, [5..6] memory offset LE, [7] 0 in commands and
//   the status in responses, [8..63] payload.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ririr {

inline constexpr size_t kCommandFrameSize = 64;
inline constexpr size_t kCommandPayloadOffset = 8;
inline constexpr size_t kCommandMaxPayload = kCommandFrameSize - kCommandPayloadOffset;  // 56
inline constexpr uint8_t kCommandReportId = 0x04;

using CommandFrame = std::array<uint8_t, kCommandFrameSize>;

enum CommandCode : uint8_t {
  kCmdBegin = 0x01,
  kCmdEnd = 0x02,
  kCmdReadInfo = 0x03,
  kCmdReadMemory = 0x05,
  kCmdWriteMemory = 0x06,
  kCmdReadKeyTable = 0x07,
  kCmdWriteKeyTable = 0x09,
  kCmdWriteLightTable = 0x0B,
  kCmdLightFrame = 0x12,
  kCmdWriteMacros = 0x15,
  kCmdWriteShoot = 0x17,
  kCmdReadStatus = 0x1A,
  kCmdReadTable = 0x1B,
  kCmdLightControl = 0x1C,
  kCmdOnlineCheck = 0xAA,
};

inline constexpr uint8_t kStatusFailFF = 0xFF;
inline constexpr uint8_t kStatusFailFE = 0xFE;

// Sum of bytes 3..63 as unsigned bytes, truncated to 16 bits.
uint16_t CommandChecksum(const uint8_t* frame64);
inline uint16_t CommandChecksum(const CommandFrame& frame) { return CommandChecksum(frame.data()); }

// Builds a command frame: report ID, code, length, offset, payload (length
// bytes copied from payload, nothing when payload is null), checksum.
CommandFrame MakeCommandFrame(uint8_t code, uint8_t length, uint16_t offset,
                              const uint8_t* payload = nullptr);

// Recomputes and stores bytes 1..2.
void StoreChecksum(CommandFrame& frame);

inline uint16_t FrameOffset(const CommandFrame& frame) {
  return static_cast<uint16_t>(frame[5] | (frame[6] << 8));
}

}  // namespace ririr
