/*
 * Tests CSingleInstance, which takes an exclusive lock file, named after an instance name, in a
 * per-user runtime folder and reports whether this is the first instance. The lock is probed both
 * by a second object in the same process and by a forked child using flock. Other tests cover the
 * fallback folder under /tmp, a missing folder, a world-writable folder, and links, pipes or
 * folders in place of the lock file. In each of those cases the start goes on as first instance
 * without holding the lock, and Problem() says why.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "support/temp_folder.h"

namespace ririr {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

// Tries the lock from a child process: 0 when it got it, 1 when it is held,
// 2 on another error.
int LockFromAnotherProcess(const std::string& path) {
  // The child tries once with LOCK_NB so it never waits; _exit skips exit handlers and static
  // destructors in the child.
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) ::_exit(2);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::_exit(0);
    ::_exit(errno == EWOULDBLOCK ? 1 : 2);
  }
  int status = 0;
  // A failed fork, a failed wait or an abnormal exit all count as 2.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 2;
  return WEXITSTATUS(status);
}

TEST(SingleInstance, LockFileIsNamedAfterTheInstanceNameInTheRuntimeFolder) {
  TempFolder temp;
  ScopedEnv runtime("XDG_RUNTIME_DIR", temp.Path().c_str());
  CSingleInstance instance;
  // The default constructor takes the default instance name and the folder from XDG_RUNTIME_DIR.
  EXPECT_TRUE(instance.IsFirstInstance());
  EXPECT_TRUE(instance.HoldsLock());
  EXPECT_EQ(instance.LockPath(), temp.Path() + "Ririr ezudorore.lock");
  EXPECT_TRUE(std::filesystem::exists(instance.LockPath()));
}

TEST(SingleInstance, SecondHolderInTheSameProcessIsNotFirstUntilTheFirstIsGone) {
  TempFolder temp;
  auto first = std::make_unique<CSingleInstance>("Test instance", temp.Path());
  ASSERT_TRUE(first->IsFirstInstance());
  {
    CSingleInstance second("Test instance", temp.Path());
    // The lock is seen as held even by a second object in the same process.
    EXPECT_FALSE(second.IsFirstInstance());
    EXPECT_FALSE(second.HoldsLock());
    // Another name has another lock file, so it is free.
    CSingleInstance otherName("Other instance", temp.Path());
    EXPECT_TRUE(otherName.IsFirstInstance());
  }
  // The failed second attempt did not disturb the first one's lock.
  CSingleInstance third("Test instance", temp.Path());
  EXPECT_FALSE(third.IsFirstInstance());
  // Releasing the first holder frees the name for the next one.
  first.reset();
  CSingleInstance fourth("Test instance", temp.Path());
  EXPECT_TRUE(fourth.IsFirstInstance());
}

TEST(SingleInstance, AnotherProcessSeesTheLockUntilItIsReleased) {
  TempFolder temp;
  std::string path;
  {
    CSingleInstance instance("Test instance", temp.Path());
    ASSERT_TRUE(instance.IsFirstInstance());
    path = instance.LockPath();
    // While the lock is held the child's flock fails with EWOULDBLOCK, giving 1; after the scope
    // it succeeds, giving 0.
    EXPECT_EQ(LockFromAnotherProcess(path), 1);
  }
  EXPECT_EQ(LockFromAnotherProcess(path), 0);
}

TEST(SingleInstance, FallbackFolderIsPrivateToTheUser) {
  // nullptr unsets the variable, forcing the fallback folder.
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  const std::string folder = CSingleInstance::RuntimeLockFolder();
  ASSERT_EQ(folder, "/tmp/ririr-" + std::to_string(::getuid()) + "/");
  struct stat info {};
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // No group or other permission bits are set.
  EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST(SingleInstance, WithoutAUsableFolderTheStartGoesOnAndSaysWhy) {
  // The folder does not exist: the start is still treated as first so the program runs, but no
  // lock is held.
  CSingleInstance instance("Test instance", "/nonexistent-folder-for-ririr-tests/");
  EXPECT_TRUE(instance.IsFirstInstance());
  EXPECT_FALSE(instance.HoldsLock());
  EXPECT_FALSE(instance.Problem().empty());
}

TEST(SingleInstance, SomethingOtherThanAFileInPlaceOfTheLockIsNeverUsed) {
  struct Case {
    const char* what;
    // Puts something at the lock path; an ASSERT inside it returns only from this function.
    void (*plant)(const std::string& lockPath, const std::string& elsewhere);
  };
  const Case cases[] = {
      {"a link to another file",
       [](const std::string& lock, const std::string& elsewhere) {
         ASSERT_EQ(::symlink(elsewhere.c_str(), lock.c_str()), 0);
       }},
      {"a named pipe", [](const std::string& lock, const std::string&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
      {"a folder", [](const std::string& lock, const std::string&) { ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0); }},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    const std::string lock = temp.Path() + "Test instance.lock";
    const std::string elsewhere = temp.Path() + "someone else's file";
    c.plant(lock, elsewhere);
    CSingleInstance instance("Test instance", temp.Path());
    // The start goes on, but not silently; the link's target is not made.
    EXPECT_TRUE(instance.IsFirstInstance()) << c.what;
    EXPECT_FALSE(instance.HoldsLock()) << c.what;
    EXPECT_FALSE(instance.Problem().empty()) << c.what;
    EXPECT_FALSE(std::filesystem::exists(elsewhere)) << c.what;
  }
}

TEST(SingleInstance, ARuntimeFolderOthersMayWriteToIsNotUsed) {
  TempFolder temp;
  const std::string shared = temp.Path() + "shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  // chmod after mkdir because the umask may strip bits from the mode given to mkdir.
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  ScopedEnv runtime("XDG_RUNTIME_DIR", shared.c_str());
  // A world-writable runtime folder sends the lock to the fallback; once tightened to 0700, the
  // same folder is used, with a trailing slash.
  EXPECT_EQ(CSingleInstance::RuntimeLockFolder(), "/tmp/ririr-" + std::to_string(::getuid()) + "/");
  ASSERT_EQ(::chmod(shared.c_str(), 0700), 0);
  EXPECT_EQ(CSingleInstance::RuntimeLockFolder(), shared + "/");
}

}  // namespace
}  // namespace ririr
