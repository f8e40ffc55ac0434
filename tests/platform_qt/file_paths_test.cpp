/*
 * Tests the Qt file-path helpers: OpenFile opens or creates a QFile, and PathExists tests a path,
 * both by the path's raw bytes. Names that are not valid UTF-8 therefore still reach the right
 * file. PathToQt and PathFromQt convert between a UTF-8 std::string and QString and must
 * round-trip.
 */
#include "platform/qt/file_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_reader.h"
#include "support/temp_folder.h"

namespace ririr {
namespace {

using testing::TempFolder;

const char* const kNames[] = {
    "plain.bin",
    "caf\xC3\xA9.bin",  // UTF-8
    "caf\xE9.bin",      // Latin-1: not UTF-8
    "\xFF\xFE.bin",     // no UTF-8 text holds these bytes
};

TEST(FilePaths, FilesUnderAnyNameAreWrittenFoundAndReadByTheirBytes) {
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    TempFolder temp;
    // Each name is created through OpenFile and then read with the byte-based ReadRegularFile,
    // proving the file on disk has exactly the bytes asked for.
    const std::string path = temp.Path() + name;
    EXPECT_FALSE(PathExists(path));
    {
      QFile file;
      ASSERT_TRUE(OpenFile(path, QIODevice::WriteOnly | QIODevice::Truncate, file));
      ASSERT_EQ(file.write("content", 7), 7);
    }
    EXPECT_TRUE(PathExists(path));
    std::string onDisk;
    ASSERT_EQ(ReadRegularFile(path, 1024, onDisk), FileReadResult::kOk);
    EXPECT_EQ(onDisk, "content");

    QFile file;
    ASSERT_TRUE(OpenFile(path, QIODevice::ReadOnly, file));
    EXPECT_EQ(file.readAll(), QByteArray("content"));
  }
}

TEST(FilePaths, MissingFilesAndFoldersAreNotRead) {
  TempFolder temp;
  QFile file;
  EXPECT_FALSE(OpenFile(temp.Path() + "missing", QIODevice::ReadOnly, file));
  // Opening for writing does not create a missing parent folder.
  EXPECT_FALSE(OpenFile(temp.Path() + "no-folder/new", QIODevice::WriteOnly, file));
  EXPECT_FALSE(PathExists(temp.Path() + "missing"));
  // An empty path does not exist.
  EXPECT_FALSE(PathExists(""));
  EXPECT_TRUE(PathExists(temp.Path()));
}

TEST(FilePaths, UtfEightPathsRoundTripThroughQt) {
  // Non-ASCII UTF-8 and a relative path must come back byte for byte.
  for (const std::string path : {"/tmp/plain", "/tmp/caf\xC3\xA9/\xE2\x82\xAC", "relative/name"}) {
    EXPECT_EQ(PathFromQt(PathToQt(path)), path);
  }
  EXPECT_EQ(PathToQt("/tmp/caf\xC3\xA9"), QStringLiteral("/tmp/caf\u00e9"));
}

}  // namespace
}  // namespace ririr
