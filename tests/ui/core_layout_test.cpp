// Layout of containers: fixed and shared sizes, padding, inset, gaps,
// alignment, floating children, hidden children, tab pages, scale.
#include <gtest/gtest.h>

#include <memory>

#include "ui/container.h"
#include "ui/control.h"
#include "ui/dialog_builder.h"
#include "ui/paint_manager.h"

namespace ririr {
namespace {

// Fixture for one test's layout: the manager outlives the root because members are destroyed in
// reverse order, so `owned` deletes the root before `manager` goes away.
class LayoutTest : public ::testing::Test {
 protected:
  // Builds the layout text as the root of a 400x300 area.
  CContainerUI* Build(const char* xml, int width = 400, int height = 300) {
    // With a null callback only the classes the builder knows on its own can be made.
    CControlUI* root = CDialogBuilder::CreateFromText(xml, nullptr, &manager);
    EXPECT_NE(root, nullptr) << CDialogBuilder::LastError();
    // Deletes any root built earlier in the same test, as the DPI loop does three times.
    owned.reset(root);
    manager.AttachRoot(root);
    root->setGeometry(0, 0, width, height);
    auto* container = qobject_cast<CContainerUI*>(root);
    // A root that is not a container gets no layout, and the result is then null.
    if (container != nullptr) container->DoLayout();
    return container;
  }
  // Gives an empty rectangle for an unknown name, so the test goes on after the failed
  // expectation.
  QRect Pos(const char* name) const {
    CControlUI* control = manager.FindControl(name);
    EXPECT_NE(control, nullptr) << name;
    return control != nullptr ? control->geometry() : QRect();
  }

  CPaintManagerUI manager;
  std::unique_ptr<CControlUI> owned;
};

TEST_F(LayoutTest, HugeLengthsAreKeptWithinAMillionPixelsAtEveryScale) {
  // 48,888,888 x 192 / 96 does not fit an int; a layout may still ask for it.
  const char* xml =
      "<VerticalLayout><Control name=\"tall\" height=\"48888888\"/><Control name=\"low\" height=\"-48888888\"/>"
      "<Control name=\"rest\"/></VerticalLayout>";
  // No position is checked here; each scale only has to build and lay out a tree whose lengths
  // pass the clamp.
  for (const int dpi : {96, 144, 192}) {
    SCOPED_TRACE(dpi);
    ASSERT_TRUE(manager.SetDPI(dpi));
    EXPECT_EQ(manager.Scale(48888888), CPaintManagerUI::kMaxLength);
    EXPECT_EQ(manager.Scale(-48888888), -CPaintManagerUI::kMaxLength);
    // For example, 144 gives 150 and 192 gives 200.
    EXPECT_EQ(manager.Scale(100), 100 * dpi / 96);
    Build(xml);
  }
}

TEST_F(LayoutTest, VerticalSharesWhatFixedHeightsLeave) {
  Build(R"(<VerticalLayout inset="10,10,10,10" childpadding="5">
             <Control name="a" height="40"/>
             <Control name="b"/>
             <Control name="c" height="20" padding="0,3,0,7"/>
             <Control name="d"/>
           </VerticalLayout>)");
  // 280 inner height - 40 - 20 - 10 (padding) - 15 (gaps) = 195, shared by b and d.
  EXPECT_EQ(Pos("a"), QRect(10, 10, 380, 40));
  // 195 does not split evenly; b and d each get 97 and the odd pixel is left unused. b starts at
  // 10 + 40 + 5 = 55.
  EXPECT_EQ(Pos("b"), QRect(10, 55, 380, 97));
  // 55 + 97 + 5 gap + 3 top padding = 160.
  EXPECT_EQ(Pos("c"), QRect(10, 160, 380, 20));
  // 160 + 20 + 7 bottom padding + 5 gap = 192, ending at 289, one pixel short of the inset at 290.
  EXPECT_EQ(Pos("d"), QRect(10, 192, 380, 97));
}

TEST_F(LayoutTest, HorizontalWithFixedWidthsAndVerticalCentring) {
  Build(R"(<HorizontalLayout childvalign="vcenter" childpadding="10">
             <Control name="a" width="100" height="50"/>
             <Control name="b"/>
             <Control name="c" width="60" padding="5,0,5,0"/>
           </HorizontalLayout>)");
  // 400 - 100 - 70 - 20 gaps = 210 for b.
  EXPECT_EQ(Pos("a"), QRect(0, 125, 100, 50));
  // a's height is centred, (300 - 50) / 2 = 125, while b and c have no height and fill all 300.
  EXPECT_EQ(Pos("b"), QRect(110, 0, 210, 300));
  // 110 + 210 + 10 gap + 5 left padding = 335; c ends at 395 and its right padding reaches 400.
  EXPECT_EQ(Pos("c"), QRect(335, 0, 60, 300));
}

TEST_F(LayoutTest, HiddenChildrenTakeNoRoomAndFloatsKeepTheirPlace) {
  CContainerUI* root = Build(R"(<VerticalLayout>
             <Control name="a" height="100"/>
             <Control name="hidden" height="100" visible="false"/>
             <Control name="b"/>
             <Control name="f" float="true" pos="20,30,70,90"/>
           </VerticalLayout>)");
  // The float's pos is left, top, right, bottom, so 20,30,70,90 becomes a 50x60 rectangle.
  EXPECT_EQ(Pos("b"), QRect(0, 100, 400, 200));
  EXPECT_EQ(Pos("f"), QRect(20, 30, 50, 60));
  manager.FindControl("hidden")->SetVisible(true);
  // No DoLayout is called: changing visibility alone lays the children out again.
  EXPECT_EQ(Pos("b"), QRect(0, 200, 400, 100));
  manager.FindControl("a")->SetVisible(false);
  EXPECT_EQ(Pos("hidden"), QRect(0, 0, 400, 100));
  // Hidden children stay in the container; the count includes the hidden one and the float.
  EXPECT_EQ(root->GetCount(), 4);
}

TEST_F(LayoutTest, MinAndMaxLimitSharedSizes) {
  Build(R"(<HorizontalLayout>
             <Control name="a" maxwidth="50"/>
             <Control name="b" minwidth="300"/>
           </HorizontalLayout>)");
  // The widths add to 350, so the limits are kept without b taking the rest of the 400.
  EXPECT_EQ(Pos("a").width(), 50);
  EXPECT_EQ(Pos("b").width(), 300);
}

TEST_F(LayoutTest, PlainContainerStacksChildrenWithAlignment) {
  Build(R"(<Container childalign="center" childvalign="bottom">
             <Control name="a" width="100" height="40"/>
             <Control name="b"/>
           </Container>)");
  // Children are not placed one after another: a is centred, (400 - 100) / 2 = 150, and set at the
  // bottom, 300 - 40 = 260, while b overlaps it over the whole area.
  EXPECT_EQ(Pos("a"), QRect(150, 260, 100, 40));
  EXPECT_EQ(Pos("b"), QRect(0, 0, 400, 300));
}

TEST_F(LayoutTest, TabLayoutShowsOnePage) {
  // selectedid counts pages from zero.
  auto* tab = qobject_cast<CTabLayoutUI*>(Build(R"(<TabLayout selectedid="1">
             <Control name="p0"/>
             <Control name="p1"/>
             <Control name="p2"/>
           </TabLayout>)"));
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->GetCurSel(), 1);
  EXPECT_FALSE(manager.FindControl("p0")->IsVisible());
  EXPECT_TRUE(manager.FindControl("p1")->IsVisible());
  EXPECT_TRUE(tab->SelectItem(2));
  EXPECT_FALSE(manager.FindControl("p1")->IsVisible());
  EXPECT_TRUE(manager.FindControl("p2")->IsVisible());
  EXPECT_EQ(Pos("p2"), QRect(0, 0, 400, 300));
  // An index past the last page fails and leaves the selection as it was.
  EXPECT_FALSE(tab->SelectItem(3));
  EXPECT_EQ(tab->GetCurSel(), 2);
  // Removing the current page makes a neighbour current.
  EXPECT_TRUE(tab->RemoveAt(2));
  // The last page was removed, so the page before it becomes current.
  EXPECT_EQ(tab->GetCurSel(), 1);
  EXPECT_TRUE(manager.FindControl("p1")->IsVisible());
}

TEST_F(LayoutTest, ScaleMultipliesEveryLength) {
  Build(R"(<VerticalLayout inset="4,4,4,4" childpadding="2">
             <Control name="a" height="40" padding="0,2,0,0"/>
             <Control name="f" float="true" pos="10,10,30,20"/>
           </VerticalLayout>)", 600, 450);
  ASSERT_TRUE(manager.SetDPI(144));
  // 144 DPI is 1.5 times: inset 4 becomes 6, top padding 2 becomes 3 (6 + 3 = 9), width 600 - 12 =
  // 588 and height 60. The window size itself is not scaled.
  EXPECT_EQ(Pos("a"), QRect(6, 9, 588, 60));
  // 10,10,30,20 scaled gives 15,15,45,30: a 30x15 rectangle.
  EXPECT_EQ(Pos("f"), QRect(15, 15, 30, 15));
  // A refused scale leaves the current one in place.
  EXPECT_FALSE(manager.SetDPI(100));  // not a supported scale
  EXPECT_EQ(manager.GetDPI(), 144);
}

TEST_F(LayoutTest, ScrollingContainerKeepsChildrenReachable) {
  CContainerUI* root = Build(R"(<VerticalLayout vscrollbar="true">
             <Control name="r0" height="100"/>
             <Control name="r1" height="100"/>
             <Control name="r2" height="100"/>
             <Control name="r3" height="100"/>
           </VerticalLayout>)");
  // Four 100-pixel rows need 400 of the 300 pixels, so the bar is needed.
  ASSERT_TRUE(root->HasVerticalScrollBar());
  EXPECT_EQ(Pos("r0").top(), 0);
  root->ScrollIntoView(manager.FindControl("r3"));
  // The smallest scroll that shows r3 is 400 - 300 = 100, putting its last row at 299.
  EXPECT_EQ(root->GetScrollPos(), 100);
  EXPECT_EQ(Pos("r3").bottom(), 299);
  EXPECT_LT(Pos("r3").right(), 399);  // the bar takes its room on the right
}

}  // namespace
}  // namespace ririr
