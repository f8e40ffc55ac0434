// INI files: values read without regard to the case of names, changes that
// keep every other line, quoting of values with blanks at their ends, and
// files that are there but cannot be read are never replaced.
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_folder.h"
#include "support/text_file.h"

namespace ririr {
namespace {

using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

// A byte order mark and lines starting with ';' or '#' are skipped. Names match without case and
// with blanks around them trimmed, and a quoted value keeps its inner blanks.
TEST(IniTextTest, ReadsTheFirstValueOfTheFirstSectionOfTheName) {
  const CIniText text(
      "\xEF\xBB\xBF; a comment\r\n"
      "[Other]\r\nFLAGS=9\r\n"
      "[ SkinImage ]\r\n  flags =  1 \r\n# IMAGE=commented\r\nIMAGE=\"  spaced.png \"\r\nFLAGS=7\r\n"
      "[SKINIMAGE]\r\nCOLOR=#FF000000\r\n");
  // The first section named SKINIMAGE holds FLAGS twice; the first value, 1, wins over the later
  // 7.
  EXPECT_EQ(text.Get("SKINIMAGE", "FLAGS"), "1");
  EXPECT_EQ(text.Get("skinimage", "image"), "  spaced.png ");
  EXPECT_EQ(text.Get("Other", "FLAGS"), "9");
  EXPECT_EQ(text.Get("SKINIMAGE", "COLOR"), std::nullopt);  // in a second section of the name
  EXPECT_EQ(text.Get("Missing", "FLAGS"), std::nullopt);
  // A key before any section header belongs to no section.
  EXPECT_EQ(CIniText("FLAGS=1\n").Get("SKINIMAGE", "FLAGS"), std::nullopt);  // outside any section
}

TEST(IniTextTest, SetChangesOneLineOrAddsOneAndKeepsTheRest) {
  // A changed line takes the key as spelled in the call. A new key goes after the section's last
  // key line but before the comment that follows it, and a new section goes at the end after a
  // blank line.
  CIniText text("; kept\n[A]\nx=1\n\n[SKINIMAGE]\nflags=1\nother=keep\n; tail comment\n[B]\ny=2\n");
  ASSERT_TRUE(text.Set("SKINIMAGE", "FLAGS", "0"));
  ASSERT_TRUE(text.Set("SKINIMAGE", "IMAGE", "common/background.png"));
  ASSERT_TRUE(text.Set("New", "K", "v"));
  EXPECT_EQ(text.Text(),
            "; kept\n[A]\nx=1\n\n[SKINIMAGE]\nFLAGS=0\nother=keep\nIMAGE=common/background.png\n; tail comment\n"
            "[B]\ny=2\n\n[New]\nK=v\n");
}

TEST(IniTextTest, ValuesRoundTripThroughTheirWrittenForm) {
  // Values with blanks at either end, with quotes at one or both ends, or holding '=', ';', '#'
  // and brackets must read back unchanged after Set writes them.
  for (const std::string value : {"", "plain", " lead", "trail ", "\"quoted\"", "\"half", "half\"", "a=b;c#d",
                                  "/home/user/My Pictures/wall [1].png"}) {
    CIniText text;
    ASSERT_TRUE(text.Set("S", "K", value)) << value;
    EXPECT_EQ(CIniText(text.Text()).Get("S", "K"), value) << text.Text();
  }
}

TEST(IniTextTest, RefusesNamesAndValuesThatWouldBreakTheFile) {
  CIniText text("[S]\nK=old\n");
  // Empty names, names with brackets, '=', comment marks or a leading blank, and values with CR or
  // LF are refused, and none of them changes the text.
  for (const auto& [section, key, value] :
       std::vector<std::tuple<std::string, std::string, std::string>>{{"", "K", "v"},
                                                                     {"S", "", "v"},
                                                                     {"S]", "K", "v"},
                                                                     {"S", "K=", "v"},
                                                                     {"S", "[K", "v"},
                                                                     {"S", " K", "v"},
                                                                     {"S", ";K", "v"},
                                                                     {"S", "K", "line\nbreak"},
                                                                     {"S", "K", "line\rbreak"}}) {
    EXPECT_FALSE(text.Set(section, key, value)) << section << "/" << key << "/" << value;
  }
  EXPECT_EQ(text.Text(), "[S]\nK=old\n");
}

TEST(IniFileTest, WritesCreateTheFileAndKeepOtherContent) {
  TempFolder folder;
  const std::string path = folder.Path() + "main.ini";
  ASSERT_TRUE(WriteIniValues(path, "SKINIMAGE", {{"FLAGS", "1"}, {"IMAGE", "a.png"}}));
  EXPECT_EQ(ReadText(path), "[SKINIMAGE]\nFLAGS=1\nIMAGE=a.png\n");
  WriteText(path, "[Mine]\nkeep=yes\n[SKINIMAGE]\nFLAGS=1\nIMAGE=a.png\n");
  ASSERT_TRUE(WriteIniValues(path, "SKINIMAGE", {{"FLAGS", "0"}}));
  EXPECT_EQ(ReadText(path), "[Mine]\nkeep=yes\n[SKINIMAGE]\nFLAGS=0\nIMAGE=a.png\n");
  CIniText read;
  EXPECT_EQ(ReadIniFile(path, read), FileReadResult::kOk);
  EXPECT_EQ(read.Get("Mine", "keep"), "yes");
}

TEST(IniFileTest, AFileThatCannotBeReadIsNeverReplaced) {
  TempFolder folder;
  const std::string large = folder.Path() + "large.ini";
  // One byte over kIniFileLimit is enough for the read to fail, and the file must then keep its
  // full size rather than be rewritten with only the new key.
  const std::string content(kIniFileLimit + 1, ';');
  WriteText(large, content);
  EXPECT_FALSE(WriteIniValues(large, "S", {{"K", "v"}}));
  EXPECT_EQ(ReadText(large).size(), content.size());

  const std::string folderAtPath = folder.Path() + "dir.ini";
  ASSERT_EQ(::mkdir(folderAtPath.c_str(), 0700), 0);
  // A folder at the path cannot be read as a file, so nothing is written there.
  EXPECT_FALSE(WriteIniValues(folderAtPath, "S", {{"K", "v"}}));

  CIniText read("[S]\nK=stale\n");
  EXPECT_EQ(ReadIniFile(large, read), FileReadResult::kTooLarge);
  // A failed read leaves the CIniText without its earlier content rather than keeping stale
  // values; a missing file is a separate result.
  EXPECT_EQ(read.Get("S", "K"), std::nullopt);
  EXPECT_EQ(ReadIniFile(folder.Path() + "none.ini", read), FileReadResult::kMissing);
}

TEST(IniFileTest, AValueThatCannotBeWrittenLeavesTheFileAsItWas) {
  TempFolder folder;
  const std::string path = folder.Path() + "main.ini";
  WriteText(path, "[SKINIMAGE]\nFLAGS=2\n");
  // The pairs are all checked before any write, so the valid FLAGS change is not saved either.
  EXPECT_FALSE(WriteIniValues(path, "SKINIMAGE", {{"FLAGS", "1"}, {"IMAGE", "bad\nname.png"}}));
  EXPECT_EQ(ReadText(path), "[SKINIMAGE]\nFLAGS=2\n");
}

}  // namespace
}  // namespace ririr
