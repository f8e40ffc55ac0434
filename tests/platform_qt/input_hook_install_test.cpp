// CDeviceHook's install and removal steps, seen through a recording backend,
// and the real hooks where no X display is reachable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt/input_hook.h"
#include "platform/qt/window_messages.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace ririr {
namespace {

using testing::LogCapture;
using testing::ScopedEnv;

// Records every call; the keyboard hook's install and removal results are
// chosen by the test.
class CRecordingBackend final : public IInputHookBackend {
 public:
  bool InstallKeyboardHook(HookMode mode, const MessageTargetHandle& target) override {
    calls.push_back("keyboard install " + std::to_string(static_cast<uint32_t>(mode)) + " " + Name(target));
    return keyboardInstallSucceeds;
  }
  int RemoveKeyboardHook() override {
    calls.push_back("keyboard remove");
    return removeResult;
  }
  int InstallMouseHook(const MessageTargetHandle& target, uint32_t mode) override {
    calls.push_back("InstallHook " + Name(target) + " " + std::to_string(mode));
    return 1;
  }
  int UnInstallMouseHook(const MessageTargetHandle& target) override {
    calls.push_back("UnInstallHook " + Name(target));
    return 1;
  }

  std::string Name(const MessageTargetHandle& target) const {
    if (target == first) return "first";
    if (target == second) return "second";
    return "none";
  }

  std::vector<std::string> Take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  bool keyboardInstallSucceeds = true;
  int removeResult = 1;
  MessageTargetHandle first;
  MessageTargetHandle second;
};

class InputHookInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_.first = firstWindow_.Handle();
    backend_.second = secondWindow_.Handle();
    previous_ = SetInputHookBackend(&backend_);
    // Start from nothing installed (the state is shared by the process).
    CDeviceHook().Uninstall();
    backend_.Take();
  }
  void TearDown() override {
    CDeviceHook().Uninstall();
    SetInputHookBackend(previous_);
  }

  using Calls = std::vector<std::string>;
  CMessageTarget firstWindow_;
  CMessageTarget secondWindow_;
  CRecordingBackend backend_;
  IInputHookBackend* previous_ = nullptr;
};

TEST_F(InputHookInstall, UninstallWithNothingInstalledReturnsZeroAndStillRemovesTheMouseHookOnce) {
  CDeviceHook hook;
  EXPECT_EQ(hook.Uninstall(), 0);
  EXPECT_EQ(backend_.Take(), (Calls{"UnInstallHook none"}));
  EXPECT_FALSE(CDeviceHook::State().keyboardHookInstalled);
  EXPECT_FALSE(CDeviceHook::State().hookDllActive);
}

TEST_F(InputHookInstall, InstallInstallsBothHooksAndRecordsModeAndTarget) {
  CDeviceHook hook;
  ASSERT_TRUE(hook.Install(0, HookMode::kSingleKey, firstWindow_.Handle(), true, true));
  EXPECT_EQ(backend_.Take(), (Calls{"keyboard install 1 first", "InstallHook first 1"}));
  const HookState state = CDeviceHook::State();
  EXPECT_TRUE(state.keyboardHookInstalled);
  EXPECT_TRUE(state.hookDllActive);
  EXPECT_EQ(state.mode, HookMode::kSingleKey);
  EXPECT_TRUE(state.target == firstWindow_.Handle());

  backend_.removeResult = 7;
  EXPECT_EQ(hook.Uninstall(), 7);  // the keyboard hook's removal result
  EXPECT_EQ(backend_.Take(), (Calls{"keyboard remove", "UnInstallHook first"}));
  EXPECT_EQ(hook.Uninstall(), 0);
  EXPECT_EQ(backend_.Take(), (Calls{"UnInstallHook first"}));
}

TEST_F(InputHookInstall, ASecondInstallReplacesBothHooks) {
  CDeviceHook hook;
  ASSERT_TRUE(hook.Install(0, HookMode::kSingleKey, firstWindow_.Handle(), true, true));
  backend_.Take();
  ASSERT_TRUE(hook.Install(0, HookMode::kKbMacroLater, secondWindow_.Handle(), true, true));
  // The mouse hook is removed from the window it delivered to, not the new one.
  EXPECT_EQ(backend_.Take(), (Calls{"keyboard remove", "UnInstallHook first", "keyboard install 16 second",
                                    "InstallHook second 16"}));
  EXPECT_EQ(CDeviceHook::State().mode, HookMode::kKbMacroLater);
  EXPECT_TRUE(CDeviceHook::State().target == secondWindow_.Handle());

  // Another CDeviceHook shares the state: it replaces the same hooks.
  CDeviceHook other;
  ASSERT_TRUE(other.Install(0, static_cast<HookMode>(64), firstWindow_.Handle(), true, false));
  EXPECT_EQ(backend_.Take(), (Calls{"keyboard remove", "UnInstallHook second", "keyboard install 64 first"}));
  EXPECT_TRUE(CDeviceHook::State().keyboardHookInstalled);
  EXPECT_FALSE(CDeviceHook::State().hookDllActive);
}

TEST_F(InputHookInstall, AFailedKeyboardHookKeepsModeAndTargetAndLeavesTheMouseHookOut) {
  CDeviceHook hook;
  ASSERT_TRUE(hook.Install(0, HookMode::kKbMacro, firstWindow_.Handle(), true, true));
  backend_.Take();
  backend_.keyboardInstallSucceeds = false;
  EXPECT_FALSE(hook.Install(0, HookMode::kKbMacroPrevious, secondWindow_.Handle(), true, true));
  // The old hooks are gone (steps 1 and 2 ran), the new mouse hook was never asked for.
  EXPECT_EQ(backend_.Take(), (Calls{"keyboard remove", "UnInstallHook first", "keyboard install 8 second"}));
  const HookState state = CDeviceHook::State();
  EXPECT_FALSE(state.keyboardHookInstalled);
  EXPECT_FALSE(state.hookDllActive);
  EXPECT_EQ(state.mode, HookMode::kKbMacro);
  EXPECT_TRUE(state.target == firstWindow_.Handle());
  // Nothing is installed now: Uninstall returns 0 and removes the mouse hook of the kept target.
  EXPECT_EQ(hook.Uninstall(), 0);
  EXPECT_EQ(backend_.Take(), (Calls{"UnInstallHook first"}));
}

TEST_F(InputHookInstall, OnlyTheRequestedHooksAreInstalledAndTheDestructorRemovesThem) {
  {
    CDeviceHook hook;
    ASSERT_TRUE(hook.Install(0, HookMode::kKbMacroSingle, firstWindow_.Handle(), false, true));
    EXPECT_EQ(backend_.Take(), (Calls{"InstallHook first 32"}));
    ASSERT_TRUE(hook.Install(0, HookMode::kKbMacroSingle, firstWindow_.Handle(), false, false));
    EXPECT_EQ(backend_.Take(), (Calls{"UnInstallHook first"}));
    ASSERT_TRUE(hook.Install(0, HookMode::kHitKey, secondWindow_.Handle(), true, false));
    EXPECT_EQ(backend_.Take(), (Calls{"keyboard install 2 second"}));
  }
  EXPECT_EQ(backend_.Take(), (Calls{"keyboard remove", "UnInstallHook second"}));
  EXPECT_FALSE(CDeviceHook::State().keyboardHookInstalled);
}

// The real hooks without an X display fall back to the program's own
// windows: installing still succeeds, and the debug log says so once.
TEST(InputHookWithoutDisplay, InstallSucceedsAndRemovalReportsTheKeyboardHook) {
  const ScopedEnv noDisplay("DISPLAY", nullptr);
  const LogCapture log;

  CMessageTarget window;
  {
    CDeviceHook hook;
    EXPECT_EQ(hook.Uninstall(), 0);
    ASSERT_TRUE(hook.Install(0, HookMode::kSingleKey, window.Handle(), true, true));
    EXPECT_TRUE(CDeviceHook::State().keyboardHookInstalled);
    ASSERT_TRUE(hook.Install(0, HookMode::kKbMacro, window.Handle(), true, true));
    EXPECT_EQ(hook.Uninstall(), 1);
    EXPECT_EQ(hook.Uninstall(), 0);
    // The mouse hook on its own: harmless to remove twice.
    EXPECT_EQ(InstallHook(window.Handle(), 4), 1);
    EXPECT_EQ(UnInstallHook(window.Handle()), 1);
    EXPECT_EQ(UnInstallHook(window.Handle()), 0);
  }

  // Once per process, and no other test of this program uses the real hooks.
  EXPECT_EQ(log.Count("input hook: no X display, capturing only events of our own windows"), 1);
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("cannot"), std::string::npos) << line;
}

}  // namespace
}  // namespace ririr
