// Helpers of the profile tests: files in a private folder and parsing text.
#pragma once

#include <json/json.h>

#include <filesystem>
#include <string>

#include "support/text_file.h"
#include "profile/json_file.h"

namespace ririr::testing {

inline bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

inline Json::Value Parse(const std::string& text) {
  Json::Value value;
  ParseJsonText(text, value);
  return value;
}

// Reads a file the test wrote or the code under test wrote.
inline Json::Value ReadBack(const std::string& path) { return Parse(ReadText(path)); }

}  // namespace ririr::testing
