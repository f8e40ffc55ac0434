// The main window's background: "skinbtn" opens the skin frame under it,
// the window takes each choice on "root", the kept choice comes back at the
// next start (a picture, a colour, a picture of the user's own), a kept
// picture that is gone or unusable gives the default background and leaves
// "main.ini" as it was, and a window that is gone has left the observer.
#include <gtest/gtest.h>

#include <QImage>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "platform/skin_choice.h"
#include "support/text_file.h"
#include "ui/button.h"
#include "ui/container.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/resource_manager.h"
#include "windows/skin_frame.h"

namespace ririr {
namespace {

using testing::ReadText;
using testing::WriteText;

// The hooks that individual tests install are cleared in TearDown, so a dialog or message box hook
// does not outlive its test.
class SkinTest : public testing::MainWindowFixture {
 protected:
  void TearDown() override {
    SetFileDialogHook({});
    SetMessageBoxHook({});
    MainWindowFixture::TearDown();
  }

  // "main.ini" in the fixture's user data folder.
  static std::string ChoiceFile() { return SkinChoiceFile(); }

  // Writes a PNG of the given size, filled with (90, 30, 120), into the test's temporary folder
  // and returns its full path. A failed save is reported, but the path is returned anyway.
  std::string Picture(const std::string& name, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(90, 30, 120));
    const std::string path = folder_.filePath(QString::fromStdString(name)).toStdString();
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
  }

  static CControlUI* Root(CMainWnd& window) { return window.FindControl("root"); }

  // Activates the control as a button. A control that is not a button fails the ASSERT, which ends
  // only this helper.
  static void Press(CControlUI* control) {
    auto* button = qobject_cast<CButtonUI*>(control);
    ASSERT_NE(button, nullptr);
    button->Activate();
  }

  // Walks the tree depth first, parent before children, and returns the n-th control with that
  // name, counted from zero, or null. seen grows only for matching names because of the
  // short-circuiting &&. With n = 1, the second match is returned and the walk stops.
  static CControlUI* NthNamed(CControlUI* root, const char* name, int n) {
    int seen = 0;
    CControlUI* found = nullptr;
    std::function<void(CControlUI*)> visit = [&](CControlUI* control) {
      if (found != nullptr) return;
      if (NameEquals(control->GetName(), name) && seen++ == n) found = control;
      if (auto* container = qobject_cast<CContainerUI*>(control)) {
        for (int i = 0; i < container->GetCount(); ++i) visit(container->GetItemAt(i));
      }
    };
    visit(root);
    return found;
  }
};

TEST_F(SkinTest, SkinbtnIsShownAndOpensOneFrameUnderItself) {
  auto window = Open();
  // The window must be shown so the button has a real position for mapToGlobal.
  window->ShowWindow(true, false);
  CControlUI* button = window->FindControl("skinbtn");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->IsVisible());
  Press(button);
  QPointer<CSkinFrame> frame = window->SkinFrame();
  ASSERT_FALSE(frame.isNull());
  EXPECT_TRUE(frame->isVisible());
  const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
  EXPECT_EQ(frame->geometry().right(), anchor.right());
  // QRect::bottom() is the last row inside the button, so bottom() + 1 is the first row just under
  // it. The right edges line up.
  EXPECT_EQ(frame->geometry().top(), anchor.bottom() + 1);
  // The check compares the pointer, so a second, different frame would fail it.
  Press(button);  // a second request while it is open does nothing
  EXPECT_EQ(window->SkinFrame(), frame.data());
}

TEST_F(SkinTest, TheFramesChoicesReachRootAndResetBringsTheDefaultBack) {
  auto window = Open();
  CControlUI* root = Root(*window);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetBkImage(), "common/background.png");  // the layout's own
  window->OpenSkinFrame();
  QPointer<CSkinFrame> frame = window->SkinFrame();
  ASSERT_FALSE(frame.isNull());

  // The second picture button. The picture it stands for is held in its user data, and root must
  // show exactly that.
  CControlUI* picture = NthNamed(frame->GetRoot(), "skin_image_btn", 1);
  ASSERT_NE(picture, nullptr);
  Press(picture);
  EXPECT_EQ(root->GetBkImage(), picture->GetUserData());
  EXPECT_EQ(root->GetBkColor(), 0u);

  CControlUI* colour = NthNamed(frame->GetRoot(), "skin_color_btn", 4);
  ASSERT_NE(colour, nullptr);
  Press(colour);
  EXPECT_EQ(root->GetBkColor(), colour->GetBkColor());
  // Choosing a colour clears the picture, and choosing a picture clears the colour back to 0.
  EXPECT_EQ(root->GetBkImage(), "");

  Press(frame->FindControl("skin_reset"));
  EXPECT_EQ(root->GetBkImage(), "common/background.png");
  EXPECT_EQ(root->GetBkColor(), 0u);
  EXPECT_EQ(ReadSkinChoice(ChoiceFile()), DefaultSkin());
  // Reset is kept in "main.ini" as the default choice with FLAGS=0.
  EXPECT_NE(ReadText(ChoiceFile()).find("FLAGS=0\n"), std::string::npos);
}

TEST_F(SkinTest, ThePictureOfTheUsersOwnIsShownFromItsFullPath) {
  const std::string path = Picture("own.png", 400, 256);
  // The hook answers any file dialog with the picture's full path.
  SetFileDialogHook([&](const FileDialogRequest&, const std::vector<std::string>&) { return path; });
  auto window = Open();
  window->OpenSkinFrame();
  ASSERT_NE(window->SkinFrame(), nullptr);
  Press(window->SkinFrame()->FindControl("skin_Custom"));
  EXPECT_EQ(Root(*window)->GetBkImage(), path);
  // The skin layer draws a picture outside the skin folder.
  EXPECT_FALSE(CResourceManager::Instance().LoadImage(path).isNull());
  const QImage shown = Root(*window)->grab().toImage();
  // The chosen picture's fill colour must appear in the grabbed window at this point near the
  // bottom middle, so the picture is actually drawn and not only named.
  EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() - 2), QColor(90, 30, 120));
}

TEST_F(SkinTest, TheKeptChoiceComesBackAtStart) {
  const std::string own = Picture("kept.png", 320, 200);
  struct Case {
    std::string ini;
    std::string image;  // "root"'s bkimage afterwards
    uint32_t color;     // and bkcolor
  };
  // FLAGS=1 with a skin path, FLAGS=2 with a colour (so no picture), FLAGS=1 with a full path of
  // the user's own, and FLAGS=0 as the default. Each gives these root values.
  const std::vector<Case> cases = {
      {"[SKINIMAGE]\nFLAGS=1\nIMAGE=skin/bg_ember.png\n", "skin/bg_ember.png", 0},
      {"[SKINIMAGE]\nFLAGS=2\nIMAGE=skin/bg_ember.png\nCOLOR=#FF2A1838\n", "", 0xFF2A1838u},
      {"[SKINIMAGE]\nFLAGS=1\nIMAGE=" + own + "\n", own, 0},
      {"[SKINIMAGE]\nFLAGS=0\nIMAGE=common/background.png\n", "common/background.png", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    WriteText(ChoiceFile(), c.ini);
    auto window = Open();
    EXPECT_EQ(Root(*window)->GetBkImage(), c.image);
    EXPECT_EQ(Root(*window)->GetBkColor(), c.color);
    // Starting must not rewrite "main.ini", so it stays exactly as written.
    EXPECT_EQ(ReadText(ChoiceFile()), c.ini);
  }
}

TEST_F(SkinTest, AKeptPictureThatIsGoneOrUnusableGivesTheDefaultAndTheFileStays) {
  const std::string broken = folder_.filePath("broken.png").toStdString();
  WriteText(broken, "no picture here");
  // A path that does not exist, a file that is no picture, a skin path the test expects to be
  // unusable, and an unknown FLAGS value. Each must fall back to the layout's background and leave
  // the file as it is.
  const std::vector<std::string> inis = {
      "[SKINIMAGE]\nFLAGS=1\nIMAGE=" + folder_.filePath("gone.png").toStdString() + "\n",
      "[SKINIMAGE]\nFLAGS=1\nIMAGE=" + broken + "\n",
      "[SKINIMAGE]\nFLAGS=1\nIMAGE=skin/bg_none.png\n",
      "[SKINIMAGE]\nFLAGS=7\nIMAGE=skin/bg_ember.png\n",
  };
  for (const std::string& ini : inis) {
    SCOPED_TRACE(ini);
    WriteText(ChoiceFile(), ini);
    auto window = Open();
    EXPECT_EQ(Root(*window)->GetBkImage(), "common/background.png");
    EXPECT_EQ(Root(*window)->GetBkColor(), 0u);
    EXPECT_EQ(ReadText(ChoiceFile()), ini);
  }
}

TEST_F(SkinTest, AWindowThatIsGoneHasLeftTheObserver) {
  auto window = Open();
  // Kept only to compare addresses after the window is gone. It is never dereferenced.
  const SkinReceiver* receiver = window.get();
  EXPECT_TRUE(SkinObserver::Instance().HasReceiver(receiver));
  window.reset();
  EXPECT_FALSE(SkinObserver::Instance().HasReceiver(receiver));
  // A broadcast now reaches nobody (and touches nothing that is gone).
  EXPECT_EQ(SkinObserver::Instance().Broadcast(DefaultSkin()), 0u);
}

}  // namespace
}  // namespace ririr
