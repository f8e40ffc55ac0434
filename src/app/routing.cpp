/*
 * Maps a notification type and a control name to the part of the program that handles it, and
 * names that part for the log. FindRoute walks kRoutes from the top and returns the first row
 * whose type matches exactly and whose name matches without regard to case, either whole or, for
 * numbered rows, through the name's split prefix. Only when no row fits does it try two fallbacks:
 * any "movevaluechanged" goes to the mouse page, and a "killfocus" from a name starting with
 * "keyset_" goes to the key panel. Table order therefore settles which route a name that fits
 * several rules gets.
 */
#include "app/routing.h"

#include "ui/ui_types.h"

#include <array>
#include <cctype>

#include "profile/indexed_name.h"

namespace ririr {
namespace {

// One row of the routing table. The type is compared byte for byte with the notification type and
// the name with NameEquals. The target decides where the notification goes, and the owner is only
// carried into the Route for the log.
struct RouteEntry {
  // type, name and owner point at string literals in kRoutes, so a Route that copies owner keeps a
  // pointer that stays valid for the life of the program.
  const char* type;
  const char* name;
  // When true, the name is never compared whole. It is matched against the prefix SplitIndexedName
  // takes from the control name, less that prefix's last character, so one row serves every
  // numbered copy of a control.
  bool numbered;
  RouteTarget target;
  const char* owner;
};

using T = RouteTarget;

// clang-format off
constexpr RouteEntry kRoutes[] = {
  // --- clicks
  {"click", "closebtn", false, T::kWindow, "window"},
  {"click", "minbtn", false, T::kWindow, "window"},
  {"click", "maxbtn", false, T::kWindow, "window"},
  {"click", "restorebtn", false, T::kWindow, "window"},
  {"click", "skinbtn", false, T::kWindow, "skin"},
  {"click", "setbtn", false, T::kWindow, "settings"},
  {"click", "nodevice_ok_btn", false, T::kWindow, "window"},
  {"click", "control_light_status", false, T::kWindow, "light control"},
  {"click", "windowdeviceset", true, T::kWindow, "system settings"},
  {"click", "device_select_prev", false, T::kDeviceList, "selector"},
  {"click", "device_select_next", false, T::kDeviceList, "selector"},
  {"click", "music_setting_btn", false, T::kMusicLight, "music window"},
  {"click", "gamemodebtn", false, T::kNoAction, "window"},
  {"click", "cloudbtn", false, T::kNoAction, "window"},
  {"click", "smarteyesbtn", false, T::kNoAction, "window"},
  {"click", "key", true, T::kKeyPanel, "key assignment"},
  {"click", "color_option", true, T::kLightPanel, "lighting"},
  {"click", "audiocolor_option", true, T::kMusicLight, "music lighting"},
  {"click", "DPI_color_option", true, T::kDevice, "mouse"},
  {"click", "default_btn", false, T::kProfilePanel, "profiles"},
  {"click", "reset_repeat_btn", false, T::kWindow, "keyboard"},
  {"click", "device_add_btn", false, T::kProfilePanel, "profiles"},
  {"click", "device_sub_btn", false, T::kProfilePanel, "profiles"},
  {"click", "device_export_btn", false, T::kProfilePanel, "profiles"},
  {"click", "device_import_btn", false, T::kProfilePanel, "profiles"},
  {"click", "device_copy_btn", false, T::kProfilePanel, "profiles"},
  {"click", "device_reset_btn", false, T::kProfilePanel, "profiles"},
  {"click", "device_profile_edit_save_btn", false, T::kProfilePanel, "profiles"},
  {"click", "profile_fun_spread_btn", false, T::kProfilePanel, "profiles"},
  {"click", "key_butt_keysave", false, T::kKeyPanel, "key assignment"},
  {"click", "key_butt_keydefalut", false, T::kKeyPanel, "key assignment"},
  {"click", "key_butt_keycancel", false, T::kKeyPanel, "key assignment"},
  {"click", "key_butt_prosave", false, T::kKeyPanel, "key assignment"},
  {"click", "macro_btn_starredio", false, T::kMacroPanel, "macro recording"},
  {"click", "macro_btn_stopredio", false, T::kMacroPanel, "macro recording"},
  {"click", "macro_btn_name_add", false, T::kMacroPanel, "macros"},
  {"click", "macro_btn_name_sub", false, T::kMacroPanel, "macros"},
  {"click", "macro_btn_name_edit", false, T::kMacroPanel, "macros"},
  {"click", "macro_btn_save", false, T::kMacroPanel, "macros"},
  {"click", "macro_btn_cancel", false, T::kMacroPanel, "macros"},
  {"click", "macro_btn_export", false, T::kMacroPanel, "macros"},
  {"click", "macro_btn_import", false, T::kMacroPanel, "macros"},
  {"click", "macro_btn_up", false, T::kMacroPanel, "macros"},
  {"click", "macro_btn_down", false, T::kMacroPanel, "macros"},
  {"click", "macro_btn_uptop", false, T::kMacroPanel, "macros"},
  {"click", "macro_btn_downbottom", false, T::kMacroPanel, "macros"},
  {"click", "macro_btn_delete", false, T::kMacroPanel, "macros"},
  {"click", "macro_btn_deleteall", false, T::kMacroPanel, "macros"},
  {"click", "macro_inset_moveleftkey_btn", false, T::kMacroPanel, "macros"},
  {"click", "macro_inset_moverightkey_btn", false, T::kMacroPanel, "macros"},
  {"click", "macro_inset_moveupkey_btn", false, T::kMacroPanel, "macros"},
  {"click", "macro_inset_movedownkey_btn", false, T::kMacroPanel, "macros"},
  {"click", "shootdate_save_btn", false, T::kShootPanel, "recoil"},
  {"click", "shootdate_reset_btn", false, T::kShootPanel, "recoil"},
  {"click", "shootdate_import_btn", false, T::kShootPanel, "recoil"},
  {"click", "shootdate_export_btn", false, T::kShootPanel, "recoil"},
  {"click", "bullet_selected_prev", false, T::kShootPanel, "recoil"},
  {"click", "bullet_selected_next", false, T::kShootPanel, "recoil"},
  {"click", "custom_bright_color_btn", false, T::kLightPanel, "lighting"},
  {"click", "custom_off_color_btn", false, T::kLightPanel, "lighting"},
  {"click", "deng_same_mode", false, T::kLightPanel, "lighting"},
  {"click", "Close_bkColor_btn", false, T::kMusicLight, "music lighting"},
  {"click", "hs_EQ_btn_save", false, T::kAudioPanel, "headset audio"},
  {"click", "hs_EQ_btn_delete", false, T::kAudioPanel, "headset audio"},
  // --- selection changes
  {"selectchanged", "DPI_enable_check", true, T::kDevice, "mouse"},
  {"selectchanged", "DPI_select_check", true, T::kDevice, "mouse"},
  {"selectchanged", "pointer_precision_check", false, T::kDevice, "mouse"},
  {"selectchanged", "scrolls_page_check", false, T::kDevice, "mouse"},
  {"selectchanged", "angle_correction_check", false, T::kDevice, "mouse"},
  {"selectchanged", "polling_rate_option", true, T::kDevice, "mouse/keyboard"},
  {"selectchanged", "repeat_delay_check", true, T::kDevice, "keyboard"},
  {"selectchanged", "winlockflag_option", false, T::kDevice, "keyboard"},
  {"selectchanged", "wflag_option", false, T::kDevice, "keyboard"},
  {"selectchanged", "6flag_option", false, T::kDevice, "keyboard"},
  {"selectchanged", "mouse_device_seting_option", true, T::kDevice, "mouse"},
  {"selectchanged", "device_select", false, T::kDeviceList, "selector"},
  {"selectchanged", "synchro_device_select", false, T::kDeviceList, "selector"},
  {"selectchanged", "deng_Op_tab", false, T::kProfilePanel, "panel tabs"},
  {"selectchanged", "key_Op_tab", false, T::kProfilePanel, "panel tabs"},
  {"selectchanged", "macro_Op_tab", false, T::kProfilePanel, "panel tabs"},
  {"selectchanged", "system_Op_tab", false, T::kProfilePanel, "panel tabs"},
  {"selectchanged", "cursor_Op_tab", false, T::kProfilePanel, "panel tabs"},
  {"selectchanged", "6533_voice_Op_tab", false, T::kProfilePanel, "panel tabs"},
  {"selectchanged", "magic_Op_tab", false, T::kProfilePanel, "panel tabs"},
  {"selectchanged", "Virtual7.1_Op_tab", false, T::kProfilePanel, "panel tabs"},
  {"selectchanged", "shoot_gun_op", true, T::kShootPanel, "recoil"},
  {"selectchanged", "bullet_op", true, T::kShootPanel, "recoil"},
  {"selectchanged", "bullet_x_check", false, T::kShootPanel, "recoil"},
  {"selectchanged", "bullet_y_check", false, T::kShootPanel, "recoil"},
  {"selectchanged", "key_ComBox_check", true, T::kKeyPanel, "key assignment"},
  {"selectchanged", "deng_FXL_check", false, T::kLightPanel, "lighting"},
  {"selectchanged", "deng_FXR_check", false, T::kLightPanel, "lighting"},
  {"selectchanged", "deng_7color_check", false, T::kLightPanel, "lighting"},
  {"selectchanged", "deng_7audiocolor_check", false, T::kMusicLight, "music lighting"},
  {"selectchanged", "audio_BkColor_check", false, T::kMusicLight, "music lighting"},
  {"selectchanged", "audio_FgColor_check", false, T::kMusicLight, "music lighting"},
  {"selectchanged", "magic_option", true, T::kAudioPanel, "headset audio"},
  {"selectchanged", "6533_eq_option", true, T::kAudioPanel, "headset audio"},
  {"selectchanged", "magic_enable_option", false, T::kAudioPanel, "headset audio"},
  {"selectchanged", "6533_MicIn_option", false, T::kAudioPanel, "headset audio"},
  {"selectchanged", "6533_MicMoniter_option", false, T::kAudioPanel, "headset audio"},
  // --- slider values
  {"valuechanged", "DPI_slider", true, T::kDevice, "mouse"},
  {"valuechanged", "pointer_speed_slider", false, T::kDevice, "mouse"},
  {"valuechanged", "scroll_speed_slider", false, T::kDevice, "mouse"},
  {"valuechanged", "double_click_slider", false, T::kDevice, "mouse"},
  {"valuechanged", "repeat_rate_slider", false, T::kDevice, "keyboard"},
  {"valuechanged", "deng_light_slider", false, T::kLightPanel, "lighting"},
  {"valuechanged", "deng_speed_slider", false, T::kLightPanel, "lighting"},
  {"valuechanged", "6533_eq_hz_slider", true, T::kAudioPanel, "headset audio"},
  {"valuechanged", "6533_MicIn_slider", false, T::kAudioPanel, "headset audio"},
  {"valuechanged", "6533_MicMoniter_slider", false, T::kAudioPanel, "headset audio"},
  {"valuechanged", "R_light_slider", false, T::kMusicLight, "music lighting"},
  {"valuechanged", "G_light_slider", false, T::kMusicLight, "music lighting"},
  {"valuechanged", "B_light_slider", false, T::kMusicLight, "music lighting"},
  // --- item selections
  {"itemselect", "device_profile_combo", false, T::kWindow, "profiles"},
  {"itemselect", "light_combo_modeSelect", false, T::kLightPanel, "lighting"},
  {"itemselect", "light_combo_custommodeSelect", false, T::kLightPanel, "lighting"},
  {"itemselect", "light_combo_ZZCCmodeSelect", false, T::kLightPanel, "lighting"},
  {"itemselect", "light_combo_audiomodeSelect", false, T::kMusicLight, "music lighting"},
  {"itemselect", "keyset_function_combo", false, T::kKeyPanel, "key assignment"},
  {"itemselect", "keyset_macro_over_combo", false, T::kKeyPanel, "key assignment"},
  {"itemselect", "keyset_mousekey_combo", false, T::kKeyPanel, "key assignment"},
  {"itemselect", "keyset_mouseswing_combo", false, T::kKeyPanel, "key assignment"},
  {"itemselect", "keyset_mousewheel_combo", false, T::kKeyPanel, "key assignment"},
  {"itemselect", "keyset_mousedpi_combo", false, T::kKeyPanel, "key assignment"},
  {"itemselect", "keyset_media_combo", false, T::kKeyPanel, "key assignment"},
  {"itemselect", "keyset_system_combo", false, T::kKeyPanel, "key assignment"},
  {"itemselect", "keyset_macro_combo", false, T::kKeyPanel, "key assignment"},
  {"itemselect", "keyset_gunkey_combo", false, T::kKeyPanel, "key assignment"},
  {"itemselect", "keyset_combokey_combo", false, T::kKeyPanel, "key assignment"},
  {"itemselect", "macro_name_list", false, T::kMacroPanel, "macros"},
  {"itemselect", "custom_eq_name_combo", false, T::kAudioPanel, "headset audio"},
  // --- edits losing the focus ("keyset_" edits are matched by prefix below)
  {"killfocus", "keyset_keyboard_text_edit", false, T::kWindow, "input hook"},
  {"killfocus", "DPI_edit", true, T::kDevice, "mouse"},
  {"killfocus", "brimo_DPI_edit", true, T::kDevice, "mouse"},
  {"killfocus", "deng_edit_R", false, T::kLightPanel, "lighting"},
  {"killfocus", "deng_edit_G", false, T::kLightPanel, "lighting"},
  {"killfocus", "deng_edit_B", false, T::kLightPanel, "lighting"},
  {"killfocus", "deng_audioedit_R", false, T::kMusicLight, "music lighting"},
  {"killfocus", "deng_audioedit_G", false, T::kMusicLight, "music lighting"},
  {"killfocus", "deng_audioedit_B", false, T::kMusicLight, "music lighting"},
  {"killfocus", "bullet_x_eidt", false, T::kShootPanel, "recoil"},
  {"killfocus", "bullet_y_eidt", false, T::kShootPanel, "recoil"},
  {"killfocus", "bullet_delay_eidt", false, T::kShootPanel, "recoil"},
  {"killfocus", "macro_delay", false, T::kMacroPanel, "macros"},
  // --- palettes and picture selections
  {"colorchanged", "deng_Color_Pallet", false, T::kLightPanel, "lighting"},
  {"colorchanged", "deng_audioColor_Pallet", false, T::kMusicLight, "music lighting"},
  // The keyboard's picture is the panel "keyboard_device_key_light".
  {"click_select_end", "keyboard_device_key_light", false, T::kDevice, "keyboard"},
  {"click_select_end", "mouse_device_key_light", false, T::kDevice, "mouse"},
};
// clang-format on

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // Only the first prefix.size() characters of the text are compared, without regard to case. A
  // text shorter than the prefix is refused before substr, so "keyse" never matches "keyset_",
  // while "KEYSET_macro_edit" does.
  return text.size() >= prefix.size() && NameEquals(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// Every row is tried in table order and the first that fits returns, so a later row or a fallback
// for the same pair is never reached. A pair that fits no row goes on to the fallbacks and then to
// std::nullopt.
std::optional<Route> FindRoute(std::string_view type, std::string_view name) {
  // The name is split once, before the scan. When this yields nothing, every numbered row is
  // skipped and only whole-name rows can match.
  const std::optional<IndexedName> split = SplitIndexedName(name);
  // A plain linear scan over every row on each call; no index is built.
  for (const RouteEntry& entry : kRoutes) {
    // Types are not folded for case, so "Click" finds no row, while a name like "CloseBtn" still
    // matches "closebtn".
    if (type != entry.type) continue;
    // The prefix must be longer than one character so that something is left after its last
    // character is dropped. If the split gives "key_" for "key_3", the compared part is "key" and
    // the "key" row matches. The same way, "DPI_slider_2" reaches the mouse page through
    // "DPI_slider".
    if (entry.numbered) {
      if (split && split->prefix.size() > 1 &&
          NameEquals(std::string_view(split->prefix).substr(0, split->prefix.size() - 1), entry.name))
        return Route{entry.target, entry.owner};
    } else if (NameEquals(name, entry.name)) {
      // Whole-name rows need the full control name, so "closebtn_1" does not match "closebtn";
      // case is ignored, so "CloseBtn" does.
      return Route{entry.target, entry.owner};
    }
  }
  // Every slider movement goes to the mouse (the edit follows the slider),
  // and every key-function edit to the key assignment.
  if (type == "movevaluechanged") return Route{RouteTarget::kDevice, "mouse"};
  // Reached only after the table. "keyset_keyboard_text_edit" losing focus is caught by its own
  // row and goes to the window for the input hook. Any other "keyset_" edit, such as
  // "keyset_macro_edit", lands here at the key panel, whatever the case of its prefix.
  if (type == "killfocus" && StartsWithNoCase(name, "keyset_")) return Route{RouteTarget::kKeyPanel, "key assignment"};
  // Every other pair ends here once no row fits and the type is not "movevaluechanged".
  return std::nullopt;
}

// Fixed log text for each target. kNoAction reads "none", the same text as the line after the
// switch, so the log does not tell the two apart.
const char* RouteTargetName(RouteTarget target) {
  switch (target) {
    case RouteTarget::kWindow: return "window";
    case RouteTarget::kDeviceList: return "device list";
    case RouteTarget::kDevice: return "device page";
    case RouteTarget::kProfilePanel: return "profile panel";
    case RouteTarget::kKeyPanel: return "key panel";
    case RouteTarget::kMacroPanel: return "macro panel";
    case RouteTarget::kLightPanel: return "light panel";
    case RouteTarget::kMusicLight: return "music lighting";
    case RouteTarget::kShootPanel: return "recoil panel";
    case RouteTarget::kAudioPanel: return "headset audio";
    case RouteTarget::kNoAction: return "none";
  }
  // Reached only for a value outside the listed enumerators, for instance one cast from an
  // integer; the function still returns a valid string for it.
  return "none";
}

}  // namespace ririr
