// The main window's side of the global input hook: the hook switch, the hook
// messages and the game-event lighting with its restore timer, on the
// offscreen platform with emulated products.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <memory>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "backends/hid_backend_select.h"
#include "device_objects/usb_device.h"
#include "emulator/emulator.h"
#include "platform/qt/hook_messages.h"
#include "platform/qt/input_hook.h"
#include "platform/qt/power_events.h"
#include "platform/qt/window_messages.h"
#include "support/spin_until.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace ririr {
namespace {

// Records what CDeviceHook asks of the platform.
class RecordingBackend : public IInputHookBackend {
 public:
  // The mode is logged as its number ("keyboard+1" for single keys, "keyboard+4" for whole-macro
  // recording). The result follows refuseKeyboard, so a refused install leaves keyboard false.
  bool InstallKeyboardHook(HookMode mode, const MessageTargetHandle& /*target*/) override {
    calls.push_back("keyboard+" + std::to_string(static_cast<uint32_t>(mode)));
    keyboard = !refuseKeyboard;
    return keyboard;
  }
  // Removal always succeeds and clears keyboard, which the window-destruction test reads to see
  // that the hook went.
  int RemoveKeyboardHook() override {
    calls.push_back("keyboard-");
    keyboard = false;
    return 1;
  }
  // Mouse hook requests are only logged; they always return 1 and keep no state.
  int InstallMouseHook(const MessageTargetHandle& /*target*/, uint32_t mode) override {
    calls.push_back("mouse+" + std::to_string(mode));
    return 1;
  }
  int UnInstallMouseHook(const MessageTargetHandle& /*target*/) override {
    calls.push_back("mouse-");
    return 1;
  }

  // Every request in order; tests clear it right before the step whose requests they compare.
  std::vector<std::string> calls;
  bool keyboard = false;
  bool refuseKeyboard = false;  // as without an X display
};

constexpr uint32_t kHoldMs = 300;  // the shortened game-light period

class HookDispatchTest : public testing::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    // The game-light hold is shortened to kHoldMs before any test opens the window, so the timing
    // tests take a fraction of a second.
    options_.gameLightHoldMs = kHoldMs;
    // The recorder replaces the platform backend; the previous one is kept so TearDown can put it
    // back.
    previous_ = SetInputHookBackend(&backend_);
  }

  void TearDown() override {
    // The window goes first, while the recorder is still installed, so the hook removal it does on
    // destruction reaches backend_. Clearing the message-box hook afterwards keeps a lambda that
    // captured a test's locals from outliving them.
    window_.reset();
    SetInputHookBackend(previous_);
    SetMessageBoxHook({});
  }

  // The window with the emulated products found and one of them selected.
  CVantiroUSBDevice* OpenWithDevice() {
    window_ = Open();
    window_->ScanOnce();
    // Delivers what the scan queued, so that a device is selected before it is returned.
    QApplication::processEvents();
    return window_->Devices()->CurrentDevice();
  }

  intptr_t Send(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    // Returns the handler's result from the reply's value field; the tests mostly ignore it and
    // check the effects instead.
    return SendMessage(window_->GetHandle(), msg, wParam, lParam).value;
  }

  void Game(HookMessage message, uintptr_t wParam, intptr_t lParam) {
    Send(HookMessageId(message), wParam, lParam);
  }

  // Sets the device's current effect and remembered effect.
  static void SetEffects(CVantiroUSBDevice& device, uint8_t current, uint8_t remembered) {
    LightSettings settings = device.LightEngine().GetSettings();
    settings.mode = current;
    // The remembered effect lives in the high byte of extra16, and the low byte is kept: extra16
    // 0x00AB with remembered 3 becomes 0x03AB.
    settings.extra16 = static_cast<uint16_t>((settings.extra16 & 0xFFu) | (static_cast<unsigned>(remembered) << 8));
    device.LightEngine().SetSettings(settings);
  }
  static uint8_t Current(CVantiroUSBDevice& device) { return device.LightEngine().GetSettings().mode; }
  static uint8_t Remembered(CVantiroUSBDevice& device) {
    return static_cast<uint8_t>(device.LightEngine().GetSettings().extra16 >> 8);
  }

  // Clicks the record button of the device's macro panel; the button, or
  // null when the page has none.
  static CControlUI* StartRecording(CVantiroUSBDevice& device) {
    // The button is looked up within the device's own page; Activate acts as a click, and
    // processEvents runs the work it queued, such as installing the hooks.
    auto* start = qobject_cast<CButtonUI*>(CPaintManagerUI::FindSubControlByName(&device, "macro_btn_starredio"));
    if (start == nullptr) return nullptr;
    start->Activate();
    QApplication::processEvents();
    return start;
  }

  // Runs the event loop until the restore timer has fired or `limitMs` passed.
  void WaitForRestore(int limitMs) {
    // The count is compared with its value on entry, so restores earlier in the same test do not
    // end the wait.
    const int before = window_->HookCounts().gameRestores;
    testing::SpinUntil([&] { return window_->HookCounts().gameRestores != before; }, limitMs);
  }

  // Runs the event loop for `ms` milliseconds.
  static void Run(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  RecordingBackend backend_;
  IInputHookBackend* previous_ = nullptr;
  std::unique_ptr<CMainWnd> window_;
};

TEST_F(HookDispatchTest, KeyHookSwitchInstallsForSingleKeysAndRemoves) {
  OpenWithDevice();
  backend_.calls.clear();
  // A switch value of 1 installs the keyboard hook in single-key mode, then the mouse hook with
  // the same mode; 0 removes both, keyboard first.
  Send(kWmKeyHookSwitch, 1, 0);
  EXPECT_EQ(backend_.calls, (std::vector<std::string>{"keyboard+1", "mouse+1"}));
  EXPECT_TRUE(CDeviceHook::State().keyboardHookInstalled);
  EXPECT_EQ(CDeviceHook::State().mode, HookMode::kSingleKey);
  backend_.calls.clear();
  Send(kWmKeyHookSwitch, 2, 0);  // neither install nor remove
  EXPECT_TRUE(backend_.calls.empty());
  Send(kWmKeyHookSwitch, 0, 0);
  EXPECT_EQ(backend_.calls, (std::vector<std::string>{"keyboard-", "mouse-"}));
  EXPECT_FALSE(CDeviceHook::State().keyboardHookInstalled);
}

TEST_F(HookDispatchTest, TheWindowRemovesItsHookWhenItGoes) {
  OpenWithDevice();
  Send(kWmKeyHookSwitch, 1, 0);
  ASSERT_TRUE(backend_.keyboard);
  window_.reset();
  EXPECT_FALSE(backend_.keyboard);
  EXPECT_FALSE(CDeviceHook::State().keyboardHookInstalled);
}

TEST_F(HookDispatchTest, AKeyCaptureThatCannotStartIsToldInTheMessageBoxOnce) {
  OpenWithDevice();
  std::vector<MessageBoxRequest> told;
  SetMessageBoxHook([&](const MessageBoxRequest& request) {
    told.push_back(request);
    return 1;
  });
  // With the install refused, the switch message leaves no hook; the message box that reports this
  // only appears once the event loop runs.
  backend_.refuseKeyboard = true;
  Send(kWmKeyHookSwitch, 1, 0);
  EXPECT_FALSE(CDeviceHook::State().keyboardHookInstalled);
  // The box waits until the message is handled.
  EXPECT_TRUE(told.empty());
  QApplication::processEvents();
  ASSERT_EQ(told.size(), 1u);
  // The box shows the resolved resource text with the confirm buttons and at the window's scale;
  // the hook returns 1 instead of showing anything.
  EXPECT_EQ(told[0].text, CResourceManager::Instance().Text("message_key_capture_unavailable"));
  EXPECT_NE(told[0].text, "message_key_capture_unavailable");  // a text, not the bare key
  EXPECT_EQ(told[0].buttonSet, kMessageButtonsConfirm);
  EXPECT_EQ(told[0].scale, window_->GetDPI());
  // Once capture works, nothing more is said.
  backend_.refuseKeyboard = false;
  // A later switch that succeeds shows no further box, so the count stays at one.
  Send(kWmKeyHookSwitch, 1, 0);
  QApplication::processEvents();
  EXPECT_TRUE(CDeviceHook::State().keyboardHookInstalled);
  EXPECT_EQ(told.size(), 1u);
}

TEST_F(HookDispatchTest, RecordingMessagesReachOnlyARecordingMacroPanel) {
  CVantiroUSBDevice* device = OpenWithDevice();
  ASSERT_NE(device, nullptr);
  KbdLlHookStruct key;
  key.vkCode = 0x41;
  key.scanCode = 0x1E;
  Send(HookMessageId(HookMessage::kKeySingleKey), kWmKeyDown, reinterpret_cast<intptr_t>(&key));
  // A single-key message counts as one key capture even though no recording runs; the hit-key
  // message below does not add to that count.
  EXPECT_EQ(window_->HookCounts().keyCapture, 1);
  Send(HookMessageId(HookMessage::kKeyHitKey), kWmKeyDown, reinterpret_cast<intptr_t>(&key));
  EXPECT_EQ(window_->HookCounts().keyCapture, 1);
  MouseHookStructEx button;
  // Four keyboard-macro and four mouse-macro messages; while a recording runs each one counts
  // once, so a full round adds 8.
  const auto sendAllEight = [&] {
    for (HookMessage message : {HookMessage::kKeyKbMacro, HookMessage::kKeyKbMacroPrevious,
                                HookMessage::kKeyKbMacroLater, HookMessage::kKeyKbMacroSingle}) {
      Send(HookMessageId(message), kWmKeyUp, reinterpret_cast<intptr_t>(&key));
    }
    for (HookMessage message : {HookMessage::kKeyMsMacro, HookMessage::kKeyMsMacroPrevious,
                                HookMessage::kKeyMsMacroLater, HookMessage::kKeyMsMacroSingle}) {
      Send(HookMessageId(message), kWmLButtonDown, reinterpret_cast<intptr_t>(&button));
    }
  };
  // Nothing records: the messages are dropped.
  sendAllEight();
  EXPECT_EQ(window_->HookCounts().macroRecorder, 0);

  auto* start = qobject_cast<CButtonUI*>(CPaintManagerUI::FindSubControlByName(device, "macro_btn_starredio"));
  auto* stop = qobject_cast<CButtonUI*>(CPaintManagerUI::FindSubControlByName(device, "macro_btn_stopredio"));
  ASSERT_NE(start, nullptr);
  ASSERT_NE(stop, nullptr);
  backend_.calls.clear();
  start->Activate();
  QApplication::processEvents();
  // The whole-macro recording observes keys and buttons.
  EXPECT_EQ(backend_.calls, (std::vector<std::string>{"keyboard+4", "mouse+4"}));
  sendAllEight();
  EXPECT_EQ(window_->HookCounts().macroRecorder, 8);
  // Messages without a handler change nothing.
  Send(HookMessageId(HookMessage::kMouMsMacro), kWmLButtonDown, reinterpret_cast<intptr_t>(&button));
  EXPECT_EQ(window_->HookCounts().macroRecorder, 8);

  backend_.calls.clear();
  stop->Activate();
  QApplication::processEvents();
  EXPECT_EQ(backend_.calls, (std::vector<std::string>{"keyboard-", "mouse-"}));
  EXPECT_FALSE(CDeviceHook::State().keyboardHookInstalled);
  sendAllEight();
  // After stop removed both hooks, the same eight messages are dropped and the count stays 8.
  EXPECT_EQ(window_->HookCounts().macroRecorder, 8);
}

TEST_F(HookDispatchTest, ARecordingEndsWithTheSelectionOfAnotherDeviceAndItsHookGoes) {
  CVantiroUSBDevice* device = OpenWithDevice();
  ASSERT_NE(device, nullptr);
  CControlUI* start = StartRecording(*device);
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(CDeviceHook::State().keyboardHookInstalled);
  ASSERT_EQ(CDeviceHook::State().mode, HookMode::kKbMacro);
  // While recording the selector is locked; another device chosen anyway
  // (the device list itself) ends the recording.
  CControlUI* selector = window_->FindControl("device_select_layout");
  ASSERT_NE(selector, nullptr);
  EXPECT_FALSE(selector->IsEnabled());
  // SelectNext goes around the locked selector, yet the switch still ends the recording, removes
  // its hook, unlocks the selector and shows the record button again.
  window_->Devices()->SelectNext();
  QApplication::processEvents();
  EXPECT_FALSE(CDeviceHook::State().keyboardHookInstalled);
  EXPECT_TRUE(selector->IsEnabled());
  EXPECT_TRUE(start->IsVisible());
}

TEST_F(HookDispatchTest, ARecordingEndsAndItsHookGoesWhenTheDeviceIsUnplugged) {
  CVantiroUSBDevice* device = OpenWithDevice();
  ASSERT_NE(device, nullptr);
  CControlUI* start = StartRecording(*device);
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(CDeviceHook::State().keyboardHookInstalled);
  // The page with the recording panel goes with its device: no key stays
  // swallowed for a panel that is gone.
  std::shared_ptr<emu::Emulator> emulator = InstalledEmulator();
  ASSERT_NE(emulator, nullptr);
  // Unplugging cable 0 is only noticed by the next scan; the hook removal may come through queued
  // events, hence the wait of up to 2 s.
  emulator->PlugCable(0, false);
  window_->ScanOnce();
  testing::SpinUntil([] { return !CDeviceHook::State().keyboardHookInstalled; }, 2000);
  EXPECT_FALSE(CDeviceHook::State().keyboardHookInstalled);
  EXPECT_FALSE(CDeviceHook::State().hookDllActive);
  KbdLlHookStruct key;
  key.scanCode = 0x1E;
  // A late macro message for the vanished panel is not counted.
  Send(HookMessageId(HookMessage::kKeyKbMacro), kWmKeyDown, reinterpret_cast<intptr_t>(&key));
  EXPECT_EQ(window_->HookCounts().macroRecorder, 0);
}

TEST_F(HookDispatchTest, GameEffectStaysUntilTheHoldAfterTheLastMessage) {
  CVantiroUSBDevice* device = OpenWithDevice();
  ASSERT_NE(device, nullptr);
  SetEffects(*device, 3, 0);
  device->CommandChannel().SetLightSynced(true);
  // lParam 0x0107 shows effect 7, remembers the previous effect 3 and marks the light as not
  // synced. The loop then adds kill (8) and death (9), each 150 ms after the one before.
  Game(HookMessage::kGameStart, 0, 0x0107);  // the low byte is the effect
  EXPECT_FALSE(device->CommandChannel().LightSynced());
  EXPECT_EQ(Current(*device), 7);
  EXPECT_EQ(Remembered(*device), 3);
  EXPECT_TRUE(window_->HasTimer(kTimerGameLight));
  // Three messages, each well inside the hold of the one before.
  QElapsedTimer sinceLast;
  uint8_t shown = 7;
  for (HookMessage message : {HookMessage::kGameKill, HookMessage::kGameDeath}) {
    Run(kHoldMs / 2);
    EXPECT_EQ(Current(*device), shown);
    ++shown;
    Game(message, 1, shown);
    sinceLast.start();
    EXPECT_EQ(Current(*device), shown);
  }
  EXPECT_EQ(Remembered(*device), 3);
  // At about 450 ms after the first message the light still shows 9, so each message restarted the
  // 300 ms hold.
  Run(kHoldMs / 2);
  EXPECT_EQ(Current(*device), 9);  // one hold has passed since the first, not since the last
  EXPECT_EQ(window_->HookCounts().gameRestores, 0);
  WaitForRestore(static_cast<int>(kHoldMs) * 4);
  // The restore comes at least one hold after the last message; the 5 ms margin allows for timer
  // granularity. It brings back 3 and leaves the light unsynced.
  EXPECT_GE(sinceLast.elapsed(), static_cast<qint64>(kHoldMs) - 5);
  EXPECT_EQ(window_->HookCounts().gameRestores, 1);
  EXPECT_EQ(Current(*device), 3);
  EXPECT_FALSE(device->CommandChannel().LightSynced());
  EXPECT_FALSE(window_->HasTimer(kTimerGameLight));  // it stops itself
}

TEST_F(HookDispatchTest, VariantThreeOnlyRestartsTheTimer) {
  CVantiroUSBDevice* device = OpenWithDevice();
  ASSERT_NE(device, nullptr);
  SetEffects(*device, 5, 2);
  device->CommandChannel().SetLightSynced(true);
  // Variant 3 with effect 11 changes neither effect nor sync state; it only starts the restore
  // timer.
  Game(HookMessage::kGameEnd, 3, 11);
  EXPECT_EQ(Current(*device), 5);
  EXPECT_EQ(Remembered(*device), 2);
  EXPECT_TRUE(device->CommandChannel().LightSynced());
  EXPECT_TRUE(window_->HasTimer(kTimerGameLight));
  // The timer message itself re-applies the remembered effect.
  Send(kWmTimer, kTimerGameLight, 0);
  EXPECT_EQ(Current(*device), 2);
  EXPECT_FALSE(device->CommandChannel().LightSynced());
  EXPECT_FALSE(window_->HasTimer(kTimerGameLight));
}

TEST_F(HookDispatchTest, VariantZeroRemembersOneForEffectsZeroAndAboveTwenty) {
  CVantiroUSBDevice* device = OpenWithDevice();
  ASSERT_NE(device, nullptr);
  for (uint8_t current : {uint8_t{0}, uint8_t{21}, uint8_t{200}}) {
    SetEffects(*device, current, 9);
    // Variant 0 remembers the current effect only when it lies from 1 to 20, otherwise 1. So 0, 21
    // and 200 all give 1, while 20 stays 20, and the preset 9 is always replaced.
    Game(HookMessage::kGameStart, 0, 4);
    EXPECT_EQ(Remembered(*device), 1) << int{current};
    EXPECT_EQ(Current(*device), 4);
  }
  SetEffects(*device, 20, 9);
  Game(HookMessage::kGameStart, 0, 4);
  EXPECT_EQ(Remembered(*device), 20);
}

TEST_F(HookDispatchTest, VariantsOneAndTwoNeverChangeTheRememberedEffect) {
  CVantiroUSBDevice* device = OpenWithDevice();
  ASSERT_NE(device, nullptr);
  SetEffects(*device, 6, 8);
  // Variants 1 and 2 show the given effect (12, then 0) but keep the remembered 8, which the timer
  // message then restores.
  Game(HookMessage::kGameKill, 1, 12);
  EXPECT_EQ(Current(*device), 12);
  EXPECT_EQ(Remembered(*device), 8);
  Game(HookMessage::kGameDeath, 2, 0);
  EXPECT_EQ(Current(*device), 0);
  EXPECT_EQ(Remembered(*device), 8);
  Send(kWmTimer, kTimerGameLight, 0);
  EXPECT_EQ(Current(*device), 8);
}

TEST_F(HookDispatchTest, NothingHappensWhileTheSystemSleeps) {
  CVantiroUSBDevice* device = OpenWithDevice();
  ASSERT_NE(device, nullptr);
  SetEffects(*device, 5, 2);
  device->CommandChannel().SetLightSynced(true);
  // The suspend broadcast marks the system asleep. Game messages, key and macro messages and the
  // hook switch are then all ignored: no counts, no timer, no hook installed.
  Send(kWmPowerBroadcast, kPbtApmSuspend, 0);
  ASSERT_FALSE(window_->IsSystemAwake());
  Game(HookMessage::kGameStart, 0, 7);
  EXPECT_EQ(Current(*device), 5);
  EXPECT_EQ(Remembered(*device), 2);
  EXPECT_TRUE(device->CommandChannel().LightSynced());
  EXPECT_FALSE(window_->HasTimer(kTimerGameLight));
  KbdLlHookStruct key;
  Send(HookMessageId(HookMessage::kKeySingleKey), kWmKeyDown, reinterpret_cast<intptr_t>(&key));
  Send(HookMessageId(HookMessage::kKeyKbMacro), kWmKeyDown, reinterpret_cast<intptr_t>(&key));
  Send(kWmKeyHookSwitch, 1, 0);
  EXPECT_EQ(window_->HookCounts().keyCapture, 0);
  EXPECT_EQ(window_->HookCounts().macroRecorder, 0);
  EXPECT_EQ(window_->HookCounts().gameMessages, 0);
  EXPECT_FALSE(backend_.keyboard);
  // Awake again, the same message takes effect.
  Send(kWmPowerBroadcast, kPbtApmResumeAutomatic, 0);
  Game(HookMessage::kGameStart, 0, 7);
  EXPECT_EQ(Current(*device), 7);
  EXPECT_EQ(Remembered(*device), 5);
}

}  // namespace
}  // namespace ririr
