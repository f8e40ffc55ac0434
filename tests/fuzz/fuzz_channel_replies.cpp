// Replies come from the device: whatever it answers (any length, code,
// status or checksum), the command channel must return a result code and
// never write outside the caller's buffers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "device/device_channel.h"
#include "support/fake_hid_backend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using ririr::testing::Report;
  if (size < 1) return 0;
  auto backend = std::make_shared<ririr::testing::FakeHidBackend>();
  const char* path = "/dev/hidraw0#vid_3a7e&pid_6e02&mi_01&col04";
  auto device = backend->Add(path);
  // Each written frame is answered by the next two slices of the input (so
  // that a foreign first reply never leaves the channel waiting for its time
  // limit); once the input is used up the device is gone.
  size_t position = 1;
  auto* interface = device.get();
  device->responder = [&, interface](const Report&) {
    std::vector<Report> replies;
    for (int i = 0; i < 2 && position < size; ++i) {
      const size_t length = 1 + data[position] % 70;
      const size_t end = position + 1 + length < size ? position + 1 + length : size;
      replies.emplace_back(data + position + 1, data + end);
      position = end;
    }
    if (replies.size() < 2) {
      std::lock_guard lock(interface->mutex);
      interface->gone = true;
    }
    return replies;
  };
  ririr::CDeviceChannel channel(backend);
  channel.OpenInterface(ririr::ChannelSide::Receiver, path);
  channel.SetMode((data[0] & 1) ? ririr::kModeReceiver : ririr::kModeCable);
  channel.OpenInterface(ririr::ChannelSide::Wired, path);
  uint8_t info[ririr::kDeviceInfoSize];
  std::vector<uint8_t> memory(71);
  uint8_t status[6];
  channel.IsOnline();
  channel.CmdBegin();
  channel.CmdReadInfo(info);
  channel.CmdReadMemory(128, memory.data(), memory.size());
  channel.CmdReadStatus(0, status, sizeof status);
  channel.CmdEnd();
  return 0;
}
