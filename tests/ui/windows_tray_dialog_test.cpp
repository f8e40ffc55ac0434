// The tray icon's click path and its behaviour without a tray; the file
// dialogs' filter conversion, default extension and answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include "support/spin_until.h"
#include "ui/file_dialog.h"
#include "ui/tray_icon.h"
#include "windows_test_support.h"

namespace ririr {
namespace {

using testing::SpinUntil;
using windows_testing::Message;
using windows_testing::RecordingWindow;

// Same fixture as the modal tests: the fixture skin folder is set before each test, and the
// providers are cleared after.
class TrayTest : public windows_testing::WindowsTest {};

TEST_F(TrayTest, ClicksArePostedToTheOwnerWithTheMouseMessage) {
  RecordingWindow owner;
  ASSERT_TRUE(owner.Create(nullptr, ""));
  CTrayIcon tray;
  // Create's result is ignored here. The test without a tray shows that SimulateClick works even
  // when Create reports no tray.
  tray.Create(owner.GetHandle(), kWmTrayNotify, QIcon(), "Ririr ezudoror");
  const struct {
    CTrayIcon::Button button;
    intptr_t lParam;
  } cases[] = {{CTrayIcon::Button::kLeft, kTrayLeftButtonUp}, {CTrayIcon::Button::kRight, kTrayRightButtonUp}};
  for (const auto& c : cases) {
    // Cleared for each case so that the size check below counts only this click.
    owner.messages.clear();
    ASSERT_TRUE(tray.SimulateClick(c.button));
    // Right after SimulateClick nothing is recorded yet, because the message is posted and arrives
    // only when the loop runs.
    EXPECT_TRUE(owner.messages.empty()) << "posted, not sent";
    ASSERT_TRUE(SpinUntil([&] { return !owner.messages.empty(); }));
    ASSERT_EQ(owner.messages.size(), 1u);
    EXPECT_EQ(owner.messages[0].msg, kWmTrayNotify);
    // wParam is 0 for both buttons.
    EXPECT_EQ(owner.messages[0].wParam, 0u);
    EXPECT_EQ(owner.messages[0].lParam, c.lParam);
  }
}

TEST_F(TrayTest, NoClickReachesAnOwnerThatIsGoneOrAnIconThatWasRemoved) {
  CTrayIcon tray;
  // Before Create there is no owner, so the click fails.
  EXPECT_FALSE(tray.SimulateClick(CTrayIcon::Button::kLeft)) << "not created";
  {
    RecordingWindow owner;
    ASSERT_TRUE(owner.Create(nullptr, ""));
    tray.Create(owner.GetHandle(), 0x0401, QIcon(), "tip");
  }
  EXPECT_FALSE(tray.SimulateClick(CTrayIcon::Button::kLeft));

  RecordingWindow owner;
  ASSERT_TRUE(owner.Create(nullptr, ""));
  tray.Create(owner.GetHandle(), 0x0401, QIcon(), "tip");
  // After Remove the click fails even though the owner is alive.
  tray.Remove();
  EXPECT_FALSE(tray.SimulateClick(CTrayIcon::Button::kRight));
}

TEST_F(TrayTest, WithoutASystemTrayTheIconKeepsItsStateAndShowsNothing) {
  CTrayIcon tray;
  RecordingWindow owner;
  ASSERT_TRUE(owner.Create(nullptr, ""));
  // Create returns true where a tray exists; the rest of the test runs only without one.
  if (tray.Create(owner.GetHandle(), kWmTrayNotify, QIcon(), "first")) {
    GTEST_SKIP() << "this desktop has a system tray";
  }
  EXPECT_FALSE(tray.IsAvailable());
  tray.Show();
  // The shown state is kept even though nothing is displayed.
  EXPECT_TRUE(tray.IsShown());
  tray.SetToolTip("second");
  EXPECT_EQ(tray.GetToolTip(), "second");
  // A missing icon file fails.
  EXPECT_FALSE(tray.SetIconFile("no/such/icon.png"));
  tray.Hide();
  EXPECT_FALSE(tray.IsShown());
  // The click still succeeds after Hide and without a tray.
  EXPECT_TRUE(tray.SimulateClick(CTrayIcon::Button::kLeft)) << "the test path works without a tray";
}

// --- file dialogs ----------------------------------------------------------------------

TEST(FileDialogFilters, WindowsStyleFiltersBecomeQtNameFilters) {
  // Each filter is a pipe-separated list of description and pattern pairs. Each pair becomes
  // "description (patterns)".
  const struct {
    const char* filter;
    std::vector<std::string> expected;
  } cases[] = {
      {"Profile Files(*.json)|*.json;||", {"Profile Files (*.json)"}},
      {"Macro Files(*.mac)|*.mac;||", {"Macro Files (*.mac)"}},
      {"Shoot Files(*.shoot)|*.shoot;||", {"Shoot Files (*.shoot)"}},
      {"(*.png) | *.png |(*.*)|*.*||", {"*.png (*.png)", "*.* (*)"}},
      {"Images (*.png;*.jpg)|*.png; *.jpg|All|*.*||", {"Images (*.png *.jpg)", "All (*)"}},
      {"No patterns||Text|*.txt||", {}},  // the first "||" ends the list
      {"No patterns|;|Text|*.txt", {"Text (*.txt)"}},
      {"", {}},
      {"Dangling", {}},
  };
  // Semicolons and spaces between patterns become single spaces, and "*.*" becomes "*". A
  // description whose patterns are only ";" is skipped. Input with no pipe, or an empty string,
  // gives an empty list, and a final "||" is not required.
  for (const auto& c : cases) EXPECT_EQ(ConvertFileFilter(c.filter), c.expected) << c.filter;
}

// Leading dots, a leading "*." and surrounding spaces are stripped, and anything made only of
// wildcards gives an empty extension.
TEST(FileDialogFilters, DefaultExtensionsWithoutWildcards) {
  const struct {
    const char* given;
    const char* expected;
  } cases[] = {{"png", "png"}, {".png", "png"}, {"*.png", "png"}, {" json ", "json"}, {"*.*", ""}, {"", ""}, {"*", ""}};
  for (const auto& c : cases) EXPECT_EQ(NormalizeDefaultExtension(c.given), c.expected) << c.given;
}

// The hook is global, so TearDown clears it and later dialogs are real.
class FileDialogTest : public ::testing::Test {
 protected:
  void TearDown() override { SetFileDialogHook({}); }
};

TEST_F(FileDialogTest, TheHookAnswersWithTheRequestAndItsNameFilters) {
  FileDialogRequest seen;
  std::vector<std::string> seenFilters;
  std::string answer;
  // The hook gets the request and its filters already converted. Its return is the chosen path,
  // and an empty path means cancelled.
  SetFileDialogHook([&](const FileDialogRequest& request, const std::vector<std::string>& filters) {
    seen = request;
    seenFilters = filters;
    return answer;
  });
  FileDialogRequest request;
  request.title = "Export";
  request.filter = "Profile Files(*.json)|*.json;||";
  request.defaultExtension = "json";
  request.initialFolder = "/tmp";
  request.initialName = "profile";

  const struct {
    bool save;
    const char* answer;
    const char* result;
  } cases[] = {
      {true, "/tmp/x/profile", "/tmp/x/profile.json"},  // saved names get the default extension
      {true, "/tmp/x/p.JSON", "/tmp/x/p.JSON"},
      {false, "/tmp/x/profile", "/tmp/x/profile"},     // opened files are taken as they are
      {true, "", ""},                                 // cancelled
      {false, "", ""},
  };
  for (const auto& c : cases) {
    answer = c.answer;
    // Save adds ".json" only when the answer has no extension; "p.JSON" is kept, so the check
    // ignores case. Open returns the answer as given, and an empty answer stays empty either way.
    const std::string result = c.save ? SaveFileDialog(nullptr, request) : OpenFileDialog(nullptr, request);
    EXPECT_EQ(result, c.result) << c.answer;
    // The kind is set by which function was called; the title and initial folder pass through
    // unchanged.
    EXPECT_EQ(seen.kind, c.save ? FileDialogRequest::Kind::kSave : FileDialogRequest::Kind::kOpen);
    EXPECT_EQ(seen.title, "Export");
    EXPECT_EQ(seen.initialFolder, "/tmp");
    // The hook receives the converted filter on every call.
    EXPECT_EQ(seenFilters, std::vector<std::string>{"Profile Files (*.json)"});
  }
}

TEST_F(FileDialogTest, TheRealDialogRunsOffscreenAndCancelGivesNothing) {
  QStringList filters;
  bool sawDialog = false;
  QTimer poll;
  // Polls for the real QFileDialog as the active modal widget, reads its name filters, then
  // rejects it.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    poll.stop();
    sawDialog = true;
    filters = dialog->nameFilters();
    dialog->reject();
  });
  poll.start(1);
  QTimer guard;
  guard.setSingleShot(true);
  // Closes any modal still up after 10 s, so a failing run ends instead of hanging.
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  guard.start(10000);
  FileDialogRequest request;
  request.filter = "(*.png) | *.png |(*.*)|*.*||";
  request.defaultExtension = "png";
  request.initialName = "*.png";
  // Rejecting the dialog gives an empty path.
  EXPECT_EQ(OpenFileDialog(nullptr, request), "");
  EXPECT_TRUE(sawDialog);
  // The real dialog shows the filters converted exactly as in the conversion test.
  EXPECT_EQ(filters, QStringList({"*.png (*.png)", "*.* (*)"}));
}

}  // namespace
}  // namespace ririr
