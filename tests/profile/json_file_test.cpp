/*
 * Checks the JSON profile file helpers. ReadJsonFile sorts a path into parsed, missing, empty,
 * malformed or unreadable, and returns null unless parsed. WriteJsonFile and TryWriteJsonFile
 * write styled output through an atomic write whose stages a test hook can fail. KeepFileAside
 * moves a file to the first free ".bad" name, and FileTitle strips folder and extension.
 * MakeTimestampId builds ids from an injectable clock; each call returns a distinct id and skips
 * ids whose file already exists. The timestamp fixture swaps the clock and TZ for each test and
 * restores the clock afterwards.
 */
#include "profile/json_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <set>

#include "platform/atomic_file.h"
#include "profile_test_util.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace ririr {
namespace {

using testing::Exists;
using testing::LogCapture;
using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

TEST(ReadJsonFile, TellsParsedMissingEmptyMalformedAndUnreadableApart) {
  TempFolder folder;
  const std::string& dir = folder.Path();
  // Line and block comments inside the JSON must still count as parsed.
  WriteText(dir + "good.json", "// settings\n{ \"a\" : 1, /* b */ \"b\" : [true] }\n");
  WriteText(dir + "bom.json", "\xEF\xBB\xBF{\"a\":2}");
  WriteText(dir + "empty.json", "");
  WriteText(dir + "cut.json", "{\"Device\":[{\"KeyList\":[");
  WriteText(dir + "text.json", "not json at all");
  ::mkdir((dir + "folder.json").c_str(), 0700);
  ::mkfifo((dir + "fifo.json").c_str(), 0600);

  struct Case {
    const char* name;
    JsonFileState state;
  };
  const Case cases[] = {
      {"good.json", JsonFileState::kParsed},       {"bom.json", JsonFileState::kParsed},
      {"missing.json", JsonFileState::kMissing},   {"nofolder/x.json", JsonFileState::kMissing},
      {"empty.json", JsonFileState::kEmpty},       {"cut.json", JsonFileState::kMalformed},
      {"text.json", JsonFileState::kMalformed},    {"folder.json", JsonFileState::kUnreadable},
      {"fifo.json", JsonFileState::kUnreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The state is preset to kParsed so that each other case shows ReadJsonFile overwrote it.
    JsonFileState state = JsonFileState::kParsed;
    const Json::Value value = ReadJsonFile(dir + c.name, &state);
    EXPECT_EQ(state, c.state);
    // The returned value is null exactly when the state is anything but kParsed.
    EXPECT_EQ(value.isNull(), c.state != JsonFileState::kParsed);
  }
  EXPECT_EQ(ReadJsonFile(dir + "good.json")["b"][0].asBool(), true);
  EXPECT_EQ(ReadJsonFile(dir + "bom.json")["a"].asInt(), 2);
}

TEST(ReadJsonFile, NestingBeyondTheParserLimitIsMalformedNotAThrow) {
  TempFolder folder;
  const std::string path = folder.Path() + "deep.json";
  // 100000 opening brackets exceed the parser's depth limit. This must come back as null with
  // kMalformed, not as an exception.
  WriteText(path, std::string(100000, '['));
  JsonFileState state = JsonFileState::kParsed;
  EXPECT_NO_THROW(EXPECT_TRUE(ReadJsonFile(path, &state).isNull()));
  EXPECT_EQ(state, JsonFileState::kMalformed);
}

TEST(ReadJsonFile, LogsTheOpenErrorOnEveryReadAndThePathOfAnEmptyFile) {
  TempFolder folder;
  const std::string empty = folder.Path() + "empty.json";
  WriteText(empty, "");
  LogCapture log;
  ReadJsonFile(folder.Path() + "missing.json");
  ReadJsonFile(empty);
  // A missing file logs the open-error prefix with ENOENT. An empty file logs the same prefix with
  // 0, then its path, and nothing else is logged.
  const std::vector<std::string> expected = {
      "readjsonFile 错误吗：：" + std::to_string(ENOENT),
      "readjsonFile 错误吗：：0",
      empty,
  };
  EXPECT_EQ(log.Lines(), expected);
}

TEST(WriteJsonFile, WritesTheStyledLayoutWithOneLineEnd) {
  TempFolder folder;
  const std::string path = folder.Path() + "out.json";
  Json::Value value(Json::objectValue);
  value["profilename"] = "Täglich";
  value["Device"][0]["LightInfo"]["Red"] = 255;
  EXPECT_EQ(WriteJsonFile(path, value), 0);
  const std::string text = ReadText(path);
  // Output must equal StyledWriter's text and end in exactly one newline: the last character is a
  // newline and the one before is not.
  EXPECT_EQ(text, Json::StyledWriter().write(value));
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(text[text.size() - 2], '\n');
  // The Device key appears at the top level with three-space indentation.
  EXPECT_NE(text.find("\n   \"Device\" : [\n"), std::string::npos);
  EXPECT_EQ(ReadJsonFile(path), value);
}

TEST(WriteJsonFile, AFailureBeforeTheRenameLeavesTheOldFileAndReportsIt) {
  TempFolder folder;
  const std::string path = folder.Path() + "profile.Json";
  WriteText(path, "{\"profilename\":\"old\"}");
  // The hook fails only the kBeforeRename stage, so the write stops after the temporary file
  // exists but before it replaces the target.
  const AtomicWriteHook previous = SetAtomicWriteHookForTesting(
      [](AtomicWriteStage stage, const std::string&) { return stage != AtomicWriteStage::kBeforeRename; });
  Json::Value value;
  value["profilename"] = "new";
  LogCapture log;
  EXPECT_FALSE(TryWriteJsonFile(path, value));
  // TryWriteJsonFile reports the failure, while WriteJsonFile still returns 0.
  EXPECT_EQ(WriteJsonFile(path, value), 0);  // the designed result, even so
  // The previous hook is restored before the checks, so a failed expectation cannot leave the
  // failing hook in place.
  SetAtomicWriteHookForTesting(previous);

  EXPECT_EQ(ReadText(path), "{\"profilename\":\"old\"}");
  // The old content is intact and the folder holds a single entry, so no temporary file was left
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
  EXPECT_TRUE(log.Contains(path));
}

TEST(WriteJsonFile, AFolderThatDoesNotExistFails) {
  TempFolder folder;
  EXPECT_FALSE(TryWriteJsonFile(folder.Path() + "no/such/file.json", Json::Value(1)));
  // An empty path fails as well.
  EXPECT_FALSE(TryWriteJsonFile("", Json::Value(1)));
}

TEST(KeepFileAside, NeverOverwritesAnEarlierSetAsideCopy) {
  TempFolder folder;
  const std::string path = folder.Path() + "p.Json";
  for (const char* content : {"first", "second", "third"}) {
    WriteText(path, content);
    // Each call moves the file to the first free name: ".bad", then ".bad.1", then ".bad.2".
    KeepFileAside(path);
  }
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(ReadText(path + ".bad"), "first");
  EXPECT_EQ(ReadText(path + ".bad.1"), "second");
  EXPECT_EQ(ReadText(path + ".bad.2"), "third");
}

TEST(KeepFileAside, ReturnsTheNewPathOrNothing) {
  TempFolder folder;
  const std::string path = folder.Path() + "p.Json";
  WriteText(path, "x");
  EXPECT_EQ(KeepFileAside(path), path + ".bad");
  // Once the file is gone, the call returns an empty string instead of a path.
  EXPECT_EQ(KeepFileAside(path), "");  // nothing left to move
}

class TimestampTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::tzset();
    // The injected clock returns now_, so each id depends only on the value the test sets.
    previous_ = SetTimestampClockForTesting([this] { return now_; });
  }
  void TearDown() override {
    SetTimestampClockForTesting(previous_);
    ::tzset();
  }

  // 2023-05-17 14:03:09.042 UTC, moved on by a test-specific amount so that
  // the process-wide memory of issued ids does not tie the tests together.
  int64_t now_ = 0;
  // TZ is UTC while the fixture lives, so local-time formatting gives the same digits on every
  // machine.
  testing::ScopedEnv tz_{"TZ", "UTC"};
  TimestampClock previous_;
};

TEST_F(TimestampTest, FormatsLocalTimeWithMilliseconds) {
  // The format runs from year down to milliseconds; adding 1 to a value ending in 999 rolls over
  // to the next second with "000".
  EXPECT_EQ(FormatTimestampId(1684332189042), "2023_05_17_14_03_09_042");
  EXPECT_EQ(FormatTimestampId(1684332189999 + 1), "2023_05_17_14_03_10_000");
}

TEST_F(TimestampTest, TwoIdsWithinOneMillisecondDiffer) {
  now_ = 1684332189042 + 86400000LL * 1;
  const std::string first = MakeTimestampId();
  const std::string second = MakeTimestampId();
  EXPECT_EQ(first, FormatTimestampId(now_));
  // Both calls see the same now_, so the second takes now_ + 1. After the clock reaches now_ + 1
  // that value is already issued, so the next id is now_ + 2.
  EXPECT_EQ(second, FormatTimestampId(now_ + 1));
  now_ += 1;  // the clock catches up: the next free value is taken
  EXPECT_EQ(MakeTimestampId(), FormatTimestampId(now_ + 1));
}

TEST_F(TimestampTest, AnIdWhoseFileExistsIsSkipped) {
  TempFolder folder;
  now_ = 1684332189998 + 86400000LL * 2;  // crosses a second boundary
  // Files for now_ and now_ + 1 exist, so the id becomes now_ + 2. Starting from a value ending in
  // 998, that rolls into the next second and ends in "10_000".
  WriteText(folder.Path() + FormatTimestampId(now_) + ".Json", "{}");
  WriteText(folder.Path() + FormatTimestampId(now_ + 1) + ".Json", "{}");
  const std::string id = MakeTimestampId(folder.Path(), ".Json");
  EXPECT_EQ(id, FormatTimestampId(now_ + 2));
  EXPECT_EQ(id.substr(id.size() - 6), "10_000");
  // Only the same extension counts; the folder may lack its "/".
  std::string bare = folder.Path();
  bare.pop_back();
  // Files with ".Json" do not block ".mac", and now_ was never issued, so it is free again.
  EXPECT_EQ(MakeTimestampId(bare, ".mac"), FormatTimestampId(now_));
}

TEST_F(TimestampTest, ManyIdsInOneMillisecondAreAllDistinct) {
  now_ = 1684332189042 + 86400000LL * 3;
  std::set<std::string> ids;
  // Alternates the plain form with a folder that does not exist; all 500 ids must differ.
  for (int i = 0; i < 500; ++i) ids.insert(i % 2 == 0 ? MakeTimestampId() : MakeTimestampId("/nonexistent/", ".Json"));
  EXPECT_EQ(ids.size(), 500u);
}

TEST(FileTitle, StripsFolderAndExtension) {
  struct Case {
    const char* path;
    const char* title;
  };
  // Only the last extension is removed, a dot in a folder name is ignored, and a path ending in
  // "/" gives an empty title.
  const Case cases[] = {
      {"/home/u/.local/share/Ririr ezudoror/mouse/2023_05_17_14_03_09_042.Json", "2023_05_17_14_03_09_042"},
      {"profile.json", "profile"},
      {"archive.tar.gz", "archive.tar"},
      {"/a.b/noext", "noext"},
      {"/folder/", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileTitle(c.path), c.title);
  }
}

}  // namespace
}  // namespace ririr
