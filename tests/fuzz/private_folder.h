// A private folder for fuzz targets that go through files: memory-backed
// when possible (every save is flushed, which would otherwise dominate the
// run time), removed when the process ends.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace ririr::fuzz {

// "<base>/ririr-fuzz-<name>-XXXXXX/", made once per process; empty when it
// cannot be made. The string is never destroyed, so the exit handler can
// still use it.
inline const std::string& PrivateFolder(const char* name) {
  static const std::string* const folder = [name] {
    std::error_code ignored;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ignored)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / (std::string("ririr-fuzz-") + name + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) return new std::string();
    auto* made = new std::string(std::string(buffer.data()) + "/");
    std::atexit([] {
      std::error_code ignoredAtExit;
      std::filesystem::remove_all(*folder, ignoredAtExit);
    });
    return made;
  }();
  return *folder;
}

// Empties the folder between inputs.
inline void ClearPrivateFolder(const std::string& folder) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

}  // namespace ririr::fuzz
