/*
 * Tests OpenUrl, OpenPath and StartDetachedProgram by pointing the open command at a shell script
 * that records its arguments. RecordingOpener writes the script into a temporary folder and
 * installs it with SetOpenCommandForTesting, and its destructor resets the command to an empty
 * string. WaitForArguments watches the folder with a QFileSystemWatcher until the record file
 * appears, then returns its text.
 */
#include "platform/qt/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFileSystemWatcher>
#include <QString>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/atomic_file.h"
#include "platform/file_reader.h"
#include "qt_test_util.h"
#include "support/temp_folder.h"

namespace ririr {
namespace {

using testing::LoopUntilDone;
using testing::TempFolder;

// An opener that records its arguments in "<folder>/opened", one a line.
class RecordingOpener {
 public:
  RecordingOpener() {
    script_ = folder_.Path() + "opener.sh";
    // The script writes to opened.tmp and then renames it, so "opened" only appears once complete;
    // printf '%s\n' puts each argument on its own line.
    const std::string body = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + folder_.Path() + "opened.tmp' && mv '" +
                             folder_.Path() + "opened.tmp' '" + folder_.Path() + "opened'\n";
    EXPECT_TRUE(WriteFileAtomically(script_, body));
    ::chmod(script_.c_str(), 0755);
    SetOpenCommandForTesting(script_);
  }
  ~RecordingOpener() { SetOpenCommandForTesting(""); }

  // The recorded arguments once the opener has run; empty if it never does.
  std::string WaitForArguments() {
    const std::string result = folder_.Path() + "opened";
    QFileSystemWatcher watcher({QString::fromStdString(folder_.Path())});
    LoopUntilDone loop;
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, [&] {
      if (std::filesystem::exists(result)) loop.Done();
    });
    // Checked after connecting the watcher, so a file written before the watch began is not waited
    // for in vain; Run gives up after its limit.
    if (!std::filesystem::exists(result)) loop.Run();
    std::string text;
    ReadRegularFile(result, kJsonFileLimit, text);
    return text;
  }

  const std::string& Folder() const { return folder_.Path(); }

 private:
  TempFolder folder_;
  std::string script_;
};

TEST(Shell, OpenUrlHandsTheUrlToTheOpener) {
  RecordingOpener opener;
  ASSERT_TRUE(OpenUrl("https://example.org/firmware?model=2&lang=en"));
  EXPECT_EQ(opener.WaitForArguments(), "https://example.org/firmware?model=2&lang=en\n");
}

TEST(Shell, OpenPathHandsTheAbsolutePathOfAnExistingFile) {
  RecordingOpener opener;
  // The space in the name checks that the path reaches the opener as one argument.
  const std::string file = opener.Folder() + "profile export.json";
  ASSERT_TRUE(WriteFileAtomically(file, "{}"));
  ASSERT_TRUE(OpenPath(file));
  EXPECT_EQ(opener.WaitForArguments(), file + "\n");
}

TEST(Shell, NothingToOpenOrNoOpenerIsFalse) {
  RecordingOpener opener;
  EXPECT_FALSE(OpenPath(opener.Folder() + "missing.json"));
  EXPECT_FALSE(OpenPath(""));
  EXPECT_FALSE(OpenUrl(""));
  // A command that is not installed must make OpenUrl return false.
  SetOpenCommandForTesting("ririr-opener-that-is-not-installed");
  EXPECT_FALSE(OpenUrl("https://example.org/"));
  EXPECT_FALSE(StartDetachedProgram("/nonexistent/ririr-program", {}));
  EXPECT_FALSE(StartDetachedProgram("", {}));
}

}  // namespace
}  // namespace ririr
