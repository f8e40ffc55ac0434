/*
 * Finds the folder of the program's shipped data and the user's data and config folders.
 * ProgramFolder checks the override stored under a mutex first, then RIRIR_PROGRAM_DIR, then
 * ProgramFolderForExecutable. The XDG-based folders fall back to paths below HomeFolder and are
 * created on each call. The helpers make sure every result ends in "/".
 */
#include "platform/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace ririr {
namespace {

constexpr std::string_view kAppFolderName = "Ririr ezudoror";
constexpr std::string_view kInstalledShareName = "../share/ririr-ezudoror";

std::mutex& OverrideMutex() {
  static std::mutex mutex;
  return mutex;
}

// Read and written only under OverrideMutex; empty means no override.
std::string& ProgramFolderOverride() {
  static std::string folder;
  return folder;
}

std::string WithSlash(std::string path) {
  // An empty path becomes "/", which is also what Normalize returns when no parts remain.
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// An XDG base folder from the environment; relative values are ignored as the
// base-directory rules require.
std::string XdgFolder(const char* variable, std::string_view fallbackBelowHome) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return WithSlash(value);
  return WithSlash(HomeFolder() + std::string(fallbackBelowHome));
}

// Removes "name/.." pairs and "." components so that an installed program's
// folder reads cleanly; the path is absolute.
std::string Normalize(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The loop runs once more with start equal to the size so the last part is taken; e.g.
  // "/opt/app/bin/../share/x/" keeps opt, app, share and x and gives "/opt/app/share/x/".
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      // A ".." above the root is dropped, as at "/".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto part : parts) {
    out.push_back('/');
    out.append(part);
  }
  return WithSlash(out);
}

}  // namespace

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return WithSlash(home);
  struct passwd entry {};
  struct passwd* found = nullptr;
  // A password entry that does not fit in 16 KiB makes getpwuid_r fail, and the "/tmp/" fallback
  // applies.
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return WithSlash(found->pw_dir);
  }
  return "/tmp/";
}

std::string ExecutableFolder() {
  std::vector<char> buffer(4096);
  // readlink adds no terminator, so the string is built from the returned count n.
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  std::string path(buffer.data(), static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // Keeps the trailing slash, e.g. "/usr/bin/ririr" gives "/usr/bin/".
  return path.substr(0, slash + 1);
}

void SetProgramFolderOverride(std::string folder) {
  std::lock_guard lock(OverrideMutex());
  ProgramFolderOverride() = folder.empty() ? std::string() : WithSlash(std::move(folder));
}

std::string ProgramFolder() {
  {
    std::lock_guard lock(OverrideMutex());
    // The value is copied out while the lock is still held.
    if (!ProgramFolderOverride().empty()) return ProgramFolderOverride();
  }
  const char* fromEnvironment = std::getenv("RIRIR_PROGRAM_DIR");
  if (fromEnvironment != nullptr && fromEnvironment[0] != '\0') return WithSlash(fromEnvironment);
  return ProgramFolderForExecutable(ExecutableFolder());
}

std::string ProgramFolderForExecutable(const std::string& exeFolder) {
  if (exeFolder.empty()) return "./";
  const std::string folder = WithSlash(exeFolder);
  // E.g. "/usr/bin/" without a skin folder gives Normalize("/usr/bin/../share/ririr-ezudoror"),
  // which is "/usr/share/ririr-ezudoror/".
  if (IsFolder(folder + "skin")) return folder;
  return Normalize(folder + std::string(kInstalledShareName));
}

std::string DefaultsFolder() { return ProgramFolder() + "DefaultData/"; }

std::string UserDataFolder() {
  std::string folder = XdgFolder("XDG_DATA_HOME", ".local/share") + std::string(kAppFolderName) + "/";
  CreateFolders(folder);
  return folder;
}

std::string DeviceDataFolder(std::string_view kind) {
  // Refusing "/", "." and ".." keeps the result exactly one level below the user data folder.
  if (kind.empty() || kind.find('/') != std::string_view::npos || kind == "." || kind == "..") return {};
  std::string folder = UserDataFolder() + std::string(kind) + "/";
  CreateFolders(folder);
  return folder;
}

std::string ConfigFolder() {
  std::string folder = XdgFolder("XDG_CONFIG_HOME", ".config") + std::string(kAppFolderName) + "/";
  CreateFolders(folder);
  return folder;
}

std::string NativePath(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

bool CreateFolders(const std::string& path) {
  if (path.empty()) return false;
  if (IsFolder(path)) return true;
  // Create each missing component from the top; a component that another
  // process creates meanwhile is fine.
  size_t pos = path[0] == '/' ? 1 : 0;
  // pos skips a leading "/" so the root is never created. For "/a/b/" the prefixes are "/a",
  // "/a/b" and, on the last round, "/a/b/".
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    const std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && !IsFolder(prefix)) {
      // EEXIST covers a component another process created meanwhile; the 0700 mode is further
      // reduced by the umask.
      if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    pos = slash + 1;
  }
  // A component that exists as a plain file also passes the EEXIST test, so only this check
  // reports it.
  return IsFolder(path);
}

}  // namespace ririr
