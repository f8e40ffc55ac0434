// The window base: build from a resource, "windowinit" once after the first
// layout, "windowsize" from the root, modal loops and close codes, scale.
#include <gtest/gtest.h>

#include <QTimer>

#include "support/notification_recorder.h"
#include "support/spin_until.h"
#include "ui/control.h"
#include "ui/resource_manager.h"
#include "ui/window.h"

namespace ririr {
namespace {

using testing::NotificationRecorder;
using testing::SpinUntil;

class PanelWindow : public WindowImplBase {
 public:
  std::string GetWindowClassName() const override { return "PanelWnd"; }
  std::string GetSkinFile() const override { return skin; }
  // Counted so the first test can show that Create runs InitWindow exactly once.
  void InitWindow() override { initWindowCalls++; }
  void Notify(TNotifyUI& msg) override { recorder.Notify(msg); }
  // Returning false here makes a close request from the window manager leave the window open, as
  // CloseRequestsCanBeRefused checks.
  bool OnCloseRequest() override { return allowClose; }

  std::string skin = "XML_PANEL";
  int initWindowCalls = 0;
  bool allowClose = true;
  NotificationRecorder recorder;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test builds its skin from the core fixture folder, so "XML_PANEL" resolves there.
    CResourceManager::Instance().SetSkinFolder(std::string(RIRIR_FIXTURES_DIR) + "/skin_core");
  }
};

TEST_F(WindowTest, WindowInitOnceAfterTheFirstLayout) {
  PanelWindow window;
  ASSERT_TRUE(window.Create(nullptr, "Panel", QSize()));
  EXPECT_EQ(window.initWindowCalls, 1);
  EXPECT_EQ(window.size(), QSize(300, 200));  // from <Window size>
  EXPECT_EQ(window.GetRoot()->geometry(), QRect(0, 0, 300, 200));
  EXPECT_TRUE(window.recorder.OfType("windowinit").empty());  // not before the event loop runs
  // The "windowinit" notification is only delivered once events are processed, so the test spins
  // until it arrives.
  ASSERT_TRUE(SpinUntil([&] { return !window.recorder.OfType("windowinit").empty(); }));
  window.ShowWindow(true, false);
  window.resize(320, 240);
  // The predicate never holds, so this only lets queued resize and notification events run for the
  // given limit.
  SpinUntil([] { return false; }, 20);
  EXPECT_EQ(window.recorder.OfType("windowinit").size(), 1u);
  const auto sizes = window.recorder.OfType("windowsize");
  ASSERT_FALSE(sizes.empty());
  // "windowsize" is sent from the root control, so its sender is the root's name.
  EXPECT_EQ(sizes.back().sender, "panel_root");
  EXPECT_EQ(window.GetRoot()->geometry(), QRect(0, 0, 320, 240));
}

TEST_F(WindowTest, ALayoutThatCannotBeBuiltFailsCreate) {
  PanelWindow window;
  // Pointing the skin at a file that does not exist makes building the layout fail.
  window.skin = "XML\\missing.xml";
  EXPECT_FALSE(window.Create(nullptr, "x"));
  EXPECT_FALSE(window.IsCreated());
}

TEST_F(WindowTest, ModalLoopKeepsTimersRunningAndReturnsTheCloseCode) {
  PanelWindow window;
  ASSERT_TRUE(window.Create(nullptr, "Modal"));
  CControlUI* styled = window.FindControl("styled");
  int ticks = 0;
  window.recorder.onNotify = [&](TNotifyUI& msg) {
    // The third timer tick closes with code 7, which ShowModal must hand back after its loop ends.
    if (msg.sType == "timer" && ++ticks == 3) window.Close(7);
  };
  styled->SetTimer(1, 2);
  EXPECT_EQ(window.ShowModal(), 7);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(window.IsModal());
}

TEST_F(WindowTest, CloseRequestsCanBeRefused) {
  PanelWindow window;
  ASSERT_TRUE(window.Create(nullptr, "Closing"));
  window.ShowWindow(true, false);
  window.allowClose = false;
  // Calling QWidget::close directly goes through the close request rather than Close(code).
  window.QWidget::close();  // as the window manager asks
  EXPECT_TRUE(window.isVisible());
  window.allowClose = true;
  window.QWidget::close();
  EXPECT_FALSE(window.isVisible());
  // A window closed this way, not through Close(code), reports close code 0.
  EXPECT_EQ(window.GetCloseCode(), 0);
}

TEST_F(WindowTest, ScaleResizesTheWindowAndItsContent) {
  PanelWindow window;
  ASSERT_TRUE(window.Create(nullptr, "Scaled", QSize(400, 300)));
  // 144 dpi is 1.5 times the 96 base, so 400 x 300 becomes 600 x 450.
  ASSERT_TRUE(window.SetDPI(144));
  EXPECT_EQ(window.size(), QSize(600, 450));
  EXPECT_EQ(window.FindControl("styled")->geometry().height(), 49);  // 33 * 1.5
  // A refused DPI leaves the earlier scale in force.
  EXPECT_FALSE(window.SetDPI(100));
  EXPECT_EQ(window.GetDPI(), 144);
}

}  // namespace
}  // namespace ririr
