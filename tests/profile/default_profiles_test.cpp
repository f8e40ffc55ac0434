// The default profiles shipped in DefaultData, loaded through the data
// objects as a device loads them for a new profile.
#include <gtest/gtest.h>

#include <set>

#include "profile/profile_data.h"
#include "profile_test_util.h"
#include "support/temp_folder.h"

namespace ririr {
namespace {

using testing::ReadBack;
using testing::TempFolder;

// Default profile files live two folders above the fixtures folder, in data/DefaultData.
const std::string kDefaultsFolder = std::string(RIRIR_FIXTURES_DIR) + "/../../data/DefaultData/";

// Loads a profile that does not exist yet, so the node comes from the default.
template <typename Data>
void LoadDefault(Data& data, const TempFolder& folder, const char* kind) {
  // Each device kind has its own default file, named after the kind with a ".Json" suffix.
  data.SetDefaultPath(kDefaultsFolder + kind + ".Json");
  data.SetProfilePath(folder.Path() + "new.Json");
  // new.Json does not exist in the fresh temporary folder, so the load falls back to the default
  // node, and the assertion confirms it did.
  data.LoadProfile(folder.Path() + "new.Json");
  ASSERT_TRUE(data.LastLoadReport().nodeFromDefault) << kind;
}

// Light must be at least 1, the second byte of ToBytes must equal the light field, and speed must
// be at most 4.
void ExpectSensibleLight(const LightInfoRecord& light) {
  EXPECT_GE(light.light, 1);
  EXPECT_EQ(light.ToBytes()[1], light.light);
  EXPECT_LE(light.speed, 4);
}

// Each default file must parse and hold a Device array of exactly one object with a LightInfo
// object. It must also have a string profile name, and its profileUUID must equal the file's kind.
TEST(DefaultProfiles, EachFileHoldsOneDeviceNodeAndItsNames) {
  for (const char* kind : {"mouse", "keyboard", "MousePad", "HD"}) {
    SCOPED_TRACE(kind);
    JsonFileState state = JsonFileState::kMissing;
    const Json::Value root = ReadJsonFile(kDefaultsFolder + kind + ".Json", &state);
    ASSERT_EQ(state, JsonFileState::kParsed);
    ASSERT_TRUE(root["Device"].isArray());
    EXPECT_EQ(root["Device"].size(), 1u);
    EXPECT_TRUE(root["Device"][0].isObject());
    EXPECT_TRUE(root["profilename"].isString());
    EXPECT_EQ(root["profileUUID"].asString(), kind);
    EXPECT_TRUE(root["Device"][0]["LightInfo"].isObject());
  }
}

TEST(DefaultProfiles, MouseHasItsElevenFactoryButtonsAndFiveStages) {
  TempFolder folder;
  CMouseProfiledata mouse;
  LoadDefault(mouse, folder, "mouse");
  // Expected assignment for each of the 11 key positions, in index order; both the current and the
  // default assignment must match.
  const std::vector<uint32_t> factory = {0x100100, 0x100200, 0x100400, 0x101000, 0x100800, 0x130100,
                                         0x130200, 0x130300, 0xA01B00, 0x169001, 0x147802};
  const std::vector<KeyRecord> keys = mouse.GetKeyList();
  ASSERT_EQ(keys.size(), factory.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].index, i);
    EXPECT_EQ(keys[i].assignment, factory[i]) << i;
    EXPECT_EQ(keys[i].defaultAssignment, factory[i]) << i;
  }
  const std::vector<DpiStageRecord> stages = mouse.GetDpiStages();
  ASSERT_EQ(stages.size(), 5u);
  std::set<uint32_t> colours;
  for (const DpiStageRecord& stage : stages) {
    EXPECT_EQ(stage.enabled, 1);
    EXPECT_EQ(stage.dpiX, stage.dpiY);
    // Packs each stage colour as 0xRRGGBB, so red 255, green 0, blue 0 gives 0xFF0000. A set size
    // of 5 means no two stages share a colour.
    colours.insert(static_cast<uint32_t>(stage.red << 16 | stage.green << 8 | stage.blue));
  }
  EXPECT_EQ(colours.size(), 5u);
  // Stage DPI must rise strictly from each stage to the next.
  for (size_t s = 1; s < stages.size(); ++s) EXPECT_GT(stages[s].dpiX, stages[s - 1].dpiX);
  EXPECT_LT(mouse.GetActiveStage(), 5);
  EXPECT_GE(mouse.GetActiveStage(), 0);
  const SystemWords system = mouse.GetMouseSystem();
  EXPECT_NE(system[0], 0u);  // pointer speed and double-click time are set
  EXPECT_LE(system[2] >> 16, 4u);  // polling-rate index 0 … 4
  EXPECT_FALSE(mouse.GetCorrectInfo().empty());
  ExpectSensibleLight(mouse.GetLightInfo());
}

TEST(DefaultProfiles, KeyboardHasItsHundredSeventyFactoryCodes) {
  TempFolder folder;
  CKeyboardProfiledata keyboard;
  LoadDefault(keyboard, folder, "keyboard");
  const std::vector<KeyRecord> keys = keyboard.GetKeyList();
  ASSERT_EQ(keys.size(), 170u);
  for (const KeyRecord& key : keys) EXPECT_EQ(key.assignment, key.defaultAssignment) << key.index;

  // Landmarks of the factory table: Esc, F1, the game-mode key, A, the
  // left modifiers, the Fn key, M1 … M5 and right Win; the positions
  // without a key hold the empty keyboard code.
  const std::pair<size_t, uint32_t> landmarks[] = {
      {0, 0x200029},   {1, 0x20003A},   {16, 0xA01B00},  {17, 0xA02400},  {21, 0x200035}, {64, 0x200004},
      {84, 0x200200},  {95, 0x202000},  {105, 0x200100}, {106, 0x200800}, {107, 0x200400}, {110, 0xA00100},
      {120, 0xD0A201}, {124, 0xD0A205}, {125, 0x208000},
  };
  for (const auto& [position, code] : landmarks) EXPECT_EQ(keys[position].assignment, code) << position;
  // Positions 18, 19, 20 and 104, and the 44 positions from 126 to 169, all hold 0x200000.
  for (size_t position : {18u, 19u, 20u, 104u}) EXPECT_EQ(keys[position].assignment, 0x200000u) << position;
  for (size_t position = 126; position < 170; ++position) EXPECT_EQ(keys[position].assignment, 0x200000u);

  // Every other key position has a code of its own.
  std::set<uint32_t> codes;
  // Counts positions not holding 0x200000: 170 - 4 - 44 = 122. A set of the same size shows that
  // no two keys share a code.
  size_t keyed = 0;
  for (const KeyRecord& key : keys) {
    if (key.assignment == 0x200000) continue;
    ++keyed;
    codes.insert(key.assignment);
  }
  EXPECT_EQ(keyed, 122u);
  EXPECT_EQ(codes.size(), keyed);

  const SystemWords system = keyboard.GetKeyboardSystem();
  EXPECT_LE(system[0] >> 16, 3u);  // repeat delay index 0 … 3
  EXPECT_LE(system[1] >> 16, 3u);  // polling-rate index 0 … 3
  EXPECT_EQ(keyboard.GetCustomLightGroup(), 0);
  // Custom light group 0 yields 170 default-constructed colours.
  EXPECT_EQ(keyboard.GetCustomLight(0, 170), std::vector<CustomKeyColour>(170));
  ExpectSensibleLight(keyboard.GetLightInfo());
  // The profile file written for the new profile carries the created colours.
  EXPECT_TRUE(keyboard.Save());
  EXPECT_EQ(ReadBack(folder.Path() + "new.Json")["Device"][0]["CustomLightMode"]["LightColorInfo"][0].size(), 170u);
}

TEST(DefaultProfiles, MousePadHasItsLighting) {
  TempFolder folder;
  CBasicProfiledata pad;
  LoadDefault(pad, folder, "MousePad");
  ExpectSensibleLight(pad.GetLightInfo());
  EXPECT_TRUE(pad.GetKeyList().empty());
}

TEST(DefaultProfiles, HeadsetHasTwelvePresetsAndItsSystemValues) {
  TempFolder folder;
  CHs6533Profiledata headset;
  LoadDefault(headset, folder, "HD");
  // A snapshot of the node, compared after the preset reads to show that GetEqValues leaves the
  // node unchanged.
  const Json::Value before = headset.GetNode();
  // EQHzValueInfo holds 13 entries, while the checks below read presets 1 to 12.
  ASSERT_EQ(before["EQHzValueInfo"].size(), 13u);
  EXPECT_EQ(headset.GetEqValues(1), (std::vector<int>{7, 11, 2, -3, -1, 4, 9, 12, 9, 5}));
  EXPECT_EQ(headset.GetEqValues(5), std::vector<int>(10, 0));
  EXPECT_EQ(headset.GetEqValues(12), (std::vector<int>{2, 1, -2, -4, -8, 4, 12, 16, 18, 15}));
  std::set<std::vector<int>> presets;
  // All twelve presets from 1 to 12 must be distinct band lists.
  for (int preset = 1; preset <= 12; ++preset) presets.insert(headset.GetEqValues(preset));
  EXPECT_EQ(presets.size(), 12u);
  EXPECT_EQ(headset.GetNode(), before);  // every band of every preset is stored

  const HeadsetSystemValues system = headset.GetHeadsetSystem();
  // System values: index 2 must lie in 0 to 13, and index 5 in 0 to 100.
  EXPECT_GE(system[2], 0);  // EqType
  EXPECT_LE(system[2], 13);
  EXPECT_GE(system[5], 0);  // microphone level 0 … 100
  EXPECT_LE(system[5], 100);
  EXPECT_TRUE(headset.GetCustomEqNames().empty());
  EXPECT_TRUE(before["CustomEQNameInfo"].isArray());
  EXPECT_TRUE(before["CustomEQHzValueInfo"].isArray());
  ExpectSensibleLight(headset.GetLightInfo());
}

}  // namespace
}  // namespace ririr
