#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/unique_fd.h"

namespace ririr {
namespace {

std::mutex& HookMutex() {
  static std::mutex mutex;
  return mutex;
}

AtomicWriteHook& InstalledHook() {
  static AtomicWriteHook hook;
  return hook;
}

bool PassesHook(AtomicWriteStage stage, const std::string& path) {
  AtomicWriteHook hook;
  {
    std::lock_guard lock(HookMutex());
    hook = InstalledHook();
  }
  return !hook || hook(stage, path);
}

bool WriteAll(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr std::string_view kTemporaryInfix = ".tmp.";
constexpr size_t kTemporarySuffixLength = 6;  // the XXXXXX that mkostemp fills in

bool IsTemporarySuffixChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Whether `entry` is named like a temporary file of the target `name`:
// the name, ".tmp." and six letters or digits, as mkostemp makes them.
bool IsTemporaryNameOf(std::string_view entry, std::string_view name) {
  if (entry.size() != name.size() + kTemporaryInfix.size() + kTemporarySuffixLength) return false;
  if (entry.substr(0, name.size()) != name || entry.substr(name.size(), kTemporaryInfix.size()) != kTemporaryInfix) {
    return false;
  }
  for (const char c : entry.substr(name.size() + kTemporaryInfix.size())) {
    if (!IsTemporarySuffixChar(c)) return false;
  }
  return true;
}

// Removes the temporary files of the target `name` in `folder` that a write
// killed half-way (a crash, a power cut, SIGKILL) left behind: regular files
// of this user not modified for kStaleTemporarySeconds. A writer that is
// still busy touches its temporary within that time, so a concurrent save of
// the same file keeps its own. Best effort: whatever cannot be read or removed
// stays.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
  const UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd) return;
  // The listing gets a descriptor of its own; closedir closes it.
  const int listFd = ::dup(folderFd.Get());
  if (listFd < 0) return;
  DIR* listing = ::fdopendir(listFd);
  if (listing == nullptr) {
    ::close(listFd);
    return;
  }
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const uid_t self = ::geteuid();
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(listing)) {
    if (!IsTemporaryNameOf(entry->d_name, name)) continue;
    struct stat info {};
    if (::fstatat(folderFd.Get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != self) continue;
    if (now.tv_sec - info.st_mtim.tv_sec < kStaleTemporarySeconds) continue;
    stale.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  for (const std::string& entry : stale) ::unlinkat(folderFd.Get(), entry.c_str(), 0);
}

// Makes the rename itself durable.
void SyncFolder(const std::string& folder) {
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.Get());
}

}  // namespace

AtomicWriteHook SetAtomicWriteHookForTesting(AtomicWriteHook hook) {
  std::lock_guard lock(HookMutex());
  return std::exchange(InstalledHook(), std::move(hook));
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
  if (path.empty() || path.back() == '/') return false;
  std::string temporary = path + ".tmp.XXXXXX";
  std::vector<char> pattern(temporary.begin(), temporary.end());
  pattern.push_back('\0');
  UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd) return false;
  temporary.assign(pattern.data());

  struct stat existing {};
  const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
  bool ok = ::fchmod(fd.Get(), mode) == 0 && WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0;
  // A failing close may mean the data did not reach the file.
  ok = fd.Close() == 0 && ok;
  ok = ok && PassesHook(AtomicWriteStage::kTemporaryWritten, path);
  ok = ok && PassesHook(AtomicWriteStage::kBeforeRename, path);
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  const std::string folder = FolderOf(path);
  RemoveStaleTemporaries(folder, NameOf(path));
  SyncFolder(folder);
  return true;
}

}  // namespace ririr
