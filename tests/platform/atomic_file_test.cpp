/*
 * Tests WriteFileAtomically, which fills a temporary beside the target and renames it into place,
 * by reading results back through ReadRegularFile. A hook set by SetAtomicWriteHookForTesting is
 * called at each stage and fails the write when it returns false; HookGuard clears it again.
 * Through the hook the tests check that the old file survives a failure and that no temporary is
 * left. Other cases pin the kept permissions, the refused paths, and the cleanup of stale
 * temporaries named after the target.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_reader.h"
#include "support/temp_folder.h"

namespace ririr {
namespace {

using testing::TempFolder;

// Lists the bare names in a folder in whatever order the directory gives them; comparisons of more
// than one name sort first.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Sets the modification time of `path` (not of a link's target) to
// `ageSeconds` before now.
bool MakeOld(const std::string& path, long ageSeconds) {
  // For utimensat, index 0 is the access time and index 1 the modification time; both get the same
  // past moment.
  struct timespec times[2] {};
  ::clock_gettime(CLOCK_REALTIME, &times[1]);
  times[1].tv_sec -= ageSeconds;
  times[0] = times[1];
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool CreateFile(const std::string& path) {
  // O_EXCL makes creation fail if the name already exists, so a setup collision cannot go
  // unnoticed; each leftover gets nine bytes of content.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  return fd >= 0 && ::write(fd, "left over", 9) == 9 && ::close(fd) == 0;
}

// Removes the injected failure even when an assertion ends the test early.
struct HookGuard {
  ~HookGuard() { SetAtomicWriteHookForTesting({}); }
};

TEST(AtomicFile, WritesNewFileAndReplacesOldOne) {
  TempFolder temp;
  const std::string path = temp.Path() + "data.json";
  // Embedded zero and 0xff bytes check that content is written byte for byte, not as a C string.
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
  // Only the target remains after three writes, so each write's temporary was renamed away.
  EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{"data.json"});
}

TEST(AtomicFile, LargeContentRoundTrips) {
  TempFolder temp;
  const std::string path = temp.Path() + "big.bin";
  // Three MiB plus 17 bytes, filled with a pattern of period 251; since the read with
  // kJsonFileLimit must succeed, that limit is at least this size.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  ASSERT_TRUE(WriteFileAtomically(path, big));
  std::string read;
  ASSERT_EQ(ReadRegularFile(path, kJsonFileLimit, read), FileReadResult::kOk);
  EXPECT_EQ(read, big);
}

TEST(AtomicFile, FailureBeforeTheRenameKeepsTheOldFileAndNoTemporary) {
  // The hook returns true for every stage but the chosen one, so the write goes on up to that
  // stage and fails there.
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
    // The chosen stage is the last one reported, so the write calls the hook no more once it has
    // failed.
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
  // A new file is expected with mode 0644, and a replacement keeps the mode of the file it
  // replaces, here 0600 from chmod.
  EXPECT_EQ(info.st_mode & 0777, 0644u);

  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(WriteFileAtomically(path, "y"));
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(AtomicFile, FailsCleanlyWhereNothingCanBeWritten) {
  TempFolder temp;
  // A missing parent folder, a path that is itself a folder, and an empty path all give false.
  EXPECT_FALSE(WriteFileAtomically(temp.Path() + "missing-folder/file", "x"));
  EXPECT_FALSE(WriteFileAtomically(temp.Path(), "x"));
  EXPECT_FALSE(WriteFileAtomically("", "x"));
}

TEST(AtomicFile, AWriteRemovesOnlyStaleTemporariesOfItsOwnTarget) {
  TempFolder temp;
  const std::string folder = temp.Path();
  constexpr long kHour = 3600;
  enum Kind { kFile, kFolder, kLink };
  struct Entry {
    const char* name;
    Kind kind;
    long ageSeconds;
    bool removed;
  };
  // A temporary of profile.json is that name plus .tmp. and exactly six letters or digits; only
  // regular files of that form older than some age between 20 seconds and ten minutes are removed.
  const Entry entries[] = {
      // Left behind by writes of profile.json that never finished.
      {"profile.json.tmp.Ab3xYz", kFile, 2 * kHour, true},
      {"profile.json.tmp.000000", kFile, 10 * 60, true},
      {"profile.json.tmp.zzzzzz", kFile, 400 * 24 * kHour, true},
      // A temporary that another writer may still be filling.
      {"profile.json.tmp.Live01", kFile, 0, false},
      {"profile.json.tmp.Live02", kFile, 20, false},
      // Old, but not a temporary of this target.
      {"profile.json.tmp.Ab3xY", kFile, kHour, false},
      {"profile.json.tmp.Ab3xYz7", kFile, kHour, false},
      {"profile.json.tmp.Ab-xYz", kFile, kHour, false},
      {"profile.json.tmp.Ab3xYz.bak", kFile, kHour, false},
      {"profile.json.TMP.Ab3xYz", kFile, kHour, false},
      {"profile.jsontmp.Ab3xYz", kFile, kHour, false},
      {"xprofile.json.tmp.Ab3xYz", kFile, kHour, false},
      {"profile.tmp.Ab3xYz", kFile, kHour, false},
      {"other.json.tmp.Ab3xYz", kFile, kHour, false},
      {"profile.json.tmp.", kFile, kHour, false},
      // Our pattern, but not a regular file.
      {"profile.json.tmp.Folder", kFolder, kHour, false},
      {"profile.json.tmp.Link01", kLink, kHour, false},
  };
  ASSERT_TRUE(CreateFile(folder + "link-target"));
  std::vector<std::string> expected{"link-target", "profile.json"};
  for (const Entry& entry : entries) {
    const std::string path = folder + entry.name;
    switch (entry.kind) {
      case kFile: ASSERT_TRUE(CreateFile(path)) << entry.name; break;
      case kFolder: ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << entry.name; break;
      case kLink: ASSERT_EQ(::symlink("link-target", path.c_str()), 0) << entry.name; break;
    }
    // An age of 0 keeps the creation time, so those entries count as fresh.
    if (entry.ageSeconds > 0) {
      ASSERT_TRUE(MakeOld(path, entry.ageSeconds)) << entry.name;
    }
    if (!entry.removed) expected.emplace_back(entry.name);
  }
  // Someone else's temporary with our name is not ours to remove.
  if (::geteuid() == 0) {
    const std::string foreign = folder + "profile.json.tmp.Other1";
    ASSERT_TRUE(CreateFile(foreign));
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    ASSERT_TRUE(MakeOld(foreign, kHour));
    expected.emplace_back("profile.json.tmp.Other1");
  }

  ASSERT_TRUE(WriteFileAtomically(folder + "profile.json", "saved"));
  // The write itself does the cleanup; afterwards the folder holds exactly the kept entries, the
  // link target and the new profile.json.
  EXPECT_EQ(Sorted(FolderEntries(folder)), Sorted(expected));
  std::string read;
  ASSERT_EQ(ReadRegularFile(folder + "profile.json", kJsonFileLimit, read), FileReadResult::kOk);
  EXPECT_EQ(read, "saved");
}

}  // namespace
}  // namespace ririr
