// Values of the standard controls: slider and progress ranges, steps and
// orientation, edit limits, palette colours, label text and registration of
// the layout names.
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextEdit>
#include <vector>

#include "controls_support.h"
#include "ui/control_factory.h"
#include "ui/resource_manager.h"

namespace ririr {
namespace {

using testing::ControlsTest;
using testing::MoveHeld;
using testing::Press;
using testing::Release;
using testing::SliderX;
using testing::Type;

// Holds the range, the starting value, the value passed to SetValue, and the clamped result
// expected both from SetValue's return and from GetValue.
struct RangeCase {
  int min, max, value;
  int setValue;
  int expected;
};

class ProgressRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ProgressRange, ValuesAreKeptInsideTheRange) {
  const RangeCase& c = GetParam();
  // Runs each case on a CProgressUI and a CSliderUI through a CProgressUI pointer, and deletes
  // each through that pointer.
  for (CProgressUI* control : std::vector<CProgressUI*>{new CProgressUI, new CSliderUI}) {
    control->SetMaxValue(c.max);
    control->SetMinValue(c.min);
    control->SetValue(c.value);
    EXPECT_EQ(control->SetValue(c.setValue), c.expected) << control->GetClass();
    EXPECT_EQ(control->GetValue(), c.expected) << control->GetClass();
    delete control;
  }
}

// Expected results: 150 becomes 100 and -5 becomes 0. 100 below a minimum of 400 becomes 400, 7
// inside -10..10 stays 7, and 9 in the one-point range 5..5 becomes 5.
INSTANTIATE_TEST_SUITE_P(Controls, ProgressRange,
                         ::testing::Values(RangeCase{0, 100, 50, 150, 100}, RangeCase{0, 100, 50, -5, 0},
                                           RangeCase{400, 26000, 800, 100, 400},
                                           RangeCase{-10, 10, 0, 7, 7}, RangeCase{5, 5, 5, 9, 5}));

TEST(SliderValues, ChangingTheRangeMovesTheValueIn) {
  CSliderUI slider;
  slider.SetValue(80);
  // Lowering the maximum below the value 80 pulls the value down to 40.
  slider.SetMaxValue(40);
  EXPECT_EQ(slider.GetValue(), 40);
  slider.SetMinValue(60);  // above the maximum: the maximum follows
  EXPECT_EQ(slider.GetMinValue(), 60);
  EXPECT_EQ(slider.GetMaxValue(), 60);
  EXPECT_EQ(slider.GetValue(), 60);
}

TEST_F(ControlsTest, SliderSnapsToItsStepAndStepsByIt) {
  Build(R"(<VerticalLayout><Slider name="s" height="30" min="0" max="100" value="50" step="10"/><Control/></VerticalLayout>)");
  auto* slider = Find<CSliderUI>("s");
  const int y = slider->height() / 2;
  // Every value a press can give is a multiple of the step.
  for (int x = 0; x < slider->width(); x += 7) EXPECT_EQ(slider->ValueAt(QPoint(x, y)) % 10, 0) << x;
  // Points beyond either end clamp to the minimum and the maximum.
  EXPECT_EQ(slider->ValueAt(QPoint(-50, y)), 0);
  EXPECT_EQ(slider->ValueAt(QPoint(slider->width() + 50, y)), 100);
  // Right arrow moves one step, from 50 to 60. The wheel at -3 notches then takes 60 to 30, one
  // step per notch. End jumps to the maximum.
  testing::Key(slider, Qt::Key_Right);
  EXPECT_EQ(slider->GetValue(), 60);
  testing::Wheel(slider, slider->rect().center(), -3);
  EXPECT_EQ(slider->GetValue(), 30);
  testing::Key(slider, Qt::Key_End);
  EXPECT_EQ(slider->GetValue(), 100);
}

TEST_F(ControlsTest, DraggedThumbFollowsThePointerWhereItWasGrabbed) {
  Build(R"(<VerticalLayout><Slider name="s" height="30" min="0" max="100" value="50" thumbsize="20,20"/><Control/></VerticalLayout>)");
  auto* slider = Find<CSliderUI>("s");
  const QRect thumb = slider->GetThumbRect();
  EXPECT_EQ(thumb.size(), QSize(20, 20));
  // Grabbed off its centre, the thumb does not jump.
  const QPoint grab = thumb.center() + QPoint(6, 0);
  Press(slider, grab);
  // Pressing on the thumb itself leaves the value at 50.
  EXPECT_EQ(slider->GetValue(), 50);
  // dx is the distance in pixels between the columns for 50 and 70. Moving the pointer by dx from
  // the grab point gives 70 only if the grab offset is kept.
  const int dx = SliderX(slider, 70) - SliderX(slider, 50);
  MoveHeld(slider, grab + QPoint(dx, 0));
  EXPECT_EQ(slider->GetValue(), 70);
  EXPECT_TRUE(slider->IsDragging());
  Release(slider, grab + QPoint(dx, 0));
  EXPECT_FALSE(slider->IsDragging());
}

TEST_F(ControlsTest, VerticalSliderGrowsUpwards) {
  Build(R"(<HorizontalLayout><Slider name="v" width="30" hor="false" min="0" max="10"/><Control/></HorizontalLayout>)",
        QSize(200, 300));
  auto* slider = Find<CSliderUI>("v");
  const int x = slider->width() / 2;
  // The bottom row gives 0 and the top row gives 10, so values grow upwards. A click near the top
  // gives 10 and puts the thumb in the upper half.
  EXPECT_EQ(slider->ValueAt(QPoint(x, slider->height() - 1)), 0);
  EXPECT_EQ(slider->ValueAt(QPoint(x, 0)), 10);
  testing::Click(slider, QPoint(x, 2));
  EXPECT_EQ(slider->GetValue(), 10);
  EXPECT_LT(slider->GetThumbRect().center().y(), slider->height() / 2);
}

TEST_F(ControlsTest, NumberOnlyEditRefusesTypedLettersButKeepsSetText) {
  Build(R"(<VerticalLayout><Edit name="delay" height="30" numberonly="true" maxchar="6"/><Control/></VerticalLayout>)");
  auto* edit = Find<CEditUI>("delay");
  // The letter is refused, and each of the three accepted digits sends one textchanged.
  Type(edit->Editor(), "12a3");
  EXPECT_EQ(edit->GetText(), "123");
  EXPECT_EQ(notes.OfType("textchanged").size(), 3u);
  // maxchar is 6, so only "456" of "4567" is accepted after "123".
  Type(edit->Editor(), "4567");
  EXPECT_EQ(edit->GetText(), "123456");  // at most six characters
  // SetText is not filtered by numberonly.
  edit->SetText("x9");  // the caller's business: read back as written
  EXPECT_EQ(edit->GetText(), "x9");
  edit->SetText("65535");
  edit->SetCaretToEnd();
  EXPECT_EQ(edit->GetCaretPos(), 5);
  // On "65535", the range 1 to 3 selects the characters at 1 and 2, which are "55".
  edit->SetSel(1, 3);
  EXPECT_EQ(edit->Editor()->selectedText(), "55");
}

TEST_F(ControlsTest, EditAttributesReachTheEditor) {
  // The skin's sheet colours the editors; a colour in the layout wins.
  const QString sheet = qApp->styleSheet();
  // The sheet colours editors named ririr_edit_field. The layout's textcolor #FF112233 is still
  // expected to win in the editor's palette.
  qApp->setStyleSheet("QLineEdit#ririr_edit_field { color: #E8ECF1; }");
  Build(R"(<VerticalLayout>
             <Edit name="pw" height="30" password="true" readonly="true" textcolor="#FF112233" text="secret"/>
             <RichEdit name="r" height="60" tipvalue="Type here" maxchar="4"/>
           </VerticalLayout>)");
  auto* edit = Find<CEditUI>("pw");
  EXPECT_TRUE(edit->IsPasswordMode());
  EXPECT_TRUE(edit->IsReadOnly());
  EXPECT_EQ(edit->GetText(), "secret");
  EXPECT_EQ(edit->Editor()->palette().color(QPalette::Text), QColor(0x11, 0x22, 0x33));
  edit->SetTextColor(0xFF445566);
  // The new colour is checked only after a grab, since the test expects it to reach the editor
  // when the control paints.
  root->grab();  // the look is carried over when the control paints
  EXPECT_EQ(edit->Editor()->palette().color(QPalette::Text), QColor(0x44, 0x55, 0x66));
  auto* rich = Find<CRichEditUI>("r");
  EXPECT_EQ(rich->GetTipValue(), "Type here");
  EXPECT_EQ(rich->Editor()->placeholderText(), "Type here");
  // maxchar 4 cuts the typed "abcdef" to "abcd".
  Type(rich->Editor(), "abcdef");
  EXPECT_EQ(rich->GetText(), "abcd");
  root.reset();
  qApp->setStyleSheet(sheet);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  // Counts the paint and returns the base filter's result, so the event still reaches the widget.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
  int paints = 0;
};

TEST_F(ControlsTest, AnEditThatPaintsDoesNotAskToBePaintedAgain) {
  // The look is carried over while the control paints; setting what did not
  // change would repaint the editor, which paints the control, for ever.
  Build(R"(<VerticalLayout><Edit name="dpi" height="30" align="center" text="400"/><Control/></VerticalLayout>)");
  auto* edit = Find<CEditUI>("dpi");
  // This repaint and processEvents flush any pending paints, so the counter starts from a settled
  // state.
  root->repaint();
  QCoreApplication::processEvents();
  PaintCounter counter;
  edit->installEventFilter(&counter);
  edit->Editor()->installEventFilter(&counter);
  root->repaint();  // one paint of everything
  const int afterOne = counter.paints;
  EXPECT_GE(afterOne, 1);
  // Twenty rounds of event processing must add no paints. A paint that requests another would keep
  // raising the count.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, afterOne);
}

TEST(ColorPalette, SelectedColourRoundTripsAndGreysKeepTheHue) {
  CColorPaletteUI palette;
  // Opaque colours, including black and white, read back unchanged.
  for (uint32_t colour : {0xFFFF0000u, 0xFF00FF00u, 0xFF336699u, 0xFF000000u, 0xFFFFFFFFu}) {
    palette.SetSelectColor(colour);
    EXPECT_EQ(palette.GetSelectColor(), colour) << std::hex << colour;
  }
  // A colour with alpha 00 reads back with alpha FF.
  palette.SetSelectColor(0x000000FFu);  // the alpha byte is not part of the pick
  EXPECT_EQ(palette.GetSelectColor(), 0xFF0000FFu);
  const double hue = palette.GetHue();
  // The grey 808080 is expected to keep the hue picked before it.
  palette.SetSelectColor(0xFF808080u);
  EXPECT_DOUBLE_EQ(palette.GetHue(), hue);
}

TEST_F(ControlsTest, PalettePicksHueAndShade) {
  Build(R"(<VerticalLayout><ColorPalette name="pal" height="200" width="200"/><Control/></VerticalLayout>)");
  auto* palette = Find<CColorPaletteUI>("pal");
  palette->SetSelectColor(0xFFFF0000);
  // The shade square is expected to lie above the hue bar, and both must be non-empty.
  const QRect square = palette->SquareRect();
  const QRect bar = palette->HueBarRect();
  ASSERT_FALSE(square.isEmpty());
  ASSERT_FALSE(bar.isEmpty());
  EXPECT_LT(square.bottom(), bar.top());
  // A third along the hue bar is green; the top-right corner of the square
  // is the pure hue, the bottom is black.
  auto nearGreen = [](uint32_t argb) {
    // Requires alpha FF and green FF, and allows red and blue up to 7 to absorb rounding.
    return (argb >> 24) == 0xFF && ((argb >> 16) & 0xFF) < 8 && ((argb >> 8) & 0xFF) == 0xFF && (argb & 0xFF) < 8;
  };
  // A point a third of the way along the bar is expected to give a hue of 1/3 within 0.01, which
  // is green.
  testing::Click(palette, QPoint(bar.left() + (bar.width() - 1) / 3, bar.center().y()));
  EXPECT_NEAR(palette->GetHue(), 1.0 / 3.0, 0.01);
  EXPECT_TRUE(nearGreen(palette->GetSelectColor())) << std::hex << palette->GetSelectColor();
  // The square's bottom-left corner gives opaque black.
  testing::Click(palette, square.bottomLeft());
  EXPECT_EQ(palette->GetSelectColor(), 0xFF000000u);
  // Dragging keeps picking in the part where the press began.
  Press(palette, square.bottomLeft());
  MoveHeld(palette, QPoint(square.right() + 40, square.top() - 40));
  Release(palette, QPoint(square.right() + 40, square.top() - 40));
  EXPECT_TRUE(nearGreen(palette->GetSelectColor())) << std::hex << palette->GetSelectColor();
  // Three colorchanged notifications are expected across the bar click, the square click and the
  // drag.
  EXPECT_EQ(notes.OfType("colorchanged").size(), 3u);
}

TEST(StandardControls, EveryLayoutNameCreatesItsClass) {
  for (const char* name : {"Label", "Text", "Button", "Option", "CheckBox", "Edit", "RichEdit", "Combo", "List",
                           "ListLabelElement", "ListContainerElement", "Progress", "Slider", "ColorPalette"}) {
    // Each layout name must create a control whose GetClass equals the name and whose
    // GetInterface(name) returns the control itself.
    std::unique_ptr<CControlUI> control(CControlFactory::Instance().Create(name));
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(control->GetClass(), name);
    EXPECT_EQ(control->GetInterface(name), control.get());
  }
  // Lowercase "checkbox" is also accepted. Its interfaces include Option and Button but not Edit.
  std::unique_ptr<CControlUI> check(CControlFactory::Instance().Create("checkbox"));
  EXPECT_NE(check->GetInterface("Option"), nullptr);
  EXPECT_NE(check->GetInterface("Button"), nullptr);
  EXPECT_EQ(check->GetInterface("Edit"), nullptr);
}

// An image drawn at another size than its own is scaled once per size and
// then drawn 1:1 from the scaled copy, whatever the number of repaints.
TEST_F(ControlsTest, AnImageIsScaledOncePerSizeAndThenReused) {
  QTemporaryDir skin;
  ASSERT_TRUE(skin.isValid());
  // The 10x10 red image must be scaled to fill the 30x20 control, while the 30x20 blue image
  // already matches its control's size.
  QImage red(10, 10, QImage::Format_ARGB32);
  red.fill(QColor(255, 0, 0));
  ASSERT_TRUE(red.save(skin.filePath("red.png")));
  QImage blue(30, 20, QImage::Format_ARGB32);
  blue.fill(QColor(0, 0, 255));
  ASSERT_TRUE(blue.save(skin.filePath("blue.png")));
  CResourceManager& resources = CResourceManager::Instance();
  const std::string previousSkin = resources.GetSkinFolder();
  // The shared resource manager is pointed at the temporary folder, with a trailing slash, and
  // restored at the end.
  resources.SetSkinFolder(skin.path().toStdString() + "/");
  Build(R"(<VerticalLayout>
             <Control name="scaled" width="30" height="20" bkimage="red.png"/>
             <Control name="own_size" width="30" height="20" bkimage="blue.png"/>
             <Control/>
           </VerticalLayout>)");
  auto* scaled = Find<CControlUI>("scaled");
  auto* ownSize = Find<CControlUI>("own_size");
  ASSERT_EQ(scaled->size(), QSize(30, 20));

  // The counter is global to CControlUI, so only differences from its value here are checked. Two
  // grabs of the scaled control add one render.
  const uint64_t before = CControlUI::ScaledImageRenders();
  const QImage first = scaled->grab().toImage();
  const QImage second = scaled->grab().toImage();
  EXPECT_EQ(CControlUI::ScaledImageRenders(), before + 1);
  EXPECT_EQ(first, second);
  // The scaled copy fills the control.
  EXPECT_EQ(first.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(first.pixelColor(29, 19), QColor(255, 0, 0));
  // An image at its own size is drawn as it is.
  EXPECT_EQ(ownSize->grab().toImage().pixelColor(29, 19), QColor(0, 0, 255));
  EXPECT_EQ(CControlUI::ScaledImageRenders(), before + 1);
  // Another size makes another copy, once.
  scaled->SetFixedWidth(40);
  root->resize(QSize(321, 720));
  root->grab();
  scaled->grab();
  EXPECT_EQ(CControlUI::ScaledImageRenders(), before + 2);
  resources.SetSkinFolder(previousSkin);
}

TEST_F(ControlsTest, LabelPaintsItsTranslatedTextInItsColour) {
  // With resourcetext set, the label's text "Big_text" is looked up through this provider. Any
  // other key gives no translation.
  CResourceManager::Instance().SetTextProvider([](std::string_view key) -> std::optional<std::string> {
    if (key == "Big_text") return std::string("WWWWWWWW");
    return std::nullopt;
  });
  Build(R"(<VerticalLayout>
             <Label name="l" height="40" text="Big_text" resourcetext="true" textcolor="#FFFF0000" bkcolor="#FF000000"/>
             <Control/>
           </VerticalLayout>)");
  auto* label = Find<CLabelUI>("l");
  EXPECT_EQ(label->GetText(), "WWWWWWWW");
  const QImage image = label->grab().toImage();
  int red = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Counts pixels with red above 128 and green below 64 as red text on the black background.
      // The provider is cleared before the count is checked.
      if (c.red() > 128 && c.green() < 64) ++red;
    }
  }
  CResourceManager::Instance().SetTextProvider(nullptr);
  EXPECT_GT(red, 20);
}

}  // namespace
}  // namespace ririr
