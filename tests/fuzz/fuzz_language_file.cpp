// Language files and the language list are read from the program folder but
// may be edited by users: any bytes must parse or be refused cleanly.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/language_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  (void)ririr::ParseLanguageConfig(text);
  (void)ririr::ParseLanguageFile(text);
  return 0;
}
