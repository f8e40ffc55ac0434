// Option groups: exclusive per window root, the deselected partners are not
// told, the newly selected option notifies while its partner still reads as
// selected, and options show pages of the tab layout they are bound to.
#include <vector>

#include "controls_support.h"

namespace ririr {
namespace {

using testing::Click;
using testing::ControlsTest;
using testing::Note;
using testing::RecordedNotification;

// Two groups: "tabs" has three options bound to pages 0, 1 and 2 of the "pages" tab layout, with
// tab_a selected first, and "other" has other_x selected. Tests can then check that a selection
// clears only its own group and moves the bound page.
constexpr const char* kGroups = R"(
  <VerticalLayout>
    <HorizontalLayout height="30">
      <Option name="tab_a" group="tabs" selected="true" bindtablayoutname="pages" bindtabindex="0"/>
      <Option name="tab_b" group="tabs" bindtablayoutname="pages" bindtabindex="1"/>
      <Option name="tab_c" group="tabs" bindtablayoutname="pages" bindtabindex="2"/>
    </HorizontalLayout>
    <HorizontalLayout height="30">
      <Option name="other_x" group="other" selected="true"/>
      <Option name="other_y" group="other"/>
    </HorizontalLayout>
    <TabLayout name="pages">
      <Control name="page0"/><Control name="page1"/><Control name="page2"/>
    </TabLayout>
  </VerticalLayout>)";

TEST_F(ControlsTest, SelectingAnOptionClearsOnlyItsOwnGroupAndTellsOnlyItself) {
  Build(kGroups);
  auto* a = Find<COptionUI>("tab_a");
  auto* b = Find<COptionUI>("tab_b");
  auto* c = Find<COptionUI>("tab_c");
  // Drops the notifications sent while building, so only those caused by the click are compared.
  notes.log.clear();
  Click(c);
  EXPECT_FALSE(a->IsSelected());
  EXPECT_FALSE(b->IsSelected());
  EXPECT_TRUE(c->IsSelected());
  EXPECT_TRUE(Find<COptionUI>("other_x")->IsSelected());  // another group is left alone
  // Exactly one selectchanged is expected, sent by tab_c; the deselected tab_a sends nothing.
  EXPECT_EQ(notes.OfType("selectchanged"), (std::vector<RecordedNotification>{Note("selectchanged", "tab_c")}));

  // Silent selection moves the selection just the same.
  notes.log.clear();
  // The second argument false sends no notification, as the empty log below shows, yet the rest of
  // the group is still cleared.
  b->Selected(true, false);
  EXPECT_TRUE(b->IsSelected());
  EXPECT_FALSE(c->IsSelected());
  EXPECT_TRUE(notes.log.empty());
}

TEST_F(ControlsTest, NewlySelectedOptionNotifiesBeforeItsPartnerIsCleared) {
  Build(kGroups);
  auto* a = Find<COptionUI>("tab_a");
  auto* b = Find<COptionUI>("tab_b");
  std::vector<std::pair<bool, bool>> seen;  // (a, b) selected while "selectchanged" runs
  // Records both states from inside the notification. Expecting (true, true) means a is cleared
  // only after b's selectchanged handler has returned.
  notes.onNotify = [&](TNotifyUI& msg) {
    if (msg.sType == "selectchanged") seen.emplace_back(a->IsSelected(), b->IsSelected());
  };
  b->Selected(true, true);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::make_pair(true, true));
  EXPECT_FALSE(a->IsSelected());
}

TEST_F(ControlsTest, HandlerThatSelectsAnotherOptionOfTheGroupKeepsItsChoice) {
  Build(kGroups);
  auto* b = Find<COptionUI>("tab_b");
  auto* c = Find<COptionUI>("tab_c");
  notes.onNotify = [&](TNotifyUI& msg) {
    // Selects c again from inside b's own notification. The test expects this choice to stand,
    // with b deselected and c selected, even though b's partners are cleared after the handler
    // runs.
    if (msg.sType == "selectchanged" && msg.pSender == b) c->Selected(true, false);
  };
  Click(b);
  EXPECT_FALSE(b->IsSelected());
  EXPECT_TRUE(c->IsSelected());
  EXPECT_FALSE(Find<COptionUI>("tab_a")->IsSelected());
}

TEST_F(ControlsTest, OptionsShowTheBoundPageOfTheTabLayout) {
  Build(kGroups);
  auto* pages = Find<CTabLayoutUI>("pages");
  Click(Find<COptionUI>("tab_c"));
  EXPECT_EQ(pages->GetCurSel(), 2);
  // A silent selection moves the bound tab too, from index 2 to 1, and shows only that page.
  Find<COptionUI>("tab_b")->Selected(true, false);
  EXPECT_EQ(pages->GetCurSel(), 1);
  EXPECT_TRUE(Find<CControlUI>("page1")->IsVisible());
  EXPECT_FALSE(Find<CControlUI>("page2")->IsVisible());
}

TEST_F(ControlsTest, BoundTabIsTheNearestOneWithThatName) {
  // Two device pages with the same names: each option drives its own page's tab.
  Build(R"(<VerticalLayout>
             <VerticalLayout name="dev1">
               <Option name="switch" height="20" group="g1" bindtablayoutname="function_switch" bindtabindex="1"/>
               <TabLayout name="function_switch" height="20"><Control/><Control/></TabLayout>
             </VerticalLayout>
             <VerticalLayout name="dev2">
               <Option name="switch" height="20" group="g2" bindtablayoutname="function_switch" bindtabindex="1"/>
               <TabLayout name="function_switch" height="20"><Control/><Control/></TabLayout>
             </VerticalLayout>
           </VerticalLayout>)");
  auto* dev2 = Find<CContainerUI>("dev2");
  // Both subtrees hold a control named "switch", so the lookup is limited to dev2's subtree
  // instead of going through the whole window.
  auto* option2 = qobject_cast<COptionUI*>(CPaintManagerUI::FindSubControlByName(dev2, "switch"));
  auto* tab1 = qobject_cast<CTabLayoutUI*>(CPaintManagerUI::FindSubControlByName(Find<CContainerUI>("dev1"), "function_switch"));
  auto* tab2 = qobject_cast<CTabLayoutUI*>(CPaintManagerUI::FindSubControlByName(dev2, "function_switch"));
  ASSERT_TRUE(option2 && tab1 && tab2);
  Click(option2);
  EXPECT_EQ(tab2->GetCurSel(), 1);
  // dev1's tab stays on its first page, so only the tab in the option's own subtree was driven.
  EXPECT_EQ(tab1->GetCurSel(), 0);
}

TEST_F(ControlsTest, GroupsAreScopedToTheWindowRoot) {
  Build(R"(<HorizontalLayout><Option name="here" group="shared" selected="true"/></HorizontalLayout>)");
  // A second paint manager with its own root, whose option uses the same group name "shared" as
  // "here".
  CPaintManagerUI otherManager;
  std::unique_ptr<CControlUI> otherRoot(CDialogBuilder::CreateFromText(
      R"(<HorizontalLayout><Option name="there" group="shared"/></HorizontalLayout>)", nullptr, &otherManager));
  ASSERT_NE(otherRoot, nullptr);
  otherManager.AttachRoot(otherRoot.get());
  auto* there = qobject_cast<COptionUI*>(otherManager.FindControl("there"));
  there->Selected(true, true);
  EXPECT_TRUE(there->IsSelected());
  // "here" stays selected after "there" is selected in the other window, so groups do not reach
  // across roots.
  EXPECT_TRUE(Find<COptionUI>("here")->IsSelected());
}

TEST_F(ControlsTest, CheckBoxesNeverJoinAGroup) {
  Build(R"(<HorizontalLayout>
             <CheckBox name="c1" group="g" selected="true"/><CheckBox name="c2" group="g"/>
           </HorizontalLayout>)");
  auto* c1 = Find<CCheckBoxUI>("c1");
  auto* c2 = Find<CCheckBoxUI>("c2");
  // Checking c2 leaves c1 checked, although both carry the same group attribute.
  c2->SetCheck(true);
  EXPECT_TRUE(c1->GetCheck());
  EXPECT_TRUE(c2->GetCheck());
  // A click toggles a checked checkbox off, which an option of a group is not expected to do.
  Click(c2);
  EXPECT_FALSE(c2->GetCheck());
}

TEST_F(ControlsTest, ClickHandlerThatDisablesAnOptionStopsTheSelection) {
  Build(R"(<HorizontalLayout><Option name="o" group="g"/></HorizontalLayout>)");
  auto* o = Find<COptionUI>("o");
  notes.onNotify = [&](TNotifyUI& msg) {
    // Disables the option from inside the click notification. The expected result, no selection
    // and no selectchanged, relies on click being sent before the selection is made.
    if (msg.sType == "click") o->SetEnabled(false);
  };
  Click(o);
  EXPECT_FALSE(o->IsSelected());
  EXPECT_TRUE(notes.OfType("selectchanged").empty());
}

}  // namespace
}  // namespace ririr
