// The update service's replies come from the network: whatever bytes arrive
// must be read without a crash, an exception or a hang, and must give one of
// the three answers with a status that matches it. A download address is
// only ever offered for opening when it is a web address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/update_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  for (const ririr::UpdateModelEntry& entry : ririr::UpdateModels()) {
    for (int32_t version : {0x0105, 2302, -1}) {
      ririr::UpdateModelEntry row = entry;
      row.version = version;
      const ririr::UpdateInfo info = ririr::ParseUpdateReply(reply, row);
      using R = ririr::UpdateRowResult;
      using S = ririr::UpdateStatus;
      const bool consistent = (info.result == R::kNewer && info.status == S::kNeedUpdate) ||
                              (info.result == R::kSame && info.status == S::kUpToDate) ||
                              (info.result == R::kNoInformation && info.status == S::kNoInformation &&
                               info.offeredText.empty() && info.downloadUrl.empty());
      if (!consistent) std::abort();
      const std::string openable = info.OpenableDownloadUrl();
      if (!openable.empty() && openable != info.downloadUrl) std::abort();
      if (!openable.empty() && openable.find(' ') != std::string::npos) std::abort();
    }
  }
  return 0;
}
