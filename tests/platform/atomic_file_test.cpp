#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_reader.h"
#include "support/temp_folder.h"

namespace ririr {
namespace {

using testing::TempFolder;

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

// Removes the injected failure even when an assertion ends the test early.
struct HookGuard {
  ~HookGuard() { SetAtomicWriteHookForTesting({}); }
};

TEST(AtomicFile, WritesNewFileAndReplacesOldOne) {
  TempFolder temp;
  const std::string path = temp.Path() + "data.json";
  std::string binary("a\0b\xff", 4);

  ASSERT_TRUE(WriteFileAtomically(path, "first"));
  std::string read;
  ASSERT_EQ(ReadRegularFile(path, kJsonFileLimit, read), FileReadResult::kOk);
  EXPECT_EQ(read, "first");

  ASSERT_TRUE(WriteFileAtomically(path, binary));
  ASSERT_EQ(ReadRegularFile(path, kJsonFileLimit, read), FileReadResult::kOk);
  EXPECT_EQ(read, binary);

  ASSERT_TRUE(WriteFileAtomically(path, ""));
  ASSERT_EQ(ReadRegularFile(path, kJsonFileLimit, read), FileReadResult::kOk);
  EXPECT_EQ(read, "");
  EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{"data.json"});
}

TEST(AtomicFile, LargeContentRoundTrips) {
  TempFolder temp;
  const std::string path = temp.Path() + "big.bin";
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  ASSERT_TRUE(WriteFileAtomically(path, big));
  std::string read;
  ASSERT_EQ(ReadRegularFile(path, kJsonFileLimit, read), FileReadResult::kOk);
  EXPECT_EQ(read, big);
}

TEST(AtomicFile, FailureBeforeTheRenameKeepsTheOldFileAndNoTemporary) {
  for (const auto stage : {AtomicWriteStage::kTemporaryWritten, AtomicWriteStage::kBeforeRename}) {
    SCOPED_TRACE(static_cast<int>(stage));
    TempFolder temp;
    const std::string path = temp.Path() + "profile.json";
    ASSERT_TRUE(WriteFileAtomically(path, "old content"));

    HookGuard guard;
    std::vector<AtomicWriteStage> seen;
    SetAtomicWriteHookForTesting([&](AtomicWriteStage at, const std::string& target) {
      EXPECT_EQ(target, path);
      seen.push_back(at);
      return at != stage;
    });
    EXPECT_FALSE(WriteFileAtomically(path, "new content that never lands"));
    EXPECT_EQ(seen.back(), stage);

    std::string read;
    ASSERT_EQ(ReadRegularFile(path, kJsonFileLimit, read), FileReadResult::kOk);
    EXPECT_EQ(read, "old content");
    EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{"profile.json"});
  }
}

TEST(AtomicFile, KeepsThePermissionsOfTheFileItReplaces) {
  TempFolder temp;
  const std::string path = temp.Path() + "private.json";
  ASSERT_TRUE(WriteFileAtomically(path, "x"));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);

  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(WriteFileAtomically(path, "y"));
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(AtomicFile, FailsCleanlyWhereNothingCanBeWritten) {
  TempFolder temp;
  EXPECT_FALSE(WriteFileAtomically(temp.Path() + "missing-folder/file", "x"));
  EXPECT_FALSE(WriteFileAtomically(temp.Path(), "x"));
  EXPECT_FALSE(WriteFileAtomically("", "x"));
}

}  // namespace
}  // namespace ririr
