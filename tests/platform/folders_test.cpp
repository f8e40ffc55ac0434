/*
 * Checks how the program, defaults, user data, configuration and per-device data folders are
 * found. The program folder comes from the environment variable or the setter, or else from the
 * executable's folder, which is used as is if it holds a skin folder and otherwise mapped to a
 * sibling share folder. User folders follow the XDG variables with a fallback under HOME, and are
 * created on first use. The folders found end in a slash, and NativePath turns backslash
 * separators into slashes.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace ririr {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

bool IsFolder(const std::string& path) { return std::filesystem::is_directory(path); }

// A skin subfolder marks a build tree, so the executable's own folder is the program folder; the
// result has one trailing slash whether or not the argument had one.
TEST(Folders, ProgramFolderIsTheExecutableFolderWhenItHoldsTheSkin) {
  TempFolder temp;
  const std::string build = temp.Path() + "build/bin";
  std::filesystem::create_directories(build + "/skin");
  EXPECT_EQ(ProgramFolderForExecutable(build), build + "/");
  EXPECT_EQ(ProgramFolderForExecutable(build + "/"), build + "/");
}

// With no skin folder beside it, an executable in prefix/bin maps to prefix/share plus the
// program's folder name, so temp/usr/bin/ gives temp/usr/share/ririr-ezudoror/.
TEST(Folders, ProgramFolderOfAnInstalledProgramIsItsShareFolder) {
  TempFolder temp;
  const std::string bin = temp.Path() + "usr/bin/";
  std::filesystem::create_directories(bin);
  EXPECT_EQ(ProgramFolderForExecutable(bin), temp.Path() + "usr/share/ririr-ezudoror/");
}

// The setter outranks the environment variable, and DefaultsFolder follows whichever wins by
// adding DefaultData/. An empty string clears the setter so the variable decides again. The
// setter's value holds for later calls, so leaving it set would change the tests that follow.
TEST(Folders, ProgramFolderOverridesTakeThisOrder) {
  ScopedEnv env("RIRIR_PROGRAM_DIR", "/opt/from-env");
  EXPECT_EQ(ProgramFolder(), "/opt/from-env/");
  EXPECT_EQ(DefaultsFolder(), "/opt/from-env/DefaultData/");

  SetProgramFolderOverride("/opt/from-setter/");
  EXPECT_EQ(ProgramFolder(), "/opt/from-setter/");
  EXPECT_EQ(DefaultsFolder(), "/opt/from-setter/DefaultData/");

  SetProgramFolderOverride("");
  EXPECT_EQ(ProgramFolder(), "/opt/from-env/");
}

TEST(Folders, WithoutOverridesTheRunningExecutableDecides) {
  // A null value is the unset case, so ProgramFolder has to derive the same answer from the
  // running executable's folder.
  ScopedEnv env("RIRIR_PROGRAM_DIR", nullptr);
  const std::string exe = ExecutableFolder();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.back(), '/');
  EXPECT_EQ(ProgramFolder(), ProgramFolderForExecutable(exe));
}

TEST(Folders, UserDataAndConfigFoldersFollowXdgAndAreCreated) {
  TempFolder temp;
  // One variable is given without a trailing slash and one with; both must yield exactly one slash
  // before the program's folder name.
  ScopedEnv data("XDG_DATA_HOME", (temp.Path() + "data").c_str());
  ScopedEnv config("XDG_CONFIG_HOME", (temp.Path() + "config/").c_str());

  const std::string user = UserDataFolder();
  EXPECT_EQ(user, temp.Path() + "data/Ririr ezudoror/");
  EXPECT_TRUE(IsFolder(user));

  const std::string configFolder = ConfigFolder();
  EXPECT_EQ(configFolder, temp.Path() + "config/Ririr ezudoror/");
  EXPECT_TRUE(IsFolder(configFolder));
}

TEST(Folders, RelativeOrMissingXdgVariablesFallBackToHome) {
  TempFolder temp;
  ScopedEnv home("HOME", temp.Path().c_str());
  // An unset variable and a relative one are treated alike: each falls back to .local/share and
  // .config under HOME, and the data folder is created there.
  for (const char* value : {static_cast<const char*>(nullptr), "relative/data"}) {
    SCOPED_TRACE(value == nullptr ? "unset" : value);
    ScopedEnv data("XDG_DATA_HOME", value);
    ScopedEnv config("XDG_CONFIG_HOME", value);
    EXPECT_EQ(UserDataFolder(), temp.Path() + ".local/share/Ririr ezudoror/");
    EXPECT_EQ(ConfigFolder(), temp.Path() + ".config/Ririr ezudoror/");
    EXPECT_TRUE(IsFolder(temp.Path() + ".local/share/Ririr ezudoror"));
  }
}

TEST(Folders, DeviceDataFoldersAreCreatedOnFirstUse) {
  TempFolder temp;
  ScopedEnv data("XDG_DATA_HOME", temp.Path().c_str());
  for (const auto kind : {kMouseDataKind, kKeyboardDataKind, kMousePadDataKind, kHeadsetDataKind}) {
    const std::string expected = temp.Path() + "Ririr ezudoror/" + std::string(kind) + "/";
    // The folder must be absent first, so the later check proves that DeviceDataFolder created it
    // rather than finding it.
    EXPECT_FALSE(IsFolder(expected));
    EXPECT_EQ(DeviceDataFolder(kind), expected);
    EXPECT_TRUE(IsFolder(expected)) << kind;
  }
}

TEST(Folders, DeviceDataFolderRejectsNamesThatLeaveTheUserFolder) {
  TempFolder temp;
  ScopedEnv data("XDG_DATA_HOME", temp.Path().c_str());
  // An empty name, the dot names and any name holding a slash each return an empty string instead
  // of a path.
  for (const char* kind : {"", "..", ".", "mouse/../../x", "a/b"}) {
    EXPECT_EQ(DeviceDataFolder(kind), "") << kind;
  }
}

TEST(Folders, NativePathTurnsBackslashesIntoSlashes) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"XML\\DeviceXml\\mousedevice.xml", "XML/DeviceXml/mousedevice.xml"},
      {"skin\\", "skin/"},
      {"already/native", "already/native"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NativePath(c.in), c.out) << c.in;
}

TEST(Folders, CreateFoldersMakesPrivateParents) {
  TempFolder temp;
  const std::string deep = temp.Path() + "a/b/c";
  ASSERT_TRUE(CreateFolders(deep));
  // Only the permission bits of the first created parent are compared. The last call shows that an
  // existing folder, named with a trailing slash, still counts as success.
  struct stat info {};
  ASSERT_EQ(::stat((temp.Path() + "a").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(CreateFolders(deep + "/"));  // already there
}

}  // namespace
}  // namespace ririr
