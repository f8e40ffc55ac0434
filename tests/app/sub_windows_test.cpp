// The main window's settings and about windows: opened from the caption's
// settings button (at the top right), the tray menu and the open-settings
// message (centred), one at a time; the update rows and the about window's
// versions come from the connected products; a language chosen in the
// settings window is applied by the main window and every open window's
// texts follow; closing stops the update source.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "support/spin_until.h"
#include "ui/button.h"
#include "ui/combo.h"
#include "ui/popup_menu.h"
#include "ui/window_registry.h"
#include "ui/windows_test_support.h"
#include "windows/about_wnd.h"
#include "windows/set_wnd.h"

namespace ririr {
namespace {

using windows_testing::WhenModal;

// An update source that answers every row at once with the status the test
// chose, and counts its starts and stops.
struct SourceLog {
  // made counts the sources the factory built, one per settings window opened; starts keeps the
  // rows handed to each Start, and stops keeps the bound passed to each Stop.
  int made = 0;
  std::vector<std::vector<UpdateModelEntry>> starts;
  std::vector<int> stops;
  // answer is the status given to every row in Poll; with finish false, Poll reports an unfinished
  // check with no rows, so the window stays in its checking state until it is closed.
  UpdateRowStatus answer = UpdateRowStatus::kSame;
  bool finish = true;
};

// Ignores the change callback, so the settings window only learns progress by calling Poll.
class ScriptedSource : public IUpdateSource {
 public:
  explicit ScriptedSource(std::shared_ptr<SourceLog> log) : log_(std::move(log)) {}
  bool Start(const std::vector<UpdateModelEntry>& rows, UpdateChanged /*changed*/) override {
    log_->starts.push_back(rows);
    // Remembers the row count so that Poll answers with exactly one row for each entry it was
    // started with.
    rows_ = rows.size();
    return true;
  }
  UpdateProgress Poll() override {
    UpdateProgress progress;
    progress.finished = log_->finish;
    // Every string in the row info is empty and only the status is set: three started rows and
    // answer kSame give three kSame rows.
    if (log_->finish) progress.rows.assign(rows_, UpdateRowInfo{"", "", "", log_->answer, ""});
    return progress;
  }
  // Records the bound it is given; the closing test compares each recorded bound with
  // CSetWnd::kStopBoundMs.
  bool Stop(int boundMs) override {
    log_->stops.push_back(boundMs);
    return true;
  }

 private:
  std::shared_ptr<SourceLog> log_;
  size_t rows_ = 0;
};

class SubWindowsTest : public testing::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    // The lambda captures a copy of the shared_ptr, so each source it builds writes into the
    // fixture's log.
    options_.updateSource = [log = log_]() -> std::unique_ptr<IUpdateSource> {
      ++log->made;
      return std::make_unique<ScriptedSource>(log);
    };
    // The replacement does nothing and reports false, so no link a window opens leaves the test.
    options_.openUrl = [](std::string_view) { return false; };
  }

  // The ASSERT inside this void helper only returns from the helper, so a missing control fails
  // the test while the caller keeps running.
  static void Click(WindowImplBase& window, const char* name) {
    auto* button = window.FindControlAs<CButtonUI>(name);
    ASSERT_NE(button, nullptr) << name;
    button->Activate();
  }
  // The record names the menu item and is moved into the posted command; it is delivered later by
  // the event loop, which is why callers spin or process events before checking the result.
  static void MenuCommand(CMainWnd& window, const char* item) {
    auto record = std::make_unique<MenuCommandRecord>();
    record->name = item;
    ASSERT_TRUE(PostMenuCommand(window.GetHandle(), std::move(record)));
  }
  // Counts the live windows whose class name matches, so a test can prove that repeated open
  // requests did not create a second window.
  static size_t WindowsOfClass(const char* className) {
    size_t n = 0;
    for (WindowImplBase* window : AllWindows()) n += window->GetWindowClassName() == className ? 1 : 0;
    return n;
  }
  // Runs `open` and, once the modal window of `className` is up, `action`
  // on it; the action closes it. True when the action ran.
  static bool WithModal(const char* className, const std::function<void()>& open,
                        const std::function<void(WindowImplBase&)>& action) {
    // The watcher is built before `open` runs, so the action is already registered when the posted
    // request brings the window up.
    WhenModal modal(className, action);
    open();
    // A posted request opens the window from the event loop, once the loop
    // gets to it (late on a busy machine).
    testing::SpinUntil([&] { return modal.Ran(); }, 5000);
    // Ran is read again after the 5000 ms spin, so a window that never appeared gives false and
    // the caller's ASSERT fails.
    return modal.Ran();
  }

  // Shared by the fixture and every ScriptedSource the factory makes, so the counts outlive each
  // source when its settings window closes.
  std::shared_ptr<SourceLog> log_ = std::make_shared<SourceLog>();
};

TEST_F(SubWindowsTest, TheSettingsButtonIsShown) {
  auto window = Open();
  // The settings button must exist and be visible before the other tests can click it.
  CControlUI* button = window->FindControl("setbtn");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->IsVisible());
  // So is the skin frame's, beside it.
  EXPECT_TRUE(window->FindControl("skinbtn")->IsVisible());
}

TEST_F(SubWindowsTest, EachWayOpensOneSettingsWindowWhereItShould) {
  struct Case {
    const char* how;
    std::function<void(CMainWnd&)> open;
    // centred is true for the tray menu and the message, which place the window at the screen's
    // centre; the button places it against the main window's top right.
    bool centred;
  };
  const Case cases[] = {
      {"the settings button", [](CMainWnd& w) { Click(w, "setbtn"); }, false},
      {"the tray menu", [](CMainWnd& w) { MenuCommand(w, "setwnd_menu"); }, true},
      {"the open-settings message", [](CMainWnd& w) { PostMessage(w.GetHandle(), kWmOpenSettings, 0, 0); }, true},
  };
  auto window = Open();
  window->ShowAndRaise();
  // Moving the main window to a known spot away from the screen's centre lets the button case tell
  // anchored placement apart from centring.
  window->move(40, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    QRect placed;
    size_t settingsWindows = 0;
    const bool ran = WithModal("SetWnd", [&] { c.open(*window); }, [&](WindowImplBase& settings) {
      placed = settings.geometry();
      // Every other request while it is open does nothing.
      Click(*window, "setbtn");
      MenuCommand(*window, "setwnd_menu");
      PostMessage(window->GetHandle(), kWmOpenSettings, 0, 0);
      // Two passes of the event loop give the posted menu command and message time to be handled
      // before the windows are counted.
      QApplication::processEvents();
      QApplication::processEvents();
      settingsWindows = WindowsOfClass("SetWnd");
      // The open window is the one the main window tracks, it shares the main window's DPI and it
      // is the main window's child.
      EXPECT_EQ(window->SettingsWindow(), &settings);
      EXPECT_EQ(settings.GetDPI(), window->GetDPI());
      EXPECT_EQ(settings.parentWidget(), window.get());
      // Closing from inside the action ends the modal run, so WithModal can return.
      Click(settings, "closebtn");
    });
    ASSERT_TRUE(ran);
    // Counted while the window was open: the three extra requests still left exactly one window.
    EXPECT_EQ(settingsWindows, 1u);
    EXPECT_EQ(window->SettingsWindow(), nullptr);
    EXPECT_EQ(WindowsOfClass("SetWnd"), 0u);
    EXPECT_EQ(placed.size(), QSize(CSetWnd::kWidth, CSetWnd::kHeight));
    if (c.centred) {
      const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
      // A Manhattan distance of at most 2 pixels allows for rounding when the centre falls between
      // pixels.
      EXPECT_LE((placed.center() - centre).manhattanLength(), 2);
    } else {
      const QRect main = window->geometry();
      // The right edge sits 30 px inside the main window's right edge and the top sits 60 px below
      // its top; for example, with the main window at x 40 and width W, the right edge lands at 40
      // + W - 30.
      EXPECT_EQ(placed.x() + placed.width(), main.x() + main.width() - 30);
      EXPECT_EQ(placed.y(), main.y() + 60);
    }
  }
  // Each opening asked a source of its own.
  EXPECT_EQ(log_->made, 3);
}

TEST_F(SubWindowsTest, SubWindowsOpenAtTheMainWindowsScale) {
  auto window = Open();
  // Going to 144 and then back to 96 checks both a larger scale and a return to the base scale.
  for (const int dpi : {144, 96}) {
    SCOPED_TRACE(dpi);
    ASSERT_TRUE(window->SetDPI(dpi));
    QSize settingsSize;
    int settingsDpi = 0;
    ASSERT_TRUE(WithModal("SetWnd", [&] { PostMessage(window->GetHandle(), kWmOpenSettings, 0, 0); },
                          [&](WindowImplBase& settings) {
                            settingsDpi = settings.GetDPI();
                            settingsSize = settings.size();
                            Click(settings, "closebtn");
                          }));
    EXPECT_EQ(settingsDpi, dpi);
    // The size is scaled by dpi/96, with the multiplication done before the integer division: at
    // 144 this gives 1.5 times kWidth by 1.5 times kHeight.
    EXPECT_EQ(settingsSize, QSize(CSetWnd::kWidth * dpi / 96, CSetWnd::kHeight * dpi / 96));
    int aboutDpi = 0;
    ASSERT_TRUE(WithModal("AboutWnd", [&] { MenuCommand(*window, "about_menu"); }, [&](WindowImplBase& about) {
      aboutDpi = about.GetDPI();
      Click(about, "closebtn");
    }));
    EXPECT_EQ(aboutDpi, dpi);
  }
}

TEST_F(SubWindowsTest, TheUpdateRowsAreTheConnectedProductsAndTheProgram) {
  auto window = Open();
  // ScanOnce finds the emulated products first, so the rows include them.
  window->ScanOnce();
  const std::vector<UpdateModelEntry> rows = window->UpdateRowsToCheck();
  // There are three rows: mouse, keyboard and then the program itself, in that order.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].kind2, "MS");
  EXPECT_EQ(rows[0].version, 0x0105);  // the emulated mouse's firmware
  EXPECT_EQ(rows[1].kind2, "KB");
  EXPECT_EQ(rows[1].version, 0x0104);
  EXPECT_EQ(rows[2].kind2, "AP");
  EXPECT_EQ(rows[2].version, 10);  // "1.0"

  std::vector<std::string> installed;
  const bool ran = WithModal("SetWnd", [&] { PostMessage(window->GetHandle(), kWmOpenSettings, 0, 0); },
                             [&](WindowImplBase& settings) {
                               auto& set = static_cast<CSetWnd&>(settings);
                               // Product versions show as V followed by four hex digits, so 0x0105
                               // shows as V0105, while the program's 10 shows as 1.0.
                               for (const UpdateRowInfo& row : set.Rows()) installed.push_back(row.currentVersion);
                               Click(settings, "closebtn");
                             });
  ASSERT_TRUE(ran);
  EXPECT_EQ(installed, (std::vector<std::string>{"V0105", "V0104", "1.0"}));
  // One opening means one Start, handed all three rows.
  ASSERT_EQ(log_->starts.size(), 1u);
  EXPECT_EQ(log_->starts[0].size(), 3u);
}

TEST_F(SubWindowsTest, ClosingTheSettingsWindowOrHidingTheMainWindowStopsTheSource) {
  // With finish false the check never completes, so only a close can end it.
  log_->finish = false;  // the check runs until the window closes
  auto window = Open();
  window->ShowAndRaise();
  const std::function<void(WindowImplBase&)> closes[] = {
      [](WindowImplBase& settings) { Click(settings, "closebtn"); },
      [](WindowImplBase& settings) { Click(settings, "laterbtn"); },
      [&](WindowImplBase&) { Click(*window, "closebtn"); },  // the main window goes to the tray
  };
  int expectedStops = 0;
  for (const auto& close : closes) {
    ASSERT_TRUE(WithModal("SetWnd", [&] { MenuCommand(*window, "setwnd_menu"); }, [&](WindowImplBase& settings) {
      // IsChecking holds because Poll keeps reporting the check as unfinished.
      EXPECT_TRUE(static_cast<CSetWnd&>(settings).IsChecking());
      close(settings);
    }));
    ++expectedStops;
    EXPECT_EQ(window->SettingsWindow(), nullptr);
    // Each closing path adds exactly one Stop, and every Stop gets the same bound, so the vector
    // holds expectedStops copies of kStopBoundMs.
    EXPECT_EQ(log_->stops, std::vector<int>(static_cast<size_t>(expectedStops), CSetWnd::kStopBoundMs));
    // The third path hid the main window to the tray, so it is shown again before the next menu
    // command.
    window->ShowAndRaise();
  }
}

TEST_F(SubWindowsTest, AnUpToDatePageClearsTheSettingsButtonsMark) {
  auto window = Open();
  auto* button = window->FindControlAs<CButtonUI>("setbtn");
  ASSERT_NE(button, nullptr);
  for (const UpdateRowStatus answer : {UpdateRowStatus::kNewer, UpdateRowStatus::kSame}) {
    SCOPED_TRACE(static_cast<int>(answer));
    log_->answer = answer;
    // The mark is set again before each opening, so every pass starts from a marked button.
    button->SetForeImage("common/base1.png");
    ASSERT_TRUE(WithModal("SetWnd", [&] { PostMessage(window->GetHandle(), kWmOpenSettings, 0, 0); },
                          [&](WindowImplBase& settings) {
                            // One event-loop pass lets the source's answer reach the window before
                            // it closes.
                            QApplication::processEvents();
                            Click(settings, "closebtn");
                          }));
    QApplication::processEvents();
    // Only an all-kSame answer clears the mark to an empty image; kNewer leaves common/base1.png
    // in place.
    EXPECT_EQ(button->GetForeImage(), answer == UpdateRowStatus::kSame ? "" : "common/base1.png");
  }
}

TEST_F(SubWindowsTest, ALanguageChosenInTheSettingsWindowReloadsEveryOpenWindow) {
  log_->answer = UpdateRowStatus::kSame;
  auto window = Open();
  window->ShowAndRaise();
  // The test starts from the first language, which is what the combo is checked against.
  ASSERT_EQ(window->LanguageIndex(), 0);
  std::string title;
  std::string state;
  std::string rowStatus;
  std::string mainText;
  const bool ran = WithModal("SetWnd", [&] { MenuCommand(*window, "setwnd_menu"); }, [&](WindowImplBase& settings) {
    auto* combo = settings.FindControlAs<CComboUI>("Language_combox_info");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_EQ(settings.FindControl("setwnd_title")->GetText(), "Settings");
    // The user picks the second language.
    ASSERT_TRUE(combo->SelectItem(1, false, true));
    // The main window's answer arrives through the event loop.
    QApplication::processEvents();
    QApplication::processEvents();
    title = settings.FindControl("setwnd_title")->GetText();
    state = settings.FindControl("Update_Status_text")->GetText();
    auto& set = static_cast<CSetWnd&>(settings);
    // The status label is looked up inside the first row's control; if it is missing the text
    // stays empty and the comparison fails instead of crashing.
    CControlUI* status = CPaintManagerUI::FindSubControlByName(set.RowControl(0), "update_status_text");
    rowStatus = status != nullptr ? status->GetText() : "";
    // This reads a main-window text, showing the main window reloaded as well as the settings
    // window.
    mainText = window->FindControl("control_light_status")->GetText();
    Click(settings, "closebtn");
  });
  ASSERT_TRUE(ran);
  EXPECT_EQ(window->LanguageIndex(), 1);
  EXPECT_EQ(title, "设置");
  // rfind with position 0 tests for a prefix, because the state text goes on past the fixed
  // opening words.
  EXPECT_EQ(state.rfind("已是最新版本。上次检查：", 0), 0u) << state;
  EXPECT_EQ(rowStatus, "已是最新版本");
  EXPECT_EQ(mainText, "控制灯光");
}

TEST_F(SubWindowsTest, TheAboutWindowShowsTheVersionsOnceAtATime) {
  auto window = Open();
  window->ScanOnce();
  std::string version;
  std::vector<std::string> lines;
  size_t aboutWindows = 0;
  const bool ran = WithModal("AboutWnd", [&] { MenuCommand(*window, "about_menu"); }, [&](WindowImplBase& about) {
    // A second about request made while the window is open, which must not open another.
    MenuCommand(*window, "about_menu");
    QApplication::processEvents();
    QApplication::processEvents();
    aboutWindows = WindowsOfClass("AboutWnd");
    EXPECT_EQ(window->AboutWindow(), &about);
    version = about.FindControl("software_ver_label")->GetText();
    // After ScanOnce there is one line per connected product, giving its name and version.
    lines = static_cast<CAboutWnd&>(about).ProductLines();
    Click(about, "closebtn");
  });
  ASSERT_TRUE(ran);
  EXPECT_EQ(aboutWindows, 1u);
  EXPECT_EQ(window->AboutWindow(), nullptr);
  EXPECT_EQ(version, "Version 1.0");
  // The lines hold the same hex-coded versions as the update rows, mouse first.
  EXPECT_EQ(lines, (std::vector<std::string>{"Mouse  V0105", "Keyboard  V0104"}));
}

}  // namespace
}  // namespace ririr
