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

// Byte positions of the frame header.
inline constexpr size_t kFrameReportIdByte = 0;
inline constexpr size_t kFrameChecksumByte = 1;  // 16-bit LE, bytes 1..2
inline constexpr size_t kFrameCodeByte = 3;
inline constexpr size_t kFrameLengthByte = 4;
inline constexpr size_t kFrameOffsetByte = 5;  // 16-bit LE, bytes 5..6
inline constexpr size_t kFrameStatusByte = 7;
// The checksum covers every byte from the command code to the end.
inline constexpr size_t kFrameChecksumFirstByte = kFrameCodeByte;

static_assert(kCommandFrameSize == 64);
static_assert(kCommandPayloadOffset == 8);
static_assert(kCommandMaxPayload == 56);
static_assert(kFrameReportIdByte == 0 && kFrameChecksumByte == 1 && kFrameCodeByte == 3 &&
              kFrameLengthByte == 4 && kFrameOffsetByte == 5 && kFrameStatusByte == 7);
static_assert(kFrameChecksumByte + 2 == kFrameCodeByte && kFrameOffsetByte + 2 == kFrameStatusByte &&
              kFrameStatusByte + 1 == kCommandPayloadOffset);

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

inline constexpr uint8_t kStatusOk = 0x00;
inline constexpr uint8_t kStatusFailFF = 0xFF;
inline constexpr uint8_t kStatusFailFE = 0xFE;

// First payload byte of the answer to the online check: the device behind
// the receiver is in reach.
inline constexpr uint8_t kOnlinePresent = 0xFF;

// Information block (command 0x03) bytes that the host interprets.
inline constexpr size_t kInfoKeySlots = 5;
inline constexpr size_t kInfoMacroUnits = 6;   // macro capacity in units of 128 bytes
inline constexpr size_t kInfoSensorCode = 9;   // 16-bit LE
inline constexpr size_t kInfoDpiStep = 11;
inline constexpr size_t kInfoMaxUnit = 12;     // 16-bit LE
inline constexpr size_t kInfoMinDpi = 14;      // 16-bit LE

// Sum of bytes 3..63 as unsigned bytes, truncated to 16 bits.
uint16_t CommandChecksum(const uint8_t* frame64);
inline uint16_t CommandChecksum(const CommandFrame& frame) { return CommandChecksum(frame.data()); }

// Builds a command frame: report ID, code, length, offset, payload (length
// bytes copied from payload, nothing when payload is null), checksum.
CommandFrame MakeCommandFrame(uint8_t code, uint8_t length, uint16_t offset,
                              const uint8_t* payload = nullptr);

// Recomputes and stores bytes 1..2.
void StoreChecksum(CommandFrame& frame);

// Header fields of a frame of kCommandFrameSize bytes.
inline uint16_t FrameChecksum(const uint8_t* frame) {  // as stored; CommandChecksum computes it
  return static_cast<uint16_t>(frame[kFrameChecksumByte] | (frame[kFrameChecksumByte + 1] << 8));
}
inline uint8_t FrameCode(const uint8_t* frame) { return frame[kFrameCodeByte]; }
inline uint8_t FrameLength(const uint8_t* frame) { return frame[kFrameLengthByte]; }
inline uint16_t FrameOffset(const uint8_t* frame) {
  return static_cast<uint16_t>(frame[kFrameOffsetByte] | (frame[kFrameOffsetByte + 1] << 8));
}
inline uint8_t FrameStatus(const uint8_t* frame) { return frame[kFrameStatusByte]; }
inline const uint8_t* FramePayload(const uint8_t* frame) { return frame + kCommandPayloadOffset; }

inline uint16_t FrameChecksum(const CommandFrame& frame) { return FrameChecksum(frame.data()); }
inline uint8_t FrameCode(const CommandFrame& frame) { return FrameCode(frame.data()); }
inline uint8_t FrameLength(const CommandFrame& frame) { return FrameLength(frame.data()); }
inline uint16_t FrameOffset(const CommandFrame& frame) { return FrameOffset(frame.data()); }
inline uint8_t FrameStatus(const CommandFrame& frame) { return FrameStatus(frame.data()); }
inline const uint8_t* FramePayload(const CommandFrame& frame) { return FramePayload(frame.data()); }
inline uint8_t* FramePayload(CommandFrame& frame) { return frame.data() + kCommandPayloadOffset; }

inline void SetFrameOffset(CommandFrame& frame, uint16_t offset) {
  frame[kFrameOffsetByte] = static_cast<uint8_t>(offset & 0xFF);
  frame[kFrameOffsetByte + 1] = static_cast<uint8_t>(offset >> 8);
}

// Builds the response to `request`: report ID, `code`, the request's length
// and offset, `status`, up to kCommandMaxPayload bytes of `payload`
// (nothing when null), checksum.
CommandFrame MakeResponseFrame(const CommandFrame& request, uint8_t code, uint8_t status,
                               const uint8_t* payload = nullptr, size_t length = 0);

}  // namespace ririr
