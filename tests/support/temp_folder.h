// Test helpers: a private temporary folder removed afterwards, and an
// environment variable changed for the scope of a test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ririr::testing {

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern is copied into a writable,
    // NUL-terminated buffer instead of being passed from the std::string.
    std::string pattern = (std::filesystem::temp_directory_path() / "ririr-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // When mkdtemp fails, path_ stays empty: Path() then returns "" and the destructor removes
    // nothing.
    if (::mkdtemp(buffer.data()) != nullptr) path_ = std::string(buffer.data()) + "/";
  }
  ~TempFolder() {
    std::error_code ignored;
    // The error_code overload keeps remove_all from throwing out of a destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // With a trailing "/".
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // old_ stays empty when the variable was unset, so the destructor can tell "unset" from "set
    // to an empty value" and restore the right one.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace ririr::testing
