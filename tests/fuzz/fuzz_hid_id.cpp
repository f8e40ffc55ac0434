// udev's HID_ID property ("0003:00003A7E:00004B5A") is read for every hid
// device on the machine: any value must be taken or refused cleanly.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/hidraw/hidraw_backend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  uint16_t vendor = 0;
  uint16_t product = 0;
  (void)ririr::ParseHidIdProperty(text, vendor, product);
  return 0;
}
