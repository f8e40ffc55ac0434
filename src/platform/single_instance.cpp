#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/debug_log.h"

namespace ririr {

namespace {

// A folder (not a link) of the user's that nobody else may write to.
bool IsPrivateFolder(const std::string& folder, uid_t uid) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string CSingleInstance::RuntimeLockFolder() {
  const uid_t uid = ::getuid();
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    std::string folder(runtime);
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (IsPrivateFolder(folder, uid)) return folder + "/";
    DebugLogF("single instance: %s is not a private folder of the user; not used for the lock", runtime);
  }
  // The fallback lives in a shared folder: refuse one that someone else made
  // (or a link), so that another user cannot hold our lock.
  const std::string folder = "/tmp/ririr-" + std::to_string(uid);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  if (!IsPrivateFolder(folder, uid)) return {};
  return folder + "/";
}

CSingleInstance::CSingleInstance(std::string_view name, std::string folder) {
  if (folder.empty()) folder = RuntimeLockFolder();
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  std::string fileName(name);
  for (char& c : fileName) {
    if (c == '/') c = '_';
  }
  if (folder.empty() || fileName.empty()) {
    problem_ = "no private folder for the lock file";
    DebugLogF("single instance: %s", problem_.c_str());
    return;
  }
  path_ = folder + fileName + ".lock";
  fd_.Reset(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  if (!fd_) {
    // ELOOP: a link in place of the file, which is never followed.
    problem_ = "cannot open the lock file " + path_ + ": " + std::strerror(errno);
    DebugLogF("single instance: %s", problem_.c_str());
    return;
  }
  struct stat info {};
  if (::fstat(fd_.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
    problem_ = "the lock file " + path_ + " is not a file of the user's";
    DebugLogF("single instance: %s", problem_.c_str());
    fd_.Reset();
    return;
  }
  int result;
  do {
    result = ::flock(fd_.Get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    first_ = errno != EWOULDBLOCK;
    if (first_) {
      problem_ = "cannot lock " + path_ + ": " + std::strerror(errno);
      DebugLogF("single instance: %s", problem_.c_str());
    }
    fd_.Reset();
  }
}

// Closing the descriptor (fd_ goes with the object) releases the lock. The
// file stays: removing it would let a starting instance lock a file that is
// already unlinked.
CSingleInstance::~CSingleInstance() = default;

}  // namespace ririr
