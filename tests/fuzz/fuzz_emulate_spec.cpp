// The emulated product list comes from the command line or RIRIR_EMULATE:
// any text must parse or be refused with a reason, never crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/emulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<ririr::emu::Emulator::SpecItem> items;
  std::string error;
  const bool parsed = ririr::emu::Emulator::ParseSpec(text, items, &error);
  // A refused list always says why; an accepted one names at least one product.
  if (parsed == error.empty() && (parsed ? !items.empty() : true)) return 0;
  __builtin_trap();
}
