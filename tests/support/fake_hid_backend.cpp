/*
 * Builds a device reply to a command frame. It copies the command's bytes from the code byte up to
 * the status byte, then sets the status and the payload, and stores a checksum.
 */
#include "support/fake_hid_backend.h"

#include "device/command_frame.h"

namespace ririr::testing {

Report ReplyTo(const Report& command, uint8_t status, const std::vector<uint8_t>& data) {
  CommandFrame frame{};
  frame[kFrameReportIdByte] = kCommandReportId;
  for (size_t i = kFrameCodeByte; i < kFrameStatusByte && i < command.size(); ++i) frame[i] = command[i];
  frame[kFrameStatusByte] = status;
  for (size_t i = 0; i < data.size() && i + kCommandPayloadOffset < frame.size(); ++i) {
    frame[kCommandPayloadOffset + i] = data[i];
  }
  StoreChecksum(frame);
  return Report(frame.begin(), frame.end());
}

}  // namespace ririr::testing
