// The kept background choice in "main.ini": what each record writes and what
// reads back, colours in "#AARRGGBB", and records this program does not
// understand read as no choice.
#include "platform/skin_choice.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ini_file.h"
#include "support/temp_folder.h"
#include "support/text_file.h"

namespace ririr {
namespace {

using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

// Each record rewrites [SKINIMAGE] in one file: FLAGS=1 picks the image, 2 the colour and 0 the
// default, while keys a record does not set stay in the file.
TEST(SkinChoiceTest, EachRecordReadsBackAsTheChoiceItKept) {
  TempFolder folder;
  const std::string path = folder.Path() + kSkinChoiceFileName;
  // With no file there is no choice.
  EXPECT_EQ(ReadSkinChoice(path), std::nullopt);

  ASSERT_TRUE(RecordSkinImage(path, "skin/bg_dusk.png"));
  EXPECT_EQ(ReadText(path), "[SKINIMAGE]\nFLAGS=1\nIMAGE=skin/bg_dusk.png\n");
  EXPECT_EQ(ReadSkinChoice(path), (SkinChangedParam{false, 0, "skin/bg_dusk.png"}));

  ASSERT_TRUE(RecordSkinColor(path, 0xFF1A2B3Cu));
  EXPECT_EQ(ReadText(path), "[SKINIMAGE]\nFLAGS=2\nIMAGE=skin/bg_dusk.png\nCOLOR=#FF1A2B3C\n");
  // With FLAGS=2 the old IMAGE line is ignored: the choice carries the colour and an empty image.
  EXPECT_EQ(ReadSkinChoice(path), (SkinChangedParam{true, 0xFF1A2B3Cu, ""}));

  ASSERT_TRUE(RecordDefaultSkin(path));
  // The default record rewrites IMAGE with the default image and leaves the old COLOR line.
  EXPECT_EQ(ReadText(path), "[SKINIMAGE]\nFLAGS=0\nIMAGE=common/background.png\nCOLOR=#FF1A2B3C\n");
  EXPECT_EQ(ReadSkinChoice(path), DefaultSkin());
  EXPECT_EQ(DefaultSkin(), (SkinChangedParam{false, 0, "common/background.png"}));

  // An absolute path with a space is kept as written.
  ASSERT_TRUE(RecordSkinImage(path, "/home/user/Pictures/my wall.png"));
  EXPECT_EQ(ReadSkinChoice(path), (SkinChangedParam{false, 0, "/home/user/Pictures/my wall.png"}));
}

TEST(SkinChoiceTest, RecordsThatDoNotMakeAChoiceReadAsNone) {
  TempFolder folder;
  const std::string path = folder.Path() + kSkinChoiceFileName;
  // Each text fails in one way: no section, FLAGS empty, out of range or not a number, a flag
  // without its image or colour, a colour without "#" or with a non-hex digit, or the right keys
  // in another section.
  for (const char* text : {"", "[SKINIMAGE]\n", "[SKINIMAGE]\nFLAGS=\n", "[SKINIMAGE]\nFLAGS=3\nIMAGE=a.png\n",
                           "[SKINIMAGE]\nFLAGS=-1\n", "[SKINIMAGE]\nFLAGS=1x\nIMAGE=a.png\n",
                           "[SKINIMAGE]\nFLAGS=1\n", "[SKINIMAGE]\nFLAGS=1\nIMAGE=\n", "[SKINIMAGE]\nFLAGS=2\n",
                           "[SKINIMAGE]\nFLAGS=2\nCOLOR=#GG000000\n", "[SKINIMAGE]\nFLAGS=2\nCOLOR=FF000000\n",
                           "[OTHER]\nFLAGS=1\nIMAGE=a.png\n"}) {
    WriteText(path, text);
    EXPECT_EQ(ReadSkinChoice(path), std::nullopt) << text;
  }
  // Section and key names match without case.
  WriteText(path, "[skinimage]\nflags=1\nimage=a.png\n");
  EXPECT_EQ(ReadSkinChoice(path), (SkinChangedParam{false, 0, "a.png"}));
}

TEST(SkinChoiceTest, ColoursAreWrittenAndReadAsHashArgb) {
  EXPECT_EQ(FormatArgbColor(0xFF00D4FFu), "#FF00D4FF");
  EXPECT_EQ(FormatArgbColor(0x0000000Au), "#0000000A");
  EXPECT_EQ(ParseArgbColor("#FF00d4ff"), 0xFF00D4FFu);
  // Hex digits match in either case; six digits get an opaque FF alpha.
  EXPECT_EQ(ParseArgbColor("#123456"), 0xFF123456u);
  // Wrong length, a missing "#", a non-hex digit or a space all give nullopt.
  for (const char* bad : {"", "#", "FF00D4FF", "#FF00D4F", "#FF00D4FF0", "#FF00D4FG", "# FF00D4F"}) {
    EXPECT_EQ(ParseArgbColor(bad), std::nullopt) << bad;
  }
}

TEST(SkinChoiceTest, TheChoiceFileIsMainIniInTheUserDataFolder) {
  TempFolder folder;
  testing::ScopedEnv dataHome("XDG_DATA_HOME", folder.Path().c_str());
  EXPECT_EQ(SkinChoiceFile(), folder.Path() + "Ririr ezudoror/main.ini");
}

}  // namespace
}  // namespace ririr
