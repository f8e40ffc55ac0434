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
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) ::_exit(2);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::_exit(0);
    ::_exit(errno == EWOULDBLOCK ? 1 : 2);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 2;
  return WEXITSTATUS(status);
}

TEST(SingleInstance, LockFileIsNamedAfterTheInstanceNameInTheRuntimeFolder) {
  TempFolder temp;
  ScopedEnv runtime("XDG_RUNTIME_DIR", temp.Path().c_str());
  CSingleInstance instance;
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
    EXPECT_FALSE(second.IsFirstInstance());
    EXPECT_FALSE(second.HoldsLock());
    CSingleInstance otherName("Other instance", temp.Path());
    EXPECT_TRUE(otherName.IsFirstInstance());
  }
  // The failed second attempt did not disturb the first one's lock.
  CSingleInstance third("Test instance", temp.Path());
  EXPECT_FALSE(third.IsFirstInstance());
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
    EXPECT_EQ(LockFromAnotherProcess(path), 1);
  }
  EXPECT_EQ(LockFromAnotherProcess(path), 0);
}

TEST(SingleInstance, FallbackFolderIsPrivateToTheUser) {
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  const std::string folder = CSingleInstance::RuntimeLockFolder();
  ASSERT_EQ(folder, "/tmp/ririr-" + std::to_string(::getuid()) + "/");
  struct stat info {};
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST(SingleInstance, WithoutAUsableFolderTheStartGoesOn) {
  CSingleInstance instance("Test instance", "/nonexistent-folder-for-ririr-tests/");
  EXPECT_TRUE(instance.IsFirstInstance());
  EXPECT_FALSE(instance.HoldsLock());
}

}  // namespace
}  // namespace ririr
