// ApplyLayout on the panel built from the real layout: which groups each
// effect of each device kind enables, shows and hides, the direction texts,
// the colour page, and when "deng_same_mode" shows.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "light_panel_fixture.h"

namespace ririr {
namespace {

using testing::LightPanelTest;
using testing::OwnEnabled;

// One expected row, written from the effect tables of the lighting design:
// `groups` are the letters of the enabled groups (E effect, M 7-colour check,
// C colour edits, P palette, L brightness, S speed, F direction); `extras`
// the departures from the base state: "c-" colour section disabled, "s-"
// speed hidden, "z" ZZCC selector shown, "k" custom group shown, "a" audio
// mode shown, "p1" colour page 1, "rot"/"vert"/"rad" direction texts.
struct Row {
  int kind;
  int item;
  std::string groups;
  bool sameMode;
  std::string extras;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << "kind " << row.kind << " effect " << row.item;
}

const std::vector<Row> kRows = {
    // Keyboard.
    {1, 1, "EMCPLSF", false, ""},
    {1, 2, "EMCPLSF", false, ""},
    {1, 3, "EMCPLSF", false, "rot"},
    {1, 24, "EMCPLSF", false, "rot"},
    {1, 12, "EMCPLSF", false, "vert"},
    {1, 21, "EMCPLS", false, "vert"},
    {1, 4, "ELS", true, "c-"},
    {1, 5, "ELS", false, "c-"},
    {1, 11, "ELS", false, "c-"},
    {1, 6, "EMCPL", true, ""},
    {1, 7, "EMCPLS", false, ""},
    {1, 10, "EMCPLS", false, ""},
    {1, 13, "EMCPLS", false, ""},
    {1, 16, "EMCPLS", false, ""},
    {1, 25, "EMCPLS", false, ""},
    {1, 22, "EMCPL", false, ""},
    {1, 17, "EL", false, "s- z c-"},
    {1, 18, "ELF", false, "c- rad"},
    {1, 20, "ECPL", false, "k s-"},
    {1, 23, "EMCPLS", true, ""},
    {1, 26, "EMCPLS", true, ""},
    {1, 27, "ELS", false, ""},
    {1, 28, "E", true, ""},
    {1, 29, "EMCPLF", false, "s- a p1"},
    {1, 30, "EL", false, "c-"},
    {1, 0, "E", false, ""},
    {1, 19, "E", false, ""},
    {1, 31, "E", false, ""},
    {1, -1, "E", false, ""},
    // Mouse.
    {2, 0, "EMCPLSF", false, ""},
    {2, 5, "EMCPLSF", false, ""},
    {2, 1, "ELS", true, ""},
    {2, 2, "EMCPLS", true, ""},
    {2, 4, "EMCPLS", true, ""},
    {2, 6, "EMCPLS", true, ""},
    {2, 3, "ECPL", true, ""},
    {2, 7, "ELS", false, ""},
    {2, 8, "ELS", false, ""},
    {2, 9, "E", true, ""},
    {2, 10, "E", false, ""},
    {2, 20, "E", false, ""},
    // Mouse pad.
    {3, 0, "EMCPLSF", false, ""},
    {3, 1, "ELS", true, ""},
    {3, 2, "EMCPLS", true, ""},
    {3, 4, "EMCPLS", true, ""},
    {3, 3, "ECPL", true, ""},
    {3, 8, "E", true, ""},
    {3, 5, "E", false, ""},
    {3, 9, "E", false, ""},
    // Headset: the mouse pad's table.
    {7, 0, "EMCPLSF", false, ""},
    {7, 1, "ELS", true, ""},
    {7, 3, "ECPL", true, ""},
    {7, 8, "E", true, ""},
    {7, 6, "E", false, ""},
    // A kind without a table: the effect group alone.
    {0, 1, "E", false, ""},
    {5, 0, "E", false, ""},
};

const std::map<char, const char*> kGroupNames = {
    {'E', "lighteffect_layout"}, {'M', "deng_7color_check"}, {'C', "deng_color_layout"}, {'P', "colorpallet_layout"},
    {'L', "deng_light_layout"},  {'S', "deng_speed_layout"}, {'F', "deng_fx_layout"},
};

bool Has(const std::string& extras, const std::string& word) {
  return (" " + extras + " ").find(" " + word + " ") != std::string::npos;
}

class LightLayoutTest : public LightPanelTest {
 protected:
  void ExpectRow(const Row& row, bool sameModeAllowed) {
    SCOPED_TRACE(::testing::Message() << row << (sameModeAllowed ? ", same mode allowed" : ""));
    for (const auto& [letter, name] : kGroupNames) {
      const bool enabled = row.groups.find(letter) != std::string::npos;
      EXPECT_EQ(OwnEnabled(Find(name)), enabled) << name;
    }
    EXPECT_EQ(OwnEnabled(Find("deng_7color_text")), row.groups.find('M') != std::string::npos);
    EXPECT_EQ(OwnEnabled(Find("light_color_layout")), !Has(row.extras, "c-"));
    EXPECT_EQ(Find("deng_speed_layout")->IsVisible(), !Has(row.extras, "s-"));
    EXPECT_EQ(Find("light_combo_ZZCCmodeSelectLayout")->IsVisible(), Has(row.extras, "z"));
    EXPECT_EQ(Find("lightcustom_layout")->IsVisible(), Has(row.extras, "k"));
    EXPECT_EQ(Find("light_combo_AudiomodeSelectLayout")->IsVisible(), Has(row.extras, "a"));
    EXPECT_EQ(Find<CTabLayoutUI>("light_color_tablayout")->GetCurSel(), Has(row.extras, "p1") ? 1 : 0);

    std::string left = "light_set_right_to_left_text";
    std::string right = "light_set_left_to_right_text";
    if (Has(row.extras, "rot")) {
      left = "light_set_clockwise_text";
      right = "light_set_anticlockwise_text";
    } else if (Has(row.extras, "vert")) {
      left = "light_set_up_to_down_text";
      right = "light_set_down_to_up_text";
    } else if (Has(row.extras, "rad")) {
      left = "light_set_inside_to_outside_text";
      right = "light_set_outside_to_inside_text";
    }
    CControlUI* fxl = Find("deng_FXL_check");
    CControlUI* fxr = Find("deng_FXR_check");
    EXPECT_TRUE(fxl->IsResourceText());
    EXPECT_EQ(fxl->GetRawText(), left);
    EXPECT_EQ(fxr->GetRawText(), right);

    EXPECT_EQ(Find("deng_same_mode")->IsVisible(), row.sameMode && sameModeAllowed);
  }
};

TEST_F(LightLayoutTest, EveryRowSetsItsGroupsWhateverTheLayoutBefore) {
  panel->SetSameModeAllowed(true);
  // Two layouts before each row that leave much to undo: the keyboard's
  // music effect (audio selector, page 1, speed hidden) and its radial one
  // (colour section disabled, other direction texts).
  for (const Row& row : kRows) {
    for (int before : {29, 18}) {
      panel->ApplyLayout(1, before);
      panel->ApplyLayout(row.kind, row.item);
      ExpectRow(row, true);
    }
  }
}

TEST_F(LightLayoutTest, SameModeNeverShowsWhileItIsNotAllowed) {
  for (const Row& row : kRows) {
    panel->ApplyLayout(row.kind, row.item);
    ExpectRow(row, false);
  }
}

TEST_F(LightLayoutTest, AllowingSameModeAppliesTheLastLayoutAgain) {
  CControlUI* sameMode = Find("deng_same_mode");
  panel->ApplyLayout(2, 9);  // mouse "off": a same-mode row
  EXPECT_FALSE(sameMode->IsVisible());
  panel->SetSameModeAllowed(true);
  EXPECT_TRUE(panel->IsSameModeAllowed());
  EXPECT_TRUE(sameMode->IsVisible());
  panel->ApplyLayout(2, 7);  // not a same-mode row: hidden again
  EXPECT_FALSE(sameMode->IsVisible());
  panel->ApplyLayout(2, 2);
  EXPECT_TRUE(sameMode->IsVisible());
  panel->SetSameModeAllowed(false);  // a device went: hidden at once
  EXPECT_FALSE(sameMode->IsVisible());
  // The layout itself stays that of mouse effect 2.
  EXPECT_TRUE(OwnEnabled(Find("deng_color_layout")));
  EXPECT_FALSE(OwnEnabled(Find("deng_fx_layout")));
}

TEST_F(LightLayoutTest, AllowingSameModeBeforeAnyLayoutUsesTheKindAndTheShownEffect) {
  panel->SetKind(3);
  panel->FillEffects({"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8"}, {}, 4, 4);
  Find<CComboUI>("light_combo_modeSelect")->SelectItem(8, false, false);
  panel->SetSameModeAllowed(true);
  EXPECT_TRUE(Find("deng_same_mode")->IsVisible());
  EXPECT_FALSE(OwnEnabled(Find("deng_light_layout")));  // pad effect 8: the effect group alone
}

TEST_F(LightLayoutTest, ShowingASelectionAppliesTheLayoutOfItsEffectForThePanelsKind) {
  panel->SetKind(1);
  panel->SetSameModeAllowed(true);
  std::vector<std::string> names;
  for (int i = 0; i < 31; ++i) names.push_back("effect " + std::to_string(i));
  panel->FillEffects(names, {}, 4, 4);
  LightInfoRecord record;
  record.selectItem = 20;
  panel->ShowSelection(record);
  ExpectRow({1, 20, "ECPL", false, "k s-"}, true);
  record.selectItem = 4;
  panel->ShowSelection(record);
  ExpectRow({1, 4, "ELS", true, "c-"}, true);
}

TEST_F(LightLayoutTest, TheGroupsOfTheLayoutTableNameControlsOfTheLayout) {
  for (const LightGroupControl& group : LightGroupControls()) {
    EXPECT_NE(CPaintManagerUI::FindSubControlByName(panel, group.control), nullptr) << group.control;
  }
}

TEST_F(LightLayoutTest, DisabledColourControlsAreDrawnFadedAndEnabledOnesAsThemselves) {
  const char* colours[] = {"deng_Color_Pallet", "deng_colordp_btn", "color_option_0", "color_option_7",
                           "deng_7color_check"};
  panel->ApplyLayout(2, 1);  // mouse effect 1: no colour
  for (const char* name : colours) EXPECT_NE(Find(name)->graphicsEffect(), nullptr) << name;
  EXPECT_EQ(Find("deng_edit_R")->graphicsEffect(), nullptr);  // edits have a disabled look of their own
  panel->ApplyLayout(2, 0);
  for (const char* name : colours) EXPECT_EQ(Find(name)->graphicsEffect(), nullptr) << name;
  panel->ApplyLayout(1, 17);  // the whole colour section disabled
  for (const char* name : colours) EXPECT_NE(Find(name)->graphicsEffect(), nullptr) << name;
}

}  // namespace
}  // namespace ririr
