// Profile files are outside data: whatever types they hold, the data objects
// neither throw nor crash, and every getter gives its fallback.
#include <gtest/gtest.h>

#include "profile/profile_data.h"
#include "profile_test_util.h"
#include "support/temp_folder.h"

namespace ririr {
namespace {

using testing::TempFolder;
using testing::WriteText;

// Calls every operation of every data class on a loaded node.
void ExerciseAll(const std::string& path, const std::string& lightConfig) {
  // The mouse object gets its path before loading, then every getter, then every setter, and last
  // Save, whose result must be true even after loading wrong types; the other results are ignored,
  // since only a throw or crash counts here.
  CMouseProfiledata mouse;
  mouse.SetProfilePath(path);
  mouse.LoadProfile(path);
  mouse.LoadLightConfig(lightConfig);
  mouse.GetLightInfo();
  mouse.GetAudioLightInfo();
  mouse.GetLightList();
  mouse.GetKeyList();
  mouse.GetCustomEffect();
  mouse.GetDpiStages();
  mouse.GetActiveStage();
  mouse.GetMouseSystem();
  mouse.GetCorrectInfo();
  mouse.SetKeyList({{0, 1, 1}, {1, 2, 2}});
  mouse.SetDpiStages({{1, 0, 2, 2, 0, 0, 0}});
  mouse.SetActiveStage(1);
  mouse.SetMouseSystem(1, 2, 3);
  mouse.SetAudioLightInfo(1, 2, 3);
  mouse.SetLightInfo(1, 2, 3, 4);
  EXPECT_TRUE(mouse.Save());

  CKeyboardProfiledata keyboard;
  keyboard.LoadProfile(path);
  keyboard.GetKeyboardSystem();
  keyboard.GetCustomLightGroup();
  // One call passes a large second argument, so reads past whatever the custom light data holds
  // are covered as well.
  keyboard.GetCustomLight(0, 170);
  keyboard.GetCustomLight(1, 3);
  keyboard.SetCustomLight(1, {{1, 2, 3, 4}});
  keyboard.SetCustomLightGroup(1);
  keyboard.SetKeyboardSystem(1, 2, 3);

  CHs6533Profiledata headset;
  headset.LoadProfile(path);
  headset.GetHeadsetSystem();
  // The equaliser index runs from -1 through 14, so one negative index is asked for along with
  // every value up to 14.
  for (int eq = -1; eq <= 14; ++eq) headset.GetEqValues(eq);
  headset.GetCustomEqNames();
  for (int slot = 0; slot < 3; ++slot) headset.GetCustomEqValues(slot);
  headset.SetEqValues(2, EqBandValues{});
  headset.SetCustomEqValues(1, EqBandValues{});
  headset.SetCustomEqNames({"x"});
  headset.SetHeadsetSystem(HeadsetSystemValues{});
}

// Four hostile nodes meet four light configs, sixteen runs in all, and each node becomes the only
// element of the Device array.
TEST(HostileProfile, WrongTypesEverywhereNeverThrow) {
  const char* const nodes[] = {
      // arrays where objects are expected
      R"({"LightInfo":[1,2],"AudioLightInfo":[],"DPIStages":[],"SystemStages":[],"ReportStages":[],
          "CustomLightMode":[],"SystemSetStages":[],"KeyList":{},"LightList":{},"CorrectInfo":{},
          "EQHzValueInfo":{},"CustomEQNameInfo":{},"CustomEQHzValueInfo":{}})",
      // strings where numbers are
      R"({"LightInfo":{"SelectItem":"1","Light":"x","Red":"255"},"KeyList":[{"Assignment":"65536"}],
          "DPIStages":{"StageActive":"2","StageDPIs":[{"StageDPIX":"800"}]},
          "SystemStages":{"MouseSpeed":"10","Repeat":"x"},"ReportStages":{"StageActive":"1"},
          "CustomLightMode":{"CustomLightModeGroupIndex":"2","LightColorInfo":[[{"Red":"1"}],"x"]},
          "SystemSetStages":{"EqType":"13"},"EQHzValueInfo":["a",["b",{"value":"c"}]],
          "CustomEQNameInfo":[{"Name":5},7,null],"CustomEQHzValueInfo":[[null,[]]]})",
      // huge and negative numbers
      R"({"LightInfo":{"SelectItem":-1,"Light":1e300,"Speed":-1e300,"Red":18446744073709551615,
          "Green":-9223372036854775808,"Blue":1.5},
          "KeyList":[{"Assignment":-1,"DefaultAssignment":1e40}],
          "DPIStages":{"StageActive":9223372036854775807,"StageDPIs":[{"StageDPIX":-70000,"StageDPIY":1e20}]},
          "SystemStages":{"MouseSpeed":-1,"DoubleClickTime":4294967296},"ReportStages":{"StageActive":-2},
          "CustomLightMode":{"CustomLightModeGroupIndex":-9999999999,"LightColorInfo":[[{"Red":-1,"Alpha":1e10}]]},
          "SystemSetStages":{"EqType":2147483648,"MicInValue":-2147483649},
          "EQHzValueInfo":[[],[{"value":1e300},{"value":-1}]],"CustomEQHzValueInfo":[[{"value":18446744073709551615}]]})",
      // nulls and booleans
      R"({"LightInfo":null,"KeyList":[null,true,[],{"Assignment":null}],"LightList":[null,null],
          "DPIStages":{"StageDPIs":null},"SystemStages":{"MouseSpeed":true},"CorrectInfo":[null,{"CorrectName":[]}],
          "CustomLightMode":{"LightColorInfo":null},"EQHzValueInfo":null})",
  };
  // Light configs of the wrong shape: a string, a mixed array, an object keyed by a digit, and a
  // bare array at the top.
  const char* const configs[] = {
      R"({"LightInfo":"x"})",
      R"({"LightInfo":[[{"Guid":[]}],5]})",
      R"({"LightInfo":[{"0":{"Guid":"a"}}]})",
      R"([])",
  };
  for (const char* node : nodes) {
    for (const char* config : configs) {
      // The trace carries both texts, so a failure names the exact pair.
      SCOPED_TRACE(std::string(node) + "\n" + config);
      // A fresh folder per pair keeps the files written for one pair from being read in the next.
      TempFolder folder;
      const std::string path = folder.Path() + "p.Json";
      WriteText(path, std::string(R"({"Device":[)") + node + "]}");
      WriteText(folder.Path() + "brimo_light.config", config);
      WriteText(folder.Path() + "a.light", R"({"LEDEffectList":{"x":1}})");
      EXPECT_NO_THROW(ExerciseAll(path, folder.Path() + "brimo_light.config"));
    }
  }
}

// The expectations pin each fallback: the string "1" reads as 0, 1e300, -3 and 1.5 read as 0,
// while Red and Green fall back to 255 for a value above or below their range.
TEST(HostileProfile, WrongTypesReadAsTheirFallbacks) {
  TempFolder folder;
  const std::string path = folder.Path() + "p.Json";
  WriteText(path, R"({"Device":[{
      "LightInfo":{"SelectItem":"1","Light":1e300,"Speed":-3,"Red":18446744073709551615,"Green":-1,"Blue":1.5},
      "KeyList":[{"Assignment":"65536","DefaultAssignment":-1},null],
      "DPIStages":{"StageActive":"2","StageDPIs":[{"StageDPIX":-70000,"StageDPIY":1e20}]},
      "SystemStages":{"MouseSpeed":-1,"DoubleClickTime":"500"},"ReportStages":{"StageActive":65537},
      "CorrectInfo":[{"CorrectName":[],"CorrectSelect":"1"}],
      "SystemSetStages":{"EqType":2147483648,"MicInValue":-2147483648,"MagicType":true},
      "CustomEQNameInfo":[{"Name":5},"Jazz",{"Name":"Rock"}]}]})");

  CMouseProfiledata mouse;
  mouse.LoadProfile(path);
  const LightInfoRecord light = mouse.GetLightInfo();
  EXPECT_EQ(light.selectItem, 0);
  EXPECT_EQ(light.light, 0);
  EXPECT_EQ(light.speed, 0);
  EXPECT_EQ(light.red, 255);
  EXPECT_EQ(light.green, 255);
  EXPECT_EQ(light.blue, 0);
  // The first element, holding a string and -1, reads as {0, 0, 0xFFFFFF}; the null element still
  // yields a record, {1, 0, 0}, so one record comes back per array element.
  EXPECT_EQ(mouse.GetKeyList(), (std::vector<KeyRecord>{{0, 0, 0xFFFFFF}, {1, 0, 0}}));
  // -70000 keeps only its low 16 bits, -70000 + 2 × 65536 = 61072, while the Y value 1e20 and the
  // string StageActive both read as 0.
  EXPECT_EQ(mouse.GetDpiStages(), (std::vector<DpiStageRecord>{{0, 0, static_cast<uint16_t>(-70000 & 0xFFFF), 0, 0, 0, 0}}));
  EXPECT_EQ(mouse.GetActiveStage(), 0);
  // The words show -1 and 65537 cut to 16 bits, 0xFFFF and 1, each shifted into the upper half of
  // its word, while the string "500" adds nothing.
  EXPECT_EQ(mouse.GetMouseSystem(), (SystemWords{0xFFFFu << 16, 0, 1u << 16}));
  // An empty array as name and a string select give a zeroed entry with an empty name.
  EXPECT_EQ(mouse.GetCorrectInfo(), (std::vector<CorrectionEntry>{{0, 0, 0, ""}}));

  CHs6533Profiledata headset;
  headset.LoadProfile(path);
  // -2147483648 fits an int and is kept, while 2147483648, one above INT_MAX, falls back to 0; the
  // value is spelled -2147483647 - 1 because 2147483648 alone is not an int literal.
  EXPECT_EQ(headset.GetHeadsetSystem(), (HeadsetSystemValues{0, 1, 0, 0, 0, -2147483647 - 1, 0, 0}));
  // Only an object with a string Name gives a name; the number and the bare string each keep their
  // slot as an empty string.
  EXPECT_EQ(headset.GetCustomEqNames(), (std::vector<std::string>{"", "", "Rock"}));
}

}  // namespace
}  // namespace ririr
