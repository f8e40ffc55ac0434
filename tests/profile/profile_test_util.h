// Helpers of the profile tests: files in a private folder and parsing text.
#pragma once

#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "profile/json_file.h"

namespace ririr::testing {

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
