// Key and button translation of the input hook: X key codes (kernel key code
// + 8, as X servers with the evdev key codes number them) and keysyms to the
// set-1 scan code, extended flag and virtual-key code that the key capture
// and the macro recorder look up.
#include <gtest/gtest.h>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/qt/input_hook.h"

namespace ririr {
namespace {

struct KeyCase {
  const char* name;
  uint32_t keycode;  // X key code
  uint32_t keysym;
  uint32_t scan;
  bool extended;
  uint32_t vk;
};

// Scan codes and virtual keys as the key table of the key assignment has
// them (right Shift, Num Lock and Print Screen carry the extended flag,
// Pause does not), plus function, keypad and media keys.
const KeyCase kKeyCases[] = {
    {"A", 38, XK_a, 0x1E, false, 0x41},
    {"Z", 52, XK_z, 0x2C, false, 0x5A},
    {"Q", 24, XK_q, 0x10, false, 0x51},
    {"M", 58, XK_m, 0x32, false, 0x4D},
    {"1", 10, XK_1, 0x02, false, 0x31},
    {"0", 19, XK_0, 0x0B, false, 0x30},
    {"F1", 67, XK_F1, 0x3B, false, 0x70},
    {"F10", 76, XK_F10, 0x44, false, 0x79},
    {"F11", 95, XK_F11, 0x57, false, 0x7A},
    {"F12", 96, XK_F12, 0x58, false, 0x7B},
    {"F13", 191, XK_F13, 0x64, false, 0x7C},
    {"F24", 202, XK_F24, 0x76, false, 0x87},
    {"LCtrl", 37, XK_Control_L, 0x1D, false, 0xA2},
    {"RCtrl", 105, XK_Control_R, 0x1D, true, 0xA3},
    {"LShift", 50, XK_Shift_L, 0x2A, false, 0xA0},
    {"RShift", 62, XK_Shift_R, 0x36, true, 0xA1},
    {"LAlt", 64, XK_Alt_L, 0x38, false, 0xA4},
    {"RAlt", 108, XK_Alt_R, 0x38, true, 0xA5},
    {"LWin", 133, XK_Super_L, 0x5B, true, 0x5B},
    {"RWin", 134, XK_Super_R, 0x5C, true, 0x5C},
    {"App", 135, XK_Menu, 0x5D, true, 0x5D},
    {"Insert", 118, XK_Insert, 0x52, true, 0x2D},
    {"Delete", 119, XK_Delete, 0x53, true, 0x2E},
    {"Home", 110, XK_Home, 0x47, true, 0x24},
    {"End", 115, XK_End, 0x4F, true, 0x23},
    {"PageUp", 112, XK_Prior, 0x49, true, 0x21},
    {"PageDown", 117, XK_Next, 0x51, true, 0x22},
    {"Up", 111, XK_Up, 0x48, true, 0x26},
    {"Down", 116, XK_Down, 0x50, true, 0x28},
    {"Left", 113, XK_Left, 0x4B, true, 0x25},
    {"Right", 114, XK_Right, 0x4D, true, 0x27},
    {"Enter", 36, XK_Return, 0x1C, false, 0x0D},
    {"Esc", 9, XK_Escape, 0x01, false, 0x1B},
    {"Tab", 23, XK_Tab, 0x0F, false, 0x09},
    {"BackSpace", 22, XK_BackSpace, 0x0E, false, 0x08},
    {"Space", 65, XK_space, 0x39, false, 0x20},
    {"CapsLock", 66, XK_Caps_Lock, 0x3A, false, 0x14},
    {"NumLock", 77, XK_Num_Lock, 0x45, true, 0x90},
    {"ScrollLock", 78, XK_Scroll_Lock, 0x46, false, 0x91},
    {"PrintScreen", 107, XK_Print, 0x37, true, 0x2C},
    {"Pause", 127, XK_Pause, 0x45, false, 0x13},
    {"Minus", 20, XK_minus, 0x0C, false, 0xBD},
    {"Equal", 21, XK_equal, 0x0D, false, 0xBB},
    {"BracketLeft", 34, XK_bracketleft, 0x1A, false, 0xDB},
    {"BracketRight", 35, XK_bracketright, 0x1B, false, 0xDD},
    {"Backslash", 51, XK_backslash, 0x2B, false, 0xDC},
    {"Semicolon", 47, XK_semicolon, 0x27, false, 0xBA},
    {"Apostrophe", 48, XK_apostrophe, 0x28, false, 0xDE},
    {"Grave", 49, XK_grave, 0x29, false, 0xC0},
    {"Comma", 59, XK_comma, 0x33, false, 0xBC},
    {"Period", 60, XK_period, 0x34, false, 0xBE},
    {"Slash", 61, XK_slash, 0x35, false, 0xBF},
    {"Iso102nd", 94, 0, 0x56, false, 0xE2},
    {"Ro", 97, 0, 0x73, false, 0xC1},
    {"Yen", 132, XK_yen, 0x7D, false, 0xFF},
    {"KpComma", 129, XK_KP_Separator, 0x7E, false, 0xC2},
    {"Muhenkan", 102, XK_Muhenkan, 0x7B, false, 0xEB},
    {"Henkan", 100, XK_Henkan_Mode, 0x79, false, 0xFF},
    {"HiraganaKatakana", 101, XK_Hiragana_Katakana, 0x70, false, 0xFF},
    {"Hanja", 131, XK_Hangul_Hanja, 0x71, false, 0xE9},
    {"Hangul", 130, XK_Hangul, 0x72, false, 0xFF},
    {"Kp1", 87, XK_KP_1, 0x4F, false, 0x61},
    {"Kp5", 84, XK_KP_5, 0x4C, false, 0x65},
    {"Kp9", 81, XK_KP_9, 0x49, false, 0x69},
    {"Kp0", 90, XK_KP_0, 0x52, false, 0x60},
    {"KpDecimal", 91, XK_KP_Decimal, 0x53, false, 0x6E},
    {"KpEnter", 104, XK_KP_Enter, 0x1C, true, 0x0D},
    {"KpDivide", 106, XK_KP_Divide, 0x35, true, 0x6F},
    {"KpMultiply", 63, XK_KP_Multiply, 0x37, false, 0x6A},
    {"KpSubtract", 82, XK_KP_Subtract, 0x4A, false, 0x6D},
    {"KpAdd", 86, XK_KP_Add, 0x4E, false, 0x6B},
    {"Mute", 121, XF86XK_AudioMute, 0x20, true, 0xAD},
    {"VolumeDown", 122, XF86XK_AudioLowerVolume, 0x2E, true, 0xAE},
    {"VolumeUp", 123, XF86XK_AudioRaiseVolume, 0x30, true, 0xAF},
    {"PlayPause", 172, XF86XK_AudioPlay, 0x22, true, 0xB3},
    {"NextTrack", 171, XF86XK_AudioNext, 0x19, true, 0xB0},
    {"PrevTrack", 173, XF86XK_AudioPrev, 0x10, true, 0xB1},
    {"MediaStop", 174, XF86XK_AudioStop, 0x24, true, 0xB2},
    {"Mail", 163, XF86XK_Mail, 0x6C, true, 0xB4},
    {"Calculator", 148, XF86XK_Calculator, 0x21, true, 0xB7},
    {"MyComputer", 165, XF86XK_MyComputer, 0x6B, true, 0xB6},
    {"WebHome", 180, XF86XK_HomePage, 0x32, true, 0xAC},
    {"WebSearch", 225, XF86XK_Search, 0x65, true, 0xAA},
    {"WebBack", 166, XF86XK_Back, 0x6A, true, 0xA6},
    {"WebForward", 167, XF86XK_Forward, 0x69, true, 0xA7},
    {"WebRefresh", 181, XF86XK_Reload, 0x67, true, 0xA8},
    {"WebStop", 136, XF86XK_Stop, 0x68, true, 0xA9},
    {"WebFavorites", 164, XF86XK_Favorites, 0x66, true, 0xAB},
    {"MediaSelect", 179, XF86XK_Tools, 0x6D, true, 0xB5},
};

TEST(InputHookTranslation, KeyCodesAndKeysymsGiveScanCodeExtendedFlagAndVirtualKey) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    const KeyTranslation expected{c.vk, c.scan, c.extended};
    // By the key code, which names the physical key.
    EXPECT_EQ(TranslateX11Key(c.keycode, c.keysym), expected);
    EXPECT_EQ(TranslateEvdevKey(c.keycode - kX11KeycodeOffset), expected);
    // By the keysym alone, for a key code the table does not know.
    if (c.keysym != 0) {
      EXPECT_EQ(TranslateX11Key(255, c.keysym), expected);
    }
  }
}

TEST(InputHookTranslation, EveryKnownKeyHasItsOwnScanCode) {
  // Two physical keys with the same scan code and extended flag would be
  // indistinguishable for the key capture; only the two media-select keys
  // are meant to share one.
  std::map<std::pair<uint32_t, bool>, std::set<uint32_t>> keysByScan;
  int known = 0;
  for (uint32_t code = 0; code < 256; ++code) {
    const KeyTranslation key = TranslateEvdevKey(code);
    if (!key.Known()) continue;
    ++known;
    EXPECT_NE(key.scanCode, 0u) << "evdev code " << code;
    EXPECT_LE(key.scanCode, 0x7Fu) << "evdev code " << code;
    keysByScan[{key.scanCode, key.extended}].insert(code);
  }
  EXPECT_GE(known, 140);
  for (const auto& [scan, codes] : keysByScan) {
    if (scan == std::make_pair(0x6Du, true)) {
      EXPECT_EQ(codes, (std::set<uint32_t>{171, 226}));
      continue;
    }
    EXPECT_EQ(codes.size(), 1u) << "scan 0x" << std::hex << scan.first << (scan.second ? "+E" : "")
                                << " is shared";
  }
}

TEST(InputHookTranslation, ShiftedKeysymsFindTheirKeyAndUnknownOnesNothing) {
  EXPECT_EQ(TranslateKeysym(XK_A), (KeyTranslation{0x41, 0x1E, false}));
  EXPECT_EQ(TranslateKeysym(XK_exclam), (KeyTranslation{0x31, 0x02, false}));
  EXPECT_EQ(TranslateKeysym(XK_less), (KeyTranslation{0xBC, 0x33, false}));
  EXPECT_EQ(TranslateKeysym(XK_question), (KeyTranslation{0xBF, 0x35, false}));
  EXPECT_EQ(TranslateKeysym(XK_ISO_Left_Tab), (KeyTranslation{0x09, 0x0F, false}));
  EXPECT_FALSE(TranslateKeysym(0).Known());
  EXPECT_FALSE(TranslateKeysym(XK_eacute).Known());
  EXPECT_FALSE(TranslateX11Key(255, 0).Known());
  EXPECT_FALSE(TranslateEvdevKey(0).Known());
}

TEST(InputHookTranslation, KeypadDigitsAreNavigationKeysWithNumLockOff) {
  // The scan code stays; the virtual key is the navigation key's.
  EXPECT_EQ(TranslateEvdevKey(79, false), (KeyTranslation{0x23, 0x4F, false}));  // End
  EXPECT_EQ(TranslateEvdevKey(72, false), (KeyTranslation{0x26, 0x48, false}));  // Up
  EXPECT_EQ(TranslateEvdevKey(82, false), (KeyTranslation{0x2D, 0x52, false}));  // Insert
  EXPECT_EQ(TranslateEvdevKey(83, false), (KeyTranslation{0x2E, 0x53, false}));  // Delete
  EXPECT_EQ(TranslateEvdevKey(76, false), (KeyTranslation{0x0C, 0x4C, false}));  // Clear
  EXPECT_EQ(TranslateKeysym(XK_KP_Home), (KeyTranslation{0x24, 0x47, false}));
  EXPECT_EQ(TranslateKeysym(XK_KP_7), (KeyTranslation{0x67, 0x47, false}));
  // Keys other than the digits do not change.
  EXPECT_EQ(TranslateEvdevKey(98, false), (KeyTranslation{0x6F, 0x35, true}));
  EXPECT_EQ(TranslateEvdevKey(102, false), (KeyTranslation{0x24, 0x47, true}));
}

TEST(InputHookTranslation, KeyEventsBecomeKeyboardMessagesAsTheLowLevelHookReportsThem) {
  CKeyEventTranslator translator;
  auto event = [&translator](uint32_t keycode, bool press) {
    return translator.TranslateX11(keycode, 0, press, 1234);
  };
  // A plain key.
  KeyEventTranslation a = event(38, true);
  EXPECT_EQ(a.wParam, kWmKeyDown);
  EXPECT_EQ(a.record.vkCode, 0x41u);
  EXPECT_EQ(a.record.scanCode, 0x1Eu);
  EXPECT_EQ(a.record.flags, 0u);
  EXPECT_EQ(a.record.time, 1234u);
  a = event(38, false);
  EXPECT_EQ(a.wParam, kWmKeyUp);
  EXPECT_EQ(a.record.flags, kLlkhfUp);
  // An extended key carries bit 0.
  EXPECT_EQ(event(114, true).record.flags, kLlkhfExtended);
  EXPECT_EQ(event(114, false).record.flags, kLlkhfExtended | kLlkhfUp);

  // Alt and the keys pressed and released while it is held are system keys;
  // the Alt key going up is a plain key-up.
  KeyEventTranslation alt = event(64, true);
  EXPECT_EQ(alt.wParam, kWmSysKeyDown);
  EXPECT_EQ(alt.record.flags, kLlkhfAltDown);
  EXPECT_EQ(event(53, true).wParam, kWmSysKeyDown);
  EXPECT_EQ(event(53, false).wParam, kWmSysKeyUp);
  alt = event(64, false);
  EXPECT_EQ(alt.wParam, kWmKeyUp);
  EXPECT_EQ(alt.record.flags, kLlkhfUp);
  EXPECT_EQ(event(53, true).wParam, kWmKeyDown);
  EXPECT_EQ(event(53, false).wParam, kWmKeyUp);

  // Right Alt with Ctrl held (as AltGr types): not system keys.
  EXPECT_EQ(event(37, true).wParam, kWmKeyDown);
  EXPECT_EQ(event(108, true).wParam, kWmKeyDown);
  KeyEventTranslation withCtrl = event(26, true);
  EXPECT_EQ(withCtrl.wParam, kWmKeyDown);
  EXPECT_EQ(withCtrl.record.flags, kLlkhfAltDown);
  event(108, false);
  event(37, false);

  // F10 goes down as a system key on its own.
  EXPECT_EQ(event(76, true).wParam, kWmSysKeyDown);
  EXPECT_EQ(event(76, false).wParam, kWmKeyUp);
}

TEST(InputHookTranslation, NumLockPressesSwitchTheKeypadVirtualKeys) {
  CKeyEventTranslator translator(true);
  EXPECT_EQ(translator.TranslateX11(87, 0, true, 0).record.vkCode, 0x61u);
  translator.TranslateX11(77, 0, true, 0);
  translator.TranslateX11(77, 0, false, 0);
  EXPECT_FALSE(translator.NumLockOn());
  EXPECT_EQ(translator.TranslateX11(87, 0, true, 0).record.vkCode, 0x23u);
  EXPECT_EQ(translator.TranslateX11(87, 0, true, 0).record.scanCode, 0x4Fu);
  translator.TranslateX11(77, 0, true, 0);
  EXPECT_TRUE(translator.NumLockOn());
}

TEST(InputHookTranslation, LockKeysAreTheThreeLocks) {
  EXPECT_TRUE(IsLockKey(TranslateX11Key(66, 0).vk));
  EXPECT_TRUE(IsLockKey(TranslateX11Key(77, 0).vk));
  EXPECT_TRUE(IsLockKey(TranslateX11Key(78, 0).vk));
  EXPECT_FALSE(IsLockKey(TranslateX11Key(38, 0).vk));
  EXPECT_FALSE(IsLockKey(TranslateX11Key(127, 0).vk));  // Pause
}

TEST(InputHookTranslation, ButtonsBecomeMouseMessagesWithPositionAndXButton) {
  struct ButtonCase {
    uint32_t button;
    uintptr_t down;
    uintptr_t up;
    uint32_t xButton;
  };
  const ButtonCase cases[] = {
      {1, kWmLButtonDown, kWmLButtonUp, 0}, {2, kWmMButtonDown, kWmMButtonUp, 0},
      {3, kWmRButtonDown, kWmRButtonUp, 0}, {8, kWmXButtonDown, kWmXButtonUp, kXButton1},
      {9, kWmXButtonDown, kWmXButtonUp, kXButton2},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.button);
    uintptr_t wParam = 0;
    MouseHookStructEx record;
    ASSERT_TRUE(TranslateX11Button(c.button, true, -20, 700, 5, wParam, record));
    EXPECT_EQ(wParam, c.down);
    EXPECT_EQ(record.x, -20);
    EXPECT_EQ(record.y, 700);
    EXPECT_EQ(record.mouseData >> 16, c.xButton);
    EXPECT_EQ(record.mouseData & 0xFFFFu, 0u);
    ASSERT_TRUE(TranslateX11Button(c.button, false, 3, 4, 6, wParam, record));
    EXPECT_EQ(wParam, c.up);
    EXPECT_EQ(record.mouseData >> 16, c.xButton);
  }
  // The wheels and buttons beyond 9 are not reported.
  for (uint32_t button : {4u, 5u, 6u, 7u, 10u, 0u}) {
    uintptr_t wParam = 0;
    MouseHookStructEx record;
    EXPECT_FALSE(TranslateX11Button(button, true, 0, 0, 0, wParam, record)) << button;
  }
}

}  // namespace
}  // namespace ririr
