// Popup menus: placement by alignment, the chosen item posted to the owner
// with a record freed exactly once, closing without a command, one menu per
// owner.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPointer>

#include "support/spin_until.h"
#include "ui/popup_menu.h"
#include "windows_test_support.h"

namespace ririr {
namespace {

using testing::SpinUntil;
using windows_testing::ClickCentre;
using windows_testing::Drain;
using windows_testing::Message;
using windows_testing::RecordingWindow;

// The record count is snapshotted after the owner exists. TearDown closes the owner's menu and
// drains queued messages before comparing, so a record still queued at the end is freed first and
// a true leak shows as a higher count.
class MenuTest : public windows_testing::WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    ASSERT_TRUE(owner.Create(nullptr, ""));
    liveBefore = MenuCommandRecord::LiveCount();
  }
  void TearDown() override {
    CMenuWnd::DestroyMenuOf(owner.GetHandle());
    Drain();
    EXPECT_EQ(MenuCommandRecord::LiveCount(), liveBefore) << "a menu record outlived the test";
    WindowsTest::TearDown();
  }
  // With left-and-top alignment, the menu's top-left corner lands on the point, as the placement
  // table below also shows.
  CMenuWnd* Open(QPoint at = QPoint(100, 100), int alignment = kMenuAlignLeft | kMenuAlignTop) {
    return CMenuWnd::Show(owner, "menu.xml", at, alignment);
  }

  RecordingWindow owner;
  size_t liveBefore = 0;
};

// The owner takes the record by the message's wParam and marks the message handled. A second take
// with the same key returns nullptr. The menu hides at once on the click but is destroyed later,
// hence the wait for the QPointer to clear. Afterwards the owner has no menu.
TEST_F(MenuTest, ChoosingAnItemPostsItsRecordToTheOwnerWhichTakesItOnce) {
  std::string name;
  std::string text;
  std::string userData;
  std::string menuFile;
  bool secondTakeEmpty = false;
  owner.onMessage = [&](const Message& m, bool& handled) -> intptr_t {
    if (m.msg != kWmMenuCommand) return 0;
    handled = true;
    std::unique_ptr<MenuCommandRecord> record = TakeMenuCommand(m.wParam);
    if (record) {
      name = record->name;
      text = record->text;
      userData = record->userData;
      menuFile = record->menuFile;
    }
    secondTakeEmpty = TakeMenuCommand(m.wParam) == nullptr;
    return 0;
  };
  QPointer<CMenuWnd> menu = Open();
  ASSERT_FALSE(menu.isNull());
  EXPECT_TRUE(menu->isVisible());
  ClickCentre(menu->FindControl("setwnd_menu"));
  EXPECT_FALSE(menu->isVisible());
  ASSERT_TRUE(SpinUntil([&] { return owner.CountOf(kWmMenuCommand) > 0 && menu.isNull(); }));
  EXPECT_EQ(name, "setwnd_menu");
  EXPECT_EQ(text, "Settings");
  EXPECT_EQ(userData, "s");
  EXPECT_EQ(menuFile, "menu.xml");
  EXPECT_TRUE(secondTakeEmpty);
  EXPECT_EQ(MenuCommandRecord::LiveCount(), liveBefore);
  EXPECT_EQ(CMenuWnd::MenuOf(owner.GetHandle()), nullptr);
}

// The handler does not take the record, so the record is alive during the handler (baseline plus
// one) and freed once the handler returns.
TEST_F(MenuTest, ARecordTheOwnersHandlerLeavesIsFreedAfterIt) {
  size_t liveInHandler = 0;
  owner.onMessage = [&](const Message& m, bool&) -> intptr_t {
    if (m.msg == kWmMenuCommand) liveInHandler = MenuCommandRecord::LiveCount();
    return 0;
  };
  CMenuWnd* menu = Open();
  ASSERT_NE(menu, nullptr);
  menu->Choose(menu->FindControl("exit"));
  ASSERT_TRUE(SpinUntil([&] { return owner.CountOf(kWmMenuCommand) > 0; }));
  EXPECT_EQ(liveInHandler, liveBefore + 1);
  EXPECT_EQ(MenuCommandRecord::LiveCount(), liveBefore);
}

// The press at (-20, -20) lies outside the menu. Draining after each close ensures a late command
// message would still be counted.
TEST_F(MenuTest, EscapeAndAClickOutsideCloseTheMenuWithoutACommand) {
  const std::function<void(CMenuWnd&)> ways[] = {
      [](CMenuWnd& menu) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&menu, &escape);
      },
      [](CMenuWnd& menu) {
        windows_testing::SendMouse(&menu, QEvent::MouseButtonPress, QPoint(-20, -20), Qt::LeftButton,
                                   Qt::LeftButton);
      },
  };
  for (const auto& closeIt : ways) {
    QPointer<CMenuWnd> menu = Open();
    ASSERT_FALSE(menu.isNull());
    closeIt(*menu);
    ASSERT_TRUE(SpinUntil([&] { return menu.isNull(); }));
    Drain();
  }
  EXPECT_EQ(owner.CountOf(kWmMenuCommand), 0u);
}

// Opening a second menu destroys the first before Show returns. A menu of another owner does not
// touch this owner's menu.
TEST_F(MenuTest, ASecondMenuOfTheSameOwnerDestroysTheFirst) {
  QPointer<CMenuWnd> first = Open();
  ASSERT_FALSE(first.isNull());
  QPointer<CMenuWnd> second = Open(QPoint(200, 200));
  ASSERT_FALSE(second.isNull());
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(CMenuWnd::MenuOf(owner.GetHandle()), second.data());

  RecordingWindow other;
  ASSERT_TRUE(other.Create(nullptr, ""));
  QPointer<CMenuWnd> othersMenu = CMenuWnd::Show(other, "menu.xml", QPoint(10, 10), kMenuAlignLeft | kMenuAlignTop);
  ASSERT_FALSE(othersMenu.isNull());
  EXPECT_FALSE(second.isNull()) << "another owner's menu leaves this one open";
  Drain();
  EXPECT_EQ(owner.CountOf(kWmMenuCommand), 0u);
}

// The owner is destroyed while its command is still queued, so SweepMenuCommands frees that one
// record. A post to a default-constructed handle fails and frees the record at once, and an
// unknown key takes nothing.
TEST_F(MenuTest, ARecordForAnOwnerThatIsGoneIsFreed) {
  {
    RecordingWindow shortLived;
    ASSERT_TRUE(shortLived.Create(nullptr, ""));
    CMenuWnd* menu = CMenuWnd::Show(shortLived, "menu.xml", QPoint(10, 10), kMenuAlignLeft | kMenuAlignTop);
    ASSERT_NE(menu, nullptr);
    menu->Choose(menu->FindControl("about_menu"));  // queued for the owner ...
    EXPECT_EQ(MenuCommandRecord::LiveCount(), liveBefore + 1);
  }  // ... which goes before handling it
  EXPECT_EQ(SweepMenuCommands(), 1u);
  EXPECT_EQ(MenuCommandRecord::LiveCount(), liveBefore);

  // Not deliverable at all: freed at once.
  auto record = std::make_unique<MenuCommandRecord>();
  record->name = "exit";
  EXPECT_FALSE(PostMenuCommand(MessageTargetHandle(), std::move(record)));
  EXPECT_EQ(MenuCommandRecord::LiveCount(), liveBefore);
  EXPECT_EQ(TakeMenuCommand(12345), nullptr);
}

// The final reset to 96 keeps the scale from leaking into later tests.
TEST_F(MenuTest, TheMenuIsAsTallAsItsRowsAndFollowsTheScale) {
  CMenuWnd* menu = Open();
  ASSERT_NE(menu, nullptr);
  // inset 4 + 4, three rows of 30 and a 1-pixel separator
  EXPECT_EQ(menu->size(), QSize(180, 99));
  EXPECT_EQ(menu->geometry().topLeft(), QPoint(100, 100));
  ASSERT_TRUE(ApplyScaleToAllWindows(144));
  EXPECT_EQ(menu->size(), QSize(270, 148));
  ASSERT_TRUE(ApplyScaleToAllWindows(96));
}

struct PlaceCase {
  int alignment;
  QPoint point;
  QPoint topLeft;
};

// Left puts the menu's left edge at x and Right puts its right edge there (500 becomes 400). Top
// and Bottom work the same way for y (400 becomes 350). Left and Right together centre the menu on
// x (450), and 0 behaves like left-and-top. A menu that would run off the screen is shifted back:
// (980, 790) becomes (900, 750), and (-80, -40) clamps to (0, 0).
TEST(MenuPlacement, TheAlignmentNamesTheMenuSideAtThePointAndTheMenuStaysOnScreen) {
  const QRect screen(0, 0, 1000, 800);
  const QSize size(100, 50);
  const PlaceCase cases[] = {
      {kMenuAlignLeft | kMenuAlignTop, {500, 400}, {500, 400}},       // 6: below right
      {kMenuAlignRight | kMenuAlignBottom, {500, 400}, {400, 350}},   // 24: above left
      {kMenuAlignTop | kMenuAlignRight, {500, 400}, {400, 400}},      // 12: below left
      {kMenuAlignLeft | kMenuAlignBottom, {500, 400}, {500, 350}},    // 18: above right
      {kMenuAlignLeft | kMenuAlignRight | kMenuAlignTop, {500, 400}, {450, 400}},
      {0, {500, 400}, {500, 400}},
      {kMenuAlignLeft | kMenuAlignTop, {980, 790}, {900, 750}},       // pushed back onto the screen
      {kMenuAlignRight | kMenuAlignBottom, {20, 10}, {0, 0}},
  };
  for (const PlaceCase& c : cases) {
    EXPECT_EQ(CMenuWnd::PlaceMenu(size, c.point, c.alignment, screen), QRect(c.topLeft, size))
        << "alignment " << c.alignment << " at " << c.point.x() << "," << c.point.y();
  }
}

}  // namespace
}  // namespace ririr
