/*
 * Implements the light panel, a layout-built container whose controls are looked up by name on
 * every access. The setters and ShowSelection fill the controls, and the getters read them back.
 * ShowSelection picks the effect, applies its layout from LightLayoutFor, then pushes brightness,
 * speed, colour, multicolour, the two extra combos and the direction. ApplyLayout remembers the
 * kind and effect it used, so SetSameModeAllowed can apply the same layout again. ApplyLayout
 * always ends by dimming disabled colour controls. SetKind, FillEffects, ShowSelection,
 * ApplyLayout and showEvent first give the direction pair this panel's own group.
 */
#include "lighting/panel/light_control.h"

#include <QGraphicsOpacityEffect>
#include <cstdio>

#include "lighting/panel/colour_component.h"
#include "ui/button.h"
#include "ui/color_palette.h"
#include "ui/combo.h"
#include "ui/dialog_builder.h"
#include "ui/edit.h"
#include "ui/list.h"
#include "ui/paint_manager.h"
#include "ui/slider.h"

namespace ririr {
namespace {

// Each name is looked up inside this panel only. A name the layout lacks makes its setter do
// nothing and its getter return a neutral value.
constexpr const char* kModeCombo = "light_combo_modeSelect";
constexpr const char* kBrightnessSlider = "deng_light_slider";
constexpr const char* kSpeedSlider = "deng_speed_slider";
constexpr const char* kPalette = "deng_Color_Pallet";
constexpr const char* kSample = "deng_colordp_btn";
constexpr const char* kMultiColorCheck = "deng_7color_check";
constexpr const char* kMultiColorText = "deng_7color_text";
constexpr const char* kFxLeft = "deng_FXL_check";
constexpr const char* kFxRight = "deng_FXR_check";
constexpr const char* kZzccCombo = "light_combo_ZZCCmodeSelect";
constexpr const char* kZzccLayout = "light_combo_ZZCCmodeSelectLayout";
constexpr const char* kCustomCombo = "light_combo_custommodeSelect";
constexpr const char* kCustomLayout = "lightcustom_layout";
constexpr const char* kAudioModeLayout = "light_combo_AudiomodeSelectLayout";
constexpr const char* kColourLayout = "light_color_layout";
constexpr const char* kColourTabs = "light_color_tablayout";
constexpr const char* kSpeedLayout = "deng_speed_layout";
constexpr const char* kSameMode = "deng_same_mode";
constexpr const char* kPresetPrefix = "color_option_";
// This is the fixed row height of each item FillEffects adds to the effect combo.
constexpr int kEffectItemHeight = 30;
// How much of a disabled colour control shows through (its colours have no
// disabled look of their own).
constexpr double kDimmedOpacity = 0.35;

// A name that begins with `prefix` (without regard to case) and goes on.
bool HasPrefix(std::string_view name, std::string_view prefix) {
  // The name must be strictly longer than the prefix, so "color_option_" alone does not count,
  // while "COLOR_OPTION_3" does.
  return name.size() > prefix.size() && NameEquals(name.substr(0, prefix.size()), prefix);
}

// Shows a control dimmed or as it is.
void SetDimmed(CControlUI* control, bool dimmed) {
  // An opacity effect already on the control marks it as dimmed. Returning early keeps repeated
  // calls from replacing that effect with a new one.
  const bool isDimmed = qobject_cast<QGraphicsOpacityEffect*>(control->graphicsEffect()) != nullptr;
  if (dimmed == isDimmed) return;
  if (dimmed) {
    auto* effect = new QGraphicsOpacityEffect(control);
    effect->setOpacity(kDimmedOpacity);
    control->setGraphicsEffect(effect);  // the control owns it
  } else {
    control->setGraphicsEffect(nullptr);  // deletes the effect
  }
}

const char* EditName(LightColourComponent component) {
  switch (component) {
    case LightColourComponent::kRed: return "deng_edit_R";
    case LightColourComponent::kGreen: return "deng_edit_G";
    case LightColourComponent::kBlue: return "deng_edit_B";
  }
  // A value outside the three enumerators falls back to the red edit.
  return "deng_edit_R";
}

}  // namespace

CLightControlUI::CLightControlUI(QWidget* parent) : CVerticalLayoutUI(parent) {}

CLightControlUI* CLightControlUI::Build(IDialogBuilderCallback* callback, CPaintManagerUI* manager) {
  CControlUI* built = CDialogBuilder::Create(kLayout, callback, manager);
  auto* panel = qobject_cast<CLightControlUI*>(built);
  // A built element that is not a LightControl is deleted here, so the caller gets either a panel
  // or nullptr.
  if (panel == nullptr) delete built;
  return panel;
}

std::string CLightControlUI::GetClass() const { return "LightControl"; }

CControlUI* CLightControlUI::GetInterface(std::string_view name) {
  // The panel answers to its own class name and defers any other name to the base layout.
  if (NameEquals(name, "LightControl")) return this;
  return CVerticalLayoutUI::GetInterface(name);
}

// ------------------------------------------------------------------ look-up

CControlUI* CLightControlUI::Find(std::string_view name) const {
  // The const_cast is needed because the lookup takes a non-const root. The search covers the
  // controls beneath this panel.
  return CPaintManagerUI::FindSubControlByName(const_cast<CLightControlUI*>(this), name);
}

template <typename T>
T* CLightControlUI::FindAs(std::string_view name) const {
  // qobject_cast gives nullptr both for a missing control and for one of another type, so every
  // caller checks the result before use.
  return qobject_cast<T*>(Find(name));
}

void CLightControlUI::SetControlVisible(std::string_view name, bool visible) {
  if (CControlUI* control = Find(name)) control->SetVisible(visible);
}

void CLightControlUI::SetControlEnabled(std::string_view name, bool enabled) {
  if (CControlUI* control = Find(name)) control->SetEnabled(enabled);
}

void CLightControlUI::SetLabelKey(std::string_view name, std::string_view key) {
  CControlUI* label = Find(name);
  if (label == nullptr) return;
  // The text passed in is a key such as "light_set_clockwise_text". The label is flagged as
  // resource text before the key is set.
  label->SetResourceText(true);
  label->SetText(key);
}

void CLightControlUI::OwnDirectionGroup() {
  auto* left = FindAs<COptionUI>(kFxLeft);
  auto* right = FindAs<COptionUI>(kFxRight);
  char group[48];
  // The group name is built from this panel's address, so each live panel gets a name of its own.
  // The 48-byte buffer holds the prefix plus a formatted pointer.
  std::snprintf(group, sizeof group, "deng_fx_%p", static_cast<void*>(this));
  for (COptionUI* option : {left, right}) {
    // The group is set only when it differs, so repeated calls leave an established group alone.
    if (option != nullptr && option->GetGroup() != group) option->SetGroup(group);
  }
}

void CLightControlUI::showEvent(QShowEvent* event) {
  // The pair is regrouped every time the panel is shown, before the base handler runs.
  OwnDirectionGroup();
  CVerticalLayoutUI::showEvent(event);
}

// ------------------------------------------------------------------ set-up

void CLightControlUI::SetKind(int kind) {
  kind_ = kind;
  // Only the kind is stored here. The layout is not applied again until ShowSelection, ApplyLayout
  // or SetSameModeAllowed runs.
  OwnDirectionGroup();
}

void CLightControlUI::FillEffects(const std::vector<std::string>& names, const std::vector<bool>& visible,
                                  int brightnessMax, int speedMax) {
  OwnDirectionGroup();
  if (auto* combo = FindAs<CComboUI>(kModeCombo)) {
    // The combo is emptied first, so the items match `names` from index 0. An item whose Add fails
    // is deleted here and not counted.
    combo->RemoveAll();
    for (size_t i = 0; i < names.size(); ++i) {
      auto* item = new CListLabelElementUI;
      item->SetFixedHeight(kEffectItemHeight);
      item->SetText(names[i]);
      item->SetToolTip(names[i]);
      if (!combo->Add(item)) {
        delete item;
        continue;
      }
      // A `visible` shorter than `names` leaves the extra items shown. For example, with five
      // names and {true, false}, only item 1 is hidden.
      item->SetVisible(i >= visible.size() || visible[i]);
    }
  }
  if (auto* slider = FindAs<CSliderUI>(kBrightnessSlider)) slider->SetMaxValue(brightnessMax);
  if (auto* slider = FindAs<CSliderUI>(kSpeedSlider)) slider->SetMaxValue(speedMax);
}

void CLightControlUI::ShowSelection(const LightInfoRecord& record) {
  OwnDirectionGroup();
  // An effect the combo does not hold shows no effect rather than the last one.
  if (auto* combo = FindAs<CComboUI>(kModeCombo)) {
    if (!combo->SelectItem(record.selectItem, false, false)) combo->SelectItem(-1, false, false);
  }
  // The layout follows the record's effect rather than the combo's selection, so an effect the
  // combo lacks still gets its own groups.
  ApplyLayout(kind_, record.selectItem);
  SetBrightness(record.light);
  SetSpeed(record.speed);
  // The colour is forced opaque, and the edits and the palette get the same value.
  const uint32_t colour = OpaqueColour(record.red, record.green, record.blue);
  ShowColourEdits(colour);
  ShowColour(colour);
  SetMultiColor(record.multiColor != 0);
  SelectZzccMode(record.zzccLedMode);
  SelectCustomGroup(record.customGroup);
  SetFx(record.fx);
}

void CLightControlUI::ApplyLayout(int kind, int selectItem) {
  OwnDirectionGroup();
  // These fields are remembered so SetSameModeAllowed can apply exactly this layout again.
  applied_ = true;
  appliedKind_ = kind;
  appliedItem_ = selectItem;
  const LightLayout layout = LightLayoutFor(kind, selectItem);

  // The control is hidden first and shown again only at the end when both the table and
  // sameModeAllowed_ agree, so it never stays visible from a previous effect.
  SetControlVisible(kSameMode, false);
  SetControlVisible(kCustomLayout, layout.customVisible);
  SetControlVisible(kZzccLayout, layout.zzccVisible);
  SetControlVisible(kAudioModeLayout, layout.audioVisible);
  SetControlVisible(kSpeedLayout, layout.speedVisible);
  SetControlEnabled(kColourLayout, layout.colourLayoutEnabled);
  // The colour tab page comes from the table: 0 except on keyboard effect 29, which uses page 1.
  if (auto* tabs = FindAs<CTabLayoutUI>(kColourTabs)) tabs->SelectItem(layout.colourPage);
  const LightDirectionKeys keys = DirectionKeysOf(layout.texts);
  SetLabelKey(kFxLeft, keys.fxl);
  SetLabelKey(kFxRight, keys.fxr);

  for (const LightGroupControl& group : LightGroupControls()) {
    // A group's control is enabled when its bit is set in layout.enabled. For example, keyboard
    // effect 6 has no S bit, so "deng_speed_layout" is disabled.
    SetControlEnabled(group.control, (layout.enabled & group.group) != 0);
  }
  // The label beside the 7-colour check looks as the check does.
  SetControlEnabled(kMultiColorText, (layout.enabled & kLightGroupMultiColor) != 0);

  SetControlVisible(kSameMode, layout.sameMode && sameModeAllowed_);
  // Dimming runs last because it reads IsEnabled, which depends on the enabling done above.
  DimDisabledColours();
}

void CLightControlUI::DimDisabledColours() {
  // Every descendant is walked because the presets are matched by prefix rather than by one fixed
  // name.
  for (CControlUI* control : findChildren<CControlUI*>()) {
    const std::string& name = control->GetName();
    const bool colourShown = NameEquals(name, kPalette) || NameEquals(name, kSample) ||
                             NameEquals(name, kMultiColorCheck) || HasPrefix(name, kPresetPrefix);
    if (colourShown) SetDimmed(control, !control->IsEnabled());
  }
}

void CLightControlUI::SetSameModeAllowed(bool allowed) {
  sameModeAllowed_ = allowed;
  if (applied_) ApplyLayout(appliedKind_, appliedItem_);
  else ApplyLayout(kind_, GetModeIndex());
}

uint32_t CLightControlUI::PresetColour(int n) const {
  // A negative `n` returns 0 before any name is built. Otherwise, n = 3 looks up "color_option_3".
  if (n < 0) return 0;
  const CControlUI* preset = Find(kPresetPrefix + std::to_string(n));
  return preset != nullptr ? preset->GetBkColor() : 0;
}

// ------------------------------------------------------------------ getters

int CLightControlUI::GetModeIndex() const {
  const auto* combo = FindAs<CComboUI>(kModeCombo);
  return combo != nullptr ? combo->GetCurSel() : -1;
}

int CLightControlUI::GetBrightness() const {
  const auto* slider = FindAs<CSliderUI>(kBrightnessSlider);
  return slider != nullptr ? slider->GetValue() : 0;
}

int CLightControlUI::GetSpeed() const {
  const auto* slider = FindAs<CSliderUI>(kSpeedSlider);
  return slider != nullptr ? slider->GetValue() : 0;
}

int CLightControlUI::GetFx() const {
  const auto* left = FindAs<COptionUI>(kFxLeft);
  // Only the left check is read. A missing left check, or one not selected, reads as 0.
  return left != nullptr && left->IsSelected() ? 1 : 0;
}

int CLightControlUI::GetMultiColor() const {
  const auto* check = FindAs<COptionUI>(kMultiColorCheck);
  return check != nullptr && check->IsSelected() ? 1 : 0;
}

int CLightControlUI::GetZzccMode() const {
  const auto* combo = FindAs<CComboUI>(kZzccCombo);
  return combo != nullptr ? combo->GetCurSel() : -1;
}

int CLightControlUI::GetCustomGroup() const {
  const auto* combo = FindAs<CComboUI>(kCustomCombo);
  return combo != nullptr ? combo->GetCurSel() : -1;
}

std::string CLightControlUI::GetColourText(LightColourComponent component) const {
  const CControlUI* edit = Find(EditName(component));
  return edit != nullptr ? edit->GetText() : std::string();
}

uint32_t CLightControlUI::GetEditColour() const {
  const auto read = [this](LightColourComponent component) {
    // Each edit is normalised without writing back, so "300" stays in the edit while 255 is
    // returned.
    return NormaliseColourComponent(GetColourText(component)).value;
  };
  return OpaqueColour(read(LightColourComponent::kRed), read(LightColourComponent::kGreen),
                      read(LightColourComponent::kBlue));
}

uint32_t CLightControlUI::GetPaletteColour() const {
  const auto* palette = FindAs<CColorPaletteUI>(kPalette);
  return palette != nullptr ? palette->GetSelectColor() : kNoPaletteColour;
}

uint32_t CLightControlUI::GetSampleColour() const {
  const CControlUI* sample = Find(kSample);
  return sample != nullptr ? sample->GetBkColor() : 0;
}

// ------------------------------------------------------------------ setters

uint8_t CLightControlUI::ReadColourEdit(LightColourComponent component) {
  CControlUI* edit = Find(EditName(component));
  if (edit == nullptr) return 0;
  const std::string typed = edit->GetText();
  ColourComponentText read = NormaliseColourComponent(typed);
  // The text is written back only when it changes. For example, "012" becomes "12", and "12" is
  // left as it is.
  if (read.text != typed) edit->SetText(read.text);
  return read.value;
}

void CLightControlUI::ShowPickedColour(uint32_t argb) {
  ShowColourEdits(argb);
  ShowColour(argb);
  SetMultiColor(false);
}

void CLightControlUI::ShowEditedColour(uint32_t argb) {
  ShowColour(argb);
  SetMultiColor(false);
}

void CLightControlUI::ShowColour(uint32_t argb) {
  // The alpha of `argb` is dropped, so 0x00112233 is shown as 0xFF112233.
  const uint32_t colour = OpaqueColour(RedOf(argb), GreenOf(argb), BlueOf(argb));
  if (auto* palette = FindAs<CColorPaletteUI>(kPalette)) palette->SetSelectColor(colour);
  if (CControlUI* sample = Find(kSample)) sample->SetBkColor(colour);
}

void CLightControlUI::ShowColourEdits(uint32_t argb) {
  const auto show = [this](LightColourComponent component, uint8_t value) {
    // A missing edit is skipped for its component only, and the other edits are still set.
    if (CControlUI* edit = Find(EditName(component))) edit->SetText(std::to_string(value));
  };
  show(LightColourComponent::kRed, RedOf(argb));
  show(LightColourComponent::kGreen, GreenOf(argb));
  show(LightColourComponent::kBlue, BlueOf(argb));
}

void CLightControlUI::SetMultiColor(bool on) {
  if (auto* check = FindAs<COptionUI>(kMultiColorCheck)) check->Selected(on, false);
}

void CLightControlUI::SetFx(int fx) {
  auto* left = FindAs<COptionUI>(kFxLeft);
  auto* right = FindAs<COptionUI>(kFxRight);
  // Both are set, so the pair shows one direction even without a group.
  if (left != nullptr) left->Selected(fx != 0, false);
  if (right != nullptr) right->Selected(fx == 0, false);
}

void CLightControlUI::SetBrightness(int level) {
  if (auto* slider = FindAs<CSliderUI>(kBrightnessSlider)) slider->SetValue(level);
}

void CLightControlUI::SetSpeed(int speed) {
  if (auto* slider = FindAs<CSliderUI>(kSpeedSlider)) slider->SetValue(speed);
}

void CLightControlUI::SelectMode(int index) {
  if (auto* combo = FindAs<CComboUI>(kModeCombo)) combo->SelectItem(index, false, false);
}

void CLightControlUI::SelectZzccMode(int index) {
  if (auto* combo = FindAs<CComboUI>(kZzccCombo)) combo->SelectItem(index, false, false);
}

void CLightControlUI::SelectCustomGroup(int index) {
  if (auto* combo = FindAs<CComboUI>(kCustomCombo)) combo->SelectItem(index, false, false);
}

}  // namespace ririr
