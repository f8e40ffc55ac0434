/*
 * Tests the reading of effect and area lists from a JSON light file, and the lookups that turn an
 * effect index into a device code and back. Some tests read the shipped default data and pick each
 * kind's entry through EntryIndexOfKind. Others write small files into a temporary folder.
 * Together they show three rules. Elements that cannot be used keep their slot with empty or
 * default fields. Any unusable file, member or entry yields an empty EffectLists. ReadUserEffects
 * follows the same rules for the user config file.
 */
#include "lighting/effect_lists.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lighting/light_kinds.h"
#include "support/text_file.h"
#include "support/temp_folder.h"

namespace ririr::lighting {
namespace {

using testing::TempFolder;
using testing::WriteText;

// Tests that read this shipped data depend on its exact contents, so any change to the data file
// must be matched by the expected counts and names below.
const std::string kShippedFile = std::string(RIRIR_FIXTURES_DIR) + "/../../data/DefaultData/default_light.json";

// Collects effect names in list order, so a whole list can be compared against one vector of
// strings.
std::vector<std::string> Names(const std::vector<LightEffect>& effects) {
  std::vector<std::string> names;
  for (const LightEffect& effect : effects) names.push_back(effect.name);
  return names;
}

// Builds visible effects all named "e" with the given codes, where nullopt stands for an effect
// without a code; only the codes matter to the lookups tested with it.
std::vector<LightEffect> Coded(std::initializer_list<std::optional<uint8_t>> codes) {
  std::vector<LightEffect> effects;
  for (const std::optional<uint8_t>& code : codes) effects.push_back({"e", true, code});
  return effects;
}

// The mouse list is checked name by name, while the loop below checks only the size and last name
// of every kind's list.
TEST(ShippedEffectLists, OneEntryPerKindWithTheEffectsItsDeviceRuns) {
  const std::vector<std::string> mouse = {"Wave",     "Spectrum", "Breathing",       "Static",      "Flash",
                                          "Ring chase", "Reactive", "Breathing cycle", "Flash cycle", "Off"};
  EXPECT_EQ(Names(ReadEffectLists(kShippedFile, *EntryIndexOfKind(kKindMouse)).effects), mouse);

  struct Case {
    int kind;
    size_t effects;
    const char* last;
  };
  // Each kind's expected effect count and last name; the keyboard's 31 effects end with "Host
  // colour", and the other kinds end with "Off".
  const Case cases[] = {
      {kKindKeyboard, 31, "Host colour"}, {kKindMouse, 10, "Off"}, {kKindMousePad, 9, "Off"}, {kKindHeadset, 9, "Off"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const EffectLists lists = ReadEffectLists(kShippedFile, *EntryIndexOfKind(c.kind));
    ASSERT_EQ(lists.effects.size(), c.effects);
    EXPECT_FALSE(lists.areaNames.empty());
    // Every effect a kind offers has a name and a code of its own, so the
    // code read back from the device names the effect that was written.
    std::set<uint8_t> codes;
    for (size_t i = 0; i < lists.effects.size(); ++i) {
      const LightEffect& effect = lists.effects[i];
      EXPECT_FALSE(effect.name.empty()) << i;
      ASSERT_TRUE(effect.code.has_value()) << i;
      // set::insert reports false in second when the code was already present, which marks a
      // duplicate.
      EXPECT_TRUE(codes.insert(*effect.code).second) << "code used twice: " << int{*effect.code};
      // EffectIndexOfCode returns the first index carrying the code, which equals i only because
      // the codes are unique.
      EXPECT_EQ(EffectIndexOfCode(lists.effects, *effect.code), static_cast<int>(i));
      // Indexes above LargestCodedIndex fall back to index 0 in EffectCode, so only the coded
      // range can be compared index for index.
      if (static_cast<int>(i) <= LargestCodedIndex(c.kind)) {
        EXPECT_EQ(EffectCode(lists.effects, c.kind, static_cast<int>(i)), effect.code) << i;
      }
    }
    // The largest coded index is the last effect of the list.
    EXPECT_EQ(static_cast<size_t>(LargestCodedIndex(c.kind)), c.effects - 1);
    EXPECT_EQ(lists.effects.back().name, c.last);
  }
  // Entry 4 has no list in the shipped file, so both lists come back empty.
  EXPECT_TRUE(ReadEffectLists(kShippedFile, 4).effects.empty());
}

TEST(ShippedEffectLists, SameModeEffectsCarryTheSameNameOnEveryKind) {
  // Indexed by common effect number, so this order must match the numbering that
  // SelectItemOfCommon uses.
  const char* const common[kCommonEffectCount] = {"Breathing", "Static", "Flash", "Spectrum", "Off"};
  for (int kind : {kKindKeyboard, kKindMouse, kKindMousePad, kKindHeadset}) {
    SCOPED_TRACE(kind);
    const EffectLists lists = ReadEffectLists(kShippedFile, *EntryIndexOfKind(kind));
    for (int effect = 0; effect < kCommonEffectCount; ++effect) {
      // SelectItemOfCommon gives the position of the common effect in this kind's list; the checks
      // below require a visible entry with the shared name there.
      const std::optional<int> item = SelectItemOfCommon(kind, effect);
      ASSERT_TRUE(item.has_value());
      ASSERT_LT(static_cast<size_t>(*item), lists.effects.size());
      EXPECT_EQ(lists.effects[static_cast<size_t>(*item)].name, common[effect]);
      EXPECT_TRUE(lists.effects[static_cast<size_t>(*item)].visible);
    }
  }
}

// The visible flag is true for true, false for false, false for the number 0 and true when absent;
// the area list is taken from the same entry index as the effect list.
TEST(ReadEffectLists, ReadsNamesFlagsCodesAndAreasOfOneEntry) {
  TempFolder folder;
  const std::string path = folder.Path() + "default_light.json";
  WriteText(path, R"({
    "DefaultLightName": [
      [ {"LightName": "K0", "visible": true, "value": 0} ],
      [ {"LightName": "Wave", "visible": true, "value": 16},
        {"LightName": "Hidden", "visible": false, "value": 17},
        {"LightName": "Flag as number", "visible": 0, "value": 18},
        {"LightName": "No flag", "value": 19} ]
    ],
    "AreaLightName": [ [ {"LightName": "K area"} ], [ {"LightName": "A"}, {"LightName": "B"} ] ]
  })");
  const EffectLists lists = ReadEffectLists(path, 1);
  const std::vector<LightEffect> effects = {
      {"Wave", true, 16}, {"Hidden", false, 17}, {"Flag as number", false, 18}, {"No flag", true, 19}};
  EXPECT_EQ(lists.effects, effects);
  EXPECT_EQ(lists.areaNames, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(ReadEffectLists(path, 0).areaNames, std::vector<std::string>{"K area"});
}

// Every element yields one LightEffect at its own index, so later indexes and codes stay aligned.
// A non-object element gives an empty name, false visibility and no code. Wrong-typed fields give
// an empty name and a visible flag of true. A code must be an integer from 0 to 255; a real number
// like 4.0 counts as 4, while 2.5, -1, 256 and the huge number give no code.
TEST(ReadEffectLists, ElementsThatCannotBeUsedKeepTheirPlace) {
  TempFolder folder;
  const std::string path = folder.Path() + "default_light.json";
  WriteText(path, R"({
    "DefaultLightName": [ [
      {"LightName": "Zero", "visible": true, "value": 1},
      "not an effect",
      {"LightName": 5, "visible": "yes", "value": "3"},
      {"LightName": "Negative", "value": -1},
      {"LightName": "Too large", "value": 256},
      {"LightName": "Huge", "value": 123456789012345678901234567890},
      {"LightName": "Fraction", "value": 2.5},
      {"LightName": "Whole real", "value": 4.0},
      null,
      {"LightName": "Last", "value": 255}
    ] ],
    "AreaLightName": [ [ {"LightName": "A"}, 7, {"LightName": ["B"]}, {"LightName": "D"} ] ]
  })");
  const EffectLists lists = ReadEffectLists(path, 0);
  const std::vector<LightEffect> effects = {
      {"Zero", true, 1},
      {"", false, std::nullopt},
      {"", true, std::nullopt},
      {"Negative", true, std::nullopt},
      {"Too large", true, std::nullopt},
      {"Huge", true, std::nullopt},
      {"Fraction", true, std::nullopt},
      {"Whole real", true, 4},
      {"", false, std::nullopt},
      {"Last", true, 255},
  };
  EXPECT_EQ(lists.effects, effects);
  // Area elements that are not objects, or whose name is not a string, become empty names rather
  // than being dropped.
  EXPECT_EQ(lists.areaNames, (std::vector<std::string>{"A", "", "", "D"}));
  // The code of the last element still belongs to index 9.
  EXPECT_EQ(EffectIndexOfCode(lists.effects, 255), 9);
}

TEST(ReadEffectLists, MissingOrUnusableFilesMembersAndEntriesGiveEmptyLists) {
  TempFolder folder;
  const std::string& dir = folder.Path();
  const std::string path = dir + "default_light.json";
  struct Case {
    const char* name;
    std::string content;
    int entry;
  };
  // The oversized case pads valid JSON past kLightListFileLimit. The nesting case depends on the
  // parser refusing very deep input, so the read must fail cleanly instead of recursing.
  const Case cases[] = {
      {"not JSON", "DefaultLightName", 0},
      {"empty", "", 0},
      {"top level array", R"([[{"LightName":"A","value":1}]])", 0},
      {"members missing", R"({"Other": []})", 0},
      {"members not arrays", R"({"DefaultLightName": {"0": []}, "AreaLightName": "A"})", 0},
      {"entry not an array", R"({"DefaultLightName": [{"LightName":"A"}], "AreaLightName": [{"LightName":"A"}]})", 0},
      {"entry beyond the list", R"({"DefaultLightName": [[{"LightName":"A"}]], "AreaLightName": [[]]})", 1},
      {"negative entry", R"({"DefaultLightName": [[{"LightName":"A"}]], "AreaLightName": [[]]})", -1},
      {"oversized", R"({"DefaultLightName": [[{"LightName":"A"}]]})" + std::string(kLightListFileLimit, ' '), 0},
      {"nested beyond the parser's limit", std::string(100000, '['), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case overwrites the same path, so each read sees only that case's content.
    WriteText(path, c.content);
    EXPECT_EQ(ReadEffectLists(path, c.entry), EffectLists{});
  }
  EXPECT_EQ(ReadEffectLists(dir + "missing.json", 0), EffectLists{});
  // A FIFO is not a regular file; the read must return empty without waiting for a writer, or this
  // test would hang.
  ASSERT_EQ(::mkfifo((dir + "fifo.json").c_str(), 0600), 0);
  EXPECT_EQ(ReadEffectLists(dir + "fifo.json", 0), EffectLists{});
  // Passing the folder itself as a path must also give empty lists.
  EXPECT_EQ(ReadEffectLists(dir, 0), EffectLists{});
}

// Mouse indexes 0 to 9 map to their own codes; the headset and mouse pad stop at 8 and the
// keyboard at 30. Any index above the kind's largest, any negative index and any index on an
// unknown kind falls back to index 0. An index in range but past the list's end gives nullopt, as
// does index 0 on an empty list or one whose first effect has no code.
TEST(EffectCode, IndexesFollowTheKindsRuleAndNeverReadPastTheList) {
  const std::vector<LightEffect> ten = Coded({0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19});
  const std::vector<LightEffect> three = Coded({0x10, 0x11, 0x12});
  const std::vector<LightEffect> firstWithoutCode = Coded({std::nullopt, 0x11, 0x12});
  const std::vector<LightEffect> none;
  struct Case {
    const char* name;
    const std::vector<LightEffect>* effects;
    int kind;
    int index;
    std::optional<uint8_t> code;
  };
  // For example, mouse index 12 on the three-effect list falls back to index 0 and gives 0x10,
  // while index 5 is in range but past the list's end and gives nullopt.
  const Case cases[] = {
      {"mouse, in range", &ten, kKindMouse, 3, 0x13},
      {"mouse, last coded index", &ten, kKindMouse, 9, 0x19},
      {"mouse, above 9 is index 0", &ten, kKindMouse, 10, 0x10},
      {"mouse, far above", &ten, kKindMouse, 255, 0x10},
      {"mouse, negative is index 0", &ten, kKindMouse, -1, 0x10},
      {"mouse, short list", &three, kKindMouse, 5, std::nullopt},
      {"mouse, short list, above 9", &three, kKindMouse, 12, 0x10},
      {"mouse, empty list", &none, kKindMouse, 0, std::nullopt},
      {"mouse, empty list, above 9", &none, kKindMouse, 10, std::nullopt},
      {"mouse, index 0 without a code", &firstWithoutCode, kKindMouse, 11, std::nullopt},
      {"mouse, another index with a code", &firstWithoutCode, kKindMouse, 2, 0x12},
      {"headset, 9 is index 0", &ten, kKindHeadset, 9, 0x10},
      {"headset, 8", &ten, kKindHeadset, 8, 0x18},
      {"mouse pad, 9 is index 0", &ten, kKindMousePad, 9, 0x10},
      {"keyboard, 9 is its own", &ten, kKindKeyboard, 9, 0x19},
      {"keyboard, 30 past a short list", &ten, kKindKeyboard, 30, std::nullopt},
      {"keyboard, 31 is index 0", &ten, kKindKeyboard, 31, 0x10},
      {"unknown kind, everything is index 0", &ten, 5, 4, 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EffectCode(*c.effects, c.kind, c.index), c.code);
  }
}

TEST(EffectIndexOfCode, FirstIndexWithTheCodeOrNone) {
  // Index 0 has no code, 0x05 appears twice, and 0xFF sits last, to test first match, the empty
  // slot and the top byte value.
  const std::vector<LightEffect> effects = Coded({std::nullopt, 0x05, 0x00, 0x05, 0xFF});
  EXPECT_EQ(EffectIndexOfCode(effects, 0x05), 1);
  EXPECT_EQ(EffectIndexOfCode(effects, 0x00), 2);  // an effect without a code is not code 0
  EXPECT_EQ(EffectIndexOfCode(effects, 0xFF), 4);
  EXPECT_EQ(EffectIndexOfCode(effects, 0x06), std::nullopt);
  // An empty list has no match for any code.
  EXPECT_EQ(EffectIndexOfCode({}, 0x00), std::nullopt);
}

// User entries keep a slot for every element. A non-string name gives "", a non-object gives both
// fields empty, and a missing Guid gives "". An entry that is a string, an entry past the end, a
// negative entry, a missing file, a non-array LightInfo and truncated JSON all give an empty list.
TEST(ReadUserEffects, NamesAndIdentifiersOfOneEntry) {
  TempFolder folder;
  const std::string path = folder.Path() + "brimo_light.config";
  WriteText(path, R"({"LightInfo": [
      [ {"LightName": "Keyboard glow", "Guid": "k1"} ],
      [ {"LightName": "Pulse", "Guid": "2023_05_17_14_03_09_042"},
        {"LightName": 3, "Guid": "g2"},
        "not an effect",
        {"LightName": "No guid"} ],
      "not an entry"
  ]})");
  const std::vector<UserEffect> expected = {
      {"Pulse", "2023_05_17_14_03_09_042"}, {"", "g2"}, {"", ""}, {"No guid", ""}};
  EXPECT_EQ(ReadUserEffects(path, 1), expected);
  // ReadUserEffectNames returns the names of the same elements, keeping their slots.
  EXPECT_EQ(ReadUserEffectNames(path, 1), (std::vector<std::string>{"Pulse", "", "", "No guid"}));
  EXPECT_EQ(ReadUserEffectNames(path, 0), std::vector<std::string>{"Keyboard glow"});
  EXPECT_TRUE(ReadUserEffects(path, 2).empty());
  EXPECT_TRUE(ReadUserEffects(path, 3).empty());
  EXPECT_TRUE(ReadUserEffects(path, -1).empty());
  EXPECT_TRUE(ReadUserEffects(folder.Path() + "missing.config", 0).empty());
  WriteText(path, R"({"LightInfo": {"LightName": "x"}})");
  EXPECT_TRUE(ReadUserEffects(path, 0).empty());
  WriteText(path, "{\"LightInfo\": [[{\"LightName\": \"cut");
  EXPECT_TRUE(ReadUserEffects(path, 0).empty());
}

}  // namespace
}  // namespace ririr::lighting
