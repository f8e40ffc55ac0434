// The global input hook: while the user captures a key for an assignment or
// records a macro, every key and mouse-button event of the desktop is
// reported to a target window as one of the hook messages (hook_messages.h),
// sent synchronously.
//
// Two hooks make it up:
// - the own keyboard hook observes every key of the desktop and swallows all
//   of them but Caps Lock, Num Lock and Scroll Lock while it is installed;
//   it reports them with the message of its mode;
// - the mouse hook (InstallHook / UnInstallHook) reports mouse-button events
//   in the recording modes 4, 8, 16 and 32; mouse input is never swallowed.
//
// On X11 both observe the whole desktop through one recording of the RECORD
// extension, read on a worker thread (one stream keeps keys and buttons in
// the order they happened); the keyboard hook also grabs the keyboard to
// swallow keys. A held key repeats as further key-downs. Without an X
// display both fall back to the events of the program's own windows (an
// application-wide Qt event filter, when a QGuiApplication exists) and say
// so once in the debug log.
//
// CDeviceHook and the mouse-hook functions are called on the UI thread (the
// thread of the target windows). No Xlib header is included here.
#pragma once

#include <cstdint>

#include "platform/qt/hook_messages.h"
#include "platform/qt/window_messages.h"

namespace ririr {

// ---------------------------------------------------------------------------
// Key translation: X key events to the low-level keyboard record.

// A key as the keyboard record describes it.
struct KeyTranslation {
  uint32_t vk = 0;        // virtual-key code; 0 when the key has none
  uint32_t scanCode = 0;  // PC scan code, set 1, without its E0 prefix
  bool extended = false;  // the scan code has the E0 prefix
  bool Known() const { return vk != 0 || scanCode != 0; }
  bool operator==(const KeyTranslation&) const = default;
};

// Virtual-key codes the hooks treat specially.
inline constexpr uint32_t kVkCapital = 0x14;
inline constexpr uint32_t kVkNumLock = 0x90;
inline constexpr uint32_t kVkScroll = 0x91;
inline constexpr uint32_t kVkF10 = 0x79;
inline constexpr uint32_t kVkLShift = 0xA0;
inline constexpr uint32_t kVkRShift = 0xA1;
inline constexpr uint32_t kVkLControl = 0xA2;
inline constexpr uint32_t kVkRControl = 0xA3;
inline constexpr uint32_t kVkLMenu = 0xA4;
inline constexpr uint32_t kVkRMenu = 0xA5;

// Caps Lock, Num Lock and Scroll Lock keep working while keys are swallowed.
inline bool IsLockKey(uint32_t vk) { return vk == kVkCapital || vk == kVkNumLock || vk == kVkScroll; }

// X key codes are the kernel's (evdev) key codes plus this offset.
inline constexpr uint32_t kX11KeycodeOffset = 8;

// The key with this kernel (evdev) key code, which names a physical key.
// With Num Lock off the keypad's digit keys have the virtual-key codes of
// the navigation keys they double as (their scan codes do not change).
KeyTranslation TranslateEvdevKey(uint32_t evdevCode, bool numLockOn = true);
// The key that produces this keysym on a US layout (unshifted or shifted).
KeyTranslation TranslateKeysym(uint32_t keysym);
// An X key event's key: by its key code, or, for a key code outside the
// table, by its keysym.
KeyTranslation TranslateX11Key(uint32_t keycode, uint32_t keysym, bool numLockOn = true);

// One translated key event: the keyboard message and its record.
struct KeyEventTranslation {
  uintptr_t wParam = 0;  // kWmKeyDown, kWmKeyUp, kWmSysKeyDown or kWmSysKeyUp
  KbdLlHookStruct record;
};

// Turns a stream of key events into keyboard messages as the low-level hook
// reports them. It follows the Alt and Ctrl keys and Num Lock: keys pressed
// or released while Alt is held (and Ctrl is not), the Alt key going down
// and F10 are system keys (kWmSysKeyDown / kWmSysKeyUp); the Alt key going
// up is a plain kWmKeyUp.
class CKeyEventTranslator {
 public:
  explicit CKeyEventTranslator(bool numLockOn = true) : numLock_(numLockOn) {}

  KeyEventTranslation Translate(const KeyTranslation& key, bool press, uint32_t time);
  // An X key event (key code and the keysym of its first level).
  KeyEventTranslation TranslateX11(uint32_t keycode, uint32_t keysym, bool press, uint32_t time);

  bool NumLockOn() const { return numLock_; }

 private:
  bool numLock_;
  bool leftAlt_ = false;
  bool rightAlt_ = false;
  bool leftCtrl_ = false;
  bool rightCtrl_ = false;
};

// An X pointer-button event as a mouse message and its record: buttons 1,
// 2, 3 are left, middle and right, 8 and 9 the X buttons 1 and 2. False for
// every other button (4 to 7 are the wheels).
bool TranslateX11Button(uint32_t button, bool press, int32_t rootX, int32_t rootY, uint32_t time, uintptr_t& wParam,
                        MouseHookStructEx& record);

// ---------------------------------------------------------------------------
// The mouse hook.

// Starts delivering mouse-button events for `mode` to the target (replacing
// any earlier delivery). 1 when delivery runs, 0 when it could not be set up.
int InstallHook(const MessageTargetHandle& target, uint32_t mode);
// Stops delivery to the target. Harmless when nothing is installed: 0 then,
// 1 when delivery was stopped.
int UnInstallHook(const MessageTargetHandle& target);

// ---------------------------------------------------------------------------
// The wrapper that installs and removes both hooks.

// The process-wide hook state that all CDeviceHook objects share.
struct HookState {
  bool keyboardHookInstalled = false;  // the own keyboard hook's "handle"
  bool hookDllActive = false;          // between InstallHook and the next UnInstallHook
  HookMode mode = static_cast<HookMode>(0);
  MessageTargetHandle target;
};

class CDeviceHook {
 public:
  CDeviceHook() = default;
  // Removes any hook (Uninstall).
  virtual ~CDeviceHook();
  CDeviceHook(const CDeviceHook&) = delete;
  CDeviceHook& operator=(const CDeviceHook&) = delete;

  // Removes the hooks that are installed, then installs the requested ones
  // and records mode and target. False when the own keyboard hook cannot be
  // installed: mode and target then keep their old values and the mouse hook
  // is not installed. `reserved` has no effect.
  bool Install(uint32_t reserved, HookMode mode, const MessageTargetHandle& target, bool ownKeyboardHook,
               bool mouseHook);
  // Removes both hooks (the mouse hook's removal is always called). Returns
  // the result of removing the own keyboard hook: nonzero when it was
  // removed, 0 when none was installed.
  int Uninstall();

  static HookState State();
};

// ---------------------------------------------------------------------------
// What CDeviceHook installs with. The default drives the X11 hooks (or the
// fallback without a display); tests put their own in place.

class IInputHookBackend {
 public:
  virtual ~IInputHookBackend() = default;
  // Installs the own keyboard hook; false when it cannot be installed.
  virtual bool InstallKeyboardHook(HookMode mode, const MessageTargetHandle& target) = 0;
  // Removes it; nonzero on success.
  virtual int RemoveKeyboardHook() = 0;
  // The two mouse-hook functions.
  virtual int InstallMouseHook(const MessageTargetHandle& target, uint32_t mode) = 0;
  virtual int UnInstallMouseHook(const MessageTargetHandle& target) = 0;
};

// Replaces the backend (null: the default) and returns the previous one
// (null for the default). UI thread; only while nothing is installed.
IInputHookBackend* SetInputHookBackend(IInputHookBackend* backend);

namespace detail {
// The X11 hooks (input_hook_x11.cpp). Each reports kNoDisplay when there is
// no X display to observe; the caller then falls back to the program's own
// windows.
enum class X11HookResult { kInstalled, kFailed, kNoDisplay };
X11HookResult InstallX11KeyboardHook(uint32_t messageId, const MessageTargetHandle& target);
bool RemoveX11KeyboardHook();  // true when one was removed
X11HookResult InstallX11MouseHook(uint32_t messageId, const MessageTargetHandle& target);
bool RemoveX11MouseHook();  // true when one was removed
}  // namespace detail

}  // namespace ririr
