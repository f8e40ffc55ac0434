// Changes to many children of a container at once: a batch lays out once, at
// the end of the outermost batch; scrolling asked for inside a batch happens
// after that layout; removed children leave the window's look-ups at once
// and are deleted later; rows outside a list's view keep no shown widget.
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls_support.h"
#include "support/spin_until.h"
#include "ui/container.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/list.h"

namespace ririr {
namespace {

using testing::ControlsTest;
using testing::Key;

// Containers that count their layouts.
template <typename Base>
class Counting : public Base {
 public:
  void DoLayout() override {
    ++layouts;
    Base::DoLayout();
  }
  int layouts = 0;
};
using CountingLayout = Counting<CVerticalLayoutUI>;
using CountingList = Counting<CListUI>;
using CountingRow = Counting<CListContainerElementUI>;
using CountingTabs = Counting<CTabLayoutUI>;

CControlUI* Fixed(const std::string& name, int height) {
  auto* control = new CControlUI;
  control->SetName(name);
  control->SetFixedHeight(height);
  return control;
}

// A row as the macro panel builds them: a label and an edit side by side.
CountingRow* MakeRow(int i) {
  auto* row = new CountingRow;
  row->SetName("row_" + std::to_string(i));
  auto* label = new CLabelUI;
  label->SetName("label_" + std::to_string(i));
  label->SetText("event " + std::to_string(i));
  row->Add(label);
  auto* edit = new CEditUI;
  edit->SetName("edit_" + std::to_string(i));
  edit->SetNumberOnly(true);
  edit->SetText(std::to_string(i));
  row->Add(edit);
  return row;
}

void DeleteRemoved() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class BatchTest : public ControlsTest {
 protected:
  void SetUp() override {
    Build(R"(<VerticalLayout name="root"/>)", QSize(200, 400));
    top = qobject_cast<CContainerUI*>(root.get());
    ASSERT_NE(top, nullptr);
  }
  // A list of that height at the top of the window, with `rows` rows.
  CountingList* AddList(int height, int rows) {
    auto* list = new CountingList;
    list->SetName("list");
    list->SetFixedHeight(height);
    EXPECT_TRUE(top->Add(list));
    for (int i = 0; i < rows; ++i) EXPECT_TRUE(list->Add(MakeRow(i)));
    list->layouts = 0;
    return list;
  }
  CountingRow* Row(CListUI* list, int index) { return dynamic_cast<CountingRow*>(list->GetItemAt(index)); }

  CContainerUI* top = nullptr;
};

// The same changes, one by one and in a batch: the same places in the end,
// one layout per change without a batch and one for the whole batch.
TEST_F(BatchTest, ABatchLaysOutOnceAtItsEndWhereSingleChangesDoEachOnce) {
  struct Result {
    int layouts;
    std::vector<QRect> places;
  };
  auto run = [&](bool batched) {
    auto* box = new CountingLayout;
    box->SetName("box");
    top->Add(box);
    CControlUI* a = Fixed("a", 40);
    CControlUI* hidden = Fixed("hidden", 20);
    box->Add(a);
    box->Add(hidden);
    const QRect aBefore = a->geometry();
    box->layouts = 0;
    CControlUI* b = Fixed("b", 50);
    CControlUI* c = Fixed("c", 60);
    std::vector<std::function<void()>> changes = {
        [&] { box->AddAt(b, 0); },
        [&] { box->Add(c); },
        [&] { box->SetInset(Edges{5, 5, 5, 5}); },
        [&] { box->SetChildPadding(2); },
        [&] { hidden->SetVisible(false); },
        [&] { box->SetItemIndex(c, 1); },
        [&] { c->SetFixedHeight(70); },
    };
    if (batched) {
      const CContainerUI::BatchUpdate batch(box);
      for (const auto& change : changes) change();
      EXPECT_EQ(box->layouts, 0);
      EXPECT_EQ(a->geometry(), aBefore) << "placed before the batch ended";
    } else {
      for (size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        EXPECT_EQ(box->layouts, static_cast<int>(i) + 1) << "change " << i;
      }
    }
    Result result{box->layouts, {b->geometry(), c->geometry(), a->geometry()}};
    top->Remove(box);
    DeleteRemoved();
    return result;
  };
  const Result single = run(false);
  const Result batched = run(true);
  EXPECT_EQ(batched.layouts, 1);
  // b, then c (moved to 1), then a; "hidden" takes no room.
  const std::vector<QRect> expected = {QRect(5, 5, 190, 50), QRect(5, 57, 190, 70), QRect(5, 129, 190, 40)};
  EXPECT_EQ(single.places, expected);
  EXPECT_EQ(batched.places, expected);
}

TEST_F(BatchTest, BatchesNestAndOnlyTheOutermostEndLaysOut) {
  auto* box = new CountingLayout;
  top->Add(box);
  box->layouts = 0;
  box->BeginBatch();
  {
    const CContainerUI::BatchUpdate inner(box);
    box->Add(Fixed("a", 10));
    EXPECT_TRUE(box->InBatch());
  }
  EXPECT_TRUE(box->InBatch());
  EXPECT_EQ(box->layouts, 0);
  box->Add(Fixed("b", 10));
  box->EndBatch();
  EXPECT_FALSE(box->InBatch());
  EXPECT_EQ(box->layouts, 1);
  EXPECT_EQ(manager.FindControl("b")->geometry().top(), 10);
  // An end without a batch is ignored; changes lay out at once again.
  box->EndBatch();
  EXPECT_FALSE(box->InBatch());
  box->Add(Fixed("c", 10));
  EXPECT_EQ(box->layouts, 2);
  // A batch without changes lays nothing out.
  { const CContainerUI::BatchUpdate idle(box); }
  EXPECT_EQ(box->layouts, 2);
  // A batch outlives neither a null container nor one destroyed inside it.
  { const CContainerUI::BatchUpdate none(nullptr); }
  {
    auto* doomed = new CVerticalLayoutUI;
    const CContainerUI::BatchUpdate batch(doomed);
    doomed->Add(Fixed("d", 10));
    delete doomed;
  }
}

TEST_F(BatchTest, SingleListAndTabChangesLayOutOnce) {
  CountingList* list = AddList(300, 3);
  const std::vector<std::pair<const char*, std::function<void()>>> listChanges = {
      {"Add", [&] { list->Add(MakeRow(10)); }},
      {"AddAt", [&] { list->AddAt(MakeRow(11), 0); }},
      {"RemoveAt", [&] { list->RemoveAt(1); }},
      {"Remove", [&] { list->Remove(list->GetItemAt(0)); }},
      {"row hidden", [&] { list->GetItemAt(0)->SetVisible(false); }},
      {"row shown", [&] { list->GetItemAt(0)->SetVisible(true); }},
      {"row moved", [&] { list->SetItemIndex(list->GetItemAt(0), 2); }},
      {"item height", [&] { list->SetAttribute("itemheight", "25"); }},
  };
  for (const auto& [what, change] : listChanges) {
    list->layouts = 0;
    change();
    EXPECT_EQ(list->layouts, 1) << what;
  }
  // A row takes the list's item height in its one layout.
  EXPECT_EQ(list->GetItemAt(1)->geometry().top(), 25);

  auto* tabs = new CountingTabs;
  top->Add(tabs);
  for (int i = 0; i < 3; ++i) tabs->Add(Fixed("page_" + std::to_string(i), 0));
  const std::vector<std::pair<const char*, std::function<void()>>> tabChanges = {
      {"SelectItem", [&] { tabs->SelectItem(2); }},
      {"AddAt", [&] { tabs->AddAt(Fixed("page_new", 0), 0); }},
      {"RemoveAt current", [&] { tabs->RemoveAt(tabs->GetCurSel()); }},
  };
  for (const auto& [what, change] : tabChanges) {
    tabs->layouts = 0;
    change();
    EXPECT_EQ(tabs->layouts, 1) << what;
  }
  EXPECT_EQ(tabs->GetCurSel(), 2);
  EXPECT_TRUE(tabs->GetItemAt(2)->IsVisible());
}

TEST_F(BatchTest, ARefusedRowKeepsItsOwner) {
  CountingList* list = AddList(300, 2);
  CControlUI* first = list->GetItemAt(0);
  EXPECT_FALSE(list->Add(first));
  EXPECT_EQ(list_detail::AsListItem(first)->GetOwner(), list);
  std::unique_ptr<CountingRow> stray(MakeRow(9));
  EXPECT_FALSE(list->AddAt(stray.get(), 5));
  EXPECT_EQ(stray->GetOwner(), nullptr);
  EXPECT_EQ(list->GetCount(), 2);
}

TEST_F(BatchTest, RowsRemovedInsideABatchAreNeverPlaced) {
  CountingList* list = AddList(300, 0);
  CountingRow* a = MakeRow(0);
  CountingRow* b = MakeRow(1);
  CountingRow* c = MakeRow(2);
  const QRect unplaced = b->geometry();
  QPointer<CountingRow> gone(b);
  int rowLayouts = 0;
  {
    const CContainerUI::BatchUpdate batch(list);
    list->Add(a);
    list->Add(b);
    list->Add(c);
    list->Remove(b);
    rowLayouts = b->layouts;
  }
  EXPECT_EQ(list->layouts, 1);
  EXPECT_EQ(b->geometry(), unplaced);
  EXPECT_EQ(b->layouts, rowLayouts);
  EXPECT_TRUE(b->isHidden());
  EXPECT_EQ(a->geometry().top(), 0);
  EXPECT_EQ(c->geometry().top(), 30);
  DeleteRemoved();
  EXPECT_TRUE(gone.isNull());
}

TEST_F(BatchTest, ScrollingAskedForInsideABatchFollowsItsLayout) {
  CountingList* list = AddList(90, 0);
  {
    const CContainerUI::BatchUpdate batch(list);
    for (int i = 0; i < 20; ++i) list->Add(MakeRow(i));
    // The range is still the empty list's; the position is kept for the end.
    list->SetScrollPos(300);
    EXPECT_EQ(list->GetScrollPos(), 300);
  }
  EXPECT_EQ(list->GetScrollPos(), 300);
  EXPECT_EQ(list->GetItemAt(10)->geometry().top(), 0);
  EXPECT_EQ(list->GetItemAt(11)->geometry().top(), 30);

  // A row selected inside a batch is scrolled into view after its layout.
  {
    const CContainerUI::BatchUpdate batch(list);
    list->SetScrollPos(0);
    list->Add(MakeRow(20));
    ASSERT_TRUE(list->SelectItem(20, false, false));
  }
  const QRect last = list->GetItemAt(20)->geometry();
  EXPECT_GE(last.top(), 0);
  EXPECT_LE(last.bottom(), list->height() - 1);
  EXPECT_EQ(list->GetScrollPos(), 21 * 30 - 90);

  // Past the end: kept within the range; with nothing to scroll: 0.
  {
    const CContainerUI::BatchUpdate batch(list);
    list->SetScrollPos(100000);
  }
  EXPECT_EQ(list->GetScrollPos(), 21 * 30 - 90);
  {
    const CContainerUI::BatchUpdate batch(list);
    list->RemoveAll();
    list->Add(MakeRow(30));
    list->SetScrollPos(500);
  }
  EXPECT_EQ(list->GetScrollPos(), 0);
  EXPECT_EQ(list->GetItemAt(0)->geometry().top(), 0);
  {
    const CContainerUI::BatchUpdate batch(list);
    list->SetScrollPos(40);
  }
  EXPECT_EQ(list->GetScrollPos(), 0);
  EXPECT_EQ(list->GetItemAt(0)->geometry().top(), 0);
}

TEST_F(BatchTest, RemovedRowsLeaveTheWindowAtOnceAndAreDeletedLater) {
  CountingList* list = AddList(300, 5);
  ASSERT_TRUE(list->SelectItem(3, false, false));
  QPointer<CControlUI> row(manager.FindControl("row_2"));
  QPointer<CControlUI> label(manager.FindControl("label_2"));
  ASSERT_TRUE(row && label);

  ASSERT_TRUE(list->Remove(row));
  EXPECT_EQ(manager.FindControl("row_2"), nullptr);
  EXPECT_EQ(manager.FindControl("label_2"), nullptr);
  EXPECT_NE(manager.FindControl("row_1"), nullptr);
  EXPECT_EQ(list->GetCurSel(), 2);

  list->RemoveAll();
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(list->GetCurSel(), -1);
  for (int i = 0; i < 5; ++i) {
    for (const char* prefix : {"row_", "label_", "edit_"}) {
      const std::string name = prefix + std::to_string(i);
      EXPECT_EQ(manager.FindControl(name), nullptr) << name;
      EXPECT_TRUE(manager.FindControls(name).empty()) << name;
    }
  }
  // Until the event loop deletes them they are hidden and send nothing.
  ASSERT_TRUE(row && label);
  EXPECT_TRUE(row->isHidden());
  EXPECT_EQ(row->GetManager(), nullptr);
  EXPECT_EQ(label->GetManager(), nullptr);
  notes.log.clear();
  label->SendNotify(notify::kClick);
  EXPECT_TRUE(notes.log.empty());
  DeleteRemoved();
  EXPECT_TRUE(row.isNull());
  EXPECT_TRUE(label.isNull());
}

TEST_F(BatchTest, RemovingTheRowThatHoldsTheFocus) {
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "RemoveAll" : "RemoveAt");
    CountingList* list = AddList(300, 4);
    root->activateWindow();
    ASSERT_TRUE(testing::SpinUntil([&] { return root->isActiveWindow(); }));
    auto* edit = Find<CEditUI>("edit_1");
    QPointer<CControlUI> row(list->GetItemAt(1));
    edit->SetFocus();
    ASSERT_TRUE(edit->IsFocused());
    if (all) list->RemoveAll();
    else ASSERT_TRUE(list->RemoveAt(1));
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == nullptr || (focus != row && !row->isAncestorOf(focus)));
    DeleteRemoved();
    EXPECT_TRUE(row.isNull());
    // Keys go to whatever holds the focus now.
    if (QWidget* now = QApplication::focusWidget()) Key(now, Qt::Key_5, "5");
    QCoreApplication::processEvents();
    top->Remove(list);
    DeleteRemoved();
  }
}

TEST_F(BatchTest, RowsOutsideTheViewHaveNoShownWidgetUntilScrolledTo) {
  CountingList* list = AddList(90, 20);
  auto shown = [&](int i) { return list->GetItemAt(i)->isVisible(); };
  EXPECT_TRUE(shown(0) && shown(2));
  EXPECT_FALSE(shown(3));
  CControlUI* far = list->GetItemAt(10);
  EXPECT_TRUE(far->IsVisible());
  EXPECT_TRUE(far->IsOutOfView());
  // Not shown, so not styled on the way.
  EXPECT_FALSE(Find<CLabelUI>("label_10")->testAttribute(Qt::WA_WState_Polished));
  EXPECT_EQ(far->geometry().top(), 300);

  list->SetScrollPos(300);
  EXPECT_TRUE(shown(10) && shown(12));
  EXPECT_FALSE(shown(0));
  EXPECT_FALSE(far->IsOutOfView());
  EXPECT_TRUE(Find<CLabelUI>("label_10")->isVisible());
  // A row hidden on its own stays hidden in view.
  list->GetItemAt(11)->SetVisible(false);
  EXPECT_FALSE(shown(11));
  EXPECT_EQ(list->GetItemAt(12)->geometry().top(), 30);
  list->GetItemAt(11)->SetVisible(true);
  EXPECT_TRUE(shown(11));

  // The row that holds the focus stays shown when scrolled away.
  root->activateWindow();
  ASSERT_TRUE(testing::SpinUntil([&] { return root->isActiveWindow(); }));
  auto* edit = Find<CEditUI>("edit_10");
  edit->SetFocus();
  ASSERT_TRUE(edit->IsFocused());
  list->SetScrollPos(0);
  EXPECT_TRUE(shown(10));
  EXPECT_TRUE(edit->IsFocused());
  EXPECT_FALSE(shown(12));
  // A row taken out keeps no mark of the list's view.
  std::unique_ptr<CControlUI> taken(list->Detach(list->GetItemAt(15)));
  ASSERT_NE(taken, nullptr);
  EXPECT_FALSE(taken->IsOutOfView());
  EXPECT_TRUE(taken->IsVisible());
  // Without a scroll bar every row is in view.
  list->EnableScrollBar(false);
  EXPECT_TRUE(shown(12) && shown(18));
}

TEST_F(BatchTest, ChildrenOfAContainerNotShownYetAppearWithIt) {
  auto* box = new CVerticalLayoutUI;
  CControlUI* a = Fixed("a", 10);
  CControlUI* b = Fixed("b", 10);
  box->Add(a);
  box->Add(b);
  b->SetVisible(false);
  EXPECT_FALSE(a->testAttribute(Qt::WA_WState_Polished));
  ASSERT_TRUE(top->Add(box));
  EXPECT_TRUE(box->isVisible());
  EXPECT_TRUE(a->isVisible());
  EXPECT_FALSE(b->isVisible());
  b->SetVisible(true);
  EXPECT_TRUE(b->isVisible());
  EXPECT_EQ(b->geometry().top(), 10);

  // A control taken out of a shown container and put into one not shown yet.
  auto* later = new CVerticalLayoutUI;
  CControlUI* moved = box->Detach(a);
  ASSERT_EQ(moved, a);
  later->Add(moved);
  ASSERT_TRUE(top->Add(later));
  EXPECT_TRUE(moved->isVisible());
  EXPECT_EQ(moved->GetManager(), &manager);
}

}  // namespace
}  // namespace ririr
