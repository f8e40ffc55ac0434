/*
 * Maps an effect number (SelectItem) to a panel layout for each device kind. A layout says which
 * control groups are enabled, which extra layouts show, the colour tab page, the direction texts
 * and whether same mode applies. LightLayoutFor scans the kind's rules in order and takes the
 * first rule whose inclusive range holds the effect. When no rule holds it, the table's fallback
 * enables only the effect group. Group bits pair with control names in kGroupControls, and each
 * direction-text value picks a pair of label keys.
 */
#include "lighting/panel/light_layout_table.h"

#include <array>

namespace ririr {
namespace {

// These one-letter aliases of the group bits let the rules read as bit sets, such as E | L | S.
constexpr uint8_t E = kLightGroupEffect;
constexpr uint8_t M = kLightGroupMultiColor;
constexpr uint8_t C = kLightGroupColour;
constexpr uint8_t P = kLightGroupPalette;
constexpr uint8_t L = kLightGroupLight;
constexpr uint8_t S = kLightGroupSpeed;
constexpr uint8_t F = kLightGroupDirection;

// ApplyLayout walks these pairs and enables each control when its bit is set in the layout.
constexpr std::array<LightGroupControl, 7> kGroupControls = {{
    {E, "lighteffect_layout"},
    {M, "deng_7color_check"},
    {C, "deng_color_layout"},
    {P, "colorpallet_layout"},
    {L, "deng_light_layout"},
    {S, "deng_speed_layout"},
    {F, "deng_fx_layout"},
}};

// Each value of the direction texts picks two adjacent keys. The first key labels "deng_FXL_check"
// and the second labels "deng_FXR_check".
constexpr std::array<std::string_view, 8> kDirectionKeys = {
    "light_set_right_to_left_text",     "light_set_left_to_right_text",      // horizontal
    "light_set_clockwise_text",         "light_set_anticlockwise_text",      // rotation
    "light_set_up_to_down_text",        "light_set_down_to_up_text",         // vertical
    "light_set_inside_to_outside_text", "light_set_outside_to_inside_text",  // radial
};

// A layout that enables `groups` and otherwise keeps the base state.
constexpr LightLayout Groups(uint8_t groups) { return LightLayout{.enabled = groups}; }
// A same-mode layout enables `groups`, sets sameMode, and otherwise keeps the base state.
constexpr LightLayout SameMode(uint8_t groups) { return LightLayout{.enabled = groups, .sameMode = true}; }
constexpr LightLayout Texts(uint8_t groups, LightDirectionTexts texts) {
  return LightLayout{.enabled = groups, .texts = texts};
}

// Keyboard (kind 1). Effects 0 and 19, and any other, take the "other" layout.
constexpr std::array<LightLayoutRule, 22> kKeyboardRules = {{
    {1, 2, Groups(E | M | C | P | L | S | F)},
    {3, 3, Texts(E | M | C | P | L | S | F, LightDirectionTexts::kRotation)},
    {24, 24, Texts(E | M | C | P | L | S | F, LightDirectionTexts::kRotation)},
    {12, 12, Texts(E | M | C | P | L | S | F, LightDirectionTexts::kVertical)},
    {21, 21, Texts(E | M | C | P | L | S, LightDirectionTexts::kVertical)},
    {4, 4, LightLayout{.enabled = E | L | S, .sameMode = true, .colourLayoutEnabled = false}},
    {5, 5, LightLayout{.enabled = E | L | S, .colourLayoutEnabled = false}},
    {11, 11, LightLayout{.enabled = E | L | S, .colourLayoutEnabled = false}},
    {6, 6, SameMode(E | M | C | P | L)},
    {7, 10, Groups(E | M | C | P | L | S)},
    {13, 16, Groups(E | M | C | P | L | S)},
    {25, 25, Groups(E | M | C | P | L | S)},
    {22, 22, Groups(E | M | C | P | L)},
    {17, 17, LightLayout{.enabled = E | L, .colourLayoutEnabled = false, .speedVisible = false, .zzccVisible = true}},
    {18, 18,
     LightLayout{.enabled = E | L | F, .colourLayoutEnabled = false, .texts = LightDirectionTexts::kRadial}},
    {20, 20, LightLayout{.enabled = E | C | P | L, .speedVisible = false, .customVisible = true}},
    {23, 23, SameMode(E | M | C | P | L | S)},
    {26, 26, SameMode(E | M | C | P | L | S)},
    {27, 27, Groups(E | L | S)},
    {28, 28, SameMode(E)},
    {29, 29,
     LightLayout{.enabled = E | M | C | P | L | F, .speedVisible = false, .audioVisible = true, .colourPage = 1}},
    {30, 30, LightLayout{.enabled = E | L, .colourLayoutEnabled = false}},
}};

// Mouse (kind 2).
constexpr std::array<LightLayoutRule, 9> kMouseRules = {{
    {0, 0, Groups(E | M | C | P | L | S | F)},
    {5, 5, Groups(E | M | C | P | L | S | F)},
    {1, 1, SameMode(E | L | S)},
    {2, 2, SameMode(E | M | C | P | L | S)},
    {4, 4, SameMode(E | M | C | P | L | S)},
    {6, 6, SameMode(E | M | C | P | L | S)},
    {3, 3, SameMode(E | C | P | L)},
    {7, 8, Groups(E | L | S)},
    {9, 9, SameMode(E)},
}};

// Mouse pad (kind 3) and headset (kind 7).
constexpr std::array<LightLayoutRule, 6> kPadAndHeadsetRules = {{
    {0, 0, Groups(E | M | C | P | L | S | F)},
    {1, 1, SameMode(E | L | S)},
    {2, 2, SameMode(E | M | C | P | L | S)},
    {4, 4, SameMode(E | M | C | P | L | S)},
    {3, 3, SameMode(E | C | P | L)},
    {8, 8, SameMode(E)},
}};

// Every table falls back to the effect group alone for an effect without a rule. Examples are
// keyboard effects 0 and 19, and mouse effect 10.
constexpr LightLayoutTable kKeyboardTable{kKeyboardRules, Groups(E)};
constexpr LightLayoutTable kMouseTable{kMouseRules, Groups(E)};
constexpr LightLayoutTable kPadAndHeadsetTable{kPadAndHeadsetRules, Groups(E)};
// An unknown kind has no rules, so every effect gives it only the effect group.
constexpr LightLayoutTable kOtherKindTable{{}, Groups(E)};

}  // namespace

std::span<const LightGroupControl> LightGroupControls() { return kGroupControls; }

LightDirectionKeys DirectionKeysOf(LightDirectionTexts texts) {
  // For example, a texts value of 3 gives pair 6, which is keys 6 and 7. A value whose pair would
  // run past the array falls back to keys 0 and 1.
  const auto pair = static_cast<size_t>(texts) * 2;
  if (pair + 1 >= kDirectionKeys.size()) return {kDirectionKeys[0], kDirectionKeys[1]};
  return {kDirectionKeys[pair], kDirectionKeys[pair + 1]};
}

std::span<const std::string_view> AllDirectionKeys() { return kDirectionKeys; }

// The mouse pad and the headset share one table.
const LightLayoutTable& LightLayoutTableOf(int kind) {
  switch (kind) {
    case kLightKindKeyboard: return kKeyboardTable;
    case kLightKindMouse: return kMouseTable;
    case kLightKindMousePad:
    case kLightKindHeadset: return kPadAndHeadsetTable;
    default: return kOtherKindTable;
  }
}

LightLayout LightLayoutFor(int kind, int selectItem) {
  const LightLayoutTable& table = LightLayoutTableOf(kind);
  for (const LightLayoutRule& rule : table.rules) {
    // The first matching rule wins. For example, keyboard effect 8 falls in 7 … 10, which enables
    // every group but the direction.
    if (selectItem >= rule.first && selectItem <= rule.last) return rule.layout;
  }
  return table.other;
}

}  // namespace ririr
