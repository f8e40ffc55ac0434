// The notification contract of the standard controls: for each user action
// and each programmatic change, exactly which notifications go out (type,
// sender, wParam, lParam). An empty list means nothing at all is sent.
#include <QListWidget>
#include <QTextEdit>
#include <QLineEdit>
#include <functional>
#include <vector>

#include "controls_support.h"
#include "support/spin_until.h"

namespace ririr {
namespace {

using testing::Click;
using testing::ControlsTest;
using testing::DoubleClick;
using testing::Index;
using testing::Key;
using testing::MoveHeld;
using testing::Note;
using testing::Press;
using testing::RecordedNotification;
using testing::Release;
using testing::SliderX;
using testing::Type;
using testing::Wheel;

// Every control the cases touch, in one window. opt_a starts selected in group g, while solo has
// no group. btn_off is disabled. rich turns wantreturn off and notes keeps the default. The combo
// starts on item 0, row4 takes no mouse input, and the slider sits at 50 of 0 to 100.
constexpr const char* kLayout = R"(
  <VerticalLayout name="root">
    <Button name="btn" height="30" text="Go"/>
    <Button name="btn_off" height="30" text="Off" enabled="false"/>
    <Option name="opt_a" group="g" height="30" selected="true"/>
    <Option name="opt_b" group="g" height="30"/>
    <Option name="solo" height="30"/>
    <CheckBox name="chk" height="30"/>
    <Edit name="edit" height="30"/>
    <RichEdit name="rich" height="60" wantreturn="false"/>
    <RichEdit name="notes" height="60"/>
    <Combo name="combo" height="30" selectedid="0">
      <ListLabelElement text="zero"/>
      <ListLabelElement text="one"/>
      <ListLabelElement text="two"/>
    </Combo>
    <List name="list" height="150" itemheight="30" menu="true">
      <ListLabelElement name="row0" text="a"/>
      <ListLabelElement name="row1" text="b"/>
      <ListLabelElement name="row2" text="c"/>
      <ListLabelElement name="row3" text="d"/>
      <ListLabelElement name="row4" text="e" mouse="false"/>
    </List>
    <Slider name="slider" height="30" min="0" max="100" value="50"/>
    <ColorPalette name="pal" height="100"/>
  </VerticalLayout>)";

// One row of the contract. name becomes the instance's test name through the naming lambda below,
// so each name must be unique and a valid test name. act drives the built window. expected is
// compared whole and in order, so an extra or reordered notification fails the case.
struct ContractCase {
  const char* name;
  std::function<void(ControlsTest&)> act;
  std::vector<RecordedNotification> expected;
};

// Get forwards to Find, so the case lambdas can look controls up after a static_cast to this
// fixture; they receive only a ControlsTest&.
class NotificationContract : public ControlsTest, public ::testing::WithParamInterface<ContractCase> {
 public:
  template <typename T>
  T* Get(std::string_view name) { return Find<T>(name); }
};

// The row's centre in its geometry's coordinates, used as a click point on the list itself.
QPoint RowCentre(CListUI* list, int index) { return list->GetItemAt(index)->geometry().center(); }

// Plays a user's choice in the drop-down. The row is found by the combo index stored under
// Qt::UserRole, because rows and indexes differ once items are hidden. ASSERT_NE returns from this
// void helper when there is no drop-down.
void ChooseFromDropDown(CComboUI* combo, int comboIndex) {
  combo->ShowDropDown();
  QListWidget* drop = combo->GetDropDownList();
  ASSERT_NE(drop, nullptr);
  for (int row = 0; row < drop->count(); ++row) {
    if (drop->item(row)->data(Qt::UserRole).toInt() == comboIndex) {
      // What the list widget emits when the user clicks an entry.
      emit drop->itemClicked(drop->item(row));
      return;
    }
  }
  // Reached only when no row carries the index; the case then fails but still compares its
  // notifications.
  ADD_FAILURE() << "item " << comboIndex << " not in the drop-down";
}

// The cases live in a function-local static, so they are built once and both ValuesIn and the
// naming lambda read the same vector. Every lambda casts its fixture to NotificationContract to
// reach Get.
const std::vector<ContractCase>& Cases() {
  using T = NotificationContract;
  static const std::vector<ContractCase> cases = {
      // ---- buttons
      {"ButtonClick", [](ControlsTest& t) { Click(static_cast<T&>(t).Get<CButtonUI>("btn")); },
       {Note("click", "btn")}},
      {"ButtonPressInsideReleaseOutside",
       [](ControlsTest& t) {
         auto* b = static_cast<T&>(t).Get<CButtonUI>("btn");
         // Pressing inside, then moving and releasing outside the button's rect, cancels the
         // click, so nothing is sent.
         Press(b, b->rect().center());
         MoveHeld(b, QPoint(-5, -5));
         Release(b, QPoint(-5, -5));
       },
       {}},
      {"ButtonRightClick", [](ControlsTest& t) {
         auto* b = static_cast<T&>(t).Get<CButtonUI>("btn");
         // The right button does not click a button.
         Click(b, b->rect().center(), Qt::RightButton);
       }, {}},
      {"ButtonSpaceKey", [](ControlsTest& t) { Key(static_cast<T&>(t).Get<CButtonUI>("btn"), Qt::Key_Space, " "); },
       {Note("click", "btn")}},
      {"ButtonEnterKey", [](ControlsTest& t) { Key(static_cast<T&>(t).Get<CButtonUI>("btn"), Qt::Key_Return, "\r"); },
       {Note("click", "btn")}},
      {"DisabledButtonClick", [](ControlsTest& t) { Click(static_cast<T&>(t).Get<CButtonUI>("btn_off")); }, {}},
      // ---- options and check boxes
      {"OptionClickUnselectedInGroup", [](ControlsTest& t) { Click(static_cast<T&>(t).Get<COptionUI>("opt_b")); },
       {Note("click", "opt_b"), Note("selectchanged", "opt_b")}},
      {"OptionClickSelectedInGroup", [](ControlsTest& t) { Click(static_cast<T&>(t).Get<COptionUI>("opt_a")); },
       {Note("click", "opt_a")}},
      {"OptionWithoutGroupToggles",
       [](ControlsTest& t) {
         // Without a group the option toggles, so each of the two clicks sends click followed by
         // selectchanged.
         auto* o = static_cast<T&>(t).Get<COptionUI>("solo");
         Click(o);
         Click(o);
       },
       {Note("click", "solo"), Note("selectchanged", "solo"), Note("click", "solo"), Note("selectchanged", "solo")}},
      {"CheckBoxClickTwice",
       [](ControlsTest& t) {
         // A check box toggles on each click, just like an option without a group.
         auto* c = static_cast<T&>(t).Get<CCheckBoxUI>("chk");
         Click(c);
         Click(c);
       },
       {Note("click", "chk"), Note("selectchanged", "chk"), Note("click", "chk"), Note("selectchanged", "chk")}},
      {"OptionSelectedSilently",
       [](ControlsTest& t) { static_cast<T&>(t).Get<COptionUI>("opt_b")->Selected(true, false); }, {}},
      {"OptionSelectedWithNotification",
       [](ControlsTest& t) { static_cast<T&>(t).Get<COptionUI>("opt_b")->Selected(true, true); },
       {Note("selectchanged", "opt_b")}},
      {"OptionSelectedAgain",
       [](ControlsTest& t) { static_cast<T&>(t).Get<COptionUI>("opt_a")->Selected(true, true); }, {}},
      {"OptionDeselectedWithNotification",
       [](ControlsTest& t) { static_cast<T&>(t).Get<COptionUI>("opt_a")->Selected(false, true); },
       {Note("selectchanged", "opt_a")}},
      {"SetCheckDefault", [](ControlsTest& t) { static_cast<T&>(t).Get<CCheckBoxUI>("chk")->SetCheck(true); }, {}},
      {"SetCheckNotify", [](ControlsTest& t) { static_cast<T&>(t).Get<CCheckBoxUI>("chk")->SetCheck(true, true); },
       {Note("selectchanged", "chk")}},
      // ---- edits
      {"EditTyping", [](ControlsTest& t) { Type(static_cast<T&>(t).Get<CEditUI>("edit")->Editor(), "42"); },
       {Note("textchanged", "edit"), Note("textchanged", "edit")}},
      {"EditEnter", [](ControlsTest& t) { Key(static_cast<T&>(t).Get<CEditUI>("edit")->Editor(), Qt::Key_Return, "\r"); },
       {Note("return", "edit")}},
      {"EditSetText", [](ControlsTest& t) { static_cast<T&>(t).Get<CEditUI>("edit")->SetText("123"); }, {}},
      {"EditCaretAndSelection",
       [](ControlsTest& t) {
         auto* e = static_cast<T&>(t).Get<CEditUI>("edit");
         // Text, selection and caret set from code send nothing. Only typing sends textchanged,
         // one per character, as EditTyping shows with two for "42".
         e->SetText("123");
         e->SetSelAll();
         e->SetCaretToEnd();
       },
       {}},
      {"RichEditTyping", [](ControlsTest& t) { Type(static_cast<T&>(t).Get<CRichEditUI>("rich")->Editor(), "x"); },
       {Note("textchanged", "rich")}},
      {"RichEditEnterWithoutWantReturn",
       [](ControlsTest& t) { Key(static_cast<T&>(t).Get<CRichEditUI>("rich")->Editor(), Qt::Key_Return, "\r"); },
       {Note("return", "rich")}},
      {"RichEditEnterWithWantReturn",
       [](ControlsTest& t) { Key(static_cast<T&>(t).Get<CRichEditUI>("notes")->Editor(), Qt::Key_Return, "\r"); },
       {Note("textchanged", "notes")}},
      {"RichEditSetTextAndClear",
       [](ControlsTest& t) {
         auto* r = static_cast<T&>(t).Get<CRichEditUI>("rich");
         // SetText and Clear on a rich edit send no textchanged either.
         r->SetText("hello");
         r->Clear();
       },
       {}},
      // ---- combo
      {"ComboUserChoosesOtherItem",
       [](ControlsTest& t) { ChooseFromDropDown(static_cast<T&>(t).Get<CComboUI>("combo"), 2); },
       {Note("itemselect", "combo", 2, 0)}},
      {"ComboUserChoosesCurrentItem",
       [](ControlsTest& t) { ChooseFromDropDown(static_cast<T&>(t).Get<CComboUI>("combo"), 0); }, {}},
      {"ComboDownKey", [](ControlsTest& t) { Key(static_cast<T&>(t).Get<CComboUI>("combo"), Qt::Key_Down); },
       {Note("itemselect", "combo", 1, 0)}},
      {"ComboClickOpensOnly", [](ControlsTest& t) { Click(static_cast<T&>(t).Get<CComboUI>("combo")); }, {}},
      {"ComboSelectItemSilently",
       [](ControlsTest& t) { static_cast<T&>(t).Get<CComboUI>("combo")->SelectItem(2, false, false); }, {}},
      {"ComboSelectItemWithNotification",
       [](ControlsTest& t) { static_cast<T&>(t).Get<CComboUI>("combo")->SelectItem(2); },
       {Note("itemselect", "combo", 2, 0)}},
      {"ComboSelectCurrentItem", [](ControlsTest& t) { static_cast<T&>(t).Get<CComboUI>("combo")->SelectItem(0); },
       {}},
      {"ComboClearSelectionWithNotification",
       [](ControlsTest& t) { static_cast<T&>(t).Get<CComboUI>("combo")->SelectItem(-1); },
       {Note("itemselect", "combo", Index(-1), 0)}},
      // ---- list
      {"ListClickRow",
       [](ControlsTest& t) {
         auto* l = static_cast<T&>(t).Get<CListUI>("list");
         // Clicking row 1 with nothing selected: the list sends itemselect with wParam 1 and
         // lParam -1, the previous selection. The row then sends itemclick.
         Click(l->GetItemAt(1), l->GetItemAt(1)->rect().center());
       },
       {Note("itemselect", "list", 1, -1), Note("itemclick", "row1")}},
      {"ListDoubleClickRow",
       [](ControlsTest& t) {
         auto* l = static_cast<T&>(t).Get<CListUI>("list");
         // The double click adds itemactivate, while itemselect and itemclick still appear once
         // each.
         DoubleClick(l->GetItemAt(2), l->GetItemAt(2)->rect().center());
       },
       {Note("itemselect", "list", 2, -1), Note("itemclick", "row2"), Note("itemactivate", "row2")}},
      {"ListClickRowThatTakesNoMouse",
       [](ControlsTest& t) {
         // No itemclick follows, since the row never receives the press.
         auto* l = static_cast<T&>(t).Get<CListUI>("list");
         // The row is transparent for the mouse: the click lands on the list.
         Click(l, RowCentre(l, 4));
       },
       {Note("itemselect", "list", 4, -1)}},
      {"ListDownKey", [](ControlsTest& t) { Key(static_cast<T&>(t).Get<CListUI>("list"), Qt::Key_Down); },
       {Note("itemselect", "list", 0, -1)}},
      {"ListSelectItemSilently",
       [](ControlsTest& t) { static_cast<T&>(t).Get<CListUI>("list")->SelectItem(3, false, false); }, {}},
      {"ListSelectItemWithNotification",
       [](ControlsTest& t) {
         auto* l = static_cast<T&>(t).Get<CListUI>("list");
         // Selecting 3 twice sends only once, since the second call changes nothing. Clearing with
         // -1 then sends wParam -1 with lParam 3, the row it left.
         l->SelectItem(3);
         l->SelectItem(3);
         l->SelectItem(-1);
       },
       {Note("itemselect", "list", 3, -1), Note("itemselect", "list", Index(-1), 3)}},
      // ---- slider
      {"SliderDrag",
       [](ControlsTest& t) {
         auto* s = static_cast<T&>(t).Get<CSliderUI>("slider");
         // Every move keeps y at the slider's vertical middle.
         const int y = s->height() / 2;
         // The drag sends movevaluechanged for each move that changes the value, and one
         // valuechanged on release.
         Press(s, s->GetThumbRect().center());
         MoveHeld(s, QPoint(SliderX(s, 60), y));
         MoveHeld(s, QPoint(SliderX(s, 60), y));  // no change, nothing sent
         MoveHeld(s, QPoint(SliderX(s, 70), y));
         Release(s, QPoint(SliderX(s, 70), y));
       },
       {Note("movevaluechanged", "slider"), Note("movevaluechanged", "slider"), Note("valuechanged", "slider")}},
      {"SliderDragBackToStart",
       [](ControlsTest& t) {
         auto* s = static_cast<T&>(t).Get<CSliderUI>("slider");
         // Dragging away and back leaves the value where it began, so the release sends no
         // valuechanged.
         const QPoint start = s->GetThumbRect().center();
         Press(s, start);
         MoveHeld(s, QPoint(SliderX(s, 60), start.y()));
         MoveHeld(s, start);
         Release(s, start);
       },
       {Note("movevaluechanged", "slider"), Note("movevaluechanged", "slider")}},
      {"SliderClickOnThumb", [](ControlsTest& t) {
         auto* s = static_cast<T&>(t).Get<CSliderUI>("slider");
         // A click on the thumb changes nothing, so nothing is sent.
         Click(s, s->GetThumbRect().center());
       }, {}},
      {"SliderClickOnTrack",
       [](ControlsTest& t) {
         auto* s = static_cast<T&>(t).Get<CSliderUI>("slider");
         // A click on the track moves the value there: one movevaluechanged, then one
         // valuechanged.
         Click(s, QPoint(SliderX(s, 80), s->height() / 2));
       },
       {Note("movevaluechanged", "slider"), Note("valuechanged", "slider")}},
      {"SliderWheel",
       [](ControlsTest& t) {
         auto* s = static_cast<T&>(t).Get<CSliderUI>("slider");
         // Each of the two wheel events sends exactly one valuechanged and no movevaluechanged.
         Wheel(s, s->rect().center(), 1);
         Wheel(s, s->rect().center(), -2);
       },
       {Note("valuechanged", "slider"), Note("valuechanged", "slider")}},
      {"SliderArrowKeys",
       [](ControlsTest& t) {
         auto* s = static_cast<T&>(t).Get<CSliderUI>("slider");
         // Each arrow key that moves the value sends one valuechanged.
         Key(s, Qt::Key_Right);
         Key(s, Qt::Key_Left);
       },
       {Note("valuechanged", "slider"), Note("valuechanged", "slider")}},
      {"SliderKeyAtLimit",
       [](ControlsTest& t) {
         auto* s = static_cast<T&>(t).Get<CSliderUI>("slider");
         // SetValue(100) is silent, and Right at the maximum changes nothing, so it sends nothing.
         s->SetValue(100);
         Key(s, Qt::Key_Right);
       },
       {}},
      {"SliderProgrammatic",
       [](ControlsTest& t) {
         auto* s = static_cast<T&>(t).Get<CSliderUI>("slider");
         // Value, range and thumb image set from code send nothing, even when the new maximum of 5
         // falls below the value of 10.
         s->SetValue(10);
         s->SetMaxValue(5);
         s->SetMinValue(-5);
         s->SetThumbImage("Control/SliderBar1_Thumb.png");
       },
       {}},
      // ---- colour palette
      {"PaletteClick",
       [](ControlsTest& t) {
         auto* p = static_cast<T&>(t).Get<CColorPaletteUI>("pal");
         // A click inside SquareRect picks a colour and sends colorchanged; SetSelectColor in the
         // next case is silent.
         Click(p, p->SquareRect().center());
       },
       {Note("colorchanged", "pal")}},
      {"PaletteSetSelectColor",
       [](ControlsTest& t) { static_cast<T&>(t).Get<CColorPaletteUI>("pal")->SetSelectColor(0xFF336699); }, {}},
  };
  return cases;
}

TEST_P(NotificationContract, SendsExactlyTheseNotifications) {
  // The log is cleared after Build, so notifications sent while the window is built do not count
  // against a case.
  Build(kLayout);
  notes.log.clear();
  GetParam().act(*this);
  // The vectors compare element by element with the defaulted == of RecordedNotification, and
  // operator<< prints both sides on failure.
  EXPECT_EQ(notes.log, GetParam().expected);
}

// The lambda names each instance after its case's name field.
INSTANTIATE_TEST_SUITE_P(Controls, NotificationContract, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ContractCase>& param) { return param.param.name; });

TEST_F(ControlsTest, RightClickOnRowSendsMenuWithTheScreenPointWhenTheListUsesMenus) {
  Build(R"(<VerticalLayout>
             <List name="with_menu" height="90" menu="true"><ListLabelElement name="a" text="a"/></List>
             <List name="without_menu" height="90"><ListLabelElement name="b" text="b"/></List>
           </VerticalLayout>)");
  auto* row = Find<CListUI>("with_menu")->GetItemAt(0);
  const QPoint at(7, 9);
  // The click point is mapped to screen coordinates before the click. The menu notification
  // carries that x in wParam and y in lParam.
  const QPoint global = row->mapToGlobal(at);
  // The right button selects the row in both lists, but only the list with menu="true" adds a menu
  // notification from the row.
  Click(row, at, Qt::RightButton);
  EXPECT_EQ(notes.log, (std::vector<RecordedNotification>{Note("itemselect", "with_menu", 0, -1),
                                                          Note("menu", "a", Index(global.x()), global.y())}));
  notes.log.clear();
  Click(Find<CListUI>("without_menu")->GetItemAt(0), at, Qt::RightButton);
  EXPECT_EQ(notes.log, (std::vector<RecordedNotification>{Note("itemselect", "without_menu", 0, -1)}));
}

TEST_F(ControlsTest, EditorsReportFocusGainedAndLost) {
  Build(R"(<VerticalLayout>
             <Edit name="first" height="30"/><RichEdit name="second" height="60"/><Button name="b" height="30"/>
           </VerticalLayout>)");
  // Focus moves are only reported for an active window, so the test waits until Qt says the window
  // is active before moving focus.
  root->activateWindow();
  ASSERT_TRUE(testing::SpinUntil([&] { return root->isActiveWindow(); }));
  // Focus starts on the button, which sends nothing, so the log begins with the first edit's
  // setfocus.
  Find<CButtonUI>("b")->SetFocus();
  notes.log.clear();
  Find<CEditUI>("first")->SetFocus();
  EXPECT_TRUE(Find<CEditUI>("first")->IsFocused());
  Find<CRichEditUI>("second")->SetFocus();
  // Each hand-over sends the losing editor's killfocus before the gaining editor's setfocus.
  Find<CButtonUI>("b")->SetFocus();
  EXPECT_EQ(notes.log, (std::vector<RecordedNotification>{Note("setfocus", "first"), Note("killfocus", "first"),
                                                          Note("setfocus", "second"), Note("killfocus", "second")}));
}

}  // namespace
}  // namespace ririr
