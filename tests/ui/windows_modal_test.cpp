// Modal loops and the message box: timers and posted messages keep flowing
// while a box is open, ShowModal returns the close code, button sets and
// results, title and text.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTimer>
#include <vector>

#include "platform/qt/named_messages.h"
#include "platform/qt/window_messages.h"
#include "support/spin_until.h"
#include "ui/language_manager.h"
#include "ui/message_box.h"
#include "windows_test_support.h"

namespace ririr {
namespace {

using windows_testing::ClickCentre;
using windows_testing::FixtureSkin;
using windows_testing::Message;
using windows_testing::RecordingWindow;
using windows_testing::WhenModal;

// A private message number above kWmUser. The tests find it in RecordingWindow::messages with
// CountOf and use its wParam as a payload.
constexpr uint32_t kPing = kWmUser + 0x100;

// Uses the shared fixture. It points the resource manager at the fixture skin before each test and
// clears the text and font providers after each one.
class ModalTest : public windows_testing::WindowsTest {};

// The box's modal loop must keep dispatching events. Only the watcher presses confirm, and only
// after two control-timer ticks and the posted ping have both arrived. If the loop blocked either
// of them, the box would stay open until some other timeout closed it, and seenBoth would stay
// false.
TEST_F(ModalTest, AnOpenMessageBoxKeepsControlTimersAndPostedMessagesRunning) {
  RecordingWindow owner;
  ASSERT_TRUE(owner.Create(nullptr, "owner"));
  int ticks = 0;
  // Counts only timer notifications. Notify still records every notification type in
  // notifications.
  owner.onNotify = [&](TNotifyUI& msg) {
    if (msg.sType == notify::kTimer) ++ticks;
  };
  // Both arrive only through the event loop, which the box's modal loop runs.
  ASSERT_TRUE(owner.FindControl("ticker")->SetTimer(3, 2));
  // Posted before the box opens, so it waits in the queue until the box's modal loop dispatches
  // it.
  ASSERT_TRUE(PostMessage(owner.GetHandle(), kPing, 42, 7));

  bool seenBoth = false;
  // Runs every millisecond from the same event loop the box runs.
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    // Waiting for at least two ticks shows that more than one timer period passed inside the loop,
    // not just a single dispatch.
    if (ticks < 2 || owner.CountOf(kPing) == 0) return;
    // Stopped before the click so the confirm button is pressed only once.
    watcher.stop();
    seenBoth = true;
    // ShowMessageBox returns no handle to its box, so the box is found by its class name among all
    // registered windows.
    for (WindowImplBase* window : AllWindows()) {
      if (window->GetWindowClassName() == "MsgWnd") ClickCentre(window->FindControl("confirm_btn"));
    }
  });
  watcher.start(1);
  // The arguments are an empty title and text, scale 96, text that is not a language key, and the
  // confirm-only set. Pressing confirm answers 1.
  EXPECT_EQ(ShowMessageBox(&owner, "", "", 96, false, kMessageButtonsConfirm), 1);
  EXPECT_TRUE(seenBoth);
  // Exactly one ping: the posted message was delivered once, neither dropped nor repeated.
  ASSERT_EQ(owner.CountOf(kPing), 1u);
  // The ping's wParam and lParam arrive unchanged.
  EXPECT_EQ(owner.messages.front().wParam, 42u);
  EXPECT_EQ(owner.messages.front().lParam, 7);
}

// Each case ends the modal loop a different way. The handler turns kPing into Close(wParam), so
// the first case returns 5, while the posted close message and the window manager's close both
// give 0.
TEST_F(ModalTest, ShowModalReturnsTheCodeGivenToClose) {
  struct Case {
    const char* how;
    std::function<void(RecordingWindow&)> close;
    int expected;
  };
  const Case cases[] = {
      {"Close(5) from a message handler",
       [](RecordingWindow& w) { PostMessage(w.GetHandle(), kPing, 5, 0); }, 5},
      {"a posted close message", [](RecordingWindow& w) { PostMessage(w.GetHandle(), kWmClose, 0, 0); }, 0},
      {"the window manager's close", [](RecordingWindow& w) { w.close(); }, 0},
  };
  for (const Case& c : cases) {
    RecordingWindow window;
    ASSERT_TRUE(window.Create(nullptr, "modal"));
    // Captures window by reference because it calls Close on that window from inside the window's
    // own message handling.
    window.onMessage = [&window](const Message& m, bool& handled) -> intptr_t {
      if (m.msg != kPing) return 0;
      handled = true;
      window.Close(static_cast<int>(m.wParam));
      return 0;
    };
    // Queued with zero delay so it runs only after ShowModal has entered its loop.
    QTimer::singleShot(0, [&] { c.close(window); });
    QTimer guard;
    guard.setSingleShot(true);
    // Bounds a hang. If a case never closes the window, Close(-99) ends the loop after 10 s, and
    // the check fails with -99 instead of hanging.
    QObject::connect(&guard, &QTimer::timeout, [&] { window.Close(-99); });
    guard.start(10000);
    EXPECT_EQ(window.ShowModal(), c.expected) << c.how;
    // Every close path also hides the window.
    EXPECT_FALSE(window.isVisible()) << c.how;
  }
}

TEST_F(ModalTest, MessagesReachTheWindowHandlerAndUnhandledOnesAnswerZero) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, "target"));
  window.onMessage = [](const Message& m, bool& handled) -> intptr_t {
    // Returns 99 without setting handled, to show that an unhandled result is discarded.
    if (m.msg != kPing) return 99;  // not marked handled: the result is dropped
    handled = true;
    return static_cast<intptr_t>(m.wParam) * 2;
  };
  // SendMessage runs the handler synchronously and returns its result in .value: 21 * 2 = 42.
  EXPECT_EQ(SendMessage(window.GetHandle(), kPing, 21, 0).value, 42);
  // kPing + 1 is left unhandled, so the handler's 99 is dropped and the sender gets 0.
  EXPECT_EQ(SendMessage(window.GetHandle(), kPing + 1, 21, 0).value, 0);

  // The handle outlives the window it names; the inner block destroys the window while the handle
  // stays.
  MessageTargetHandle goneHandle;
  {
    RecordingWindow gone;
    ASSERT_TRUE(gone.Create(nullptr, "gone"));
    goneHandle = gone.GetHandle();
    EXPECT_TRUE(goneHandle.IsAlive());
  }
  // After the window is destroyed its handle reports dead, and posting to it fails instead of
  // queueing.
  EXPECT_FALSE(goneHandle.IsAlive());
  EXPECT_FALSE(PostMessage(goneHandle, kPing, 1, 0));
}

TEST_F(ModalTest, ATitledWindowReceivesNamedMessagesAddressedToItsTitle) {
  CNamedMessageBus bus;  // works within the process even without a session bus
  // The name maps to a message number. The window records the delivered message under that number,
  // which is what CountOf checks below.
  const uint32_t named = RegisterNamedMessage("RIRIR_WINDOWS_TEST_MESSAGE");
  MessageTargetHandle handle;
  {
    RecordingWindow window;
    ASSERT_TRUE(window.Create(nullptr, "Ririr windows test"));
    handle = window.GetHandle();
    // The bus looks up a window of this process by its title and returns the same handle the
    // window gives.
    EXPECT_EQ(bus.FindLocalWindow("Ririr windows test"), handle);
    // Addressed by title and message name. Delivery is asynchronous, so the test spins the loop
    // until the window has recorded it.
    ASSERT_TRUE(bus.PostToWindow("Ririr windows test", "RIRIR_WINDOWS_TEST_MESSAGE", 3, 4));
    ASSERT_TRUE(testing::SpinUntil([&] { return window.CountOf(named) == 1; }));

    // Renaming moves the lookup: the old title finds no live window, and the new title finds the
    // same handle.
    window.SetWindowText("Ririr windows test, renamed");
    EXPECT_FALSE(bus.FindLocalWindow("Ririr windows test").IsAlive());
    EXPECT_EQ(bus.FindLocalWindow("Ririr windows test, renamed"), handle);

    {
      // A second window with the same title is created and destroyed inside this block. The lookup
      // afterwards must still give the first window, so neither the newcomer nor its destruction
      // changes the existing entry.
      RecordingWindow sameTitle;
      ASSERT_TRUE(sameTitle.Create(nullptr, "Ririr windows test, renamed"));
    }
    EXPECT_EQ(bus.FindLocalWindow("Ririr windows test, renamed"), handle) << "the first window keeps its title";
  }
  // Once the window is destroyed, its title finds nothing alive.
  EXPECT_FALSE(bus.FindLocalWindow("Ririr windows test, renamed").IsAlive());
}

TEST_F(ModalTest, WindowTimersDeliverTimerMessagesUntilKilled) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, "timers"));
  int fired = 0;
  window.onMessage = [&](const Message& m, bool& handled) -> intptr_t {
    if (m.msg == kWmTimer && m.wParam == 1011) {
      ++fired;
      // Killing the timer inside its own handler lets it fire at most once.
      window.KillTimer(1011);  // stops itself when it fires
      handled = true;
    }
    return 0;
  };
  // Id 1011, period 2, set on the window itself rather than on a control.
  ASSERT_TRUE(window.SetTimer(1011, 2));
  EXPECT_TRUE(window.HasTimer(1011));
  ASSERT_TRUE(testing::SpinUntil([&] { return fired > 0; }));
  // Keeps the loop running for a while with a condition that never holds, giving a stray second
  // firing time to arrive.
  testing::SpinUntil([] { return false; }, 30);
  EXPECT_EQ(fired, 1);
  // HasTimer reflects the KillTimer done in the handler.
  EXPECT_FALSE(window.HasTimer(1011));
}

// --- the message box -----------------------------------------------------------------

struct ButtonCase {
  // kMessageButtonsConfirm, kMessageButtonsConfirmCancel, or some other value, which the layout
  // handles by its own default.
  int buttonSet;
  const char* press;  // the control clicked, or "" to close the window itself
  // 1 for confirm, 0 for each way of refusing in the cases below.
  int expected;
  // Whether cancel_btn must be visible. confirm_btn is expected visible in every case.
  bool cancelShown;
};

// Parameterised over ButtonCase, with the ModalTest fixture setting the skin folder.
class MessageBoxButtons : public ModalTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(MessageBoxButtons, ShowTheSetAndAnswerTheButtonPressed) {
  const ButtonCase c = GetParam();
  bool confirmShown = false;
  bool cancelShown = false;
  // WhenModal calls this once from the event loop as soon as a visible modal "MsgWnd" is up.
  // Visibility is read before clicking, while the box is still open.
  WhenModal driver("MsgWnd", [&](WindowImplBase& box) {
    confirmShown = box.FindControl("confirm_btn")->IsVisible();
    cancelShown = box.FindControl("cancel_btn")->IsVisible();
    // An empty press string closes the window itself, which answers 0 just as cancel does.
    if (*c.press == '\0') box.close();
    else ClickCentre(box.FindControl(c.press));
  });
  EXPECT_EQ(ShowMessageBox(nullptr, "Title", "Text", 96, false, c.buttonSet), c.expected);
  // Checks that the box was really shown; otherwise both visibility flags would just keep their
  // false defaults.
  ASSERT_TRUE(driver.Ran());
  EXPECT_TRUE(confirmShown);
  EXPECT_EQ(cancelShown, c.cancelShown);
}

// The cases are: confirm alone; confirm-cancel answered by confirm, cancel, the close button, and
// closing the window; and the unknown set 7.
INSTANTIATE_TEST_SUITE_P(WindowsMessageBox, MessageBoxButtons,
                         ::testing::Values(ButtonCase{kMessageButtonsConfirm, "confirm_btn", 1, false},
                                           ButtonCase{kMessageButtonsConfirmCancel, "confirm_btn", 1, true},
                                           ButtonCase{kMessageButtonsConfirmCancel, "cancel_btn", 0, true},
                                           ButtonCase{kMessageButtonsConfirmCancel, "closebtn", 0, true},
                                           ButtonCase{kMessageButtonsConfirmCancel, "", 0, true},
                                           // any other set keeps the layout's own: cancel hidden there
                                           ButtonCase{7, "confirm_btn", 1, false}));

TEST_F(ModalTest, TitleAndTextReplaceTheLayoutsOnlyWhenGivenAndKeysAreTranslatedOnRequest) {
  // Loads the English file listed in the fixture skin's Language.config, so the key
  // message_text_22 can be resolved.
  CLanguageManager language(FixtureSkin() + "Language.config");
  ASSERT_TRUE(language.LoadLanguageFile("lan_en.xml"));
  struct Case {
    const char* title;
    const char* text;
    bool isKey;
    const char* shownTitle;
    const char* shownText;
  };
  // Empty title and text keep the layout's own texts. A text marked as a key is translated, and
  // the same string unmarked is shown raw. The title "Careful" is shown as given in both cases.
  const Case cases[] = {
      {"", "", false, "Layout title", "Layout text"},
      {"Careful", "message_text_22", true, "Careful", "Delete this profile?"},
      {"Careful", "message_text_22", false, "Careful", "message_text_22"},
  };
  for (const Case& c : cases) {
    std::string title;
    std::string text;
    // Reads both texts while the box is up, then confirms so that ShowMessageBox returns 1.
    WhenModal driver("MsgWnd", [&](WindowImplBase& box) {
      title = box.FindControl("MessageTitle")->GetText();
      text = box.FindControl("MessageText")->GetText();
      ClickCentre(box.FindControl("confirm_btn"));
    });
    EXPECT_EQ(ShowMessageBox(nullptr, c.title, c.text, 96, c.isKey, kMessageButtonsConfirm), 1);
    EXPECT_EQ(title, c.shownTitle);
    EXPECT_EQ(text, c.shownText);
  }
}

TEST_F(ModalTest, AHookAnswersInsteadOfTheBoxAndSeesTheRequest) {
  std::vector<MessageBoxRequest> seen;
  int answer = 1;
  // With a hook set, ShowMessageBox hands the request to the hook instead of showing a box. The
  // hook's answer 1 gives 1.
  SetMessageBoxHook([&](const MessageBoxRequest& request) {
    seen.push_back(request);
    return answer;
  });
  // Would close any box that did appear; Ran must stay false.
  WhenModal driver("MsgWnd", [&](WindowImplBase& box) { box.close(); });
  EXPECT_EQ(ShowMessageBox(nullptr, "Title", "message_text_4", 144, true, kMessageButtonsConfirmCancel), 1);
  answer = 7;  // anything but 1 is a refusal
  // The hook's 7 becomes 0.
  EXPECT_EQ(ShowMessageBox(nullptr, "", "plain", 100, false, kMessageButtonsConfirm), 0);
  // Clears the global hook so later tests see the real box.
  SetMessageBoxHook({});
  EXPECT_FALSE(driver.Ran());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].title, "Title");
  EXPECT_EQ(seen[0].text, "message_text_4");
  EXPECT_TRUE(seen[0].textIsLanguageKey);
  EXPECT_EQ(seen[0].buttonSet, kMessageButtonsConfirmCancel);
  EXPECT_FALSE(seen[1].textIsLanguageKey);
  EXPECT_EQ(seen[1].buttonSet, kMessageButtonsConfirm);
  // The owner's scale reaches the box; one the skin has no size for gives 96.
  EXPECT_EQ(seen[0].scale, 144);
  // The second request asked for 100. The skin has no size for it, so the request carries 96.
  EXPECT_EQ(seen[1].scale, 96);
}

TEST_F(ModalTest, TheBoxTakesItsOwnersScale) {
  struct Case {
    int scale;
    int shownDpi;
  };
  QSize base;  // the size at 96 dpi, the first case
  // Each case pairs a requested scale with the dpi the box should take; 100 falls back to 96.
  for (const Case c : {Case{96, 96}, Case{144, 144}, Case{192, 192}, Case{100, 96}}) {
    SCOPED_TRACE(c.scale);
    int dpi = 0;
    QSize size;
    WhenModal driver("MsgWnd", [&](WindowImplBase& box) {
      dpi = box.GetDPI();
      size = box.size();
      ClickCentre(box.FindControl("confirm_btn"));
    });
    EXPECT_EQ(ShowMessageBox(nullptr, "", "message_text_4", c.scale, true, kMessageButtonsConfirm), 1);
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(dpi, c.shownDpi);
    // The first case is 96, so base holds the 96-dpi size. Each later size must equal base * dpi /
    // 96: 144 gives 1.5 times base, 192 doubles it, and the 100 case must equal base.
    if (!base.isValid()) base = size;
    EXPECT_EQ(size, base * c.shownDpi / 96);
  }
}

TEST_F(ModalTest, EscapeClosesAModalWindowWithZeroButNotAModelessOne) {
  WhenModal driver("MsgWnd", [&](WindowImplBase& box) {
    // The key press is sent straight to the box widget. The modal box closes and answers 0, as a
    // refusal does.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &escape);
  });
  EXPECT_EQ(ShowMessageBox(nullptr, "", "message_text_4", 96, true, kMessageButtonsConfirmCancel), 0);
  ASSERT_TRUE(driver.Ran());
  RecordingWindow modeless;
  ASSERT_TRUE(modeless.Create(nullptr, "modeless"));
  // Shown with show() instead of ShowModal, so the window is modeless.
  modeless.show();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&modeless, &escape);
  // Escape leaves a modeless window open.
  EXPECT_TRUE(modeless.isVisible());
}

TEST_F(ModalTest, ABoxWhoseLayoutCannotBeBuiltAnswersZeroAtOnce) {
  // The extra argument names a layout file that does not exist. The box cannot be built,
  // ShowMessageBox answers 0, and no WhenModal driver is set up.
  EXPECT_EQ(ShowMessageBox(nullptr, "t", "x", 96, false, kMessageButtonsConfirm, "no_such_layout.xml"), 0);
}

// Built from the caption layout. At window init it calls FollowMaximisedState, and it passes each
// click's sender name to OnCaptionButton.
class CaptionWindow : public RecordingWindow {
 public:
  std::string GetSkinFile() const override { return "XML_CAPTION"; }
  void Notify(TNotifyUI& msg) override {
    if (msg.sType == notify::kWindowInit) FollowMaximisedState();
    // Clicks without a sender are skipped before GetName is called.
    if (msg.sType == notify::kClick && msg.pSender != nullptr) OnCaptionButton(msg.pSender->GetName());
  }
};

TEST_F(ModalTest, TheCaptionButtonsActAndMaximiseAndRestoreTakeTurns) {
  CaptionWindow window;
  ASSERT_TRUE(window.Create(nullptr, "caption"));
  window.show();
  // Lets the show and layout events run, so the controls have geometry before their centres are
  // clicked.
  QApplication::processEvents();
  CControlUI* maximise = window.FindControl("maxbtn");
  CControlUI* restore = window.FindControl("restorebtn");
  ASSERT_NE(maximise, nullptr);
  ASSERT_NE(restore, nullptr);
  // Each click is followed by processEvents so the state change and the button swap take effect
  // before the checks.
  ClickCentre(maximise);
  QApplication::processEvents();
  EXPECT_TRUE(window.isMaximized());
  // Only one of maxbtn and restorebtn is visible at a time, and they swap with the maximised
  // state.
  EXPECT_FALSE(maximise->IsVisible());
  EXPECT_TRUE(restore->IsVisible());
  ClickCentre(restore);
  QApplication::processEvents();
  EXPECT_FALSE(window.isMaximized());
  EXPECT_TRUE(maximise->IsVisible());
  EXPECT_FALSE(restore->IsVisible());
  ClickCentre(window.FindControl("minbtn"));
  QApplication::processEvents();
  EXPECT_TRUE(window.isMinimized());
}

}  // namespace
}  // namespace ririr
