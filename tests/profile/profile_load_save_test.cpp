// Loading a profile with the default-profile fallback, saving the device
// node, and what happens to files that cannot be used.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/atomic_file.h"
#include "profile/profile_data.h"
#include "profile_test_util.h"
#include "support/temp_folder.h"

namespace ririr {
namespace {

using testing::Exists;
using testing::Parse;
using testing::ReadBack;
using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

// The node the defaults file holds; tests compare loaded nodes and rewritten Device elements with
// its parsed form, so its SelectItem 3 shows up in records read after a fallback.
constexpr const char* kDefaultNode = R"({"LightInfo":{"SelectItem":3,"Light":2,"Red":9},
                                        "KeyList":[{"Assignment":1048832,"DefaultAssignment":1048832}]})";

// Each test starts with a defaults file holding one Device element and a data object pointed at
// both paths; the profile file is not created here, so each test decides whether it exists and
// what it holds.
class ProfileFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteText(defaults_, std::string(R"({"Device":[)") + kDefaultNode + R"(],"profilename":"Default"})");
    data_.SetDefaultPath(defaults_);
    data_.SetProfilePath(profile_);
  }

  Json::Value DefaultNode() const { return Parse(kDefaultNode); }

  TempFolder folder_;
  const std::string profile_ = folder_.Path() + "2023_05_17_14_03_09_042.Json";
  const std::string defaults_ = folder_.Path() + "mouse.Json";
  CMouseProfiledata data_;
};

// A profile without Device takes the default node, reports that it came from the defaults and is
// written back: Device gains exactly one element, while profilename, profileUUID and the unknown
// Extra member stay as they were.
TEST_F(ProfileFilesTest, AProfileWithOnlyNamesGainsTheDefaultNodeAndKeepsItsNames) {
  WriteText(profile_, R"({"profilename":"Mine","profileUUID":"2023_05_17_14_03_09_042","Extra":[1]})");
  EXPECT_EQ(data_.LoadProfile(profile_), DefaultNode());
  EXPECT_TRUE(data_.LastLoadReport().nodeFromDefault);
  EXPECT_TRUE(data_.LastLoadReport().wroteBack);

  const Json::Value file = ReadBack(profile_);
  EXPECT_EQ(file["Device"][0], DefaultNode());
  EXPECT_EQ(file["Device"].size(), 1u);
  EXPECT_EQ(file["profilename"].asString(), "Mine");
  EXPECT_EQ(file["profileUUID"].asString(), "2023_05_17_14_03_09_042");
  EXPECT_EQ(file["Extra"], Parse("[1]"));
  EXPECT_EQ(data_.GetLightInfo().selectItem, 3);
}

// With neither file present the node stays null, yet the profile is created with one null Device
// element and every getter falls back to zeros or empty lists.
TEST_F(ProfileFilesTest, WithNeitherFileTheNodeStaysNullAndTheProfileGetsANullElement) {
  std::remove(defaults_.c_str());
  EXPECT_TRUE(data_.LoadProfile(profile_).isNull());
  EXPECT_EQ(ReadBack(profile_), Parse(R"({"Device":[null]})"));
  EXPECT_EQ(data_.GetMouseSystem(), (SystemWords{0, 0, 0}));
  EXPECT_EQ(data_.GetLightInfo(), LightInfoRecord{});
  EXPECT_TRUE(data_.GetKeyList().empty());
  EXPECT_TRUE(data_.GetLightList().empty());
  EXPECT_TRUE(data_.GetCorrectInfo().empty());
}

// When the chosen Device element is present nothing comes from the defaults, so the file text must
// stay the same byte for byte.
TEST_F(ProfileFilesTest, AProfileThatHoldsItsNodeIsReadAndNotRewritten) {
  const std::string text = R"({"Device":[{"LightInfo":{"Red":77}}],"profilename":"Mine"})";
  WriteText(profile_, text);
  EXPECT_EQ(data_.LoadProfile(profile_), Parse(R"({"LightInfo":{"Red":77}})"));
  EXPECT_TRUE(data_.LastLoadReport().nodeFromProfile);
  EXPECT_FALSE(data_.LastLoadReport().wroteBack);
  EXPECT_EQ(ReadText(profile_), text);
}

// The index is set before loading and picks Device[1]; a negative index and one past
// kLargestDeviceIndex are both refused, leaving 1 in place.
TEST_F(ProfileFilesTest, TheDeviceIndexChoosesTheElement) {
  WriteText(profile_, R"({"Device":[{"LightInfo":{"Red":1}},{"LightInfo":{"Red":2}}]})");
  data_.SetDeviceIndex(1);
  data_.LoadProfile(profile_);
  EXPECT_EQ(data_.GetLightInfo().red, 2);
  data_.SetDeviceIndex(-1);  // refused
  data_.SetDeviceIndex(CBasicProfiledata::kLargestDeviceIndex + 1);
  EXPECT_EQ(data_.GetDeviceIndex(), 1);
}

// An empty string passed to any of the three path setters is ignored instead of clearing the
// stored path.
TEST_F(ProfileFilesTest, EmptyPathsKeepThePreviousOnes) {
  data_.SetLightConfigPath(folder_.Path() + "brimo_light.config");
  data_.SetProfilePath("");
  data_.SetDefaultPath("");
  data_.SetLightConfigPath("");
  EXPECT_EQ(data_.GetProfilePath(), profile_);
  EXPECT_EQ(data_.GetDefaultPath(), defaults_);
  EXPECT_EQ(data_.GetLightConfigPath(), folder_.Path() + "brimo_light.config");
}

// Files that exist and hold bytes, but no usable profile: each is kept aside
// byte for byte before the default node replaces it.
TEST_F(ProfileFilesTest, AnUnusableProfileFileIsKeptAsideBeforeDefaultsReplaceIt) {
  // The first four contents are not JSON objects, so no top-level member can be carried over; the
  // last three are objects whose Device is unusable, and their profilename survives the rewrite.
  struct Case {
    const char* content;
    bool namesSurvive;
  };
  const Case cases[] = {
      {R"({"Device":[{"KeyList":[)", false},                    // cut short
      {"garbage \x01\x02", false},                              // not JSON
      {R"([{"LightInfo":{}}])", false},                          // an array, not an object
      {R"("profile")", false},                                   // a string
      {R"({"Device":"x","profilename":"Mine"})", true},          // "Device" not an array
      {R"({"Device":[5],"profilename":"Mine"})", true},          // the node not an object
      {R"({"Device":[[]],"profilename":"Mine"})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    // A folder per case keeps each .bad copy apart from the previous case's and gives a fresh
    // object, while the fixture's defaults file is still used.
    TempFolder own;
    const std::string path = own.Path() + "p.Json";
    WriteText(path, c.content);
    CMouseProfiledata data;
    data.SetDefaultPath(defaults_);
    EXPECT_EQ(data.LoadProfile(path), DefaultNode());
    // With no earlier copy, the set-aside name is the profile path with .bad appended.
    EXPECT_EQ(data.LastLoadReport().keptAsidePath, path + ".bad");
    EXPECT_EQ(ReadText(path + ".bad"), c.content);
    const Json::Value rewritten = ReadBack(path);
    EXPECT_EQ(rewritten["Device"][0], DefaultNode());
    EXPECT_EQ(rewritten.isMember("profilename"), c.namesSurvive);
  }
}

// With .bad and .bad.1 taken, the broken file goes to .bad.2 and both older copies keep their
// contents.
TEST_F(ProfileFilesTest, AnEarlierSetAsideCopyIsNeverOverwritten) {
  WriteText(profile_ + ".bad", "older");
  WriteText(profile_ + ".bad.1", "old");
  WriteText(profile_, "{ broken");
  data_.LoadProfile(profile_);
  EXPECT_EQ(ReadText(profile_ + ".bad"), "older");
  EXPECT_EQ(ReadText(profile_ + ".bad.1"), "old");
  EXPECT_EQ(ReadText(profile_ + ".bad.2"), "{ broken");
  EXPECT_EQ(ReadBack(profile_)["Device"][0], DefaultNode());
}

// A zero-byte file holds nothing worth keeping, so no .bad copy is made and the report's
// kept-aside path stays empty.
TEST_F(ProfileFilesTest, AnEmptyProfileFileIsSimplyFilled) {
  WriteText(profile_, "");
  data_.LoadProfile(profile_);
  EXPECT_TRUE(data_.LastLoadReport().keptAsidePath.empty());
  EXPECT_FALSE(Exists(profile_ + ".bad"));
  EXPECT_EQ(ReadBack(profile_)["Device"][0], DefaultNode());
}

// A folder at the profile path cannot be read as a file: loading still yields the default node but
// writes nothing back and keeps nothing aside, and Save fails without touching the folder.
TEST_F(ProfileFilesTest, AProfilePathThatCannotBeReadIsLeftAlone) {
  ASSERT_EQ(::mkdir(profile_.c_str(), 0700), 0);  // a folder where the file should be
  EXPECT_EQ(data_.LoadProfile(profile_), DefaultNode());
  EXPECT_FALSE(data_.LastLoadReport().wroteBack);
  EXPECT_FALSE(Exists(profile_ + ".bad"));
  EXPECT_FALSE(data_.Save());
  EXPECT_TRUE(std::filesystem::is_directory(profile_));
}

// Save writes only the element at the device index: SetActiveStage(3) shows as
// DPIStages.StageActive in Device[0], while Device[1] and the top-level names are kept.
TEST_F(ProfileFilesTest, SaveStoresTheNodeAtItsPlaceAndKeepsTheOtherMembers) {
  WriteText(profile_, R"({"Device":[{"LightInfo":{}}, {"Other":1}],"profilename":"Mine","profileUUID":"u"})");
  data_.LoadProfile(profile_);
  data_.SetActiveStage(3);
  ASSERT_TRUE(data_.Save());
  const Json::Value file = ReadBack(profile_);
  EXPECT_EQ(file["Device"][0]["DPIStages"]["StageActive"].asInt(), 3);
  EXPECT_EQ(file["Device"][1], Parse(R"({"Other":1})"));
  EXPECT_EQ(file["profilename"].asString(), "Mine");
  EXPECT_EQ(file["profileUUID"].asString(), "u");
}

TEST_F(ProfileFilesTest, SaveKeepsAsideAFileThatWasSpoiledSinceItWasLoaded) {
  WriteText(profile_, R"({"Device":[{}]})");
  data_.LoadProfile(profile_);
  WriteText(profile_, "{ spoiled");
  ASSERT_TRUE(data_.Save());
  EXPECT_EQ(ReadText(profile_ + ".bad"), "{ spoiled");
  EXPECT_EQ(ReadBack(profile_), Parse(R"({"Device":[{}]})"));
}

TEST_F(ProfileFilesTest, AFailedSaveLeavesTheOldProfileIntact) {
  WriteText(profile_, R"({"Device":[{"LightInfo":{"Red":1}}],"profilename":"Mine"})");
  data_.LoadProfile(profile_);
  const std::string before = ReadText(profile_);
  data_.SetLightInfo(LightInfoRecord{.red = 200});

  // The hook answers false only at kBeforeRename, which stops the atomic write before the new
  // content replaces the profile.
  const AtomicWriteHook previous = SetAtomicWriteHookForTesting(
      [](AtomicWriteStage stage, const std::string&) { return stage != AtomicWriteStage::kBeforeRename; });
  const bool saved = data_.Save();
  SetAtomicWriteHookForTesting(previous);

  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadText(profile_), before);
  // Only the profile and defaults files remain, so the failed write left no temporary file and no
  // .bad copy behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 2);  // profile, defaults
  ASSERT_TRUE(data_.Save());
  EXPECT_EQ(ReadBack(profile_)["Device"][0]["LightInfo"]["Red"].asInt(), 200);
}

// With no profile path set, Save has nowhere to write and returns false.
TEST_F(ProfileFilesTest, SaveWithoutAProfilePathWritesNothing) {
  CBasicProfiledata data;
  data.SetLightInfo(LightInfoRecord{});
  EXPECT_FALSE(data.Save());
}

}  // namespace
}  // namespace ririr
