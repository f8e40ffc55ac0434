// The settings file lives in the user's folder and may hold anything: the
// store must read it (or keep it aside) and write the language again
// without a crash, an exception or a hang, whatever bytes it finds.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/private_folder.h"
#include "platform/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = ririr::fuzz::PrivateFolder("settings");
  if (folder.empty()) return 0;
  const std::string path = folder + "settings.json";
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ririr::CSettingsStore store(path);
  std::string text;
  uint32_t number = 0;
  std::vector<uint8_t> bytes;
  (void)store.GetString("Software\\Ririr ezudoror", "Language", text);
  (void)store.GetDword("Software\\Ririr ezudoror", "Language", number);
  (void)store.GetBinary("Software\\Ririr ezudoror", "Language", bytes);
  (void)store.KeyExists("Software\\Ririr ezudoror");
  (void)store.SetString("Software\\Ririr ezudoror", "Language", "en");
  (void)store.GetString("Software\\Ririr ezudoror", "Language", text);
  ririr::fuzz::ClearPrivateFolder(folder);
  return 0;
}
