/*
 * Exercises the macro list, macro.config inside a folder, and the per-macro .mac files named by
 * each entry's Guid. Files that are missing, malformed, oversized or not regular files read as an
 * empty result. Failed writes return false and leave the old file in place. MacroFilePath accepts
 * only identifiers that are plain file names, so reads and writes through it stay inside the given
 * folder. TempFolder gives each test its own folder, whose path ends in "/".
 */
#include "macro/macro_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "profile/json_file.h"
#include "support/text_file.h"
#include "support/failing_writes.h"
#include "support/temp_folder.h"

namespace ririr::macro {
namespace {

using testing::FailingWrites;
using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

// Reads a written file as raw JSON, so tests can check its members and not only what the readers
// make of it.
Json::Value ReadBack(const std::string& path) {
  Json::Value value;
  EXPECT_TRUE(ParseJsonText(ReadText(path), value)) << path;
  return value;
}

TEST(ReadMacroList, ReadsEntriesInOrderWithTheirPositions) {
  TempFolder folder;
  WriteText(folder.Path() + "macro.config", R"({"MacroInfo":[
      {"MacroName":"Reload","Guid":"2023_05_17_14_03_09_042"},
      {"MacroName":"宏 二","Guid":"2023_05_17_14_03_10_001"}]})");
  const std::vector<MacroListEntry> expected = {
      {"Reload", "2023_05_17_14_03_09_042", 0},
      {"宏 二", "2023_05_17_14_03_10_001", 1},
  };
  EXPECT_EQ(ReadMacroList(folder.Path()), expected);
  // A folder given without its trailing "/" names the same file.
  std::string bare = folder.Path();
  bare.pop_back();
  EXPECT_EQ(ReadMacroList(bare), expected);
}

TEST(ReadMacroList, LeavesOutUnusableEntriesButKeepsThePositionsOfTheOthers) {
  TempFolder folder;
  WriteText(folder.Path() + "macro.config", R"({"MacroInfo":[
      {"MacroName":"A","Guid":"a"},
      "not an entry",
      {"MacroName":5,"Guid":"b"},
      {"MacroName":"C"},
      {"MacroName":"D","Guid":["d"]},
      null,
      {"MacroName":"E","Guid":"e","Extra":true}]})");
  // "A" is at index 0 and "E" at index 6; "E" keeps 6 although five entries before it are dropped,
  // and its extra member does not disqualify it.
  const std::vector<MacroListEntry> expected = {{"A", "a", 0}, {"E", "e", 6}};
  EXPECT_EQ(ReadMacroList(folder.Path()), expected);
  // ReadMacroGuids gives one string per array element, so indexes line up with positions. It keeps
  // the Guid when that is a string even if the name is not ("b"), and gives "" otherwise.
  const std::vector<std::string> guids = {"a", "", "b", "", "", "", "e"};
  EXPECT_EQ(ReadMacroGuids(folder.Path()), guids);
}

TEST(ReadMacroList, FilesThatCannotBeUsedAreAnEmptyList) {
  TempFolder folder;
  const std::string& dir = folder.Path();
  struct Case {
    const char* name;
    std::string content;
  };
  // Each content must give both an empty list and no GUIDs. The oversized case is a valid list
  // padded with kMacroListFileLimit spaces, so it is refused for its length alone.
  const Case cases[] = {
      {"not JSON", "MacroInfo = nothing"},
      {"cut short", R"({"MacroInfo":[{"MacroName":"A","Guid":"a"})"},
      {"empty", ""},
      {"a list at the top", R"([{"MacroName":"A","Guid":"a"}])"},
      {"MacroInfo not an array", R"({"MacroInfo":{"MacroName":"A","Guid":"a"}})"},
      {"MacroInfo a number", R"({"MacroInfo":12})"},
      {"no MacroInfo", R"({"Macros":[{"MacroName":"A","Guid":"a"}]})"},
      {"nested beyond the parser's limit", std::string(100000, '[')},
      // One byte over the size limit, though what it holds would parse.
      {"oversized", R"({"MacroInfo":[{"MacroName":"A","Guid":"a"}]})" +
                        std::string(kMacroListFileLimit, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(dir + "macro.config", c.content);
    EXPECT_TRUE(ReadMacroList(dir).empty());
    EXPECT_TRUE(ReadMacroGuids(dir).empty());
  }
  // A removed file and a folder that does not exist both read as an empty list too.
  std::filesystem::remove(dir + "macro.config");
  EXPECT_TRUE(ReadMacroList(dir).empty());
  EXPECT_TRUE(ReadMacroList(dir + "no/such/folder/").empty());
  // A FIFO in the file's place is not waited on.
  ASSERT_EQ(::mkfifo((dir + "macro.config").c_str(), 0600), 0);
  EXPECT_TRUE(ReadMacroList(dir).empty());
}

TEST(WriteMacroList, WritesTheListThatReadsBack) {
  TempFolder folder;
  // The second name carries quotes, to check they are escaped on write and restored on read.
  const std::vector<MacroListEntry> entries = {{"First", "g1", 0}, {"Zweite \"Taste\"", "g2", 1}};
  ASSERT_TRUE(WriteMacroList(folder.Path(), entries));
  EXPECT_EQ(ReadMacroList(folder.Path()), entries);
  const Json::Value root = ReadBack(folder.Path() + "macro.config");
  ASSERT_TRUE(root["MacroInfo"].isArray());
  ASSERT_EQ(root["MacroInfo"].size(), 2u);
  EXPECT_EQ(root["MacroInfo"][1]["MacroName"].asString(), "Zweite \"Taste\"");
  EXPECT_EQ(root["MacroInfo"][1]["Guid"].asString(), "g2");
  // Positions are not stored: each entry object holds only MacroName and Guid.
  EXPECT_EQ(root["MacroInfo"][1].size(), 2u);  // no position member

  // The order is the position: entries written after a left-out one are
  // numbered by where they now stand.
  ASSERT_TRUE(WriteMacroList(folder.Path(), {{"Only", "g9", 7}}));
  const std::vector<MacroListEntry> rewritten = {{"Only", "g9", 0}};
  EXPECT_EQ(ReadMacroList(folder.Path()), rewritten);

  ASSERT_TRUE(WriteMacroList(folder.Path(), {}));
  EXPECT_TRUE(ReadMacroList(folder.Path()).empty());
  EXPECT_TRUE(ReadBack(folder.Path() + "macro.config")["MacroInfo"].isArray());
}

TEST(WriteMacroList, AFailedWriteSaysSoAndKeepsTheOldList) {
  TempFolder folder;
  const std::vector<MacroListEntry> entries = {{"Kept", "k", 0}};
  ASSERT_TRUE(WriteMacroList(folder.Path(), entries));
  {
    // While failing is alive, writes fail. Both writers return false, the list still holds "Kept"
    // afterwards, and no l.mac is left behind.
    FailingWrites failing;
    EXPECT_FALSE(WriteMacroList(folder.Path(), {{"Lost", "l", 0}}));
    EXPECT_FALSE(WriteMacroFile(folder.Path(), "Lost", "l", {}));
  }
  EXPECT_EQ(ReadMacroList(folder.Path()), entries);
  EXPECT_FALSE(std::filesystem::exists(folder.Path() + "l.mac"));
  EXPECT_FALSE(WriteMacroList(folder.Path() + "missing-folder/", entries));
}

TEST(MacroFilePath, RefusesIdentifiersThatAreNotPlainFileNames) {
  struct Case {
    std::string guid;
    bool plain;
  };
  // Only the identifier itself is judged. It is refused if it is empty, ".", "..", or contains any
  // "/" or an embedded NUL, which the explicit length 8 keeps inside the string. Spaces, a longer
  // name starting with ".." and backslashes pass.
  const Case cases[] = {
      {"2023_05_17_14_03_09_042", true},
      {"name with spaces", true},
      {"..hidden", true},
      {"a\\b", true},  // a backslash is an ordinary character here
      {"", false},
      {".", false},
      {"..", false},
      {"../escape", false},
      {"../../etc/passwd", false},
      {"sub/file", false},
      {"/absolute", false},
      {"trailing/", false},
      {std::string("nul\0byte", 8), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.guid);
    EXPECT_EQ(IsPlainFileName(c.guid), c.plain);
    const std::optional<std::string> path = MacroFilePath("/data/mouse/", c.guid);
    EXPECT_EQ(path.has_value(), c.plain);
    if (path) {
      EXPECT_EQ(*path, "/data/mouse/" + c.guid + ".mac");
    }
  }
  // MacroFilePath supplies the "/" when the folder path lacks one.
  EXPECT_EQ(MacroFilePath("/data/mouse", "g"), "/data/mouse/g.mac");
}

TEST(MacroFile, WritesTheFileFormatAndReadsTheEventsBack) {
  TempFolder folder;
  // Delay 70000 is above 16 bits yet is written and read back whole, since the file keeps the
  // 32-bit delay.
  const std::vector<MacroEvent> events = {
      {kEventKey, 4, true, 300},
      {kEventKey, 4, false, 50},
      {kEventMouseMoveX, 20, true, 70000},
      {2, 0, false, 0},  // a type without a producer is kept as it is
  };
  ASSERT_TRUE(WriteMacroFile(folder.Path(), "Combo", "2023_05_17_14_03_09_042", events));
  const std::string path = folder.Path() + "2023_05_17_14_03_09_042.mac";
  const Json::Value root = ReadBack(path);
  EXPECT_EQ(root["MacroName"].asString(), "Combo");
  EXPECT_EQ(root["Guid"].asString(), "2023_05_17_14_03_09_042");
  EXPECT_EQ(root["Version"].asInt(), 64);
  ASSERT_EQ(root["Events"].size(), 4u);
  EXPECT_EQ(root["Events"][0]["Delay"].asString(), "300");
  EXPECT_EQ(root["Events"][2]["Delay"].asString(), "70000");
  EXPECT_EQ(root["Events"][2]["Action"].asString(), "down");

  // The same events come back whether the file is found by folder and Guid or by its own path.
  EXPECT_EQ(ReadMacroEvents(folder.Path(), "2023_05_17_14_03_09_042"), events);
  EXPECT_EQ(ReadMacroFileEvents(path), events);
}

TEST(MacroFile, AnIdentifierOutsideTheFolderIsNeitherReadNorWritten) {
  TempFolder folder;
  const std::string inner = folder.Path() + "mouse/";
  std::filesystem::create_directory(inner);
  // A macro file one level up, where "../x" would reach.
  WriteText(folder.Path() + "x.mac", R"({"Events":[{"Type":10,"Button":4,"Action":"down","Delay":"1"}]})");
  // x.mac does exist one level up, so the empty result shows "../x" is refused, not merely not
  // found.
  EXPECT_TRUE(ReadMacroEvents(inner, "../x").empty());
  EXPECT_FALSE(WriteMacroFile(inner, "Evil", "../y", {{kEventKey, 4, true, 1}}));
  EXPECT_FALSE(std::filesystem::exists(folder.Path() + "y.mac"));
  // An empty Guid is refused too, so no file named only ".mac" appears.
  EXPECT_FALSE(WriteMacroFile(inner, "Empty", "", {}));
  EXPECT_FALSE(std::filesystem::exists(inner + ".mac"));
}

TEST(MacroFile, EventsOfFilesThatCannotBeUsed) {
  TempFolder folder;
  const std::string path = folder.Path() + "m.mac";
  struct Case {
    const char* name;
    std::string content;
    size_t events;
  };
  // Non-object elements are skipped, but an object is kept with zeros for members of the wrong
  // type. A top-level array, or an Events member that is not an array, yields no events.
  const Case cases[] = {
      {"not JSON", "Events: none", 0},
      {"no Events", R"({"MacroName":"m","Guid":"m","Version":64})", 0},
      {"Events an object", R"({"Events":{"Type":10}})", 0},
      {"Events a string", R"({"Events":"10 4 down"})", 0},
      {"a list at the top", R"([{"Type":10,"Button":4,"Action":"down","Delay":"1"}])", 0},
      {"elements that are not objects are left out",
       R"({"Events":[1,"x",null,[],{"Type":10,"Button":4,"Action":"down","Delay":"1"},true]})", 1},
      {"objects with members of the wrong type stay, as zeros",
       R"({"Events":[{"Type":"ten"},{"Button":-7,"Delay":-1},{}]})", 3},
      {"oversized", std::string(R"({"Events":[]})") + std::string(kMacroFileLimit, ' '), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(path, c.content);
    EXPECT_EQ(ReadMacroFileEvents(path).size(), c.events);
  }
  // Button -7 is kept as it is, with no modulo 256 as in the device bytes. The string type, false
  // action and negative delay become 0, up and 0.
  WriteText(path, R"({"Events":[{"Type":"ten","Button":-7,"Action":false,"Delay":-1}]})");
  const std::vector<MacroEvent> zeros = {{0, -7, false, 0}};
  EXPECT_EQ(ReadMacroFileEvents(path), zeros);
  EXPECT_TRUE(ReadMacroFileEvents(folder.Path() + "missing.mac").empty());
}

}  // namespace
}  // namespace ririr::macro
