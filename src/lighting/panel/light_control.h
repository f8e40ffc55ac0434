// The light panel (class "LightControl", also "CLightControlUI"): the
// controls that edit a device's lighting selection, built from
// "XML\\CustomControlXML\\LightControl.xml" and placed in each device page as
// "LightControlItem". The panel only shows values and reads them back; the
// main window handles the controls' notifications and hands the changes to
// the device.
//
// Its controls, looked up by name inside the panel:
//   "light_combo_modeSelect"       the effect (SelectItem)
//   "deng_light_slider"            brightness (Light)
//   "deng_speed_slider"            speed (Speed, 0 slowest)
//   "deng_edit_R/G/B"              the colour's components as decimal text
//   "deng_Color_Pallet"            colour palette (0xFFRRGGBB)
//   "deng_colordp_btn"             shows the colour as its background colour
//   "deng_7color_check"            MultiColor
//   "deng_FXL_check"/"deng_FXR_check"  the direction pair (Fx 1 / 0); their
//                                  texts name the directions of the effect
//   "deng_7color_text"             the label beside the 7-colour check
//   "light_combo_ZZCCmodeSelect"   ZZCCLedMode (keyboard effect 17)
//   "light_combo_custommodeSelect" the per-key colour group (keyboard effect 20)
//   "deng_same_mode"               gives all connected devices a matching effect
//   "color_option_" n              preset colours (their background colour)
// and the groups of light_layout_table.h.
//
// A control the layout lacks is skipped: its getter answers a neutral value
// ("" for edits, 0 for sliders and check boxes, -1 for combos, 0xFF000000 for
// the palette) and its setter does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lighting/panel/light_layout_table.h"
#include "profile/profile_records.h"
#include "ui/container.h"

namespace ririr {

class IDialogBuilderCallback;

// The three colour edits.
enum class LightColourComponent { kRed, kGreen, kBlue };

class CLightControlUI : public CVerticalLayoutUI {
  Q_OBJECT

 public:
  static constexpr const char* kLayout = "XML\\CustomControlXML\\LightControl.xml";
  static constexpr uint32_t kNoPaletteColour = 0xFF000000;

  explicit CLightControlUI(QWidget* parent = nullptr);

  // Builds the panel's layout; nullptr when it cannot be built or its top
  // element is not a "LightControl".
  static CLightControlUI* Build(IDialogBuilderCallback* callback, CPaintManagerUI* manager);

  std::string GetClass() const override;  // "LightControl"
  CControlUI* GetInterface(std::string_view name) override;

  // --- set-up by the device
  // The kind of device served: 1 keyboard, 2 mouse, 3 mouse pad, 7 headset.
  void SetKind(int kind);
  int GetKind() const { return kind_; }
  // Empties the effect combo and adds one item per name (height 30, text and
  // tool tip the name), hidden where its flag is false (a missing flag counts
  // as visible), so that item i is effect i whether shown or not. Sets the
  // maxima of the brightness and speed sliders.
  void FillEffects(const std::vector<std::string>& names, const std::vector<bool>& visible, int brightnessMax,
                   int speedMax);

  // Shows a selection: the effect (no effect when the combo has no item of
  // that index) and its layout (ApplyLayout with the panel's kind),
  // brightness, speed, the colour in the edits, the palette and the colour
  // button, MultiColor, ZZCCLedMode, CustomGroup and the direction. Nothing
  // is notified.
  void ShowSelection(const LightInfoRecord& record);

  // Enables, disables, shows and hides the groups for effect `selectItem` of
  // a device of `kind` (light_layout_table.h); "deng_same_mode" is hidden
  // first and shown only where the table says so while same mode is allowed.
  void ApplyLayout(int kind, int selectItem);
  // Stores whether same mode is allowed and applies the last layout again
  // (before any, the one of the panel's kind and the current effect).
  void SetSameModeAllowed(bool allowed);
  bool IsSameModeAllowed() const { return sameModeAllowed_; }

  // The background colour of "color_option_" n; 0 without such a control.
  uint32_t PresetColour(int n) const;

  // --- getters
  int GetModeIndex() const;      // "light_combo_modeSelect", -1 when none
  int GetBrightness() const;     // "deng_light_slider"
  int GetSpeed() const;          // "deng_speed_slider"
  int GetFx() const;             // 1 when "deng_FXL_check" is selected, else 0
  int GetMultiColor() const;     // "deng_7color_check" selected
  int GetZzccMode() const;       // "light_combo_ZZCCmodeSelect", -1 when none
  int GetCustomGroup() const;    // "light_combo_custommodeSelect", -1 when none
  // The text of a colour edit as it stands ("" without the edit).
  std::string GetColourText(LightColourComponent component) const;
  // The colour of the three edits (each read as NormaliseColourComponent
  // reads it, without changing the edits), 0xFF000000 | R << 16 | G << 8 | B.
  uint32_t GetEditColour() const;
  uint32_t GetPaletteColour() const;  // kNoPaletteColour without the palette
  uint32_t GetSampleColour() const;   // "deng_colordp_btn" background, 0 without it

  // --- setters for the handlers (none notifies)
  // Reads a colour edit as a component 0 … 255 and shows the value back in
  // decimal ("300" shows "255", "" and "abc" show "0"). 0 without the edit.
  uint8_t ReadColourEdit(LightColourComponent component);
  // A colour picked in the palette or from a preset: the edits show its
  // components, palette and colour button the colour, the 7-colour check is
  // cleared.
  void ShowPickedColour(uint32_t argb);
  // After a colour edit was read: palette and colour button show the colour,
  // the 7-colour check is cleared (the edits keep their text).
  void ShowEditedColour(uint32_t argb);
  // Palette and colour button show 0xFF000000 | the colour's RGB.
  void ShowColour(uint32_t argb);
  // The three edits show the colour's components.
  void ShowColourEdits(uint32_t argb);
  void SetMultiColor(bool on);
  // Selects "deng_FXL_check" (fx other than 0) or "deng_FXR_check" (fx 0).
  void SetFx(int fx);
  void SetBrightness(int level);
  void SetSpeed(int speed);
  // Selects an item of the mode, ZZCC or custom group combo; an index out of
  // range leaves the combo as it is.
  void SelectMode(int index);
  void SelectZzccMode(int index);
  void SelectCustomGroup(int index);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  CControlUI* Find(std::string_view name) const;
  template <typename T>
  T* FindAs(std::string_view name) const;
  // Gives the direction pair a group of this panel's own, so that the pairs
  // of the panels of several device pages in one window stay independent.
  void OwnDirectionGroup();
  void SetControlVisible(std::string_view name, bool visible);
  void SetControlEnabled(std::string_view name, bool enabled);
  void SetLabelKey(std::string_view name, std::string_view key);
  // The palette, the colour button, the preset colours and the 7-colour
  // check show their colours alike whether enabled or not: disabled ones are
  // drawn faded.
  void DimDisabledColours();

  int kind_ = 0;
  bool sameModeAllowed_ = false;
  bool applied_ = false;
  int appliedKind_ = 0;
  int appliedItem_ = -1;
};

}  // namespace ririr
