// What the mouse page's changes leave in the profile file on disk (the
// mouse's node of "Device"), each change kept by the ones after it, and a
// profile file that is not JSON kept aside instead of being overwritten.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "keys/panel/key_set_control.h"
#include "mouse_test_support.h"
#include "platform/atomic_file.h"

namespace ririr {
namespace {

using emu::Attachment;
using emu::Link;
using testing::MouseFixture;

// Each test starts from a mouse that is ready by cable; Slide and Choose change a control and then
// send its notification through Notify, expecting it to be handled.
class MouseProfileTest : public MouseFixture {
 protected:
  void SetUp() override {
    MouseFixture::SetUp();
    ASSERT_NE(ReadyByCable(), nullptr);
  }
  void Slide(const std::string& name, int value) {
    auto* slider = Control<CSliderUI>(name);
    ASSERT_NE(slider, nullptr);
    slider->SetValue(value);
    EXPECT_TRUE(Notify("valuechanged", slider)) << name;
  }
  void Choose(const std::string& name, bool selected) {
    auto* option = Control<COptionUI>(name);
    ASSERT_NE(option, nullptr);
    // Selected is called with false as its second argument, and selectchanged is then sent
    // explicitly.
    option->Selected(selected, false);
    EXPECT_TRUE(Notify("selectchanged", option)) << name;
  }
};

// A change pairs a label for the trace, the action to perform, an accessor into the profile node
// and the int that accessor must then read.
struct Change {
  std::string what;
  std::function<void()> make;
  // The node's member and the value it must hold afterwards.
  std::function<Json::Value(const Json::Value&)> member;
  int value;
};

TEST_F(MouseProfileTest, EveryPageChangeReachesTheProfileFileAndStaysThere) {
  const Json::Value before = ProfileNode();
  ASSERT_TRUE(before.isObject());
  // The start values (precision 1, light 3) differ from what the changes set, so a pass proves
  // that a write happened.
  ASSERT_EQ(before["SystemStages"]["PointerPrecision"].asInt(), 1);
  ASSERT_EQ(before["LightInfo"]["Light"].asInt(), 3);

  // For example, stage(2, "StageDPIX") reads node["DPIStages"]["StageDPIs"][2]["StageDPIX"].
  const auto stage = [](int s, const char* member) {
    return [s, member](const Json::Value& node) { return node["DPIStages"]["StageDPIs"][s][member]; };
  };
  const auto system = [](const char* member) {
    return [member](const Json::Value& node) { return node["SystemStages"][member]; };
  };
  // The keys "WheelScorlllinse" and "ScorllPage" are used as they are spelled in the file.
  const std::vector<Change> changes = {
      {"stage 2 slider", [this] { Slide("DPI_slider_2", 20); }, stage(2, "StageDPIX"), 20},
      {"stage 3 off", [this] { Choose("DPI_enable_check_3", false); }, stage(3, "StageActive"), 0},
      {"stage 4 active", [this] { Choose("DPI_select_check_4", true); },
       [](const Json::Value& node) { return node["DPIStages"]["StageActive"]; }, 4},
      {"report rate 3", [this] { Choose("polling_rate_option_3", true); },
       [](const Json::Value& node) { return node["ReportStages"]["StageActive"]; }, 3},
      {"pointer speed", [this] { Slide("pointer_speed_slider", 7); }, system("MouseSpeed"), 7},
      {"double click", [this] { Slide("double_click_slider", 350); }, system("DoubleClickTime"), 350},
      {"pointer precision off", [this] { Choose("pointer_precision_check", false); }, system("PointerPrecision"), 0},
      {"scroll lines", [this] { Slide("scroll_speed_slider", 6); }, system("WheelScorlllinse"), 6},
      {"scroll by page", [this] { Choose("scrolls_page_check", true); }, system("ScorllPage"), 1},
      {"brightness",
       [this] {
         // Brightness goes straight to HandleLightPanelNotify instead of through Notify.
         auto* slider = Control<CSliderUI>("deng_light_slider");
         ASSERT_NE(slider, nullptr);
         slider->SetValue(1);
         TNotifyUI msg{"valuechanged", slider};
         EXPECT_TRUE(mouse_->HandleLightPanelNotify(msg));
       },
       [](const Json::Value& node) { return node["LightInfo"]["Light"]; }, 1},
      {"button 3 right click",
       [this] {
         mouse_->SelectKey(3);
         auto* panel = Control<CKeySetControlUI>("KeySetControlItem");
         ASSERT_NE(panel, nullptr);
         const KeyRecord key = mouse_->KeyAssignments()[3];
         // The code bytes 0x10, 0x02, 0x00 are expected in the file as 0x100200, packed from high
         // to low.
         panel->ShowKey(AssignmentRecord{3, AssignmentCode{0x10, 0x02, 0x00}}, DefaultRecordOf(key));
         TNotifyUI msg{"click", Control<CControlUI>("key_butt_keysave")};
         EXPECT_TRUE(mouse_->HandleKeyPanelNotify(msg));
       },
       [](const Json::Value& node) { return node["KeyList"][3]["Assignment"]; }, 0x100200},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    // Each member is read back from disk right after its own change.
    change.make();
    const Json::Value member = change.member(ProfileNode());
    ASSERT_TRUE(member.isInt()) << member.toStyledString();
    EXPECT_EQ(member.asInt(), change.value);
  }
  // No later save undid an earlier change; the rest of the node is as it was.
  const Json::Value after = ProfileNode();
  // Re-reading every member after the last change shows that no later save overwrote an earlier
  // one.
  for (const Change& change : changes) EXPECT_EQ(change.member(after).asInt(), change.value) << change.what;
  // Stages 0 and 3 keep their X values of 2 and 30, because only stage 2's slider moved.
  EXPECT_EQ(after["DPIStages"]["StageDPIs"][0]["StageDPIX"].asInt(), 2);
  EXPECT_EQ(after["DPIStages"]["StageDPIs"][3]["StageDPIX"].asInt(), 30);
  EXPECT_EQ(after["KeyList"][4], before["KeyList"][4]);
  EXPECT_EQ(after["CorrectInfo"], before["CorrectInfo"]);

  // Moving the line count slider turns page scrolling off again.
  Slide("scroll_speed_slider", 8);
  EXPECT_EQ(ProfileNode()["SystemStages"]["ScorllPage"].asInt(), 0);
  EXPECT_EQ(ProfileNode()["SystemStages"]["WheelScorlllinse"].asInt(), 8);
  EXPECT_FALSE(Control<COptionUI>("scrolls_page_check")->IsSelected());

  // The settings block on the mouse holds the written values.
  const std::vector<uint8_t> block = SettingsBlock();
  // Each stage's entry starts at 14 + 9 * stage, so stage 2 X is byte 34 and stage 3's enable flag
  // is byte 41.
  EXPECT_EQ(block[2], 1);             // brightness
  EXPECT_EQ(block[11], 3);            // report rate
  EXPECT_EQ(block[12], 4);            // active stage
  EXPECT_EQ(block[14 + 9 * 2 + 2], 20);  // stage 2 X
  EXPECT_EQ(block[14 + 9 * 3], 0);    // stage 3 off
}

TEST_F(MouseProfileTest, AProfileFileThatIsNotJsonIsKeptAsideNeverLost) {
  const std::string path = ProfilePath();
  const std::vector<std::string> broken = {"this is { not json", "second \x01 broken file"};
  std::vector<std::string> keptAside;
  for (size_t round = 0; round < broken.size(); ++round) {
    ASSERT_TRUE(WriteFileAtomically(path, broken[round]));
    mouse_->LoadProfile();
    // Round 0 keeps its file aside as path.bad and round 1 as path.bad.1, so the second broken
    // file does not overwrite the first.
    keptAside.push_back(round == 0 ? path + ".bad" : path + ".bad." + std::to_string(round));
    for (size_t kept = 0; kept <= round; ++kept) EXPECT_EQ(FileText(keptAside[kept]), broken[kept]) << kept;
    // The profile file itself is usable again and the page shows it.
    EXPECT_TRUE(ProfileNode().isObject());
    // After loading, the profile holds a usable node whose stage 4 X reads 55.
    EXPECT_EQ(ProfileNode()["DPIStages"]["StageDPIs"][4]["StageDPIX"].asInt(), 55);
  }
}

}  // namespace
}  // namespace ririr
