#include "platform/qt/input_hook.h"

// Keysym values only (plain macros, no types).
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <array>
#include <optional>
#include <utility>

#include "platform/debug_log.h"

namespace ririr {
namespace {

// ---------------------------------------------------------------------------
// The key table: one row per physical key, by its kernel key code, with its
// set-1 scan code, virtual-key code (US layout) and the keysyms it produces
// on a US layout. Keypad digits carry a second virtual-key code for Num Lock
// off. Right Shift is reported with the extended flag, as the low-level hook
// reports it.

struct KeyRow {
  uint16_t evdev;
  uint8_t scan;
  bool extended;
  uint16_t vk;
  uint16_t vkNumLockOff;  // 0: same as vk
  uint32_t keysym;        // unshifted
  uint32_t keysym2;       // shifted or alternative; 0 for none
};

constexpr KeyRow kKeyRows[] = {
    {1, 0x01, false, 0x1B, 0, XK_Escape, 0},
    {2, 0x02, false, 0x31, 0, XK_1, XK_exclam},
    {3, 0x03, false, 0x32, 0, XK_2, XK_at},
    {4, 0x04, false, 0x33, 0, XK_3, XK_numbersign},
    {5, 0x05, false, 0x34, 0, XK_4, XK_dollar},
    {6, 0x06, false, 0x35, 0, XK_5, XK_percent},
    {7, 0x07, false, 0x36, 0, XK_6, XK_asciicircum},
    {8, 0x08, false, 0x37, 0, XK_7, XK_ampersand},
    {9, 0x09, false, 0x38, 0, XK_8, XK_asterisk},
    {10, 0x0A, false, 0x39, 0, XK_9, XK_parenleft},
    {11, 0x0B, false, 0x30, 0, XK_0, XK_parenright},
    {12, 0x0C, false, 0xBD, 0, XK_minus, XK_underscore},
    {13, 0x0D, false, 0xBB, 0, XK_equal, XK_plus},
    {14, 0x0E, false, 0x08, 0, XK_BackSpace, 0},
    {15, 0x0F, false, 0x09, 0, XK_Tab, XK_ISO_Left_Tab},
    {16, 0x10, false, 'Q', 0, XK_q, XK_Q},
    {17, 0x11, false, 'W', 0, XK_w, XK_W},
    {18, 0x12, false, 'E', 0, XK_e, XK_E},
    {19, 0x13, false, 'R', 0, XK_r, XK_R},
    {20, 0x14, false, 'T', 0, XK_t, XK_T},
    {21, 0x15, false, 'Y', 0, XK_y, XK_Y},
    {22, 0x16, false, 'U', 0, XK_u, XK_U},
    {23, 0x17, false, 'I', 0, XK_i, XK_I},
    {24, 0x18, false, 'O', 0, XK_o, XK_O},
    {25, 0x19, false, 'P', 0, XK_p, XK_P},
    {26, 0x1A, false, 0xDB, 0, XK_bracketleft, XK_braceleft},
    {27, 0x1B, false, 0xDD, 0, XK_bracketright, XK_braceright},
    {28, 0x1C, false, 0x0D, 0, XK_Return, 0},
    {29, 0x1D, false, 0xA2, 0, XK_Control_L, 0},
    {30, 0x1E, false, 'A', 0, XK_a, XK_A},
    {31, 0x1F, false, 'S', 0, XK_s, XK_S},
    {32, 0x20, false, 'D', 0, XK_d, XK_D},
    {33, 0x21, false, 'F', 0, XK_f, XK_F},
    {34, 0x22, false, 'G', 0, XK_g, XK_G},
    {35, 0x23, false, 'H', 0, XK_h, XK_H},
    {36, 0x24, false, 'J', 0, XK_j, XK_J},
    {37, 0x25, false, 'K', 0, XK_k, XK_K},
    {38, 0x26, false, 'L', 0, XK_l, XK_L},
    {39, 0x27, false, 0xBA, 0, XK_semicolon, XK_colon},
    {40, 0x28, false, 0xDE, 0, XK_apostrophe, XK_quotedbl},
    {41, 0x29, false, 0xC0, 0, XK_grave, XK_asciitilde},
    {42, 0x2A, false, 0xA0, 0, XK_Shift_L, 0},
    {43, 0x2B, false, 0xDC, 0, XK_backslash, XK_bar},
    {44, 0x2C, false, 'Z', 0, XK_z, XK_Z},
    {45, 0x2D, false, 'X', 0, XK_x, XK_X},
    {46, 0x2E, false, 'C', 0, XK_c, XK_C},
    {47, 0x2F, false, 'V', 0, XK_v, XK_V},
    {48, 0x30, false, 'B', 0, XK_b, XK_B},
    {49, 0x31, false, 'N', 0, XK_n, XK_N},
    {50, 0x32, false, 'M', 0, XK_m, XK_M},
    {51, 0x33, false, 0xBC, 0, XK_comma, XK_less},
    {52, 0x34, false, 0xBE, 0, XK_period, XK_greater},
    {53, 0x35, false, 0xBF, 0, XK_slash, XK_question},
    {54, 0x36, true, 0xA1, 0, XK_Shift_R, 0},
    {55, 0x37, false, 0x6A, 0, XK_KP_Multiply, 0},
    {56, 0x38, false, 0xA4, 0, XK_Alt_L, XK_Meta_L},
    {57, 0x39, false, 0x20, 0, XK_space, 0},
    {58, 0x3A, false, 0x14, 0, XK_Caps_Lock, 0},
    {59, 0x3B, false, 0x70, 0, XK_F1, 0},
    {60, 0x3C, false, 0x71, 0, XK_F2, 0},
    {61, 0x3D, false, 0x72, 0, XK_F3, 0},
    {62, 0x3E, false, 0x73, 0, XK_F4, 0},
    {63, 0x3F, false, 0x74, 0, XK_F5, 0},
    {64, 0x40, false, 0x75, 0, XK_F6, 0},
    {65, 0x41, false, 0x76, 0, XK_F7, 0},
    {66, 0x42, false, 0x77, 0, XK_F8, 0},
    {67, 0x43, false, 0x78, 0, XK_F9, 0},
    {68, 0x44, false, 0x79, 0, XK_F10, 0},
    {69, 0x45, true, 0x90, 0, XK_Num_Lock, 0},
    {70, 0x46, false, 0x91, 0, XK_Scroll_Lock, 0},
    {71, 0x47, false, 0x67, 0x24, XK_KP_7, XK_KP_Home},
    {72, 0x48, false, 0x68, 0x26, XK_KP_8, XK_KP_Up},
    {73, 0x49, false, 0x69, 0x21, XK_KP_9, XK_KP_Prior},
    {74, 0x4A, false, 0x6D, 0, XK_KP_Subtract, 0},
    {75, 0x4B, false, 0x64, 0x25, XK_KP_4, XK_KP_Left},
    {76, 0x4C, false, 0x65, 0x0C, XK_KP_5, XK_KP_Begin},
    {77, 0x4D, false, 0x66, 0x27, XK_KP_6, XK_KP_Right},
    {78, 0x4E, false, 0x6B, 0, XK_KP_Add, 0},
    {79, 0x4F, false, 0x61, 0x23, XK_KP_1, XK_KP_End},
    {80, 0x50, false, 0x62, 0x28, XK_KP_2, XK_KP_Down},
    {81, 0x51, false, 0x63, 0x22, XK_KP_3, XK_KP_Next},
    {82, 0x52, false, 0x60, 0x2D, XK_KP_0, XK_KP_Insert},
    {83, 0x53, false, 0x6E, 0x2E, XK_KP_Decimal, XK_KP_Delete},
    {86, 0x56, false, 0xE2, 0, 0, 0},  // the key beside left Shift on ISO keyboards
    {87, 0x57, false, 0x7A, 0, XK_F11, 0},
    {88, 0x58, false, 0x7B, 0, XK_F12, 0},
    {89, 0x73, false, 0xC1, 0, 0, 0},  // Ro (Japanese)
    {92, 0x79, false, 0xFF, 0, XK_Henkan_Mode, 0},
    {93, 0x70, false, 0xFF, 0, XK_Hiragana_Katakana, 0},
    {94, 0x7B, false, 0xEB, 0, XK_Muhenkan, 0},
    {96, 0x1C, true, 0x0D, 0, XK_KP_Enter, 0},
    {97, 0x1D, true, 0xA3, 0, XK_Control_R, 0},
    {98, 0x35, true, 0x6F, 0, XK_KP_Divide, 0},
    {99, 0x37, true, 0x2C, 0, XK_Print, XK_Sys_Req},
    {100, 0x38, true, 0xA5, 0, XK_Alt_R, XK_ISO_Level3_Shift},
    {102, 0x47, true, 0x24, 0, XK_Home, 0},
    {103, 0x48, true, 0x26, 0, XK_Up, 0},
    {104, 0x49, true, 0x21, 0, XK_Prior, 0},
    {105, 0x4B, true, 0x25, 0, XK_Left, 0},
    {106, 0x4D, true, 0x27, 0, XK_Right, 0},
    {107, 0x4F, true, 0x23, 0, XK_End, 0},
    {108, 0x50, true, 0x28, 0, XK_Down, 0},
    {109, 0x51, true, 0x22, 0, XK_Next, 0},
    {110, 0x52, true, 0x2D, 0, XK_Insert, 0},
    {111, 0x53, true, 0x2E, 0, XK_Delete, 0},
    {113, 0x20, true, 0xAD, 0, XF86XK_AudioMute, 0},
    {114, 0x2E, true, 0xAE, 0, XF86XK_AudioLowerVolume, 0},
    {115, 0x30, true, 0xAF, 0, XF86XK_AudioRaiseVolume, 0},
    {116, 0x5E, true, 0x00, 0, XF86XK_PowerOff, 0},
    {117, 0x59, false, 0x92, 0, XK_KP_Equal, 0},
    {119, 0x45, false, 0x13, 0, XK_Pause, XK_Break},
    {121, 0x7E, false, 0xC2, 0, XK_KP_Separator, 0},
    {122, 0x72, false, 0xFF, 0, XK_Hangul, 0},
    {123, 0x71, false, 0xE9, 0, XK_Hangul_Hanja, 0},
    {124, 0x7D, false, 0xFF, 0, XK_yen, 0},
    {125, 0x5B, true, 0x5B, 0, XK_Super_L, 0},
    {126, 0x5C, true, 0x5C, 0, XK_Super_R, 0},
    {127, 0x5D, true, 0x5D, 0, XK_Menu, 0},
    {128, 0x68, true, 0xA9, 0, XF86XK_Stop, 0},
    {140, 0x21, true, 0xB7, 0, XF86XK_Calculator, 0},
    {142, 0x5F, true, 0x5F, 0, XF86XK_Sleep, 0},
    {143, 0x63, true, 0x00, 0, XF86XK_WakeUp, 0},
    {155, 0x6C, true, 0xB4, 0, XF86XK_Mail, 0},
    {156, 0x66, true, 0xAB, 0, XF86XK_Favorites, 0},
    {157, 0x6B, true, 0xB6, 0, XF86XK_MyComputer, 0},
    {158, 0x6A, true, 0xA6, 0, XF86XK_Back, 0},
    {159, 0x69, true, 0xA7, 0, XF86XK_Forward, 0},
    {163, 0x19, true, 0xB0, 0, XF86XK_AudioNext, 0},
    {164, 0x22, true, 0xB3, 0, XF86XK_AudioPlay, XF86XK_AudioPause},
    {165, 0x10, true, 0xB1, 0, XF86XK_AudioPrev, 0},
    {166, 0x24, true, 0xB2, 0, XF86XK_AudioStop, 0},
    {171, 0x6D, true, 0xB5, 0, XF86XK_Tools, 0},  // media select
    {172, 0x32, true, 0xAC, 0, XF86XK_HomePage, 0},
    {173, 0x67, true, 0xA8, 0, XF86XK_Reload, XF86XK_Refresh},
    {183, 0x64, false, 0x7C, 0, XK_F13, 0},
    {184, 0x65, false, 0x7D, 0, XK_F14, 0},
    {185, 0x66, false, 0x7E, 0, XK_F15, 0},
    {186, 0x67, false, 0x7F, 0, XK_F16, 0},
    {187, 0x68, false, 0x80, 0, XK_F17, 0},
    {188, 0x69, false, 0x81, 0, XK_F18, 0},
    {189, 0x6A, false, 0x82, 0, XK_F19, 0},
    {190, 0x6B, false, 0x83, 0, XK_F20, 0},
    {191, 0x6C, false, 0x84, 0, XK_F21, 0},
    {192, 0x6D, false, 0x85, 0, XK_F22, 0},
    {193, 0x6E, false, 0x86, 0, XK_F23, 0},
    {194, 0x76, false, 0x87, 0, XK_F24, 0},
    {217, 0x65, true, 0xAA, 0, XF86XK_Search, 0},
    {226, 0x6D, true, 0xB5, 0, XF86XK_AudioMedia, 0},
};

KeyTranslation FromRow(const KeyRow& row, bool numLockOn) {
  KeyTranslation key;
  key.vk = (!numLockOn && row.vkNumLockOff != 0) ? row.vkNumLockOff : row.vk;
  key.scanCode = row.scan;
  key.extended = row.extended;
  return key;
}

const KeyRow* RowOfEvdev(uint32_t evdevCode) {
  for (const KeyRow& row : kKeyRows) {
    if (row.evdev == evdevCode) return &row;
  }
  return nullptr;
}

}  // namespace

KeyTranslation TranslateEvdevKey(uint32_t evdevCode, bool numLockOn) {
  const KeyRow* row = RowOfEvdev(evdevCode);
  return row != nullptr ? FromRow(*row, numLockOn) : KeyTranslation{};
}

KeyTranslation TranslateKeysym(uint32_t keysym) {
  if (keysym == 0) return {};
  // The unshifted meaning first: "<" is the comma key's shifted symbol, not a key of its own.
  for (const KeyRow& row : kKeyRows) {
    if (row.keysym == keysym) return FromRow(row, true);
  }
  for (const KeyRow& row : kKeyRows) {
    if (row.keysym2 == keysym) return FromRow(row, row.vkNumLockOff == 0);
  }
  return {};
}

KeyTranslation TranslateX11Key(uint32_t keycode, uint32_t keysym, bool numLockOn) {
  if (keycode >= kX11KeycodeOffset) {
    const KeyTranslation byCode = TranslateEvdevKey(keycode - kX11KeycodeOffset, numLockOn);
    if (byCode.Known()) return byCode;
  }
  return TranslateKeysym(keysym);
}

KeyEventTranslation CKeyEventTranslator::Translate(const KeyTranslation& key, bool press, uint32_t time) {
  if (key.vk == kVkLMenu) leftAlt_ = press;
  if (key.vk == kVkRMenu) rightAlt_ = press;
  if (key.vk == kVkLControl) leftCtrl_ = press;
  if (key.vk == kVkRControl) rightCtrl_ = press;
  if (press && key.vk == kVkNumLock) numLock_ = !numLock_;

  const bool alt = leftAlt_ || rightAlt_;
  const bool ctrl = leftCtrl_ || rightCtrl_;
  bool system = alt && !ctrl;
  if (press && key.vk == kVkF10 && !ctrl) system = true;

  KeyEventTranslation out;
  out.wParam = press ? (system ? kWmSysKeyDown : kWmKeyDown) : (system ? kWmSysKeyUp : kWmKeyUp);
  out.record.vkCode = key.vk;
  out.record.scanCode = key.scanCode;
  out.record.flags = (key.extended ? kLlkhfExtended : 0u) | (alt ? kLlkhfAltDown : 0u) | (press ? 0u : kLlkhfUp);
  out.record.time = time;
  out.record.dwExtraInfo = 0;
  return out;
}

KeyEventTranslation CKeyEventTranslator::TranslateX11(uint32_t keycode, uint32_t keysym, bool press, uint32_t time) {
  return Translate(TranslateX11Key(keycode, keysym, numLock_), press, time);
}

bool TranslateX11Button(uint32_t button, bool press, int32_t rootX, int32_t rootY, uint32_t time, uintptr_t& wParam,
                        MouseHookStructEx& record) {
  (void)time;  // the extended mouse record has no time field
  uint32_t xButton = 0;
  switch (button) {
    case 1: wParam = press ? kWmLButtonDown : kWmLButtonUp; break;
    case 2: wParam = press ? kWmMButtonDown : kWmMButtonUp; break;
    case 3: wParam = press ? kWmRButtonDown : kWmRButtonUp; break;
    case 8: xButton = kXButton1; break;
    case 9: xButton = kXButton2; break;
    default: return false;
  }
  if (xButton != 0) wParam = press ? kWmXButtonDown : kWmXButtonUp;
  record = MouseHookStructEx{};
  record.x = rootX;
  record.y = rootY;
  record.mouseData = xButton << 16;
  return true;
}

// ---------------------------------------------------------------------------
// Without an X display: the events that reach the program's own windows.

namespace {

bool HaveGuiApplication() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

void LogNoDisplayOnce() {
  static bool logged = false;
  if (logged) return;
  logged = true;
  DebugLog("input hook: no X display, capturing only events of our own windows");
}

// Qt keys that are not Latin-1 characters, as keysyms.
uint32_t QtKeyToKeysym(int key, bool keypad) {
  if (keypad) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint32_t>(XK_KP_0 + (key - Qt::Key_0));
    switch (key) {
      case Qt::Key_Asterisk: return XK_KP_Multiply;
      case Qt::Key_Plus: return XK_KP_Add;
      case Qt::Key_Minus: return XK_KP_Subtract;
      case Qt::Key_Period: return XK_KP_Decimal;
      case Qt::Key_Slash: return XK_KP_Divide;
      case Qt::Key_Enter: return XK_KP_Enter;
      case Qt::Key_Equal: return XK_KP_Equal;
      case Qt::Key_Comma: return XK_KP_Separator;
      case Qt::Key_Home: return XK_KP_Home;
      case Qt::Key_End: return XK_KP_End;
      case Qt::Key_Left: return XK_KP_Left;
      case Qt::Key_Right: return XK_KP_Right;
      case Qt::Key_Up: return XK_KP_Up;
      case Qt::Key_Down: return XK_KP_Down;
      case Qt::Key_PageUp: return XK_KP_Prior;
      case Qt::Key_PageDown: return XK_KP_Next;
      case Qt::Key_Insert: return XK_KP_Insert;
      case Qt::Key_Delete: return XK_KP_Delete;
      case Qt::Key_Clear: return XK_KP_Begin;
      default: break;
    }
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint32_t>(XK_a + (key - Qt::Key_A));
  if (key >= 0x20 && key <= 0xFF) return static_cast<uint32_t>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint32_t>(XK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Backtab: return XK_ISO_Left_Tab;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Pause: return XK_Pause;
    case Qt::Key_Print: return XK_Print;
    case Qt::Key_SysReq: return XK_Sys_Req;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_PageUp: return XK_Prior;
    case Qt::Key_PageDown: return XK_Next;
    case Qt::Key_Shift: return XK_Shift_L;
    case Qt::Key_Control: return XK_Control_L;
    case Qt::Key_Meta: return XK_Super_L;
    case Qt::Key_Alt: return XK_Alt_L;
    case Qt::Key_AltGr: return XK_Alt_R;
    case Qt::Key_CapsLock: return XK_Caps_Lock;
    case Qt::Key_NumLock: return XK_Num_Lock;
    case Qt::Key_ScrollLock: return XK_Scroll_Lock;
    case Qt::Key_Super_L: return XK_Super_L;
    case Qt::Key_Super_R: return XK_Super_R;
    case Qt::Key_Menu: return XK_Menu;
    case Qt::Key_VolumeDown: return XF86XK_AudioLowerVolume;
    case Qt::Key_VolumeMute: return XF86XK_AudioMute;
    case Qt::Key_VolumeUp: return XF86XK_AudioRaiseVolume;
    case Qt::Key_MediaPlay: return XF86XK_AudioPlay;
    case Qt::Key_MediaTogglePlayPause: return XF86XK_AudioPlay;
    case Qt::Key_MediaPause: return XF86XK_AudioPause;
    case Qt::Key_MediaStop: return XF86XK_AudioStop;
    case Qt::Key_MediaPrevious: return XF86XK_AudioPrev;
    case Qt::Key_MediaNext: return XF86XK_AudioNext;
    case Qt::Key_Back: return XF86XK_Back;
    case Qt::Key_Forward: return XF86XK_Forward;
    case Qt::Key_Stop: return XF86XK_Stop;
    case Qt::Key_Refresh: return XF86XK_Reload;
    case Qt::Key_Favorites: return XF86XK_Favorites;
    case Qt::Key_Search: return XF86XK_Search;
    case Qt::Key_HomePage: return XF86XK_HomePage;
    case Qt::Key_LaunchMail: return XF86XK_Mail;
    case Qt::Key_Calculator: return XF86XK_Calculator;
    case Qt::Key_LaunchMedia: return XF86XK_AudioMedia;
    case Qt::Key_Sleep: return XF86XK_Sleep;
    case Qt::Key_WakeUp: return XF86XK_WakeUp;
    case Qt::Key_PowerOff: return XF86XK_PowerOff;
    default: break;
  }
  return 0;
}

bool IsKeypadNavigationKeysym(uint32_t keysym) { return keysym >= XK_KP_Home && keysym <= XK_KP_Delete; }

// Recognises the same input event when Qt hands it on from a window to its
// widget (both pass the application's event filters).
struct SeenEvent {
  QEvent::Type type = QEvent::None;
  quint64 timestamp = 0;
  int what = 0;
  bool valid = false;

  bool Repeats(QEvent::Type t, quint64 ts, int w) {
    const bool same = valid && type == t && timestamp == ts && what == w;
    type = t;
    timestamp = ts;
    what = w;
    valid = true;
    return same;
  }
};

// An application-wide event filter that reports key or mouse-button events
// of the program's own windows; the key filter swallows every key but the
// lock keys (and stops keys from triggering shortcuts).
class CFallbackFilter final : public QObject {
 public:
  enum class Kind { kKeyboard, kMouse };
  CFallbackFilter(Kind kind, uint32_t messageId, MessageTargetHandle target)
      : kind_(kind), messageId_(messageId), target_(std::move(target)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    (void)watched;
    if (kind_ == Kind::kKeyboard) return FilterKey(event);
    FilterMouse(event);
    return false;
  }

 private:
  bool FilterKey(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const KeyTranslation key = KeyOf(*keyEvent);
    if (type == QEvent::ShortcutOverride) {
      if (IsLockKey(key.vk)) return false;
      keyEvent->accept();  // "the focus wants this key": no shortcut fires; the key press then comes here
      return true;
    }
    const bool press = type == QEvent::KeyPress;
    const bool repeatedRelease = !press && keyEvent->isAutoRepeat();  // auto-repeat reports only key downs
    if (!seen_.Repeats(type, keyEvent->timestamp(), static_cast<int>(key.scanCode | (key.vk << 16))) &&
        !repeatedRelease && messageId_ != 0) {
      KeyEventTranslation out = translator_.Translate(key, press, static_cast<uint32_t>(keyEvent->timestamp()));
      SendMessage(target_, messageId_, out.wParam, reinterpret_cast<intptr_t>(&out.record));
    }
    return !IsLockKey(key.vk);
  }

  void FilterMouse(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick) {
      return;
    }
    const auto* mouseEvent = static_cast<const QMouseEvent*>(event);
    uint32_t button = 0;
    switch (mouseEvent->button()) {
      case Qt::LeftButton: button = 1; break;
      case Qt::MiddleButton: button = 2; break;
      case Qt::RightButton: button = 3; break;
      case Qt::BackButton: button = 8; break;
      case Qt::ForwardButton: button = 9; break;
      default: return;
    }
    // A double click is the second press.
    const QEvent::Type asType = type == QEvent::MouseButtonDblClick ? QEvent::MouseButtonPress : type;
    if (seen_.Repeats(asType, mouseEvent->timestamp(), static_cast<int>(button)) || messageId_ == 0) return;
    // The X hook reports the desktop's own pixels: so does this one, on a
    // scaled screen too.
    const QScreen* screen = QGuiApplication::screenAt(mouseEvent->globalPosition().toPoint());
    const QPointF global = mouseEvent->globalPosition() * (screen != nullptr ? screen->devicePixelRatio() : 1.0);
    uintptr_t wParam = 0;
    MouseHookStructEx record;
    if (!TranslateX11Button(button, asType == QEvent::MouseButtonPress, static_cast<int32_t>(global.x()),
                            static_cast<int32_t>(global.y()), static_cast<uint32_t>(mouseEvent->timestamp()), wParam,
                            record)) {
      return;
    }
    SendMessage(target_, messageId_, wParam, reinterpret_cast<intptr_t>(&record));
  }

  static KeyTranslation KeyOf(const QKeyEvent& event) {
    // On X11 and Wayland the native scan code is the X key code and the
    // native virtual key the keysym.
    uint32_t keysym = event.nativeVirtualKey();
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    if (keysym == 0) keysym = QtKeyToKeysym(event.key(), keypad);
    const bool numLockOn = !IsKeypadNavigationKeysym(keysym);
    return TranslateX11Key(event.nativeScanCode(), keysym, numLockOn);
  }

  const Kind kind_;
  const uint32_t messageId_;
  const MessageTargetHandle target_;
  CKeyEventTranslator translator_;
  SeenEvent seen_;
};

class CFallbackHooks {
 public:
  void InstallKeyboard(uint32_t messageId, const MessageTargetHandle& target) {
    Install(keyboard_, CFallbackFilter::Kind::kKeyboard, messageId, target);
    keyboardActive_ = true;
  }
  bool RemoveKeyboard() {
    Remove(keyboard_);
    return std::exchange(keyboardActive_, false);
  }
  void InstallMouse(uint32_t messageId, const MessageTargetHandle& target) {
    Install(mouse_, CFallbackFilter::Kind::kMouse, messageId, target);
    mouseActive_ = true;
  }
  bool RemoveMouse() {
    Remove(mouse_);
    return std::exchange(mouseActive_, false);
  }

 private:
  static void Install(QPointer<CFallbackFilter>& slot, CFallbackFilter::Kind kind, uint32_t messageId,
                      const MessageTargetHandle& target) {
    Remove(slot);
    LogNoDisplayOnce();
    if (!HaveGuiApplication()) return;  // no windows of ours to watch
    slot = new CFallbackFilter(kind, messageId, target);
    slot->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(slot);
  }
  static void Remove(QPointer<CFallbackFilter>& slot) {
    if (slot.isNull()) return;
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(slot);
    delete slot.data();
    slot.clear();
  }

  QPointer<CFallbackFilter> keyboard_;
  QPointer<CFallbackFilter> mouse_;
  bool keyboardActive_ = false;
  bool mouseActive_ = false;
};

CFallbackHooks& Fallback() {
  static CFallbackHooks* hooks = new CFallbackHooks;  // lives as long as the process
  return *hooks;
}

uint32_t MessageIdOf(std::optional<HookMessage> message) { return message ? HookMessageId(*message) : 0; }

// The mouse hook's own state: the target it delivers to.
struct MouseHookState {
  bool active = false;
  MessageTargetHandle target;
};

MouseHookState& MouseState() {
  static MouseHookState* state = new MouseHookState;
  return *state;
}

}  // namespace

int InstallHook(const MessageTargetHandle& target, uint32_t mode) {
  MouseHookState& state = MouseState();
  if (state.active) UnInstallHook(state.target);
  const uint32_t messageId = MessageIdOf(MouseHookMessageFor(static_cast<HookMode>(mode)));
  if (messageId != 0) {
    switch (detail::InstallX11MouseHook(messageId, target)) {
      case detail::X11HookResult::kInstalled: break;
      case detail::X11HookResult::kFailed: return 0;
      case detail::X11HookResult::kNoDisplay: Fallback().InstallMouse(messageId, target); break;
    }
  }
  // In the other modes there is nothing to deliver; the hook is still "installed".
  state.active = true;
  state.target = target;
  return 1;
}

int UnInstallHook(const MessageTargetHandle& target) {
  MouseHookState& state = MouseState();
  if (!state.active || !(state.target == target)) return 0;
  detail::RemoveX11MouseHook();
  Fallback().RemoveMouse();
  state.active = false;
  state.target = MessageTargetHandle();
  return 1;
}

// ---------------------------------------------------------------------------
// CDeviceHook

namespace {

class CDefaultBackend final : public IInputHookBackend {
 public:
  bool InstallKeyboardHook(HookMode mode, const MessageTargetHandle& target) override {
    const uint32_t messageId = MessageIdOf(KeyboardHookMessageFor(mode));
    switch (detail::InstallX11KeyboardHook(messageId, target)) {
      case detail::X11HookResult::kInstalled: return true;
      case detail::X11HookResult::kFailed: return false;
      case detail::X11HookResult::kNoDisplay: break;
    }
    Fallback().InstallKeyboard(messageId, target);
    return true;
  }
  int RemoveKeyboardHook() override {
    const bool x11 = detail::RemoveX11KeyboardHook();
    const bool fallback = Fallback().RemoveKeyboard();
    return (x11 || fallback) ? 1 : 0;
  }
  int InstallMouseHook(const MessageTargetHandle& target, uint32_t mode) override {
    return InstallHook(target, mode);
  }
  int UnInstallMouseHook(const MessageTargetHandle& target) override { return UnInstallHook(target); }
};

IInputHookBackend*& CustomBackend() {
  static IInputHookBackend* backend = nullptr;
  return backend;
}

IInputHookBackend& Backend() {
  static CDefaultBackend* defaultBackend = new CDefaultBackend;
  IInputHookBackend* custom = CustomBackend();
  return custom != nullptr ? *custom : *defaultBackend;
}

HookState& SharedState() {
  static HookState* state = new HookState;
  return *state;
}

}  // namespace

IInputHookBackend* SetInputHookBackend(IInputHookBackend* backend) { return std::exchange(CustomBackend(), backend); }

CDeviceHook::~CDeviceHook() { Uninstall(); }

bool CDeviceHook::Install(uint32_t reserved, HookMode mode, const MessageTargetHandle& target, bool ownKeyboardHook,
                          bool mouseHook) {
  (void)reserved;
  HookState& state = SharedState();
  IInputHookBackend& backend = Backend();
  if (state.keyboardHookInstalled) {
    backend.RemoveKeyboardHook();
    state.keyboardHookInstalled = false;
  }
  if (state.hookDllActive) {
    // Removed from the window it delivers to, which may not be the new one.
    backend.UnInstallMouseHook(state.target);
    state.hookDllActive = false;
  }
  if (ownKeyboardHook) {
    if (!backend.InstallKeyboardHook(mode, target)) return false;
    state.keyboardHookInstalled = true;
  }
  if (mouseHook) {
    backend.InstallMouseHook(target, static_cast<uint32_t>(mode));
    state.hookDllActive = true;
  }
  state.mode = mode;
  state.target = target;
  return true;
}

int CDeviceHook::Uninstall() {
  HookState& state = SharedState();
  IInputHookBackend& backend = Backend();
  int result = 0;
  if (state.keyboardHookInstalled) {
    result = backend.RemoveKeyboardHook();
    state.keyboardHookInstalled = false;
  }
  backend.UnInstallMouseHook(state.target);
  state.hookDllActive = false;
  return result;
}

HookState CDeviceHook::State() { return SharedState(); }

}  // namespace ririr
