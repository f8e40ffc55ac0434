#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/debug_log.h"

namespace ririr {

std::string CSingleInstance::RuntimeLockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    std::string folder(runtime);
    if (folder.back() != '/') folder.push_back('/');
    return folder;
  }
  // The fallback lives in a shared folder: refuse one that someone else made
  // (or a link), so that another user cannot hold our lock.
  const uid_t uid = ::getuid();
  const std::string folder = "/tmp/ririr-" + std::to_string(uid);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid) return {};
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
    DebugLog("single instance: no folder for the lock file; starting without the check");
    return;
  }
  path_ = folder + fileName + ".lock";
  fd_.Reset(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd_) {
    DebugLogF("single instance: cannot open %s (errno %d); starting without the check", path_.c_str(), errno);
    return;
  }
  int result;
  do {
    result = ::flock(fd_.Get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    first_ = errno != EWOULDBLOCK;
    if (first_) DebugLogF("single instance: cannot lock %s (errno %d); starting without the check", path_.c_str(), errno);
    fd_.Reset();
  }
}

// Closing the descriptor (fd_ goes with the object) releases the lock. The
// file stays: removing it would let a starting instance lock a file that is
// already unlinked.
CSingleInstance::~CSingleInstance() = default;

}  // namespace ririr
