// Report descriptors come from the device: any bytes must parse or be
// refused without reading out of bounds, and decoding any input report
// against what was parsed must stay in bounds too.
#include <cstddef>
#include <cstdint>

#include "hid/hid_report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte splits the input into a descriptor and a report.
  if (size < 1) return 0;
  const size_t split = size > 1 ? data[0] % size : 0;
  const uint8_t* descriptor = data + 1;
  const size_t descriptorSize = split > 0 ? split - 1 : size - 1;
  ririr::HidDescriptorInfo info;
  if (!ririr::ParseReportDescriptor(descriptor, descriptorSize, info)) return 0;
  const uint8_t* report = data + 1 + descriptorSize;
  const size_t reportSize = size - 1 - descriptorSize;
  for (const auto& collection : info.collections) {
    (void)ririr::ExtractInputUsages(collection, report, reportSize);
  }
  return 0;
}
