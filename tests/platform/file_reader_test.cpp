/*
 * Tests ReadRegularFile, which reads a file into a string only when it is a regular file no larger
 * than the given limit, and otherwise tells why through FileReadResult. Each ReadCase builds its
 * path in a fresh TempFolder through its Setup function. The parameterized test runs each read on
 * another thread, so a blocking open fails the test instead of hanging it. Further tests cover
 * /proc files that report no size, the optional errno of the open, and the texts of Describe.
 */
#include "platform/file_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <ostream>
#include <future>
#include <set>
#include <string>

#include "platform/atomic_file.h"
#include "platform/unique_fd.h"
#include "support/temp_folder.h"

namespace ririr {
namespace {

using testing::TempFolder;

// A small limit keeps the files at and just over the limit tiny.
constexpr size_t kLimit = 100;

// What a case puts at the path it returns, inside its own folder. Empty when
// the case cannot be set up here (the test then skips).
using Setup = std::function<std::string(const std::string& folder, std::string& skipReason)>;

struct ReadCase {
  const char* name;
  Setup setup;
  size_t maxBytes;
  FileReadResult expected;
  std::string content;  // the bytes read, for kOk
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

std::string WriteFile(const std::string& path, const std::string& bytes) {
  // An empty return marks a failed setup.
  return WriteFileAtomically(path, bytes) ? path : std::string();
}

Setup RegularFile(std::string bytes) {
  return [bytes](const std::string& folder, std::string&) { return WriteFile(folder + "file", bytes); };
}

Setup ExistingPath(std::string path) {
  return [path](const std::string&, std::string& skipReason) {
    struct stat info {};
    // A missing system path skips the case rather than failing it; the path is returned either
    // way.
    if (::stat(path.c_str(), &info) != 0) skipReason = path + " does not exist here";
    return path;
  };
}

// A socket bound at a path in the folder. Its file stays when the socket is
// closed again.
std::string BoundSocket(const std::string& folder, std::string& skipReason) {
  const std::string path = folder + "socket";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path is a fixed array that must also hold the closing zero byte, which memcpy copies along
  // with the path.
  if (path.size() >= sizeof address.sun_path) {
    skipReason = "the temporary folder's path is too long for a socket";
    return path;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // A failed socket or bind returns an empty path, which fails the case; the socket itself is
  // closed when fd leaves scope.
  if (!fd || ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
  return path;
}

const ReadCase kReadCases[] = {
    {"RegularFile", RegularFile(std::string("a\0b\xff\n", 5)), kLimit, FileReadResult::kOk,
     std::string("a\0b\xff\n", 5)},
    {"EmptyFile", RegularFile(""), kLimit, FileReadResult::kOk, ""},
    {"ExactlyTheLimit", RegularFile(std::string(kLimit, 'x')), kLimit, FileReadResult::kOk, std::string(kLimit, 'x')},
    {"OneByteOverTheLimit", RegularFile(std::string(kLimit + 1, 'x')), kLimit, FileReadResult::kTooLarge, ""},
    {"ZeroLimitEmptyFile", RegularFile(""), 0, FileReadResult::kOk, ""},
    {"ZeroLimitOneByte", RegularFile("x"), 0, FileReadResult::kTooLarge, ""},
    {"Missing", [](const std::string& folder, std::string&) { return folder + "nothing"; }, kLimit,
     FileReadResult::kMissing, ""},
    {"ThroughANonFolder",
     [](const std::string& folder, std::string&) {
       // Reaching through a regular file as if it were a folder is expected to count as missing.
       return WriteFile(folder + "plain", "x").empty() ? std::string() : folder + "plain/child";
     },
     kLimit, FileReadResult::kMissing, ""},
    {"Folder", [](const std::string& folder, std::string&) { return folder; }, kLimit, FileReadResult::kNotRegular,
     ""},
    {"FifoWithoutWriter",
     [](const std::string& folder, std::string&) {
       const std::string path = folder + "fifo";
       // With no writer, the reader is expected to reject the FIFO as not regular instead of
       // waiting for one.
       return ::mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
     },
     kLimit, FileReadResult::kNotRegular, ""},
    {"Socket", BoundSocket, kLimit, FileReadResult::kNotRegular, ""},
    {"CharacterDevice", ExistingPath("/dev/null"), kLimit, FileReadResult::kNotRegular, ""},
    {"Unreadable",
     [](const std::string& folder, std::string& skipReason) {
       // Root ignores the mode, so the case is skipped, though the file is still made first.
       if (::geteuid() == 0) skipReason = "root reads a file without permissions";
       const std::string path = WriteFile(folder + "secret", "x");
       return path.empty() || ::chmod(path.c_str(), 0) != 0 ? std::string() : path;
     },
     kLimit, FileReadResult::kUnreadable, ""},
    // Files in /proc report a size of 0: only the bounded read loop finds
    // out how large they are.
    {"ProcFileOverTheLimit", ExistingPath("/proc/self/maps"), 16, FileReadResult::kTooLarge, ""},
};

class FileReader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FileReader, ReadsOnlyRegularFilesWithinTheLimit) {
  const ReadCase& c = GetParam();
  TempFolder temp;
  ASSERT_FALSE(temp.Path().empty());
  std::string skipReason;
  // A non-empty skipReason skips the case; otherwise an empty path means the setup failed, and the
  // case fails.
  const std::string path = c.setup(temp.Path(), skipReason);
  if (!skipReason.empty()) GTEST_SKIP() << skipReason;
  ASSERT_FALSE(path.empty()) << "the case could not be set up";

  // On a separate thread, so that a read that blocks fails the test instead
  // of hanging it.
  std::string out = "stale";
  auto read = std::async(std::launch::async, [&] { return ReadRegularFile(path, c.maxBytes, out); });
  if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "the read blocked on " << path;
    // Lets a reader stuck on a FIFO go on: a writer appears and leaves.
    const UniqueFd writer(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  }
  // get waits for the read even after a timeout, so the task never outlives path and out.
  const FileReadResult result = read.get();
  EXPECT_EQ(result, c.expected) << "got \"" << Describe(result) << "\", expected \"" << Describe(c.expected) << "\"";
  EXPECT_EQ(out, c.content);
}

// Each case's name becomes its test name, so names must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FileReader, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

TEST(FileReaderProc, ReadsAFileThatReportsNoSize) {
  std::string line;
  ASSERT_EQ(ReadRegularFile("/proc/self/stat", kProcessStatFileLimit, line), FileReadResult::kOk);
  // The line must start with the process id and an opening parenthesis, which shows that the real
  // contents were read despite the reported size of 0.
  EXPECT_EQ(line.rfind(std::to_string(::getpid()) + " (", 0), 0u) << line;
}

TEST(FileReaderOpenError, ReportsTheErrnoOfTheOpen) {
  TempFolder temp;
  std::string out;
  int openError = -1;
  // The optional last argument receives the errno of the open, here ENOENT for a missing name.
  EXPECT_EQ(ReadRegularFile(temp.Path() + "nothing", kLimit, out, &openError), FileReadResult::kMissing);
  EXPECT_EQ(openError, ENOENT);
  // The open of a folder succeeds; the refusal comes after it.
  openError = -1;
  EXPECT_EQ(ReadRegularFile(temp.Path(), kLimit, out, &openError), FileReadResult::kNotRegular);
  EXPECT_EQ(openError, 0);
  const std::string file = temp.Path() + "file";
  ASSERT_TRUE(WriteFileAtomically(file, "x"));
  openError = -1;
  EXPECT_EQ(ReadRegularFile(file, kLimit, out, &openError), FileReadResult::kOk);
  EXPECT_EQ(openError, 0);
}

TEST(FileReaderDescribe, EachResultHasItsOwnText) {
  std::set<std::string> texts;
  for (const FileReadResult result : {FileReadResult::kOk, FileReadResult::kMissing, FileReadResult::kNotRegular,
                                      FileReadResult::kUnreadable, FileReadResult::kTooLarge}) {
    const std::string text = Describe(result);
    EXPECT_FALSE(text.empty());
    texts.insert(text);
  }
  // Five distinct texts mean that no two results share a description.
  EXPECT_EQ(texts.size(), 5u);
  EXPECT_STREQ(Describe(FileReadResult::kNotRegular), "not a regular file");
}

}  // namespace
}  // namespace ririr
