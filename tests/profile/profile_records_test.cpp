// The records through the data objects: set → save → a fresh object loads →
// get, the merge and created-when-missing rules, and the packed layouts.
#include <gtest/gtest.h>

#include "profile/profile_data.h"
#include "profile_test_util.h"
#include "support/temp_folder.h"

namespace ririr {
namespace {

using testing::Parse;
using testing::ReadBack;
using testing::TempFolder;
using testing::WriteText;

class RoundTripTest : public ::testing::Test {
 protected:
  // A fresh object of the same class that loads what `saved` wrote.
  template <typename Data>
  Data Reloaded(Data& saved) {
    EXPECT_TRUE(saved.Save());
    Data fresh;
    fresh.SetProfilePath(path_);
    fresh.LoadProfile(path_);
    // The fresh object must report that its node came from the saved file and not from a default
    // fallback, or the getters below would not test the reader.
    EXPECT_TRUE(fresh.LastLoadReport().nodeFromProfile);
    return fresh;
  }
  template <typename Data>
  Data Empty() {
    Data data;
    data.SetProfilePath(path_);
    return data;
  }

  TempFolder folder_;
  const std::string path_ = folder_.Path() + "p.Json";
};

TEST_F(RoundTripTest, LightInfoAndAudioLight) {
  auto data = Empty<CBasicProfiledata>();
  const LightInfoRecord light{.selectItem = 20, .light = 3, .speed = 1, .fx = 1, .multiColor = 1,
                              .red = 0x12, .green = 0x34, .blue = 0x56, .unstored = {7, 8, 9},
                              .zzccLedMode = 2, .customGroup = 5, .oldLedmode = 17};
  // ToWords packs the record into the four words the setter takes; the unstored bytes travel in
  // those words but get no JSON member.
  const LightInfoWords words = light.ToWords();
  data.SetLightInfo(words.word0, words.word1, words.word2, words.word3);
  const AudioLightRecord audio{1, 2, 3, 4, 250, 251, 252, 1, 1};
  data.SetAudioLightInfo(audio.Word0(), audio.Word1(), audio.colorTypeFlags);

  CBasicProfiledata fresh = Reloaded(data);
  LightInfoRecord expected = light;
  expected.unstored = {0, 0, 0};  // never kept in the file
  EXPECT_EQ(fresh.GetLightInfo(), expected);
  EXPECT_EQ(fresh.GetAudioLightInfo(), audio);
  // Eleven members, because the three unstored bytes have none of their own.
  EXPECT_EQ(fresh.GetNode()["LightInfo"].size(), 11u);
  // The flags word given to SetAudioLightInfo is stored under 7ColorFlags.
  EXPECT_EQ(fresh.GetNode()["AudioLightInfo"]["7ColorFlags"].asInt(), 1);
}

TEST_F(RoundTripTest, LightSlotsWithEmptySlots) {
  auto data = Empty<CBasicProfiledata>();
  const std::vector<LightSlotRecord> slots = {
      {2, 4, 3, 1, 1, 10, 20, 30, 1},
      {},  // empty slot
      {0, 0, 0, 0, 0, 255, 255, 255, 1},
  };
  data.SetLightList(slots);
  // The empty slot is stored as a null element, which keeps the third slot at index 2.
  EXPECT_TRUE(data.GetNode()["LightList"][1].isNull());
  EXPECT_EQ(Reloaded(data).GetLightList(), slots);
}

TEST_F(RoundTripTest, KeyList) {
  auto data = Empty<CBasicProfiledata>();
  // The setter never writes a record's third field, so it is given as 0 here to come back
  // unchanged.
  data.SetKeyList({{0, 0x700302, 0}, {1, 0xA01B00, 0}});
  const std::vector<KeyRecord> expected = {{0, 0x700302, 0}, {1, 0xA01B00, 0}};
  EXPECT_EQ(Reloaded(data).GetKeyList(), expected);
}

TEST_F(RoundTripTest, MouseRecords) {
  auto data = Empty<CMouseProfiledata>();
  const std::vector<DpiStageRecord> stages = {{1, 0, 2, 2, 255, 0, 0}, {1, 1, 300, 65535, 0, 255, 0}, {0, 0, 55, 55, 1, 2, 3}};
  data.SetDpiStages(stages);
  data.SetActiveStage(2);
  // Each word holds two 16-bit halves: the JSON check below shows word0 split into DoubleClickTime
  // 500 (low) and MouseSpeed 10 (high), and word2 into WheelScorlllinse 3 (low) and
  // ReportStages.StageActive 4 (high).
  data.SetMouseSystem(10u << 16 | 500, 1u << 16 | 1, 4u << 16 | 3);
  // A non-ASCII name and an all-empty entry must both come back unchanged.
  const std::vector<CorrectionEntry> corrections = {{10, 4, 1, "Gerade Linie ✓"}, {0, 0, 0, ""}};
  data.SetCorrectInfo(corrections);

  CMouseProfiledata fresh = Reloaded(data);
  EXPECT_EQ(fresh.GetDpiStages(), stages);
  EXPECT_EQ(fresh.GetActiveStage(), 2);
  EXPECT_EQ(fresh.GetMouseSystem(), (SystemWords{10u << 16 | 500, 1u << 16 | 1, 4u << 16 | 3}));
  EXPECT_EQ(fresh.GetCorrectInfo(), corrections);
  const Json::Value node = fresh.GetNode();
  EXPECT_EQ(node["SystemStages"], Parse(R"({"DoubleClickTime":500,"MouseSpeed":10,"PointerPrecision":1,
                                            "ScorllPage":1,"WheelScorlllinse":3})"));
  EXPECT_EQ(node["ReportStages"], Parse(R"({"StageActive":4})"));
}

TEST_F(RoundTripTest, KeyboardRecords) {
  auto data = Empty<CKeyboardProfiledata>();
  // The high half of the first word, 3, is stored as RepeatDelay, as checked at the end.
  data.SetKeyboardSystem(3u << 16 | 31, 2u << 16 | 1, 1u << 16 | 0);
  const std::vector<CustomKeyColour> colours = {{1, 2, 3, 4}, {255, 0, 128, 255}};
  // Group 2 is written with two keys and read back asking for the same key count.
  data.SetCustomLight(2, colours);
  data.SetCustomLightGroup(2);

  CKeyboardProfiledata fresh = Reloaded(data);
  EXPECT_EQ(fresh.GetKeyboardSystem(), (SystemWords{3u << 16 | 31, 2u << 16 | 1, 1u << 16 | 0}));
  EXPECT_EQ(fresh.GetCustomLight(2, 2), colours);
  EXPECT_EQ(fresh.GetCustomLightGroup(), 2);
  EXPECT_EQ(fresh.GetNode()["SystemStages"]["RepeatDelay"].asInt(), 3);
}

TEST_F(RoundTripTest, HeadsetRecords) {
  auto data = Empty<CHs6533Profiledata>();
  const HeadsetSystemValues system = {1, 3, 13, 2, 1, 80, 0, 45};
  data.SetHeadsetSystem(system);
  const EqBandValues preset = {7, 11, 2, -3, -1, 4, 9, 12, 9, 5};
  data.SetEqValues(4, preset);
  // Preset 4 and custom slot 2 are written with no earlier ones set, and the names include
  // non-ASCII text.
  data.SetCustomEqNames({"Bass", "Stimme", "声音"});
  const EqBandValues mine = {-12, 0, 1, 2, 3, 4, 5, 6, 7, 12};
  data.SetCustomEqValues(2, mine);

  CHs6533Profiledata fresh = Reloaded(data);
  EXPECT_EQ(fresh.GetHeadsetSystem(), system);
  EXPECT_EQ(fresh.GetEqValues(4), std::vector<int>(preset.begin(), preset.end()));
  EXPECT_EQ(fresh.GetCustomEqNames(), (std::vector<std::string>{"Bass", "Stimme", "声音"}));
  EXPECT_EQ(fresh.GetCustomEqValues(2), std::vector<int>(mine.begin(), mine.end()));
}

TEST(LightInfo, TheSetterTakesThePackedWordsAndTheJsonHoldsElevenMembers) {
  CBasicProfiledata data;
  // Each word is read low byte first: 0x01020314 gives SelectItem 0x14 = 20, Light 3, Speed 2, Fx
  // 1; 0xFFEEDD01 gives MultiColor 1, then Red 221, Green 238, Blue 255; of 0x09AABBCC only the
  // top byte 9 is kept, as ZZCCLedMode; 0x1105 gives CustomGroup 5 and OldLedmode 17.
  data.SetLightInfo(0x01020314, 0xFFEEDD01, 0x09AABBCC, 0x1105);
  EXPECT_EQ(data.GetNode()["LightInfo"], Parse(R"({"SelectItem":20,"Light":3,"Speed":2,"Fx":1,"MultiColor":1,
      "Red":221,"Green":238,"Blue":255,"ZZCCLedMode":9,"CustomGroup":5,"OldLedmode":17})"));
  // ToBytes lays the fields out in that order, with the three unstored bytes zero because nothing
  // in the JSON holds them.
  const std::array<uint8_t, 14> bytes = {20, 3, 2, 1, 1, 221, 238, 255, 0, 0, 0, 9, 5, 17};
  EXPECT_EQ(data.GetLightInfo().ToBytes(), bytes);
}

TEST(LightInfo, BrightnessAndSpeedAreClampedWhenRead) {
  struct Case {
    const char* info;
    uint8_t light;
    uint8_t speed;
  };
  // Numbers outside 0 to 4 clamp into that range, but a value beyond the integer range (1e30)
  // reads as 0, a numeric string as 0 and true as 1.
  const Case cases[] = {
      {R"({"Light":4,"Speed":0})", 4, 0},  {R"({"Light":5,"Speed":255})", 4, 4},
      {R"({"Light":-1,"Speed":-7})", 0, 0}, {R"({"Light":260,"Speed":1e30})", 4, 0},
      {R"({"Light":"3","Speed":true})", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info);
    TempFolder folder;
    WriteText(folder.Path() + "p.Json", std::string(R"({"Device":[{"LightInfo":)") + c.info + "}]}");
    CBasicProfiledata data;
    data.LoadProfile(folder.Path() + "p.Json");
    const LightInfoRecord record = data.GetLightInfo();
    EXPECT_EQ(record.light, c.light);
    EXPECT_EQ(record.speed, c.speed);
  }
  // 0x00FF0900 puts 9 and 255 in the Light and Speed bytes, and FromWords clamps both to 4.
  EXPECT_EQ(LightInfoRecord::FromWords({0x00FF0900, 0, 0, 0}).light, 4);
  EXPECT_EQ(LightInfoRecord::FromWords({0x00FF0900, 0, 0, 0}).speed, 4);
}

TEST(ClampLevels, LimitToZeroThroughFour) {
  // Both clamps share the range 0 to 4, even for a value far past 32 bits.
  const std::pair<int64_t, uint8_t> cases[] = {{-100, 0}, {0, 0}, {3, 3}, {4, 4}, {5, 4}, {1LL << 40, 4}};
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(ClampBrightness(in), out) << in;
    EXPECT_EQ(ClampSpeed(in), out) << in;
  }
}

TEST(Records, PackedLayouts) {
  // The twelve-byte key layout is pinned byte for byte and must read back to the same record.
  const KeyRecord key{0x0102, 0x140278, 0x100100};
  const std::array<uint8_t, 12> keyBytes = {0x02, 0x01, 0x14, 0x02, 0x78, 0, 0x02, 0x01, 0x10, 0x01, 0x00, 0};
  EXPECT_EQ(key.ToBytes(), keyBytes);
  EXPECT_EQ(KeyRecord::FromBytes(keyBytes), key);

  const DpiStageRecord stage{1, 0, 0x1234, 0xABCD, 9, 8, 7};
  // Both 16-bit DPI values are stored low byte first, so 0x1234 becomes 0x34, 0x12.
  const std::array<uint8_t, 9> stageBytes = {1, 0, 0x34, 0x12, 0xCD, 0xAB, 9, 8, 7};
  EXPECT_EQ(stage.ToBytes(), stageBytes);
  EXPECT_EQ(DpiStageRecord::FromBytes(stageBytes), stage);

  // Each word unpacks low byte first into four fields, so 0x04030201 gives 1, 2, 3, 4, and Word0
  // and Word1 pack them back.
  const AudioLightRecord audio = AudioLightRecord::FromWords(0x04030201, 0x08070605, 1);
  EXPECT_EQ(audio, (AudioLightRecord{1, 2, 3, 4, 5, 6, 7, 8, 1}));
  EXPECT_EQ(audio.Word0(), 0x04030201u);
  EXPECT_EQ(audio.Word1(), 0x08070605u);
}

TEST(LightList, NullAndNonObjectElementsAreEmptySlots) {
  TempFolder folder;
  WriteText(folder.Path() + "p.Json", R"({"Device":[{"LightList":[null,
      {"LEDREGMode":2,"LEDBrightness":200,"LEDSpeed":3,"LEDDirection":1,"LEDMultiColor":1,"red":1,"green":2,"blue":3},
      5, {}]}]})");
  CBasicProfiledata data;
  data.LoadProfile(folder.Path() + "p.Json");
  // Null and the number 5 give default slots; an empty object gives zeros with the last field 1,
  // and LEDBrightness 200 clamps to 4.
  const std::vector<LightSlotRecord> expected = {
      {}, {2, 4, 3, 1, 1, 1, 2, 3, 1}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 1}};
  EXPECT_EQ(data.GetLightList(), expected);
}

TEST(KeyList, TheSetterWritesOnlyTheAssignment) {
  TempFolder folder;
  WriteText(folder.Path() + "p.Json",
            R"({"Device":[{"KeyList":[{"Assignment":1,"DefaultAssignment":2},{"Assignment":3,"DefaultAssignment":4}]}]})");
  CBasicProfiledata data;
  data.LoadProfile(folder.Path() + "p.Json");
  // The setter writes Assignment into the element at each record's index and leaves
  // DefaultAssignment alone, so the records' third fields never reach the file; the new third
  // element gets Assignment only.
  data.SetKeyList({{0, 0x700100, 0x999999}, {1, 0x1FFFFFF, 0}, {2, 0x230000, 0x230000}});
  // 0x1FFFFFF keeps only its low 24 bits, 16777215.
  EXPECT_EQ(data.GetNode()["KeyList"], Parse(R"([{"Assignment":7340288,"DefaultAssignment":2},
                                                 {"Assignment":16777215,"DefaultAssignment":4},
                                                 {"Assignment":2293760}])"));
  // The getter takes DefaultAssignment from the node, 0 where the element has none.
  const std::vector<KeyRecord> expected = {{0, 0x700100, 2}, {1, 0xFFFFFF, 4}, {2, 0x230000, 0}};
  EXPECT_EQ(data.GetKeyList(), expected);
}

TEST(DpiStages, AShorterFileListChangesOnlyTheFirstStages) {
  TempFolder folder;
  const std::string path = folder.Path() + "p.Json";
  CMouseProfiledata data;
  const std::vector<DpiStageRecord> five = {
      {1, 0, 2, 2, 1, 1, 1}, {1, 0, 6, 6, 2, 2, 2}, {1, 0, 14, 14, 3, 3, 3}, {1, 0, 30, 30, 4, 4, 4}, {1, 0, 55, 55, 5, 5, 5}};
  data.SetDpiStages(five);
  WriteText(path, R"({"Device":[{"DPIStages":{"StageActive":1,"StageDPIs":[
      {"StageActive":0,"StageXY":1,"StageDPIX":70000,"StageDPIY":-1,"StageColorR":256,"StageColorG":0,"StageColorB":0},
      {"StageActive":1}]}}]})");
  data.LoadProfile(path);
  // Only the two stages the file lists replace cached ones; stages 2 to 4 keep what was set before
  // the load.
  std::vector<DpiStageRecord> expected = five;
  // StageDPIX 70000 becomes 70000 - 65536 = 4464, StageDPIY -1 becomes 0xFFFF and StageColorR 256
  // becomes 0: each keeps its low 16 or 8 bits.
  expected[0] = {0, 1, 70000 - 65536, 0xFFFF, 0, 0, 0};
  // Members a listed stage lacks read as 0, not from the cache.
  expected[1] = {1, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(data.GetDpiStages(), expected);
  EXPECT_EQ(data.GetActiveStage(), 1);
}

TEST(DpiStages, ALongerFileListAppendsAndAMissingOneKeepsTheCache) {
  TempFolder folder;
  const std::string path = folder.Path() + "p.Json";
  CMouseProfiledata data;
  data.SetDpiStages({{1, 0, 2, 2, 0, 0, 0}});
  data.SetActiveStage(0);
  WriteText(path, R"({"Device":[{"LightInfo":{}}]})");
  data.LoadProfile(path);
  // A node without DPIStages leaves the cached stages and the active stage as they were.
  EXPECT_EQ(data.GetDpiStages(), (std::vector<DpiStageRecord>{{1, 0, 2, 2, 0, 0, 0}}));
  EXPECT_EQ(data.GetActiveStage(), 0);

  WriteText(path, R"({"Device":[{"DPIStages":{"StageDPIs":[{"StageDPIX":5},{"StageDPIX":6}]}}]})");
  data.LoadProfile(path);
  // A longer file list replaces the one cached stage and appends the second.
  EXPECT_EQ(data.GetDpiStages(), (std::vector<DpiStageRecord>{{0, 0, 5, 0, 0, 0, 0}, {0, 0, 6, 0, 0, 0, 0}}));
}

TEST(DpiStages, TheSetterLeavesLaterElementsOfTheFile) {
  TempFolder folder;
  WriteText(folder.Path() + "p.Json", R"({"Device":[{"DPIStages":{"StageActive":0,"StageDPIs":[
      {"StageDPIX":1},{"StageDPIX":2},{"StageDPIX":3}]}}]})");
  CMouseProfiledata data;
  data.LoadProfile(folder.Path() + "p.Json");
  // Setting one stage rewrites only StageDPIs[0]; the later file elements stay in the node
  // untouched.
  data.SetDpiStages({{1, 0, 9, 9, 0, 0, 0}});
  const Json::Value list = data.GetNode()["DPIStages"]["StageDPIs"];
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["StageDPIX"].asInt(), 9);
  EXPECT_EQ(list[1], Parse(R"({"StageDPIX":2})"));
  EXPECT_EQ(list[2], Parse(R"({"StageDPIX":3})"));
}

// ReportStages alone is ignored: with no SystemStages all three words stay 0.
TEST(MouseSystem, ReportStagesCountOnlyWithSystemStages) {
  TempFolder folder;
  WriteText(folder.Path() + "p.Json", R"({"Device":[{"ReportStages":{"StageActive":3}}]})");
  CMouseProfiledata data;
  data.LoadProfile(folder.Path() + "p.Json");
  EXPECT_EQ(data.GetMouseSystem(), (SystemWords{0, 0, 0}));
}

TEST(Equaliser, PresetIndexMapping) {
  CHs6533Profiledata data;
  for (int preset = 1; preset <= 12; ++preset) {
    EqBandValues values{};
    // Preset p band b holds p * 100 + b, so preset 12 band 9 is 1209.
    for (size_t band = 0; band < values.size(); ++band) values[band] = preset * 100 + static_cast<int>(band);
    data.SetEqValues(preset, values);
  }
  const Json::Value before = data.GetNode();
  const std::vector<int> preset1 = data.GetEqValues(1);
  ASSERT_EQ(preset1.size(), 10u);
  EXPECT_EQ(preset1[0], 100);
  // Index 0 and the out-of-range 14 and -5 all read preset 1, while 13 reads nothing and setting
  // it changes nothing.
  EXPECT_EQ(data.GetEqValues(0), preset1);
  EXPECT_EQ(data.GetEqValues(14), preset1);
  EXPECT_EQ(data.GetEqValues(-5), preset1);
  EXPECT_EQ(data.GetEqValues(12)[9], 1209);
  EXPECT_TRUE(data.GetEqValues(13).empty());
  data.SetEqValues(13, EqBandValues{1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(data.GetNode(), before);  // 13 touches nothing
  // Preset p sits at EQHzValueInfo[p], which leaves element 0 null.
  EXPECT_TRUE(data.GetNode()["EQHzValueInfo"][0].isNull());

  // Setting index 0 writes preset 1.
  data.SetEqValues(0, EqBandValues{5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
  EXPECT_EQ(data.GetEqValues(1), std::vector<int>(10, 5));
}

TEST(CreatedWhenMissing, EqualiserBandsAreWrittenAsZero) {
  CHs6533Profiledata data;
  // Reading a missing preset creates it: the array grows to four elements, with [2] left null and
  // preset 3's ten bands written as value 0.
  EXPECT_EQ(data.GetEqValues(3), std::vector<int>(10, 0));
  const Json::Value presets = data.GetNode()["EQHzValueInfo"];
  ASSERT_EQ(presets.size(), 4u);
  EXPECT_TRUE(presets[2].isNull());
  ASSERT_EQ(presets[3].size(), 10u);
  for (const Json::Value& band : presets[3]) EXPECT_EQ(band, Parse(R"({"value":0})"));

  EXPECT_EQ(data.GetCustomEqValues(1), std::vector<int>(10, 0));
  EXPECT_EQ(data.GetNode()["CustomEQHzValueInfo"][1][9], Parse(R"({"value":0})"));
  // Slot kCustomEqSlotLimit and slot -1 lie outside the slots and read empty.
  EXPECT_TRUE(data.GetCustomEqValues(CHs6533Profiledata::kCustomEqSlotLimit).empty());
  EXPECT_TRUE(data.GetCustomEqValues(-1).empty());
}

TEST(CreatedWhenMissing, PartlyStoredBandsKeepTheirValues) {
  TempFolder folder;
  WriteText(folder.Path() + "p.Json", R"({"Device":[{"EQHzValueInfo":[null,[{"value":-4},{},"x",{"value":7}]]}]})");
  CHs6533Profiledata data;
  data.LoadProfile(folder.Path() + "p.Json");
  // A band object without value and a band that is not an object both read as 0; the list is
  // padded to ten, and the string band is replaced by a value 0 object.
  EXPECT_EQ(data.GetEqValues(1), (std::vector<int>{-4, 0, 0, 7, 0, 0, 0, 0, 0, 0}));
  const Json::Value bands = data.GetNode()["EQHzValueInfo"][1];
  EXPECT_EQ(bands.size(), 10u);
  EXPECT_EQ(bands[2], Parse(R"({"value":0})"));
  EXPECT_EQ(bands[3], Parse(R"({"value":7})"));
}

TEST(CreatedWhenMissing, CustomKeyColoursAreWrittenAsZero) {
  TempFolder folder;
  WriteText(folder.Path() + "p.Json",
            R"({"Device":[{"CustomLightMode":{"LightColorInfo":[[{"Red":7,"Alpha":255}]]}}]})");
  CKeyboardProfiledata data;
  data.LoadProfile(folder.Path() + "p.Json");
  // Missing colour members and keys are created as 0, so three keys come back from a stored group
  // of one.
  EXPECT_EQ(data.GetCustomLight(0, 3), (std::vector<CustomKeyColour>{{7, 0, 0, 255}, {}, {}}));
  const Json::Value keys = data.GetNode()["CustomLightMode"]["LightColorInfo"][0];
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], Parse(R"({"Red":7,"Green":0,"Blue":0,"Alpha":255})"));
  EXPECT_EQ(keys[2], Parse(R"({"Red":0,"Green":0,"Blue":0,"Alpha":0})"));

  // Reading 170 keys of group 2 also creates the groups up to index 2.
  EXPECT_EQ(data.GetCustomLight(2, 170).size(), 170u);
  EXPECT_EQ(data.GetNode()["CustomLightMode"]["LightColorInfo"].size(), 3u);
  const Json::Value before = data.GetNode();
  // A negative group, a group at kCustomLightGroupLimit or more than kCustomLightKeyLimit keys
  // reads empty and creates nothing.
  EXPECT_TRUE(data.GetCustomLight(-1, 5).empty());
  EXPECT_TRUE(data.GetCustomLight(CKeyboardProfiledata::kCustomLightGroupLimit, 5).empty());
  EXPECT_TRUE(data.GetCustomLight(0, CKeyboardProfiledata::kCustomLightKeyLimit + 1).empty());
  EXPECT_EQ(data.GetNode(), before);
}

TEST(CustomEffect, StepsOfTheSelectedUserEffect) {
  TempFolder folder;
  const std::string config = folder.Path() + "brimo_light.config";
  // The config holds one list of user effects; SelectItem picks an entry, and its Guid names a
  // .light file next to the config.
  WriteText(config, R"({"LightInfo":[[{"LightName":"a","Guid":"g0"},{"LightName":"b","Guid":"g1"},
                                       {"Guid":"../escape"},{"Guid":5}]]})");
  WriteText(folder.Path() + "g1.light", R"({"LEDEffectList":[
      {"LEDREGMode":4,"LEDDirection":1,"LEDBrightness":9,"LEDSpeed":2,"LEDMultiColor":1,"red":1,"green":2,"blue":3,
       "Time":1500,"Cyle":2},
      null,
      {"Time":-5},
      {"Time":99999999999}]})");
  // A file one level above the folder, so a Guid that climbs out of it would find one.
  WriteText(folder.Path() + "../escape.light", R"({"LEDEffectList":[{}]})");

  CBasicProfiledata data;
  EXPECT_TRUE(data.GetCustomEffect().empty());  // no configuration loaded
  data.LoadLightConfig(config);
  data.SetLightInfo(LightInfoRecord{.selectItem = 1});
  const std::vector<CustomEffectStep> expected = {
      {4, 1, 4, 2, 1, 1, 2, 3, 1500, 2}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 2147483647, 0}};
  EXPECT_EQ(data.GetCustomEffect(), expected);

  for (const uint8_t item : std::initializer_list<uint8_t>{0, 2, 3, 4}) {  // missing file, escaping name, not a string, no entry
    data.SetLightInfo(LightInfoRecord{.selectItem = item});
    EXPECT_TRUE(data.GetCustomEffect().empty()) << int{item};
  }
  // Removed here because it lies outside the test's own folder.
  std::remove((folder.Path() + "../escape.light").c_str());
}

}  // namespace
}  // namespace ririr
