// Makes sure only one instance of the program runs for a user: a lock file
// named after the instance name, held with flock for the life of the object.
// The lock goes away with the process however it ends, so a crash never
// leaves a stale lock behind.
#pragma once

#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace ririr {

// The program's single-instance name (the application name with one more "e").
inline constexpr std::string_view kSingleInstanceName = "Ririr ezudorore";

class CSingleInstance {
 public:
  // Takes the lock "<folder>/<name>.lock". An empty folder means
  // RuntimeLockFolder(). When the lock file cannot be created at all the
  // object counts as the first instance (the start goes on) and says so in
  // the debug log.
  explicit CSingleInstance(std::string_view name = kSingleInstanceName, std::string folder = {});
  ~CSingleInstance();
  CSingleInstance(const CSingleInstance&) = delete;
  CSingleInstance& operator=(const CSingleInstance&) = delete;

  // False when another holder (this process or another) has the lock.
  bool IsFirstInstance() const { return first_; }
  // Whether this object holds the lock file (false when it could not be made).
  bool HoldsLock() const { return fd_.IsValid(); }
  const std::string& LockPath() const { return path_; }

  // $XDG_RUNTIME_DIR when set and absolute, else "/tmp/ririr-<uid>/"
  // (created with mode 0700 and used only when it belongs to the user).
  // With a trailing "/"; empty when no usable folder exists.
  static std::string RuntimeLockFolder();

 private:
  std::string path_;
  UniqueFd fd_;
  bool first_ = true;
};

}  // namespace ririr
