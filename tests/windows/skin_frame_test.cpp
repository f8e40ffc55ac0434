// The skin frame: what each click hands to the receivers and keeps in
// "main.ini", the pages, the user's own picture (checked before use, refused
// with a message when it cannot be used, nothing when the dialog is
// cancelled), where the frame opens, and that it closes and deletes itself
// when the user turns away from it without a change.
#include "windows/skin_frame.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "support/text_file.h"
#include "ui/container.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/windows_test_support.h"
#include "windows_fixture.h"

namespace ririr {
namespace {

using testing::ReadText;
using testing::WriteText;

// Keeps every parameter broadcast to it, in arrival order, so a test can compare the whole
// sequence; it answers 1 to every call.
class Recorder : public SkinReceiver {
 public:
  int Receive(SkinChangedParam param) override {
    received.push_back(param);
    return 1;
  }
  std::vector<SkinChangedParam> received;
};

// Every control of the tree with the name, in layout order.
std::vector<CControlUI*> AllNamed(CControlUI* control, const std::string& name) {
  // Depth-first: a control is listed before the items it holds, and items in index order. Only
  // containers are descended into, and a null control yields an empty list.
  std::vector<CControlUI*> found;
  if (control == nullptr) return found;
  if (NameEquals(control->GetName(), name)) found.push_back(control);
  if (auto* container = qobject_cast<CContainerUI*>(control)) {
    for (int i = 0; i < container->GetCount(); ++i) {
      for (CControlUI* inner : AllNamed(container->GetItemAt(i), name)) found.push_back(inner);
    }
  }
  return found;
}

// Fails when the control is not a button. A failed ASSERT here ends only this helper, and the
// calling test goes on.
void Press(CControlUI* control) {
  auto* button = qobject_cast<CButtonUI*>(control);
  ASSERT_NE(button, nullptr);
  button->Activate();
}

class SkinFrameTest : public windows_tests::WindowsFixture {
 protected:
  // The hooks stand in for the real message box and file dialog. Each request is recorded in
  // order, and the message box always answers 1. The file dialog keeps the filters of its latest
  // call and returns whatever dialogAnswer_ holds at the moment it is called, so a test sets that
  // before pressing.
  void SetUp() override {
    WindowsFixture::SetUp();
    ASSERT_TRUE(owner_.Create(nullptr, "owner", QSize(), true));
    owner_.move(200, 150);
    observer_.AddReceiver(&recorder_);
    SetMessageBoxHook([this](const MessageBoxRequest& request) {
      messages_.push_back(request);
      return 1;
    });
    SetFileDialogHook([this](const FileDialogRequest& request, const std::vector<std::string>& filters) {
      dialogs_.push_back(request);
      filters_ = filters;
      return dialogAnswer_;
    });
  }
  // The hooks are cleared first so that nothing drained afterwards reaches this fixture's members.
  // The draining runs pending events before the base fixture tears down.
  void TearDown() override {
    SetMessageBoxHook({});
    SetFileDialogHook({});
    windows_tests::Drain();
    WindowsFixture::TearDown();
  }

  // With no button the frame has no anchor. The options point at main.ini in the test's folder and
  // at the fixture's observer, so every broadcast reaches recorder_.
  QPointer<CSkinFrame> OpenFrame(const CControlUI* button = nullptr) {
    return CSkinFrame::Open(owner_, button, SkinFrameOptions{ChoiceFile(), &observer_});
  }
  std::string ChoiceFile() const { return folder_.Path() + "main.ini"; }
  std::string Ini() const { return ReadText(ChoiceFile()); }

  // A PNG of the size in the test's folder.
  std::string Picture(const std::string& name, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(20, 40, 60));
    const std::string path = folder_.Path() + name;
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
  }

  CMessageBoxWnd owner_;
  SkinObserver observer_;
  Recorder recorder_;
  // Filled by the hooks, one entry per call.
  std::vector<MessageBoxRequest> messages_;
  std::vector<FileDialogRequest> dialogs_;
  std::vector<std::string> filters_;
  // Set before a dialog opens to choose the path the user "picks".
  std::string dialogAnswer_;
};

TEST_F(SkinFrameTest, IsAFramelessPopupOfItsOwnerAtTheOwnersScale) {
  // The DPI is set before opening, so the frame's own DPI shows that it took the owner's scale.
  ASSERT_TRUE(owner_.SetDPI(144));
  QPointer<CSkinFrame> frame = OpenFrame();
  ASSERT_FALSE(frame.isNull());
  EXPECT_EQ(frame->GetWindowClassName(), "UISkinFrame");
  EXPECT_EQ(frame->GetWindowText(), "skinframe");
  EXPECT_EQ(frame->parentWidget(), &owner_);
  EXPECT_EQ(frame->windowType(), Qt::Popup);
  EXPECT_TRUE(frame->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->GetDPI(), 144);
  EXPECT_EQ(frame->CurrentPage(), 0);
}

TEST_F(SkinFrameTest, OpensWithItsTopRightCornerAtTheButtonsBottomRightCorner) {
  CControlUI* button = owner_.FindControl("confirm_btn");
  ASSERT_NE(button, nullptr);
  // The owner is shown and drained first, so mapToGlobal gives the button's real screen position.
  owner_.ShowWindow(true, false);
  windows_tests::Drain();
  QPointer<CSkinFrame> frame = OpenFrame(button);
  ASSERT_FALSE(frame.isNull());
  const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
  // QRect::bottom() is top + height - 1, so the frame starts on the first row below the button.
  // Example: a button at x 500 with width 36 has right() 535, and a frame 300 wide placed under it
  // has left 535 - 300 + 1 = 236. With top 40 and height 30, the frame's top is 70.
  EXPECT_EQ(frame->geometry().right(), anchor.right());
  EXPECT_EQ(frame->geometry().top(), anchor.bottom() + 1);
  EXPECT_EQ(CSkinFrame::PlaceUnder(QRect(500, 40, 36, 30), QSize(300, 218)), QPoint(236, 70));
}

TEST_F(SkinFrameTest, EachPictureButtonBroadcastsItsPictureAndKeepsIt) {
  QPointer<CSkinFrame> frame = OpenFrame();
  ASSERT_FALSE(frame.isNull());
  // All pictures are found from the root, whatever page is shown.
  const std::vector<CControlUI*> buttons = AllNamed(frame->GetRoot(), "skin_image_btn");
  ASSERT_GE(buttons.size(), 4u);
  ASSERT_LE(buttons.size(), 6u);
  std::set<std::string> pictures;
  for (CControlUI* button : buttons) {
    // Cleared for each button, so each press must give exactly one broadcast.
    recorder_.received.clear();
    Press(button);
    ASSERT_EQ(recorder_.received.size(), 1u);
    const SkinChangedParam& param = recorder_.received[0];
    EXPECT_FALSE(param.bColor);
    EXPECT_EQ(param.bgimage, button->GetUserData());
    // The whole file is rewritten on each press. It holds only the latest choice, and FLAGS=1
    // marks a picture.
    EXPECT_EQ(Ini(), "[SKINIMAGE]\nFLAGS=1\nIMAGE=" + param.bgimage + "\n");
    pictures.insert(param.bgimage);
    // The picture is a background as large as the default one, and the
    // button shows a small one of its own.
    const QImage background(QString::fromStdString(windows_tests::ShippedSkin() + param.bgimage));
    // The picture names are relative and resolve under the shipped skin folder.
    EXPECT_EQ(background.size(), QSize(1000, 640)) << param.bgimage;
    EXPECT_EQ(CheckSkinImageFile(windows_tests::ShippedSkin() + param.bgimage), SkinImageCheck::kOk);
    const QImage thumbnail(QString::fromStdString(windows_tests::ShippedSkin() + button->GetBkImage()));
    EXPECT_EQ(thumbnail.size(), QSize(84, 54)) << button->GetBkImage();
  }
  // As many distinct pictures as buttons: no two buttons share one.
  EXPECT_EQ(pictures.size(), buttons.size());
}

TEST_F(SkinFrameTest, EachColourButtonBroadcastsItsColourAndKeepsIt) {
  QPointer<CSkinFrame> frame = OpenFrame();
  ASSERT_FALSE(frame.isNull());
  // Switching to the colour page broadcasts nothing.
  Press(frame->FindControl("skin_color"));
  EXPECT_EQ(frame->CurrentPage(), 1);
  EXPECT_TRUE(recorder_.received.empty());
  const std::vector<CControlUI*> buttons = AllNamed(frame->GetRoot(), "skin_color_btn");
  ASSERT_GE(buttons.size(), 8u);
  ASSERT_LE(buttons.size(), 12u);
  std::set<uint32_t> colours;
  for (CControlUI* button : buttons) {
    recorder_.received.clear();
    Press(button);
    ASSERT_EQ(recorder_.received.size(), 1u);
    // A colour broadcast carries bColor true, the button's colour and an empty picture.
    EXPECT_EQ(recorder_.received[0], (SkinChangedParam{true, button->GetBkColor(), ""}));
    EXPECT_EQ(button->GetBkColor() >> 24, 0xFFu);  // opaque
    // FLAGS=2 marks a colour, written in FormatArgbColor form.
    EXPECT_EQ(Ini(), "[SKINIMAGE]\nFLAGS=2\nCOLOR=" + FormatArgbColor(button->GetBkColor()) + "\n");
    colours.insert(button->GetBkColor());
  }
  // No two colour buttons share a colour.
  EXPECT_EQ(colours.size(), buttons.size());
  Press(frame->FindControl("skin_image"));
  EXPECT_EQ(frame->CurrentPage(), 0);
}

TEST_F(SkinFrameTest, ResetAfterAColourBringsTheDefaultPictureBackAndKeepsFlagsZero) {
  QPointer<CSkinFrame> frame = OpenFrame();
  ASSERT_FALSE(frame.isNull());
  // The colour button is pressed while page 0 is showing, so a choice does not depend on the page
  // shown.
  Press(AllNamed(frame->GetRoot(), "skin_color_btn").at(3));
  Press(frame->FindControl("skin_reset"));
  ASSERT_EQ(recorder_.received.size(), 2u);
  EXPECT_TRUE(recorder_.received[0].bColor);
  EXPECT_EQ(recorder_.received[1], (SkinChangedParam{false, 0, "common/background.png"}));
  // Only the two keys are checked, not the exact text of the file.
  CIniText ini;
  ASSERT_EQ(ReadIniFile(ChoiceFile(), ini), FileReadResult::kOk);
  EXPECT_EQ(ini.Get("SKINIMAGE", "FLAGS"), "0");
  EXPECT_EQ(ini.Get("SKINIMAGE", "IMAGE"), "common/background.png");
  // Reading the file back gives the default skin again.
  EXPECT_EQ(ReadSkinChoice(ChoiceFile()), DefaultSkin());
}

TEST_F(SkinFrameTest, ControlNamesAreComparedWithoutRegardToCase) {
  QPointer<CSkinFrame> frame = OpenFrame();
  ASSERT_FALSE(frame.isNull());
  CControlUI* reset = frame->FindControl("skin_reset");
  ASSERT_NE(reset, nullptr);
  // Both names are changed after the frame is built, so the click handlers match them as they
  // stand.
  reset->SetName("SKIN_RESET");
  Press(reset);
  CControlUI* tab = frame->FindControl("skin_color");
  tab->SetName("Skin_Color");
  Press(tab);
  // Only the reset broadcasts, while the renamed tab still switches the page.
  EXPECT_EQ(recorder_.received, (std::vector<SkinChangedParam>{DefaultSkin()}));
  EXPECT_EQ(frame->CurrentPage(), 1);
}

TEST_F(SkinFrameTest, ThePictureOfTheUsersOwnIsBroadcastWithItsFullPathAndKept) {
  // The name has a space in it and the sides are well within the limits.
  dialogAnswer_ = Picture("my wall.png", 640, 400);
  QPointer<CSkinFrame> frame = OpenFrame();
  ASSERT_FALSE(frame.isNull());
  Press(frame->FindControl("skin_Custom"));
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0].kind, FileDialogRequest::Kind::kOpen);
  EXPECT_EQ(dialogs_[0].defaultExtension, "png");
  EXPECT_EQ(filters_, (std::vector<std::string>{"*.png (*.png)", "*.* (*)"}));
  // A custom picture is broadcast and kept by its full path, not a skin-relative one.
  EXPECT_EQ(recorder_.received, (std::vector<SkinChangedParam>{{false, 0, dialogAnswer_}}));
  EXPECT_EQ(ReadSkinChoice(ChoiceFile()), (SkinChangedParam{false, 0, dialogAnswer_}));
  EXPECT_TRUE(messages_.empty());
  // The dialog took the place of the frame.
  windows_tests::Drain();
  EXPECT_TRUE(frame.isNull());
}

TEST_F(SkinFrameTest, CancellingTheDialogChangesNothing) {
  WriteText(ChoiceFile(), "[SKINIMAGE]\nFLAGS=2\nCOLOR=#FF0A2540\n");
  dialogAnswer_ = "";
  // Called without a frame, so the cancel path is checked on its own; it returns false.
  ASSERT_TRUE(ChooseCustomSkinImage(&owner_, SkinFrameOptions{ChoiceFile(), &observer_}) == false);
  EXPECT_EQ(dialogs_.size(), 1u);
  EXPECT_TRUE(recorder_.received.empty());
  EXPECT_TRUE(messages_.empty());
  // The colour choice seeded above survives byte for byte.
  EXPECT_EQ(Ini(), "[SKINIMAGE]\nFLAGS=2\nCOLOR=#FF0A2540\n");
}

TEST_F(SkinFrameTest, APictureThatCannotBeUsedIsRefusedWithAMessageAndChangesNothing) {
  const std::string text = folder_.Path() + "notes.png";
  WriteText(text, "not a picture at all");
  const std::string large = folder_.Path() + "large.png";
  // One byte over the size limit; the content does not matter.
  WriteText(large, std::string(kSkinImageFileLimit + 1, '\0'));
  const std::string folderPath = folder_.Path() + "folder.png";
  // A folder with a picture's name, to reach the not-regular case.
  ASSERT_EQ(::mkdir(folderPath.c_str(), 0700), 0);
  const std::string truncated = folder_.Path() + "truncated.png";
  // Only the first 60 bytes of a valid PNG.
  WriteText(truncated, ReadText(Picture("whole.png", 300, 200)).substr(0, 60));
  // Each path in the map is distinct, and the cases run in path order.
  const std::map<std::string, SkinImageCheck> cases = {
      {text, SkinImageCheck::kNotAnImage},
      {large, SkinImageCheck::kTooLarge},
      {folderPath, SkinImageCheck::kNotRegular},
      {folder_.Path() + "gone.png", SkinImageCheck::kMissing},
      {Picture("wide.png", kSkinImageSideLimit + 1, 2), SkinImageCheck::kTooManyPixels},
      {Picture("tall.png", 2, kSkinImageSideLimit + 1), SkinImageCheck::kTooManyPixels},
      {truncated, SkinImageCheck::kNotAnImage},
  };
  // A picture choice that every refusal must leave untouched.
  WriteText(ChoiceFile(), "[SKINIMAGE]\nFLAGS=1\nIMAGE=skin/bg_dusk.png\n");
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    // The check alone gives the expected reason, while the chooser below shows the same
    // language-key message for every reason.
    EXPECT_EQ(CheckSkinImageFile(path), expected);
    // Cleared per case, so each refusal shows exactly one message.
    messages_.clear();
    dialogAnswer_ = path;
    EXPECT_FALSE(ChooseCustomSkinImage(&owner_, SkinFrameOptions{ChoiceFile(), &observer_}));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "message_skin_image_unusable");
    EXPECT_TRUE(messages_[0].textIsLanguageKey);
    EXPECT_EQ(messages_[0].buttonSet, kMessageButtonsConfirm);
    EXPECT_TRUE(recorder_.received.empty());
    EXPECT_EQ(Ini(), "[SKINIMAGE]\nFLAGS=1\nIMAGE=skin/bg_dusk.png\n");
  }
  // The largest accepted sides pass.
  EXPECT_EQ(CheckSkinImageFile(Picture("edge.png", kSkinImageSideLimit, 1)), SkinImageCheck::kOk);
}

TEST_F(SkinFrameTest, TurningAwayClosesTheFrameWithoutAChangeAndItDeletesItself) {
  // Three ways to turn away: a left click outside the frame (negative local coordinates), Escape,
  // and losing window focus.
  const std::function<void(CSkinFrame&)> ways[] = {
      [](CSkinFrame& frame) {
        windows_testing::SendMouse(&frame, QEvent::MouseButtonPress, QPoint(-20, -20), Qt::LeftButton,
                                   Qt::LeftButton);
      },
      [](CSkinFrame& frame) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&frame, &escape);
      },
      [](CSkinFrame& frame) {
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(&frame, &out);
      },
  };
  for (const auto& turnAway : ways) {
    QPointer<CSkinFrame> frame = OpenFrame();
    ASSERT_FALSE(frame.isNull());
    turnAway(*frame);
    // The frame is hidden at once but is deleted only once pending events have run.
    EXPECT_FALSE(frame->isVisible());
    windows_tests::Drain();
    EXPECT_TRUE(frame.isNull());
  }
  EXPECT_TRUE(recorder_.received.empty());
  // Turning away never creates main.ini.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(ChoiceFile())));
}

TEST_F(SkinFrameTest, AChoiceThatCannotBeKeptStillChangesTheBackground) {
  // A folder where main.ini would be: nothing is written, nothing is lost.
  ASSERT_EQ(::mkdir(ChoiceFile().c_str(), 0700), 0);
  // Writing main.ini cannot succeed here, yet the reset below must still be broadcast.
  QPointer<CSkinFrame> frame = OpenFrame();
  ASSERT_FALSE(frame.isNull());
  Press(frame->FindControl("skin_reset"));
  EXPECT_EQ(recorder_.received, (std::vector<SkinChangedParam>{DefaultSkin()}));
}

}  // namespace
}  // namespace ririr
