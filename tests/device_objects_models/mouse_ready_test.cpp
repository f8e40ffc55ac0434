// The mouse becoming usable and following its own changes: the information
// block and the key table read by cable and through the receiver, a slot
// count larger than the table can hold, a mouse without a DPI step, the key
// slots kept across a remap made on the mouse, and the profile and DPI-stage
// notifications of the input threads.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "mouse_test_support.h"

namespace ririr {
namespace {

using emu::Attachment;
using emu::Link;
using testing::MouseFixture;

mouse::KeySlotMap SlotsInOrder() {
  mouse::KeySlotMap map{};
  std::iota(map.begin(), map.end(), uint8_t{0});
  return map;
}

std::vector<uint8_t> FactoryKeyTable() {
  std::vector<uint8_t> table;
  for (const mouse::KeyCode& code : mouse::FactoryKeyCodes()) table.insert(table.end(), code.begin(), code.end());
  return table;
}

// --- becoming usable

class MouseReadyTest : public MouseFixture {};

TEST_F(MouseReadyTest, ReadsTheInformationBlockAndFindsTheKeySlotsByCableAndThroughTheReceiver) {
  for (const Link link : {Link::Cable, Link::Receiver}) {
    SCOPED_TRACE(link == Link::Cable ? "cable" : "receiver");
    mouse_.reset();
    AddMouse(link == Link::Cable ? Attachment::Cable : Attachment::Receiver);
    ASSERT_NE(Build(), nullptr);
    Connect(link);
    const uint64_t mark = emulator_->TrafficMark();
    mouse_->OnDeviceReady();
    mouse_->StopLightThread();

    const std::vector<uint8_t> info = Info();
    EXPECT_EQ(std::vector<uint8_t>(mouse_->DeviceInfo().begin(), mouse_->DeviceInfo().end()), info);
    EXPECT_EQ(mouse_->Info().keySlots, 11);
    EXPECT_EQ(mouse_->Info().macroUnits, 16);
    EXPECT_EQ(mouse_->Info().sensor, 0x3325);
    EXPECT_EQ(mouse_->Info().dpiStep, 100);
    EXPECT_EQ(mouse_->Info().largestUnit, 73);
    EXPECT_EQ(mouse_->Info().smallestDpi, 200);
    EXPECT_EQ(mouse_->KeySlots(), SlotsInOrder());
    // 11 slots of 3 bytes were asked for, within one read sequence.
    int asked = 0;
    for (const auto& [offset, length] : FramesSince(mark, testing::kReadKeyTable)) asked += length;
    EXPECT_EQ(asked, 33);
    const std::vector<uint8_t> codes = CommandsSince(mark);
    const auto begin = std::find(codes.begin(), codes.end(), testing::kBegin);
    const auto end = std::find(codes.begin(), codes.end(), testing::kEnd);
    EXPECT_TRUE(begin < std::find(codes.begin(), codes.end(), testing::kReadInfo));
    EXPECT_TRUE(std::find(codes.begin(), codes.end(), testing::kReadKeyTable) < end);
    // The DPI controls take the mouse's scale; the profile is loaded and shown.
    auto* slider = Control<CSliderUI>("DPI_slider_4");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetMaxValue(), 73);
    EXPECT_EQ(slider->GetValue(), 55);
    EXPECT_EQ(Control<CEditUI>("DPI_edit_4")->GetText(), "6400");
    EXPECT_TRUE(Control<CEditUI>("DPI_edit_4")->IsEnabled());
    EXPECT_TRUE(std::filesystem::exists(ProfilePath()));
  }
}

TEST_F(MouseReadyTest, AMouseBehindAnUnlinkedReceiverIsNotReadButItsProfileIsShown) {
  AddMouse(Attachment::Receiver);
  emulator_->LinkReceiver(product_, false);
  ASSERT_NE(Build(), nullptr);
  Connect(Link::Receiver);
  const uint64_t mark = emulator_->TrafficMark();
  mouse_->OnDeviceReady();
  mouse_->StopLightThread();
  EXPECT_EQ(CountSince(mark, testing::kReadInfo), 0U);
  EXPECT_EQ(CountSince(mark, testing::kReadKeyTable), 0U);
  mouse::KeySlotMap none{};
  none.fill(mouse::kNoSlot);
  EXPECT_EQ(mouse_->KeySlots(), none);
  EXPECT_TRUE(std::filesystem::exists(ProfilePath()));
  EXPECT_EQ(Control<CSliderUI>("DPI_slider_4")->GetValue(), 55);
}

TEST_F(MouseReadyTest, ASlotCountAboveTheTableIsCutTo170AndNoReadGoesPastTheTable) {
  AddMouse(Attachment::Cable);
  PokeInfo(testing::kInfoKeySlotsByte, 200);
  ASSERT_NE(Build(), nullptr);
  Connect(Link::Cable);
  uint64_t mark = emulator_->TrafficMark();
  mouse_->OnDeviceReady();
  mouse_->StopLightThread();
  EXPECT_EQ(mouse_->Info().keySlots, 170);
  EXPECT_EQ(mouse_->KeySlots(), SlotsInOrder());
  int asked = 0;
  for (const auto& [offset, length] : FramesSince(mark, testing::kReadKeyTable)) {
    EXPECT_LE(offset + length, 512) << "read at " << offset;
    asked += length;
  }
  EXPECT_EQ(asked, 3 * 170);

  // The key table written back is the table read, 170 slots, nothing past it.
  mark = emulator_->TrafficMark();
  EXPECT_EQ(mouse_->WriteCurrentKeyAssignments(0), kResultSuccess);
  int written = 0;
  for (const auto& [offset, length] : FramesSince(mark, testing::kWriteKeyTable)) {
    EXPECT_LE(offset + length, 512) << "write at " << offset;
    written += length;
  }
  EXPECT_EQ(written, 3 * 170);
  std::vector<uint8_t> expected = FactoryKeyTable();
  expected.resize(3 * 170, 0);
  EXPECT_EQ(KeyMemory(170), expected);
}

// A mouse that reports no DPI step: typed DPI values have no unit, so the
// edits are off and say why, and an edit that loses the focus writes
// nothing; the sliders still set the stages. With a step the same edit
// writes its unit.
TEST_F(MouseReadyTest, WithoutADpiStepTheEditsAreOffAndOnlyTheSlidersWrite) {
  struct Case {
    uint8_t step;
    bool typingWrites;
  };
  for (const Case c : {Case{0, false}, Case{100, true}}) {
    SCOPED_TRACE("step " + std::to_string(c.step));
    mouse_.reset();
    AddMouse(Attachment::Cable);
    PokeInfo(testing::kInfoDpiStepByte, c.step);
    ASSERT_NE(Build(), nullptr);
    Connect(Link::Cable);
    mouse_->OnDeviceReady();
    mouse_->StopLightThread();

    for (int stage = 0; stage < 5; ++stage) {
      EXPECT_EQ(Control<CEditUI>("DPI_edit_" + std::to_string(stage))->IsEnabled(), c.typingWrites) << stage;
    }
    EXPECT_EQ(Control<CControlUI>("dpi_unavailable_hint")->IsVisible(), !c.typingWrites);

    const std::string profileBefore = FileText(ProfilePath());
    auto* edit = Control<CEditUI>("DPI_edit_1");
    edit->SetText("1200");
    uint64_t mark = emulator_->TrafficMark();
    EXPECT_TRUE(Notify("killfocus", edit));
    if (c.typingWrites) {
      // (1200 - 200) / 100 = unit 10, in the profile and in stage 1 of the block.
      EXPECT_EQ(CountSince(mark, testing::kWriteMemory), 2U);  // 66 bytes in two frames
      EXPECT_EQ(SettingsBlock()[14 + 9 + 2], 10);
      EXPECT_EQ(ProfileNode()["DPIStages"]["StageDPIs"][1]["StageDPIX"].asInt(), 10);
    } else {
      EXPECT_EQ(CountSince(mark, testing::kWriteMemory), 0U);
      EXPECT_EQ(FileText(ProfilePath()), profileBefore);
      EXPECT_EQ(Control<CSliderUI>("DPI_slider_1")->GetValue(), 6);
    }

    auto* slider = Control<CSliderUI>("DPI_slider_1");
    slider->SetValue(20);
    mark = emulator_->TrafficMark();
    EXPECT_TRUE(Notify("valuechanged", slider));
    EXPECT_GT(CountSince(mark, testing::kWriteMemory), 0U);
    EXPECT_EQ(SettingsBlock()[14 + 9 + 2], 20);
    EXPECT_EQ(ProfileNode()["DPIStages"]["StageDPIs"][1]["StageDPIX"].asInt(), 20);
  }
}

// --- key slots kept across a remap made on the mouse

TEST_F(MouseReadyTest, KeySlotsFoundInTheFactoryTableSurviveARemapOnTheMouse) {
  ASSERT_NE(ReadyByCable(), nullptr);
  const std::string kept = DataFolder() + "KeySlots.json";
  ASSERT_TRUE(std::filesystem::exists(kept));
  const std::string keptText = FileText(kept);

  // On the mouse: button 5's slot now plays the left click, button 0's slot
  // the DPI-down code that is button 6's factory code.
  ASSERT_TRUE(emulator_->WriteMemory(product_, emu::MemoryRegion::KeyTable, 3 * 5, {0x10, 0x01, 0x00}));
  ASSERT_TRUE(emulator_->WriteMemory(product_, emu::MemoryRegion::KeyTable, 0, {0x13, 0x02, 0x00}));
  mouse_->OnDeviceReady();
  mouse_->StopLightThread();
  EXPECT_EQ(mouse_->KeySlots(), SlotsInOrder());
  EXPECT_EQ(FileText(kept), keptText);

  // Writing the key table puts every button's code into its own slot once.
  const uint64_t mark = emulator_->TrafficMark();
  EXPECT_EQ(mouse_->WriteCurrentKeyAssignments(0), kResultSuccess);
  std::vector<int> covered(33, 0);
  for (const auto& [offset, length] : FramesSince(mark, testing::kWriteKeyTable)) {
    for (int b = offset; b < offset + length && b < 33; ++b) ++covered[static_cast<size_t>(b)];
  }
  EXPECT_EQ(covered, std::vector<int>(33, 1));
  EXPECT_EQ(KeyMemory(11), FactoryKeyTable());
}

// A first read that fails leaves no key table to lay the buttons over: a
// key write then reads the table first, and sends nothing while it cannot,
// so that the mouse never gets a table that has lost its buttons.
TEST_F(MouseReadyTest, AKeyWriteAfterAFailedFirstReadKeepsTheMouseButtons) {
  AddMouse(Attachment::Cable);
  ASSERT_NE(Build(), nullptr);
  Connect(Link::Cable);
  const emu::FaultSpec tableReadFails{.kind = emu::FaultKind::StatusFF, .product = product_, .command = testing::kReadKeyTable};
  emulator_->InjectFault(tableReadFails);
  mouse_->OnDeviceReady();
  mouse_->StopLightThread();
  ASSERT_EQ(mouse_->KeyAssignments().size(), 11U);

  // The table still cannot be read: nothing is written, and the main window
  // learns that the write failed.
  emulator_->InjectFault(tableReadFails);
  uint64_t mark = emulator_->TrafficMark();
  EXPECT_NE(mouse_->WriteCurrentKeyAssignments(0), kResultSuccess);
  EXPECT_EQ(CountSince(mark, testing::kWriteKeyTable), 0U);
  EXPECT_EQ(KeyMemory(11), FactoryKeyTable());
  ASSERT_FALSE(WriteOutcomes().empty());
  EXPECT_EQ(WriteOutcomes().back(), static_cast<intptr_t>(WriteOutcome::kFailed));

  // Once it can be read, the write lays the buttons over it.
  mark = emulator_->TrafficMark();
  EXPECT_EQ(mouse_->WriteCurrentKeyAssignments(0), kResultSuccess);
  EXPECT_EQ(CountSince(mark, testing::kWriteKeyTable), 1U);
  EXPECT_EQ(mouse_->KeySlots(), SlotsInOrder());
  EXPECT_EQ(KeyMemory(11), FactoryKeyTable());
  EXPECT_EQ(WriteOutcomes().back(), static_cast<intptr_t>(WriteOutcome::kReached));
}

// --- reading back what was changed on the mouse

// The mouse's active block changed on the mouse itself (static effect, a
// colour, stage 4 active); the read-back after its request takes it into the
// lighting, the profile file and the page, also when it comes before the
// first load has read the profile.
TEST_F(MouseReadyTest, AReadBackTakesTheMousesOwnChangesIntoTheProfileBeforeOrAfterTheFirstLoad) {
  for (const bool loadedFirst : {true, false}) {
    SCOPED_TRACE(loadedFirst ? "after the first load" : "before the first load");
    mouse_.reset();
    std::filesystem::remove(ProfilePath());
    AddMouse(Attachment::Cable);
    ASSERT_NE(Build(), nullptr);
    Connect(Link::Cable);
    if (loadedFirst) {
      mouse_->OnDeviceReady();
      mouse_->StopLightThread();
    }
    ASSERT_TRUE(emulator_->WriteMemory(product_, emu::MemoryRegion::Settings, 1, {3, 2, 1, 1, 0, 0x12, 0x34, 0x56}));
    ASSERT_TRUE(emulator_->WriteMemory(product_, emu::MemoryRegion::Settings, 12, {4}));

    mouse_->HandleServiceTimer(kTimerSyncRequest);

    EXPECT_EQ(mouse_->ProfileBlock()[1], 3);
    const LightSettings light = mouse_->LightEngine().GetSettings();
    EXPECT_EQ(light.mode, 3);
    EXPECT_EQ(light.brightness, 2);
    EXPECT_EQ(light.speed, 3);  // the mouse counts 4 - speed
    EXPECT_EQ((Rgb{light.red, light.green, light.blue}), (Rgb{0x12, 0x34, 0x56}));
    const Json::Value node = ProfileNode();
    EXPECT_EQ(node["LightInfo"]["SelectItem"].asInt(), 3);
    EXPECT_EQ(node["LightInfo"]["Light"].asInt(), 2);
    EXPECT_EQ(node["LightInfo"]["Red"].asInt(), 0x12);
    EXPECT_EQ(node["LightInfo"]["Blue"].asInt(), 0x56);
    EXPECT_EQ(node["DPIStages"]["StageActive"].asInt(), 4);
    // The rest of the profile is the profile's, and the page shows it.
    EXPECT_EQ(node["DPIStages"]["StageDPIs"][4]["StageDPIX"].asInt(), 55);
    EXPECT_EQ(node["KeyList"].size(), 11U);
    EXPECT_EQ(Control<CSliderUI>("DPI_slider_4")->GetValue(), 55);
    EXPECT_TRUE(Control<COptionUI>("DPI_select_check_4")->IsSelected());
  }
}

// Before the first load (the page is shown while the first load waits for
// its timer) the page holds the skin's values, not the profile's. A change
// made on it then is not taken: the profile is loaded and shown, nothing is
// written, and the same change made on what the page now shows is kept.
TEST_F(MouseReadyTest, APageChangeBeforeTheFirstLoadShowsTheProfileInstead) {
  struct Case {
    const char* what;
    const char* control;
    int shownByProfile;
    int changed;
    size_t blockByte;  // where the value goes in the settings block
    bool lightPanel;
  };
  for (const Case c : {Case{"DPI stage 2", "DPI_slider_2", 14, 20, 14 + 9 * 2 + 2, false},
                       Case{"brightness", "deng_light_slider", 3, 1, 2, true}}) {
    SCOPED_TRACE(c.what);
    mouse_.reset();
    std::filesystem::remove(ProfilePath());
    AddMouse(Attachment::Cable);
    ASSERT_NE(Build(), nullptr);
    Connect(Link::Cable);
    const std::vector<uint8_t> blockBefore = SettingsBlock();
    auto* slider = Control<CSliderUI>(c.control);
    ASSERT_NE(slider, nullptr);
    const auto change = [&] {
      slider->SetValue(c.changed);
      TNotifyUI msg{"valuechanged", slider};
      EXPECT_TRUE(c.lightPanel ? mouse_->HandleLightPanelNotify(msg) : mouse_->HandlePageNotify(msg));
    };

    change();
    EXPECT_EQ(slider->GetValue(), c.shownByProfile);
    EXPECT_EQ(SettingsBlock(), blockBefore);
    EXPECT_EQ(ProfileNode()["DPIStages"]["StageDPIs"][2]["StageDPIX"].asInt(), 14);
    EXPECT_EQ(ProfileNode()["LightInfo"]["Light"].asInt(), 3);

    change();
    EXPECT_EQ(SettingsBlock()[c.blockByte], c.changed);
    const Json::Value node = ProfileNode();
    EXPECT_EQ(c.lightPanel ? node["LightInfo"]["Light"].asInt() : node["DPIStages"]["StageDPIs"][2]["StageDPIX"].asInt(),
              c.changed);
    // The rest of the profile, on the mouse as well, is the profile's.
    EXPECT_EQ(node["DPIStages"]["StageDPIs"][4]["StageDPIX"].asInt(), 55);
    EXPECT_EQ(SettingsBlock()[14 + 9 * 4 + 2], 55);

    // The first load then shows the profile with the change.
    mouse_->OnDeviceReady();
    mouse_->StopLightThread();
    EXPECT_EQ(slider->GetValue(), c.changed);
  }
}

// The same lighting offered by another device (same mode) before the
// mouse's first load is kept whole, with the rest of the profile.
TEST_F(MouseReadyTest, ALightingSelectionBeforeTheFirstLoadIsKept) {
  AddMouse(Attachment::Cable);
  ASSERT_NE(Build(), nullptr);
  Connect(Link::Cable);
  LightInfoRecord record;
  record.selectItem = 3;
  record.light = 2;
  record.speed = 1;
  record.red = 0x40;
  record.green = 0x50;
  record.blue = 0x60;
  mouse_->ApplyLightSelection(record);
  const Json::Value node = ProfileNode();
  EXPECT_EQ(node["LightInfo"]["SelectItem"].asInt(), 3);
  EXPECT_EQ(node["LightInfo"]["Light"].asInt(), 2);
  EXPECT_EQ(node["LightInfo"]["Green"].asInt(), 0x50);
  EXPECT_EQ(node["DPIStages"]["StageDPIs"][4]["StageDPIX"].asInt(), 55);
  EXPECT_EQ(mouse_->LightEngine().GetSettings().mode, 3);
  const std::vector<uint8_t> block = SettingsBlock();
  EXPECT_EQ(block[1], 3);  // the static effect's code
  EXPECT_EQ(block[2], 2);
  EXPECT_EQ(block[7], 0x50);
}

// --- notifications of the input threads

class MouseNotificationTest : public MouseFixture {
 protected:
  void SetUp() override {
    MouseFixture::SetUp();
    ASSERT_NE(ReadyByCable(), nullptr);
    ASSERT_TRUE(mouse_->OpenInputInterface(ChannelSide::Wired, emulator_->InputPath(product_, Link::Cable)));
  }
  // Sends the code, then a read-again request behind it; once the device
  // armed its read-back timer, the code was handled.
  void Deliver(uint16_t code) {
    item_->armed.clear();
    emulator_->SendNotification(product_, code, Link::Cable);
    emulator_->SendNotification(product_, kNotifySyncRequest, Link::Cable);
    ASSERT_TRUE(testing::SpinUntil([this] { return item_->Armed(kTimerSyncRequest) != 0; }));
  }
  // A value on the page that a refresh puts back to the profile's (stage 0 at unit 2).
  void Disturb() { Control<CSliderUI>("DPI_slider_0")->SetValue(40); }
  bool Refreshed() { return Control<CSliderUI>("DPI_slider_0")->GetValue() == 2; }
};

TEST_F(MouseNotificationTest, ProfileAndStageCodesChangeTheStateOnlyWithTheCommandChannelOpen) {
  struct Case {
    uint16_t code;
    bool commandOpen;
    int profile;     // expected afterwards, -1: unchanged
    int stageByte;   // expected block byte 12 afterwards, -1: unchanged
  };
  const std::vector<Case> cases = {
      {0x1123, true, 3, 2},    {0x1025, true, 5, -1},  {0x1142, true, 2, 4},
      {0x1123, false, -1, -1}, {0x1017, false, -1, -1},
      {0x1234, true, -1, -1},  {0x0402, true, -1, -1}, {0x0404, true, -1, -1},
      {0x2011, true, -1, -1},  {0x0F23, true, -1, -1}, {0x1F00, true, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "code 0x" << c.code << (c.commandOpen ? " open" : " closed"));
    if (c.commandOpen && !mouse_->CommandChannel().Opened()) Connect(Link::Cable);
    if (!c.commandOpen) mouse_->CommandChannel().CloseAll();
    const int profileBefore = mouse_->CurrentProfile();
    const mouse::Block blockBefore = mouse_->ProfileBlock();
    Disturb();
    Deliver(c.code);
    EXPECT_EQ(mouse_->CurrentProfile(), c.profile >= 0 ? c.profile : profileBefore);
    mouse::Block expected = blockBefore;
    if (c.stageByte >= 0) expected[12] = static_cast<uint8_t>(c.stageByte);
    EXPECT_EQ(mouse_->ProfileBlock(), expected);
    EXPECT_EQ(Refreshed(), c.profile >= 0);
  }
}

// The last stage on cannot be switched off; once the profile (or the mouse)
// has more stages on again, showing them frees its box.
TEST_F(MouseReadyTest, ABoxLockedAsTheLastStageOnIsFreedWhenTheStagesAreShownAgain) {
  ASSERT_NE(ReadyByCable(), nullptr);
  mouse_->SelectStage(4);
  std::vector<DpiStageRecord> stages = mouse_->GetDpiStageList();
  ASSERT_EQ(stages.size(), 5U);
  for (size_t s = 0; s < stages.size(); ++s) stages[s].enabled = s == 0 ? 1 : 0;
  mouse_->SetDpiStageList(stages);
  mouse_->RefreshPages();
  auto* box0 = Control<COptionUI>("DPI_enable_check_0");
  ASSERT_NE(box0, nullptr);
  EXPECT_FALSE(box0->IsEnabled());  // the only stage on

  stages[1].enabled = 1;
  mouse_->SetDpiStageList(stages);
  mouse_->RefreshPages();
  EXPECT_TRUE(box0->IsEnabled());
  EXPECT_TRUE(Control<COptionUI>("DPI_enable_check_1")->IsEnabled());
  EXPECT_FALSE(Control<COptionUI>("DPI_enable_check_4")->IsEnabled());  // the stage in use
}

}  // namespace
}  // namespace ririr
