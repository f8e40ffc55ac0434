// The settings window: the language list and choice, the update rows and the
// page state from the source's answers, download addresses opened only on a
// click and only when they are web addresses, and the source stopped within
// its bound however the window closes.
#include <gtest/gtest.h>

#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/spin_until.h"
#include "support/text_file.h"
#include "ui/combo.h"
#include "ui/list.h"
#include "windows/update_rows.h"
#include "windows_fixture.h"

namespace ririr {
namespace {

using windows_tests::Answer;
using windows_tests::Drain;
using windows_tests::ModelRow;

// Indexes passed to ModelRow to pick the mouse, keyboard and program entries.
constexpr size_t kMouseRow = 0;
constexpr size_t kKeyboardRow = 1;
constexpr size_t kProgramRow = 3;

class SetWndTest : public windows_tests::WindowsFixture {
 protected:
  // The mouse (V0105), the keyboard (V0104) and the program (1.0).
  static std::vector<UpdateModelEntry> ThreeRows() {
    // The program's version 10 is shown as "1.0".
    return {ModelRow(kMouseRow, 0x0105), ModelRow(kKeyboardRow, 0x0104), ModelRow(kProgramRow, 10)};
  }

  // A missing row or child gives "<missing name>", so a failed check names what was absent instead
  // of dereferencing null.
  static std::string Part(const CSetWnd& window, int row, const char* name) {
    CControlUI* control = window.RowControl(row);
    CControlUI* part = control != nullptr ? CPaintManagerUI::FindSubControlByName(control, name) : nullptr;
    return part != nullptr ? part->GetText() : std::string("<missing ") + name + ">";
  }
  // Null when the row or its download button is missing.
  static CControlUI* Download(const CSetWnd& window, int row) {
    CControlUI* control = window.RowControl(row);
    return control != nullptr ? CPaintManagerUI::FindSubControlByName(control, "update_download_btn") : nullptr;
  }
};

// --------------------------------------------------------------- language

TEST_F(SetWndTest, ListsTheLanguagesWithTheCurrentOneSelected) {
  // Runs for each of the two language indexes; the combo's selection must follow
  // options.languageIndex.
  for (const int current : {0, 1}) {
    SCOPED_TRACE(current);
    auto options = Options(ThreeRows());
    options.languageIndex = current;
    auto window = Open(std::move(options));
    auto* combo = window->FindControlAs<CComboUI>("Language_combox_info");
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(combo->GetItemAt(0)->GetText(), "English");
    EXPECT_EQ(combo->GetItemAt(1)->GetText(), "简体中文");
    EXPECT_EQ(combo->GetCurSel(), current);
    EXPECT_TRUE(combo->IsEnabled());
    // Filling the list chooses nothing.
    EXPECT_EQ(CountSent(kWmLanguageChanged), 0u);
  }
}

TEST_F(SetWndTest, ChoosingALanguageSendsItsIndexToTheMainWindow) {
  auto window = Open(Options(ThreeRows()));
  auto* combo = window->FindControlAs<CComboUI>("Language_combox_info");
  ASSERT_NE(combo, nullptr);
  // Selecting index 1 sends one kWmLanguageChanged carrying 1 in wParam, and the window records
  // the new index.
  ASSERT_TRUE(combo->SelectItem(1, false, true));
  ASSERT_EQ(CountSent(kWmLanguageChanged), 1u);
  EXPECT_EQ(sent_.back().wParam, 1u);
  EXPECT_EQ(window->LanguageIndex(), 1);
  // Choosing the selected entry again is no choice.
  combo->SelectItem(1, false, true);
  EXPECT_EQ(CountSent(kWmLanguageChanged), 1u);
  // Switching back to 0 sends another message, this time with wParam 0.
  ASSERT_TRUE(combo->SelectItem(0, false, true));
  EXPECT_EQ(sent_.back().wParam, 0u);
  EXPECT_EQ(window->LanguageIndex(), 0);
}

TEST_F(SetWndTest, WithoutALanguageListThereIsNothingToChoose) {
  // An empty file, text that is not JSON, and JSON whose Language entry is a number: each leaves
  // the combo empty and disabled.
  for (const char* content : {"", "not json", "{\"Language\": 5}"}) {
    SCOPED_TRACE(content);
    // Written into the test folder and passed to the window in place of the skin's config.
    const std::string config = folder_.Path() + "Language.config";
    testing::WriteText(config, content);
    auto options = Options(ThreeRows());
    options.languageConfig = config;
    auto window = Open(std::move(options));
    auto* combo = window->FindControlAs<CComboUI>("Language_combox_info");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCount(), 0);
    EXPECT_FALSE(combo->IsEnabled());
  }
}

TEST_F(SetWndTest, ComposedTextsFollowTheLanguage) {
  // All three rows are finished and kSame, so the page opens as up to date.
  source_->progress = {{Answer("MS", "V0105", "V0105", UpdateRowStatus::kSame),
                        Answer("KB", "V0104", "V0104", UpdateRowStatus::kSame),
                        Answer("AP", "1.0", "1.0", UpdateRowStatus::kSame)},
                       true};
  auto window = Open(Options(ThreeRows()));
  ASSERT_EQ(window->PageState(), UpdatePageState::kUpToDate);
  // The expected status line uses TodayCheckDate, so it does not depend on the day the test runs.
  const std::string date = TodayCheckDate();
  EXPECT_EQ(TextOf(*window, "Update_Status_text"), "Everything is up to date. Last checked: " + date);
  EXPECT_EQ(TextOf(*window, "setwnd_title"), "Settings");
  EXPECT_EQ(Part(*window, 0, "update_name_text"), "Mouse");
  EXPECT_EQ(Part(*window, 0, "update_status_text"), "Up to date");

  // Index 1 rebuilds the status line, the title and the row texts; the date itself stays the same.
  SwitchLanguage(1, *window);
  EXPECT_EQ(TextOf(*window, "Update_Status_text"), "已是最新版本。上次检查： " + date);
  EXPECT_EQ(TextOf(*window, "setwnd_title"), "设置");
  EXPECT_EQ(Part(*window, 0, "update_name_text"), "鼠标");
  EXPECT_EQ(Part(*window, 0, "update_status_text"), "已是最新版本");
  // Versions and language names are no language texts.
  EXPECT_EQ(Part(*window, 0, "OldRev"), "V0105");
  EXPECT_EQ(window->FindControlAs<CComboUI>("Language_combox_info")->GetItemAt(0)->GetText(), "English");
}

// --------------------------------------------------------------- update rows

TEST_F(SetWndTest, RowsShowTheSourcesAnswers) {
  source_->progress = {{Answer("MS", "V0105", "V0106", UpdateRowStatus::kNewer, "https://example.org/ms.zip"),
                        Answer("KB", "V0104", "V0104", UpdateRowStatus::kSame),
                        Answer("AP", "1.0", "", UpdateRowStatus::kNoServer)},
                       true};
  auto window = Open(Options(ThreeRows()));
  // The window starts the source once with its three rows in order: the first carries 0x0105, and
  // the third carries kind2 "AP".
  ASSERT_EQ(source_->starts.size(), 1u);
  ASSERT_EQ(source_->starts[0].size(), 3u);
  EXPECT_EQ(source_->starts[0][0].version, 0x0105);
  EXPECT_EQ(source_->starts[0][2].kind2, "AP");
  ASSERT_EQ(window->Rows().size(), 3u);

  struct Expected {
    const char* name;
    const char* installed;
    const char* offered;
    const char* status;
    bool download;
  };
  // Only the kNewer row shows a download link. The kSame row shows no offered version, and
  // kNoServer shows the unreachable text.
  const Expected expected[] = {
      {"Mouse", "V0105", "V0106", "Newer version available", true},
      {"Keyboard", "V0104", "", "Up to date", false},
      {"Ririr ezudoror", "1.0", "", "Update server not reachable", false},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Expected& e = expected[i];
    EXPECT_EQ(Part(*window, i, "update_name_text"), e.name);
    EXPECT_EQ(Part(*window, i, "OldRev"), e.installed);
    EXPECT_EQ(Part(*window, i, "updateRev"), e.offered);
    EXPECT_EQ(Part(*window, i, "update_status_text"), e.status);
    ASSERT_NE(Download(*window, i), nullptr);
    EXPECT_EQ(Download(*window, i)->IsVisible(), e.download);
  }
  // The button's text is the address itself.
  EXPECT_EQ(Download(*window, 0)->GetText(), "https://example.org/ms.zip");
  // One newer row makes the whole page kUpdateAvailable. Once the check has finished, the ring is
  // hidden and the status image shown.
  EXPECT_EQ(window->PageState(), UpdatePageState::kUpdateAvailable);
  EXPECT_EQ(TextOf(*window, "Update_Status_text"), "An update is available: download it from the address shown.");
  EXPECT_FALSE(window->FindControl("update_status_ring")->IsVisible());
  EXPECT_TRUE(window->FindControl("update_status_image")->IsVisible());
  // An update is offered: the settings button keeps its mark.
  Drain();
  // Drain first, so a posted clear would already have arrived.
  EXPECT_EQ(CountSent(kWmClearUpdateBadge), 0u);
  // Nothing is opened without a click.
  EXPECT_TRUE(opened_.empty());
}

TEST_F(SetWndTest, ThePageStateAndTheCheckDateFollowTheAnswers) {
  struct Case {
    const char* what;
    std::vector<UpdateRowStatus> statuses;
    UpdatePageState state;
    bool dated;  // the check counts as one: the date is written and shown
  };
  const Case cases[] = {
      {"all the same", {UpdateRowStatus::kSame, UpdateRowStatus::kSame, UpdateRowStatus::kSame},
       UpdatePageState::kUpToDate, true},
      {"one newer", {UpdateRowStatus::kSame, UpdateRowStatus::kNewer, UpdateRowStatus::kNoServer},
       UpdatePageState::kUpdateAvailable, true},
      {"some unreachable", {UpdateRowStatus::kNoServer, UpdateRowStatus::kSame, UpdateRowStatus::kNoInformation},
       UpdatePageState::kUpToDate, true},
      {"nothing reachable", {UpdateRowStatus::kNoServer, UpdateRowStatus::kNoServer, UpdateRowStatus::kNoServer},
       UpdatePageState::kNoInformation, false},
      {"nothing usable", {UpdateRowStatus::kNoInformation, UpdateRowStatus::kNoInformation,
                          UpdateRowStatus::kNotConfigured},
       UpdatePageState::kNoInformation, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh fake source and an empty sent list for each case, so the counts start from zero.
    source_ = std::make_shared<windows_tests::FakeSourceState>();
    sent_.clear();
    const std::string dateFile = folder_.Path() + std::string(kUpdateDateFileName);
    // The date file is removed so that only this case's check can write it.
    std::remove(dateFile.c_str());
    source_->progress.finished = true;
    // Each status becomes one row's answer. The progress is already finished, so Open reads
    // everything at once.
    for (const UpdateRowStatus status : c.statuses) source_->progress.rows.push_back(Answer("", "", "V9", status));
    auto window = Open(Options(ThreeRows()));
    EXPECT_FALSE(window->IsChecking());
    EXPECT_EQ(window->PageState(), c.state);
    // The date is written when at least one row got a real answer (same or newer). "Some
    // unreachable" still counts, while all kNoServer, or only kNoInformation and kNotConfigured,
    // do not.
    EXPECT_EQ(ReadCheckDateFile(dateFile), c.dated ? TodayCheckDate() : "");
    const std::string shown = TextOf(*window, "Update_Status_text");
    // The status line shows the date only in the up-to-date state, even though "one newer" also
    // writes the file.
    EXPECT_EQ(shown.find(TodayCheckDate()) != std::string::npos, c.state == UpdatePageState::kUpToDate);
    Drain();
    // The badge is cleared once, and only when the page is up to date.
    EXPECT_EQ(CountSent(kWmClearUpdateBadge), c.state == UpdatePageState::kUpToDate ? 1u : 0u);
    // The source ended with the check.
    EXPECT_EQ(source_->stopBounds, std::vector<int>{CSetWnd::kStopBoundMs});
  }
}

TEST_F(SetWndTest, RowsWaitForTheirAnswersAndAreReadWhenTheSourceSaysSo) {
  auto window = Open(Options(ThreeRows()));
  // Nothing answered yet: every row checking, the ring turning, "check
  // again" not offered.
  ASSERT_TRUE(window->IsChecking());
  EXPECT_EQ(window->PageState(), UpdatePageState::kChecking);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Part(*window, i, "update_status_text"), "Checking…") << i;
  EXPECT_EQ(TextOf(*window, "Update_Status_text"), "Looking for updates…");
  EXPECT_TRUE(window->FindControl("update_status_ring")->IsVisible());
  EXPECT_FALSE(window->FindControl("update_check_btn")->IsEnabled());
  // The window gave the source a change callback at Start, and the fake keeps it in changed.
  ASSERT_TRUE(source_->changed);

  // Nobody reads the source until it says something changed; it says so
  // from its worker.
  const int polls = source_->polls;
  Drain();
  EXPECT_EQ(source_->polls, polls);
  // One answer and not finished: only row 0 may change, and the others stay checking.
  source_->progress = {{Answer("MS", "V0105", "V0105", UpdateRowStatus::kSame)}, false};
  // Calls changed from another thread and joins it. The window must carry the wake to the UI
  // thread, where the next Drain performs exactly one poll.
  std::thread([changed = source_->changed] { changed(); }).join();
  Drain();
  EXPECT_EQ(source_->polls, polls + 1);
  EXPECT_EQ(Part(*window, 0, "update_status_text"), "Up to date");
  EXPECT_EQ(Part(*window, 1, "update_status_text"), "Checking…");
  EXPECT_TRUE(window->IsChecking());

  source_->progress = {{Answer("MS", "V0105", "V0105", UpdateRowStatus::kSame),
                        Answer("KB", "V0104", "V0105", UpdateRowStatus::kNewer, "http://example.org/kb")},
                       true};
  // This time changed is called on this thread; SpinUntil runs the loop until the check has ended.
  source_->changed();
  ASSERT_TRUE(testing::SpinUntil([&] { return !window->IsChecking(); }));
  EXPECT_EQ(Part(*window, 1, "update_status_text"), "Newer version available");
  // The source finished with two answers for three rows: the third was not
  // checked, which is said, not taken for "up to date".
  EXPECT_EQ(window->Rows()[2].status, UpdateRowStatus::kNoInformation);
  EXPECT_EQ(Part(*window, 2, "update_status_text"), "No usable answer");
  EXPECT_EQ(window->PageState(), UpdatePageState::kUpdateAvailable);
  // "Check again" is enabled once the check is over.
  EXPECT_TRUE(window->FindControl("update_check_btn")->IsEnabled());
}

TEST_F(SetWndTest, WithoutAServiceEveryRowSaysSo) {
  auto options = Options(ThreeRows());
  // With no source at all, nothing is checked and every row shows the not-configured text. The
  // installed versions are still shown, the page is kNoInformation, and no date is written.
  options.updateSource = nullptr;
  auto window = Open(std::move(options));
  EXPECT_FALSE(window->IsChecking());
  ASSERT_EQ(window->Rows().size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Part(*window, i, "update_status_text"), "No update service set up") << i;
  EXPECT_EQ(Part(*window, 0, "OldRev"), "V0105");
  EXPECT_EQ(Part(*window, 2, "OldRev"), "1.0");
  EXPECT_EQ(window->PageState(), UpdatePageState::kNoInformation);
  EXPECT_EQ(ReadCheckDateFile(folder_.Path() + std::string(kUpdateDateFileName)), "");
}

TEST_F(SetWndTest, NoRowsMeansNobodyIsAsked) {
  // With no rows the source is never started, and the page says no information could be obtained.
  auto window = Open(Options({}));
  EXPECT_TRUE(source_->starts.empty());
  EXPECT_FALSE(window->IsChecking());
  EXPECT_EQ(window->PageState(), UpdatePageState::kNoInformation);
  EXPECT_EQ(TextOf(*window, "Update_Status_text"), "No update information could be obtained.");
}

TEST_F(SetWndTest, CheckAgainAsksAnewWithEveryRowCheckingUntilAnswered) {
  // The first check's only answer is kNoServer, so the page starts as kNoInformation.
  source_->progress = {{Answer("MS", "V0105", "", UpdateRowStatus::kNoServer)}, true};
  auto window = Open(Options({ModelRow(kMouseRow, 0x0105)}));
  ASSERT_EQ(window->PageState(), UpdatePageState::kNoInformation);
  ASSERT_EQ(source_->starts.size(), 1u);

  source_->progress = {};  // the second check has no answer yet
  // Starts a second check with the same single row, which shows as checking again.
  Click(*window, "update_check_btn");
  ASSERT_EQ(source_->starts.size(), 2u);
  EXPECT_EQ(source_->starts[1].size(), 1u);
  EXPECT_TRUE(window->IsChecking());
  EXPECT_EQ(Part(*window, 0, "update_status_text"), "Checking…");
  // While it runs, the button does nothing.
  Click(*window, "update_check_btn");
  // A click during a running check starts nothing, and ChecksStarted counts 2.
  EXPECT_EQ(source_->starts.size(), 2u);
  EXPECT_EQ(window->ChecksStarted(), 2);

  source_->progress = {{Answer("MS", "V0105", "V0105", UpdateRowStatus::kSame)}, true};
  // The finished answer arrives, and Drain runs the poll that moves the page to up to date.
  source_->changed();
  Drain();
  EXPECT_EQ(Part(*window, 0, "update_status_text"), "Up to date");
  EXPECT_EQ(window->PageState(), UpdatePageState::kUpToDate);
}

// --------------------------------------------------------------- download addresses

TEST_F(SetWndTest, OnlyWebAddressesAreShownAndOnlyOnAClickAreTheyOpened) {
  struct Case {
    const char* url;
    bool web;
  };
  // Only http or https, in any case, with a host and no space or line break, counts as a web
  // address.
  const Case cases[] = {
      {"https://example.org/fw/ms_0106.zip", true},
      {"http://example.org/kb", true},
      {"HTTPS://Example.org/X", true},
      {"ftp://example.org/ms.zip", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https:///path", false},
      {"https://example.org/a b", false},
      {"https://example.org/\nrm", false},
      {"/usr/bin/true", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    opened_.clear();
    // A fresh fake source for each case, so every window gets only this case's address.
    source_ = std::make_shared<windows_tests::FakeSourceState>();
    source_->progress = {{Answer("MS", "V0105", "V0106", UpdateRowStatus::kNewer, c.url)}, true};
    auto window = Open(Options({ModelRow(kMouseRow, 0x0105)}));
    CControlUI* link = Download(*window, 0);
    ASSERT_NE(link, nullptr);
    // The link is shown only for a web address, and nothing is opened before a click.
    EXPECT_EQ(link->IsVisible(), c.web);
    EXPECT_TRUE(opened_.empty());
    // A click on the link (even one the window does not show).
    auto* button = qobject_cast<CButtonUI*>(link);
    ASSERT_NE(button, nullptr);
    // Activates the button directly even when it is hidden. The window itself must refuse a
    // non-web address, not just hide it.
    button->Activate();
    if (c.web) {
      // The opener receives the address exactly as given, once.
      EXPECT_EQ(opened_, std::vector<std::string>{c.url});
    } else {
      EXPECT_TRUE(opened_.empty());
    }
  }
}

TEST_F(SetWndTest, ARowWithoutANewerVersionOpensNothing) {
  source_->progress = {{Answer("MS", "V0105", "V0105", UpdateRowStatus::kSame, "https://example.org/ms"),
                        Answer("KB", "V0104", "", UpdateRowStatus::kNoServer, "https://example.org/kb")},
                       true};
  auto window = Open(Options({ModelRow(kMouseRow, 0x0105), ModelRow(kKeyboardRow, 0x0104)}));
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(Download(*window, i)->IsVisible()) << i;
    // OpenDownload refuses rows that are not kNewer even when they carry an https address. It also
    // refuses indexes outside 0..1, such as -1 and 2.
    EXPECT_FALSE(window->OpenDownload(i)) << i;
  }
  EXPECT_FALSE(window->OpenDownload(-1));
  EXPECT_FALSE(window->OpenDownload(2));
  EXPECT_TRUE(opened_.empty());
}

// --------------------------------------------------------------- closing

TEST_F(SetWndTest, EveryWayOfClosingStopsARunningCheckWithinItsBound) {
  struct Case {
    const char* how;
    std::function<void(CSetWnd&)> close;
  };
  // Four ways to close: the close button, the later button, a posted close message run by Drain,
  // and the window manager's close.
  const Case cases[] = {
      {"the close button", [](CSetWnd& w) { Click(w, "closebtn"); }},
      {"the later button", [](CSetWnd& w) { Click(w, "laterbtn"); }},
      {"a close message", [](CSetWnd& w) {
         PostMessage(w.GetHandle(), kWmClose, 0, 0);
         Drain();
       }},
      {"the window manager", [](CSetWnd& w) { w.close(); }},
  };
  // Each way runs twice, with the fake's Stop reporting success and then failure. Either way the
  // window stops the source once with kStopBoundMs and stops checking.
  for (const bool stopsInTime : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.how << (stopsInTime ? "" : ", the source does not stop in time"));
      source_ = std::make_shared<windows_tests::FakeSourceState>();
      source_->stopResult = stopsInTime;
      auto window = Open(Options(ThreeRows()));
      // Shown as an ordinary window, so every close path acts on a visible one.
      window->ShowWindow(true, false);
      ASSERT_TRUE(window->IsChecking());
      ASSERT_TRUE(source_->stopBounds.empty());
      c.close(*window);
      EXPECT_FALSE(window->isVisible());
      EXPECT_FALSE(window->IsChecking());
      EXPECT_EQ(source_->stopBounds, std::vector<int>{CSetWnd::kStopBoundMs});
      // Gone, the window stops nothing twice, and a late word from a worker
      // that did not end in time reaches nobody.
      window.reset();
      // Destroying the window after it has closed does not call Stop again.
      EXPECT_EQ(source_->stopBounds.size(), 1u);
      // Calls the kept callback after the window is gone, and Drain runs anything it queued.
      source_->changed();
      Drain();
    }
  }
}

TEST_F(SetWndTest, AWindowDestroyedWhileCheckingStopsTheSource) {
  {
    auto window = Open(Options(ThreeRows()));
    ASSERT_TRUE(window->IsChecking());
  }
  // Destroying a window that is still checking, without any close, stops the source once with the
  // bound.
  EXPECT_EQ(source_->stopBounds, std::vector<int>{CSetWnd::kStopBoundMs});
}

TEST_F(SetWndTest, TheCloseButtonEndsTheModalLoop) {
  auto window = Open(Options(ThreeRows()));
  // Clicks closebtn once ShowModal's loop is running. The loop returns 0, and the source has been
  // stopped exactly once.
  QTimer::singleShot(0, [&] { Click(*window, "closebtn"); });
  EXPECT_EQ(window->ShowModal(), 0);
  EXPECT_EQ(source_->stopBounds.size(), 1u);
}

}  // namespace
}  // namespace ririr
