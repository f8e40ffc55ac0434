// Combo and list: items keep their indexes when hidden, the face follows the
// current item, selection survives inserts and removals, and lists scroll the
// selected row into view.
#include <QListWidget>
#include <vector>

#include "controls_support.h"

namespace ririr {
namespace {

using testing::Click;
using testing::ControlsTest;
using testing::Index;
using testing::Note;
using testing::RecordedNotification;

// A heap-allocated label row, 30 high, with the given text and user data; callers hand it straight
// to Add or AddAt.
CListLabelElementUI* Item(const char* text, const char* userData = "") {
  auto* item = new CListLabelElementUI;
  item->SetText(text);
  item->SetUserData(userData);
  item->SetFixedHeight(30);
  return item;
}

// The combo indexes of the drop-down's rows, in order, read from Qt::UserRole. The drop-down is
// closed again so the test goes on with it shut.
std::vector<int> DropDownIndexes(CComboUI* combo) {
  combo->ShowDropDown();
  std::vector<int> indexes;
  for (int row = 0; row < combo->GetDropDownList()->count(); ++row) {
    indexes.push_back(combo->GetDropDownList()->item(row)->data(Qt::UserRole).toInt());
  }
  combo->CloseDropDown();
  return indexes;
}

class ComboTest : public ControlsTest {
 protected:
  // Five items, f0 to f4, each with its text as user data; there is no selection yet and the log
  // starts empty.
  void SetUp() override {
    Build(R"(<VerticalLayout><Combo name="functions" height="30"/></VerticalLayout>)");
    combo = Find<CComboUI>("functions");
    for (const char* text : {"f0", "f1", "f2", "f3", "f4"}) ASSERT_TRUE(combo->Add(Item(text, text)));
    notes.log.clear();
  }
  CComboUI* combo = nullptr;
};

TEST_F(ComboTest, HiddenItemsKeepTheirIndexAndAreLeftOutOfTheDropDown) {
  // Items 1 and 3 are hidden: the count stays 5 and the drop-down shows only 0, 2 and 4, so
  // drop-down row 1 is item 2.
  combo->GetItemAt(1)->SetVisible(false);
  combo->GetItemAt(3)->SetVisible(false);
  EXPECT_EQ(combo->GetCount(), 5);
  EXPECT_EQ(DropDownIndexes(combo), (std::vector<int>{0, 2, 4}));
  // Choosing the second entry shown selects item 2.
  combo->ShowDropDown();
  QListWidget* drop = combo->GetDropDownList();
  emit drop->itemClicked(drop->item(1));
  EXPECT_FALSE(combo->IsDropDownVisible());
  EXPECT_EQ(combo->GetCurSel(), 2);
  EXPECT_EQ(combo->GetText(), "f2");
  EXPECT_EQ(notes.log, (std::vector<RecordedNotification>{Note("itemselect", "functions", 2, -1)}));
  // A hidden item can still be selected by index.
  EXPECT_TRUE(combo->SelectItem(3, false, false));
  EXPECT_EQ(combo->GetItemAt(combo->GetCurSel())->GetUserData(), "f3");
  // The keys skip hidden items.
  notes.log.clear();
  // Down from item 3 lands on item 4, the next visible item, and lParam is 3.
  testing::Key(combo, Qt::Key_Down);
  EXPECT_EQ(notes.log, (std::vector<RecordedNotification>{Note("itemselect", "functions", 4, 3)}));
}

TEST_F(ComboTest, FaceShowsTheCurrentItemAndFollowsItsRenaming) {
  // With no current item the face is empty.
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_EQ(combo->GetText(), "");
  combo->SelectItem(1, false, false);
  EXPECT_EQ(combo->GetText(), "f1");
  // Renaming the current item updates the face; renaming another item does not, and neither sends
  // anything.
  combo->GetItemAt(1)->SetText("renamed");
  EXPECT_EQ(combo->GetText(), "renamed");
  combo->GetItemAt(2)->SetText("other");
  EXPECT_EQ(combo->GetText(), "renamed");
  EXPECT_TRUE(notes.log.empty());
}

TEST_F(ComboTest, RemovingKeepsTheCurrentItemOrClearsItSilently) {
  // Index bookkeeping from item 3: removing item 0 makes it 2, and inserting at 0 makes it 3
  // again. Removing the item itself clears the selection to -1. None of this notifies.
  combo->SelectItem(3, false, false);
  ASSERT_TRUE(combo->RemoveAt(0));  // before the current item
  EXPECT_EQ(combo->GetCurSel(), 2);
  EXPECT_EQ(combo->GetText(), "f3");
  ASSERT_TRUE(combo->AddAt(Item("new"), 0));  // inserted before it
  EXPECT_EQ(combo->GetCurSel(), 3);
  EXPECT_EQ(combo->GetText(), "f3");
  ASSERT_TRUE(combo->Remove(combo->GetItemAt(3)));  // the current item itself
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_EQ(combo->GetText(), "");
  combo->SelectItem(0, false, false);
  combo->RemoveAll();
  EXPECT_EQ(combo->GetCount(), 0);
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_TRUE(notes.log.empty());
}

TEST_F(ComboTest, RefusesWhatIsNotAnItemAndIndexesOutOfRange) {
  // Add refuses a plain label, so the test still owns it and deletes it.
  auto* label = new CLabelUI;
  EXPECT_FALSE(combo->Add(label));
  delete label;
  // With five items, 5 is one past the end and -2 is below -1, so both are refused.
  EXPECT_FALSE(combo->SelectItem(5));
  EXPECT_FALSE(combo->SelectItem(-2));
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_TRUE(notes.log.empty());
}

TEST_F(ControlsTest, ComboItemsAndFirstSelectionFromTheLayout) {
  // selectedid 1 selects b even though b is hidden. The face shows it, and the drop-down lists
  // only item 0.
  Build(R"(<VerticalLayout><Combo name="c" height="30" selectedid="1">
             <ListLabelElement text="a" userdata="ua" tooltip="tip a"/>
             <ListLabelElement text="b" userdata="ub" visible="false"/>
           </Combo></VerticalLayout>)");
  auto* combo = Find<CComboUI>("c");
  EXPECT_EQ(combo->GetCount(), 2);
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(combo->GetText(), "b");
  EXPECT_EQ(combo->GetItemAt(0)->GetToolTip(), "tip a");
  EXPECT_EQ(DropDownIndexes(combo), (std::vector<int>{0}));
  // Items built from the layout belong to the window like any control.
  EXPECT_EQ(combo->GetItemAt(0)->GetManager(), &manager);
}

class ListTest : public ControlsTest {
 protected:
  void SetUp() override {
    // A list 90 high with rows of 30 shows three rows at a time, so most of the twenty rows need
    // scrolling.
    Build(R"(<VerticalLayout><List name="macros" height="90" itemheight="30"/><Control/></VerticalLayout>)");
    list = Find<CListUI>("macros");
    for (int i = 0; i < 20; ++i) {
      auto* row = new CListLabelElementUI;
      row->SetName("row_" + std::to_string(i));
      row->SetText("macro " + std::to_string(i));
      ASSERT_TRUE(list->Add(row));
    }
    notes.log.clear();
  }
  // Whether the row lies fully inside the list's visible area.
  bool Shown(int index) const {
    // True when the row's geometry lies wholly within the list's height; rows above or below the
    // scrolled view fail.
    const QRect row = list->GetItemAt(index)->geometry();
    return row.top() >= 0 && row.bottom() < list->height();
  }
  CListUI* list = nullptr;
};

TEST_F(ListTest, RowsTakeTheItemHeightAndSelectionScrollsIntoView) {
  // Row 1 starts at 1 × 30 = 30.
  EXPECT_EQ(list->GetItemAt(1)->geometry().top(), 30);
  EXPECT_EQ(list->GetItemAt(1)->height(), 30);
  // Row 15 lies at 15 × 30 = 450 before scrolling, far past the list's height of 90, so selecting
  // it must scroll.
  ASSERT_TRUE(list->SelectItem(15, false, false));
  EXPECT_TRUE(Shown(15));
  EXPECT_GT(list->GetScrollPos(), 0);
  ASSERT_TRUE(list->SelectItem(2, false, false));
  EXPECT_TRUE(Shown(2));
  // From the top, EnsureVisible(19) scrolls until row 19 shows, which pushes row 0 out of view.
  list->SetScrollPos(0);
  list->EnsureVisible(19);
  EXPECT_TRUE(Shown(19));
  EXPECT_FALSE(Shown(0));
}

TEST_F(ListTest, SelectedRowIsDrawnSelectedAndOnlyIt) {
  // Selecting 6 after 4 leaves only row 6 marked as selected.
  list->SelectItem(4);
  list->SelectItem(6);
  for (int i = 0; i < list->GetCount(); ++i) {
    EXPECT_EQ(list_detail::AsListItem(list->GetItemAt(i))->IsSelected(), i == 6) << i;
  }
}

TEST_F(ListTest, InsertAndRemoveKeepTheSameRowCurrent) {
  list->SelectItem(5, false, false);
  CControlUI* current = list->GetItemAt(5);
  auto* row = new CListLabelElementUI;
  // Inserting at 0 moves the current row from 5 to 6. Removing row 1, the old row 0, moves it back
  // to 5. Removing the row itself clears the selection, and RemoveAll clears it too, all without
  // notifications.
  ASSERT_TRUE(list->AddAt(row, 0));
  EXPECT_EQ(list->GetCurSel(), 6);
  EXPECT_EQ(list->GetItemAt(list->GetCurSel()), current);
  ASSERT_TRUE(list->RemoveAt(1));
  EXPECT_EQ(list->GetCurSel(), 5);
  EXPECT_EQ(list->GetItemIndex(current), 5);
  ASSERT_TRUE(list->Remove(current));
  EXPECT_EQ(list->GetCurSel(), -1);
  list->SelectItem(0, false, false);
  list->RemoveAll();
  EXPECT_EQ(list->GetCurSel(), -1);
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_TRUE(notes.log.empty());
}

TEST_F(ListTest, ClickOnRowWithoutMouseInputSelectsItThroughTheList) {
  list->GetItemAt(1)->SetMouseEnabled(false);
  const QPoint inList = list->GetItemAt(1)->geometry().center();
  // What Qt's hit test sees: the row lets the mouse through to the list.
  EXPECT_EQ(list->childAt(inList), nullptr);
  // The list maps the click point to row 1 itself and sends itemselect, with no itemclick from the
  // row.
  testing::Click(list, inList);
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_EQ(notes.log, (std::vector<RecordedNotification>{Note("itemselect", "macros", 1, -1)}));
}

TEST_F(ListTest, ListWithoutMouseInputIgnoresClicks) {
  // With mouse input off for both the list and its children, the click selects nothing and sends
  // nothing.
  list->SetMouseEnabled(false);
  list->SetMouseChildEnabled(false);
  testing::Click(list, list->GetItemAt(1)->geometry().center());
  EXPECT_EQ(list->GetCurSel(), -1);
  EXPECT_TRUE(notes.log.empty());
}

TEST_F(ListTest, ContainerRowsFromLayoutsSelectWhenAChildIsClicked) {
  list->RemoveAll();
  // Passing the list as parent adds the built row to it. The row keeps its layout height of 25
  // over the list's itemheight of 30.
  CControlUI* built = CDialogBuilder::CreateFromText(
      R"(<ListContainerElement name="action_row" height="25">
           <Label name="macro_action" text="Key A"/><Label name="macro_delay" text="10 ms"/>
         </ListContainerElement>)",
      nullptr, &manager, list);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(list->GetCount(), 1);
  EXPECT_EQ(built->height(), 25);
  auto* label = CPaintManagerUI::FindSubControlByName(built, "macro_delay");
  ASSERT_NE(label, nullptr);
  // The label does not take the press: it goes up to the row.
  testing::Click(label, label->rect().center());
  // The list sends itemselect for row 0 with nothing selected before, then the row sends itemclick
  // under its own name.
  EXPECT_EQ(notes.log, (std::vector<RecordedNotification>{Note("itemselect", "macros", 0, Index(-1)),
                                                          Note("itemclick", "action_row")}));
}

TEST_F(ListTest, KeysMoveTheSelectionOverHiddenRows) {
  // Row 1 is hidden: Down from 0 goes to 2, and End goes to 19 and scrolls it into view. Each
  // itemselect carries the previous row in lParam.
  list->GetItemAt(1)->SetVisible(false);
  list->SelectItem(0, false, false);
  testing::Key(list, Qt::Key_Down);
  EXPECT_EQ(list->GetCurSel(), 2);
  testing::Key(list, Qt::Key_End);
  EXPECT_EQ(list->GetCurSel(), 19);
  EXPECT_TRUE(Shown(19));
  EXPECT_EQ(notes.log, (std::vector<RecordedNotification>{Note("itemselect", "macros", 2, 0),
                                                          Note("itemselect", "macros", 19, 2)}));
}

TEST_F(ListTest, RefusesControlsThatAreNotRows) {
  auto* label = new CLabelUI;
  // The refused label leaves the count at 20 and stays with the test, which deletes it.
  EXPECT_FALSE(list->Add(label));
  delete label;
  EXPECT_EQ(list->GetCount(), 20);
}

}  // namespace
}  // namespace ririr
