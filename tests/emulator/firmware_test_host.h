// A minimal host for the firmware tests: builds command frames, checks the
// form of every reply, and runs chunked transfers the way the command
// channel does (frame k at offset start + k * chunk).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "device/command_frame.h"
#include "emulator/emulated_firmware.h"

namespace ririr::emu::fwtest {

inline constexpr size_t kCable = 56;
inline constexpr size_t kReceiver = 24;

// True when the reply is a well-formed answer to the request: report ID 4,
// valid checksum, the request's code, length and offset repeated.
inline ::testing::AssertionResult IsAnswerTo(const Frame& request, const Frame& reply) {
  if (reply[kFrameReportIdByte] != kCommandReportId) {
    return ::testing::AssertionFailure() << "report ID " << int{reply[kFrameReportIdByte]};
  }
  if (FrameChecksum(reply) != CommandChecksum(reply)) return ::testing::AssertionFailure() << "bad checksum";
  for (size_t i = kFrameCodeByte; i < kFrameStatusByte; ++i) {
    if (reply[i] != request[i]) return ::testing::AssertionFailure() << "byte " << i << " not repeated";
  }
  return ::testing::AssertionSuccess();
}

// Sends one frame; fails the test when there is no well-formed answer and
// then returns an all-zero frame with status 0xEE.
inline Frame Send(EmulatedFirmware& firmware, const Frame& request) {
  const std::optional<Frame> reply = firmware.HandleCommand(request);
  if (!reply) {
    ADD_FAILURE() << "no reply to command " << int{FrameCode(request)};
    Frame none{};
    none[kFrameStatusByte] = 0xEE;
    return none;
  }
  EXPECT_TRUE(IsAnswerTo(request, *reply));
  return *reply;
}

inline Frame Command(EmulatedFirmware& firmware, uint8_t code, size_t length = 0, size_t offset = 0,
                     const uint8_t* payload = nullptr) {
  return Send(firmware, MakeCommandFrame(code, static_cast<uint8_t>(length), static_cast<uint16_t>(offset), payload));
}

inline uint8_t Status(EmulatedFirmware& firmware, uint8_t code, size_t length = 0, size_t offset = 0,
                      const uint8_t* payload = nullptr) {
  return FrameStatus(Command(firmware, code, length, offset, payload));
}

// Chunked read; nothing when any frame fails.
inline std::optional<std::vector<uint8_t>> Read(EmulatedFirmware& firmware, uint8_t code, size_t offset,
                                                size_t length, size_t chunk = kCable) {
  std::vector<uint8_t> bytes;
  for (size_t done = 0; done < length; done += chunk) {
    const size_t n = std::min(chunk, length - done);
    const Frame reply = Command(firmware, code, n, offset + done);
    if (FrameStatus(reply) != 0) return std::nullopt;
    bytes.insert(bytes.end(), reply.begin() + kCommandPayloadOffset,
                 reply.begin() + static_cast<std::ptrdiff_t>(kCommandPayloadOffset + n));
  }
  return bytes;
}

// Chunked write; the status of the first failing frame, else 0.
inline uint8_t Write(EmulatedFirmware& firmware, uint8_t code, size_t offset, const std::vector<uint8_t>& bytes,
                     size_t chunk = kCable) {
  for (size_t done = 0; done < bytes.size(); done += chunk) {
    const size_t n = std::min(chunk, bytes.size() - done);
    const uint8_t status = Status(firmware, code, n, offset + done, bytes.data() + done);
    if (status != 0) return status;
  }
  return 0;
}

// Begin, chunked write, End: the first non-zero status, else 0.
inline uint8_t WriteSession(EmulatedFirmware& firmware, uint8_t code, size_t offset,
                            const std::vector<uint8_t>& bytes, size_t chunk = kCable) {
  if (const uint8_t begin = Status(firmware, kCmdBegin); begin != 0) return begin;
  const uint8_t write = Write(firmware, code, offset, bytes, chunk);
  const uint8_t end = Status(firmware, kCmdEnd);
  return write != 0 ? write : end;
}

// A macro container with one record per entry of `eventCounts`; event i of
// a record is (delay i, type 0x8A, button i).
inline std::vector<uint8_t> Container(const std::vector<size_t>& eventCounts) {
  const size_t k = eventCounts.size();
  size_t length = 16 + 6 * k;
  for (size_t e : eventCounts) length += 4 * e;
  std::vector<uint8_t> bytes(length, 0);
  bytes[0] = 0xAA;
  bytes[1] = 0x55;
  bytes[2] = static_cast<uint8_t>(length & 0xFF);
  bytes[3] = static_cast<uint8_t>(length >> 8);
  bytes[4] = static_cast<uint8_t>(k & 0xFF);
  bytes[5] = static_cast<uint8_t>(k >> 8);
  size_t at = 16 + 2 * k;
  for (size_t r = 0; r < k; ++r) {
    bytes[16 + 2 * r] = static_cast<uint8_t>(at & 0xFF);
    bytes[17 + 2 * r] = static_cast<uint8_t>(at >> 8);
    bytes[at] = static_cast<uint8_t>(eventCounts[r] & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>(eventCounts[r] >> 8);
    at += 4;
    for (size_t i = 0; i < eventCounts[r]; ++i, at += 4) {
      bytes[at] = static_cast<uint8_t>(i);
      bytes[at + 2] = 0x8A;
      bytes[at + 3] = static_cast<uint8_t>(i);
    }
  }
  return bytes;
}

}  // namespace ririr::emu::fwtest
