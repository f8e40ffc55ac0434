// Which controls of the light panel apply to which effect of which kind of
// device: constant data, free of Qt, so that it can be read and tested as a
// table. The panel (light_control.h) applies a LightLayout to its controls.
//
// Every kind has a list of rules (a range of effect indexes and the layout
// those effects get) and an "other" layout for every effect no rule names.
// Before a layout is applied the panel puts the controls into the base state
// (the defaults of LightLayout): the keyboard's custom group, ZZCC and audio
// mode selectors hidden, the speed group shown, the colour section enabled
// on its colour page, the direction texts right-to-left / left-to-right, and
// "deng_same_mode" hidden.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace ririr {

// Device kinds the panel serves.
inline constexpr int kLightKindKeyboard = 1;
inline constexpr int kLightKindMouse = 2;
inline constexpr int kLightKindMousePad = 3;
inline constexpr int kLightKindHeadset = 7;

// The groups enabled or disabled per effect; a layout enables the groups of
// its mask and disables all the others.
enum LightGroup : uint8_t {
  kLightGroupEffect = 1U << 0,      // E "lighteffect_layout"
  kLightGroupMultiColor = 1U << 1,  // M "deng_7color_check"
  kLightGroupColour = 1U << 2,      // C "deng_color_layout"
  kLightGroupPalette = 1U << 3,     // P "colorpallet_layout"
  kLightGroupLight = 1U << 4,       // L "deng_light_layout"
  kLightGroupSpeed = 1U << 5,       // S "deng_speed_layout"
  kLightGroupDirection = 1U << 6,   // F "deng_fx_layout"
};

struct LightGroupControl {
  uint8_t group;
  std::string_view control;
};
// The seven groups with the control each stands for.
std::span<const LightGroupControl> LightGroupControls();

// The texts of the two direction options ("deng_FXL_check" and
// "deng_FXR_check"), language keys.
enum class LightDirectionTexts : uint8_t {
  kHorizontal,  // right to left / left to right
  kRotation,    // clockwise / anticlockwise
  kVertical,    // up to down / down to up
  kRadial,      // inside to outside / outside to inside
};
struct LightDirectionKeys {
  std::string_view fxl;
  std::string_view fxr;
};
LightDirectionKeys DirectionKeysOf(LightDirectionTexts texts);
// Every key DirectionKeysOf can give (for checks of the language files).
std::span<const std::string_view> AllDirectionKeys();

// The state of the panel's groups for one effect.
struct LightLayout {
  uint8_t enabled = kLightGroupEffect;  // LightGroup bits
  bool sameMode = false;                // "deng_same_mode" shown while same mode is allowed
  bool colourLayoutEnabled = true;      // "light_color_layout"
  bool speedVisible = true;             // "deng_speed_layout"
  bool zzccVisible = false;             // "light_combo_ZZCCmodeSelectLayout"
  bool customVisible = false;           // "lightcustom_layout"
  bool audioVisible = false;            // "light_combo_AudiomodeSelectLayout"
  uint8_t colourPage = 0;               // "light_color_tablayout": 0 colour, 1 audio colour
  LightDirectionTexts texts = LightDirectionTexts::kHorizontal;
  bool operator==(const LightLayout&) const = default;
};

// Effects first … last (both included) of a kind get `layout`.
struct LightLayoutRule {
  int first;
  int last;
  LightLayout layout;
};

struct LightLayoutTable {
  std::span<const LightLayoutRule> rules;
  LightLayout other;
};

// The table of a kind: the keyboard's, the mouse's, or the one the mouse pad
// and the headset share. Any other kind has no rules and only the "other"
// layout (the effect group alone).
const LightLayoutTable& LightLayoutTableOf(int kind);

// The layout of effect `selectItem` on a device of `kind`: the first rule
// whose range holds it, else the table's "other" layout.
LightLayout LightLayoutFor(int kind, int selectItem);

}  // namespace ririr
