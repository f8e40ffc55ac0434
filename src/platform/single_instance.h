// Makes sure only one instance of the program runs for a user where there is
// no session bus to hold the instance's name: a lock file named after the
// instance name, held with flock for the life of the object, in a folder
// that only the user can write to. The lock goes away with the process
// however it ends, so a crash never leaves a stale lock behind.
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
  // RuntimeLockFolder(). When the lock cannot be taken for another reason
  // than a holder (no usable folder, a link or something else in place of
  // the file) the object counts as the first instance, so that the start
  // goes on, and Problem() says why the check could not be made.
  explicit CSingleInstance(std::string_view name = kSingleInstanceName, std::string folder = {});
  ~CSingleInstance();
  CSingleInstance(const CSingleInstance&) = delete;
  CSingleInstance& operator=(const CSingleInstance&) = delete;

  // False when another holder (this process or another) has the lock.
  bool IsFirstInstance() const { return first_; }
  // Whether this object holds the lock file (false when it could not be made).
  bool HoldsLock() const { return fd_.IsValid(); }
  const std::string& LockPath() const { return path_; }
  // Why the check could not be made; empty when it was.
  const std::string& Problem() const { return problem_; }

  // $XDG_RUNTIME_DIR when set, absolute and private, else
  // "/tmp/ririr-<uid>/" (created with mode 0700). A folder is private when
  // it is a folder (not a link), belongs to the user and nobody else may
  // write to it. With a trailing "/"; empty when no usable folder exists.
  static std::string RuntimeLockFolder();

 private:
  std::string path_;
  UniqueFd fd_;
  bool first_ = true;
  std::string problem_;
};

}  // namespace ririr
