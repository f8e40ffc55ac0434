// Deleting a macro that buttons play, through the main window: the buttons
// are renumbered in the profile and on the mouse in one step, and a delete
// whose list cannot be written changes nothing, profile included.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "backends/hid_backend_select.h"
#include "device_objects/usb_device.h"
#include "emulator/emulator.h"
#include "macro/panel/macro_control.h"
#include "main_window_fixture.h"
#include "platform/folders.h"
#include "support/failing_writes.h"
#include "support/spin_until.h"
#include "support/text_file.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/paint_manager.h"

namespace ririr {
namespace {

// The test treats these as the assignments of buttons that play macros 1, 2 and 3, counted from
// zero in "macro.config"'s list, so 1 is "b" and 3 is "d".
constexpr uint32_t kPlaysMacro1 = 0x700100;
constexpr uint32_t kPlaysMacro2 = 0x700200;
constexpr uint32_t kPlaysMacro3 = 0x700300;

// Each test starts with four macros, a mouse page that is read and loaded, and buttons 2 and 3
// assigned to macros 1 and 3. The message box hook answers every box with 1 and records its text,
// and the tests check the order of those texts.
class MacroDeleteTest : public testing::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    // A fatal failure in the fixture's SetUp, such as a missing backend, would leave no window to
    // build on, so setup stops here.
    if (HasFatalFailure()) return;
    // Four macros: the buttons will play the second and the fourth.
    folder_ = DeviceDataFolder("mouse");
    testing::WriteText(folder_ + "macro.config", R"({"MacroInfo": [
        {"MacroName": "a", "Guid": "ma"}, {"MacroName": "b", "Guid": "mb"},
        {"MacroName": "c", "Guid": "mc"}, {"MacroName": "d", "Guid": "md"}]})");
    for (const char* guid : {"ma", "mb", "mc", "md"}) {
      testing::WriteText(folder_ + guid + ".mac",
                         R"({"MacroName": "x", "Guid": "x", "Version": 64, "Events": [)"
                         R"({"Type": 10, "Button": 4, "Action": "down", "Delay": "5"}]})");
    }
    // Returning 1 accepts every box. The refusal test replaces this hook with one that returns 0
    // at a chosen question.
    SetMessageBoxHook([this](const MessageBoxRequest& request) {
      questions_.push_back(request.text);
      return 1;
    });
    window_ = Open();
    window_->ScanOnce();
    // Lets the work that the scan posted run before the device page is looked up.
    QApplication::processEvents();
    device_ = window_->Devices()->CurrentDevice();
    ASSERT_NE(device_, nullptr);
    panel_ = qobject_cast<CMacroControlUI*>(CPaintManagerUI::FindSubControlByName(device_, "MacroControlItem"));
    ASSERT_NE(panel_, nullptr);
    // The mouse is read and its profile loaded once it is ready.
    testing::SpinUntil([this] { return !device_->GetKeyList().empty(); }, 5000);
    // Buttons 2 and 3 play macros 1 and 3.
    std::vector<KeyRecord> keys = device_->GetKeyList();
    ASSERT_GE(keys.size(), 4u);
    keys[2].assignment = kPlaysMacro1;
    keys[3].assignment = kPlaysMacro3;
    ASSERT_TRUE(device_->SetKeyList(keys));
    // Kept so the first test can check that button 2 falls back to its default once the macro it
    // plays is deleted.
    defaults_ = {keys[2].defaultAssignment, keys[3].defaultAssignment};
  }

  void TearDown() override {
    // The window is destroyed while the hook is still set, and only then is the hook cleared.
    window_.reset();
    SetMessageBoxHook({});
  }

  // Presses the device page's delete button and processes events so the queued steps of the delete
  // finish before the checks. An ASSERT here ends only this helper, not the calling test.
  void ClickDelete() {
    auto* button = qobject_cast<CButtonUI*>(CPaintManagerUI::FindSubControlByName(device_, "macro_btn_name_sub"));
    ASSERT_NE(button, nullptr);
    button->Activate();
    QApplication::processEvents();
  }

  std::string folder_;
  std::unique_ptr<CMainWnd> window_;
  CVantiroUSBDevice* device_ = nullptr;
  CMacroControlUI* panel_ = nullptr;
  std::vector<uint32_t> defaults_;
  std::vector<std::string> questions_;
};

// Deleting "b" (index 1): button 2 played it and falls back to its default. Button 3 played "d" at
// index 3, which moves to index 2, so kPlaysMacro3 becomes kPlaysMacro2.
TEST_F(MacroDeleteTest, TheButtonsFollowInTheProfileAndOnTheMouse) {
  ASSERT_TRUE(panel_->SelectMacro(1));
  ClickDelete();
  // Asked whether to delete, then told that buttons play it.
  EXPECT_EQ(questions_, (std::vector<std::string>{"message_text_4", "message_text_2"}));
  EXPECT_EQ(panel_->GetMacroNames(), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_FALSE(testing::ReadText(folder_ + "macro.config").empty());
  // The deleted macro's own file no longer has any text.
  EXPECT_TRUE(testing::ReadText(folder_ + "mb.mac").empty());
  const std::vector<KeyRecord> keys = device_->GetKeyList();
  EXPECT_EQ(keys[2].assignment, defaults_[0]);
  EXPECT_EQ(keys[3].assignment, kPlaysMacro2);
  const std::string profile = testing::ReadText(device_->GetProfilePath());
  // The profile writes assignments as decimal numbers after "\"Assignment\" : ", so the renumbered
  // value must be present and the deleted macro's value must be gone.
  EXPECT_NE(profile.find("\"Assignment\" : " + std::to_string(kPlaysMacro2)), std::string::npos);
  EXPECT_EQ(profile.find("\"Assignment\" : " + std::to_string(kPlaysMacro1)), std::string::npos);
  // The mouse got its macros and key table again: button 3 plays the one
  // macro of its container.
  const std::vector<uint8_t> table = InstalledEmulator()->ReadMemory(0, emu::MemoryRegion::KeyTable, 9, 3);
  EXPECT_EQ(table, (std::vector<uint8_t>{0x70, 0x00, 0x00}));
}

TEST_F(MacroDeleteTest, AListThatCannotBeWrittenChangesNothing) {
  const std::string listBefore = testing::ReadText(folder_ + "macro.config");
  const std::string profileBefore = testing::ReadText(device_->GetProfilePath());
  ASSERT_TRUE(panel_->SelectMacro(1));
  {
    // Writes to "macro.config" fail only while `failing` lives. The block ends before the checks
    // so that the reads below are not affected.
    testing::FailingWrites failing("macro.config");
    ClickDelete();
  }
  EXPECT_EQ(testing::ReadText(folder_ + "macro.config"), listBefore);
  EXPECT_FALSE(testing::ReadText(folder_ + "mb.mac").empty());
  EXPECT_EQ(panel_->GetMacroNames(), (std::vector<std::string>{"a", "b", "c", "d"}));
  const std::vector<KeyRecord> keys = device_->GetKeyList();
  EXPECT_EQ(keys[2].assignment, kPlaysMacro1);
  EXPECT_EQ(keys[3].assignment, kPlaysMacro3);
  // The profile is compared byte for byte, so even an unchanged rewrite of it would have to
  // reproduce the same text.
  EXPECT_EQ(testing::ReadText(device_->GetProfilePath()), profileBefore);
  // Asked, then told why nothing happened.
  EXPECT_EQ(questions_, (std::vector<std::string>{"message_text_4", "message_text_2", "message_macro_write_failed"}));
}

TEST_F(MacroDeleteTest, RefusedAtEitherQuestionNothingChanges) {
  // The hook counts the boxes and refuses at the refuseAt-th one. With refuseAt 2, the first box
  // gets 1 and the second gets 0. Since nothing changes, the second pass starts from the same four
  // macros as the first.
  for (const int refuseAt : {1, 2}) {
    int asked = 0;
    SetMessageBoxHook([&](const MessageBoxRequest&) { return ++asked == refuseAt ? 0 : 1; });
    ASSERT_TRUE(panel_->SelectMacro(1));
    ClickDelete();
    // asked equal to refuseAt shows that no further box followed the refusal.
    EXPECT_EQ(asked, refuseAt);
    EXPECT_EQ(panel_->GetMacroNames().size(), 4u) << refuseAt;
    EXPECT_EQ(device_->GetKeyList()[2].assignment, kPlaysMacro1) << refuseAt;
  }
}

}  // namespace
}  // namespace ririr
