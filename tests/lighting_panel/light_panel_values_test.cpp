// The light panel's values: the effect list, showing a selection and reading
// it back, the colour edits, the palette, the preset colours, a layout that
// lacks controls, two panels in one window, and the panel's registration.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <set>
#include <string>
#include <vector>

#include "light_panel_fixture.h"
#include "lighting/panel/colour_component.h"
#include "ui/control_factory.h"
#include "ui/controls_support.h"

namespace ririr {
namespace {

using testing::LightPanelTest;
using testing::Note;

// Makes "Effect 0" to "Effect count-1"; a count of 0 gives an empty list.
std::vector<std::string> EffectNames(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("Effect " + std::to_string(i));
  return names;
}

// Sets the ten fields in the order of the parameters; any other field of the record keeps its
// default.
LightInfoRecord Record(uint8_t item, uint8_t light, uint8_t speed, uint8_t fx, uint8_t multi, uint8_t r, uint8_t g,
                       uint8_t b, uint8_t zzcc, uint8_t group) {
  LightInfoRecord record;
  record.selectItem = item;
  record.light = light;
  record.speed = speed;
  record.fx = fx;
  record.multiColor = multi;
  record.red = r;
  record.green = g;
  record.blue = b;
  record.zzccLedMode = zzcc;
  record.customGroup = group;
  return record;
}

// ---------------------------------------------------------------- effect list

TEST_F(LightPanelTest, FillEffectsKeepsAHiddenEffectInItsPlace) {
  // The flags make effect 1 hidden. The last two arguments are the brightness and speed maxima,
  // checked at the end of this test.
  panel->FillEffects({"Wave", "Spectrum", "Breathing", "Static"}, {true, false, true, true}, 3, 2);
  auto* combo = Find<CComboUI>("light_combo_modeSelect");
  ASSERT_EQ(combo->GetCount(), 4);
  const char* names[] = {"Wave", "Spectrum", "Breathing", "Static"};
  for (int i = 0; i < 4; ++i) {
    auto* item = qobject_cast<CListLabelElementUI*>(combo->GetItemAt(i));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetText(), names[i]);
    EXPECT_EQ(item->GetToolTip(), names[i]);
    EXPECT_EQ(item->GetFixedHeight(), 30);
    // The hidden effect stays in the combo at index 1, only invisible, so indexes keep matching
    // effect numbers.
    EXPECT_EQ(item->IsVisible(), i != 1) << i;
  }
  // The drop-down offers the shown effects only, each with its own index.
  combo->ShowDropDown();
  // The drop-down list is read while it is open. Each row keeps the effect index in Qt::UserRole,
  // so rows 0, 1 and 2 carry 0, 2 and 3.
  QListWidget* list = combo->GetDropDownList();
  ASSERT_NE(list, nullptr);
  std::vector<int> offered;
  for (int row = 0; row < list->count(); ++row) offered.push_back(list->item(row)->data(Qt::UserRole).toInt());
  combo->CloseDropDown();
  EXPECT_EQ(offered, (std::vector<int>{0, 2, 3}));

  // Effect 2 stays effect 2 although effect 1 is hidden.
  panel->ShowSelection(Record(2, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  // The mode index is the effect number, not the position among the visible items, which would be
  // 1.
  EXPECT_EQ(panel->GetModeIndex(), 2);
  EXPECT_EQ(combo->GetText(), "Breathing");

  // The slider maxima are the last two FillEffects arguments.
  EXPECT_EQ(Find<CSliderUI>("deng_light_slider")->GetMaxValue(), 3);
  EXPECT_EQ(Find<CSliderUI>("deng_speed_slider")->GetMaxValue(), 2);
}

TEST_F(LightPanelTest, FillEffectsReplacesTheListAndShowsEffectsWithoutAFlag) {
  panel->FillEffects(EffectNames(10), {}, 4, 4);
  panel->ShowSelection(Record(7, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  // The flag list is shorter than the name list: only item 0 has a flag, and items without a flag
  // are shown.
  panel->FillEffects({"A", "B", "C"}, {false}, 4, 4);
  auto* combo = Find<CComboUI>("light_combo_modeSelect");
  ASSERT_EQ(combo->GetCount(), 3);
  EXPECT_FALSE(combo->GetItemAt(0)->IsVisible());
  EXPECT_TRUE(combo->GetItemAt(1)->IsVisible());
  EXPECT_TRUE(combo->GetItemAt(2)->IsVisible());
  EXPECT_EQ(panel->GetModeIndex(), -1);  // the old selection went with the old list
}

TEST_F(LightPanelTest, TheSliderMaximaOfTheDeviceBoundTheValuesShown) {
  panel->FillEffects(EffectNames(3), {}, 2, 3);
  // The record asks for brightness 4 and speed 4. The maxima are 2 and 3, so the shown values
  // clamp to 2 and 3.
  panel->ShowSelection(Record(0, 4, 4, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(panel->GetBrightness(), 2);
  EXPECT_EQ(panel->GetSpeed(), 3);
}

// ---------------------------------------------------------------- selection

TEST_F(LightPanelTest, ASelectionShownIsTheSelectionReadBack) {
  // Keyboard kind with 31 names, so every record's effect, up to 30, is in the list.
  panel->SetKind(1);
  panel->FillEffects(EffectNames(31), {}, 4, 4);
  // The records cover different layouts: a plain colour effect, the ZZCC selector (17), the custom
  // group (20), the music effect (29), effect 0 and effect 30. Each one must read back unchanged.
  const LightInfoRecord records[] = {
      Record(1, 4, 0, 1, 0, 255, 0, 0, 0, 0),       Record(17, 2, 3, 0, 0, 0, 0, 0, 3, 0),
      Record(20, 1, 2, 0, 0, 12, 200, 99, 0, 4),    Record(29, 3, 4, 1, 1, 1, 2, 3, 2, 1),
      Record(0, 0, 0, 0, 1, 255, 255, 255, 1, 2),   Record(30, 4, 1, 0, 0, 0, 212, 255, 0, 3),
  };
  for (const LightInfoRecord& record : records) {
    SCOPED_TRACE(::testing::Message() << "effect " << int{record.selectItem});
    panel->ShowSelection(record);
    EXPECT_EQ(panel->GetModeIndex(), record.selectItem);
    EXPECT_EQ(panel->GetBrightness(), record.light);
    EXPECT_EQ(panel->GetSpeed(), record.speed);
    EXPECT_EQ(panel->GetFx(), record.fx);
    EXPECT_EQ(panel->GetMultiColor(), record.multiColor);
    EXPECT_EQ(panel->GetZzccMode(), record.zzccLedMode);
    EXPECT_EQ(panel->GetCustomGroup(), record.customGroup);
    // The edits, the palette and the sample must all hold the record's colour, packed with an
    // opaque top byte.
    const uint32_t colour = OpaqueColour(record.red, record.green, record.blue);
    EXPECT_EQ(panel->GetColourText(LightColourComponent::kRed), std::to_string(record.red));
    EXPECT_EQ(panel->GetColourText(LightColourComponent::kGreen), std::to_string(record.green));
    EXPECT_EQ(panel->GetColourText(LightColourComponent::kBlue), std::to_string(record.blue));
    EXPECT_EQ(panel->GetEditColour(), colour);
    EXPECT_EQ(panel->GetPaletteColour(), colour);
    EXPECT_EQ(panel->GetSampleColour(), colour);
    // Exactly one of the direction pair is selected.
    EXPECT_NE(Find<COptionUI>("deng_FXL_check")->IsSelected(), Find<COptionUI>("deng_FXR_check")->IsSelected());
  }
  // Showing a selection must not notify. The message calls front() only on failure, when the log
  // is known to be non-empty.
  EXPECT_TRUE(notes.log.empty()) << notes.log.front();
}

TEST_F(LightPanelTest, AnEffectTheListDoesNotHoldShowsNoEffect) {
  panel->FillEffects(EffectNames(4), {}, 4, 4);
  panel->ShowSelection(Record(2, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  // Effect 12 lies beyond the four listed effects. The earlier effect 2 is cleared, not kept: the
  // index becomes -1 and the combo text empty.
  panel->ShowSelection(Record(12, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(panel->GetModeIndex(), -1);
  EXPECT_EQ(Find<CComboUI>("light_combo_modeSelect")->GetText(), "");
}

// Direction is treated as a flag: 2 reads back as 1, and 0 selects the right-hand option.
TEST_F(LightPanelTest, AnyDirectionOtherThanZeroSelectsTheFirstOption) {
  LightInfoRecord record;
  record.fx = 2;
  panel->ShowSelection(record);
  EXPECT_EQ(panel->GetFx(), 1);
  record.fx = 0;
  panel->ShowSelection(record);
  EXPECT_EQ(panel->GetFx(), 0);
  EXPECT_TRUE(Find<COptionUI>("deng_FXR_check")->IsSelected());
}

TEST_F(LightPanelTest, AUserChoiceOfDirectionSelectsOneOfThePairAndNotifies) {
  panel->SetKind(2);  // mouse effect 0: every group enabled
  panel->ShowSelection(Record(0, 0, 0, 1, 0, 0, 0, 0, 0, 0));
  // The log is cleared so only the click's notifications are compared.
  notes.log.clear();
  testing::Click(Find("deng_FXR_check"));
  EXPECT_EQ(panel->GetFx(), 0);
  EXPECT_FALSE(Find<COptionUI>("deng_FXL_check")->IsSelected());
  // Exactly one selectchanged arrives, from the option clicked; the option that was deselected
  // sends none.
  EXPECT_EQ(notes.OfType("selectchanged"), (std::vector{Note("selectchanged", "deng_FXR_check")}));
}

// ---------------------------------------------------------------- colour

struct TypedComponent {
  const char* typed;
  uint8_t value;
  const char* shown;
};

TEST_F(LightPanelTest, AColourEditIsReadAsAComponentAndShowsWhatWasRead) {
  // The same normalising rules as NormaliseColourComponent, now checked through each edit of the
  // panel.
  const TypedComponent cases[] = {
      {"300", 255, "255"}, {"", 0, "0"},      {"abc", 0, "0"},    {"128", 128, "128"}, {"256", 255, "255"},
      {"255", 255, "255"}, {"0", 0, "0"},     {"007", 7, "7"},    {"-5", 0, "0"},      {" 42", 42, "42"},
      {"12ab", 12, "12"},  {"99999999999999999999", 255, "255"},
  };
  const LightColourComponent components[] = {LightColourComponent::kRed, LightColourComponent::kGreen,
                                             LightColourComponent::kBlue};
  const char* edits[] = {"deng_edit_R", "deng_edit_G", "deng_edit_B"};
  for (int c = 0; c < 3; ++c) {
    for (const TypedComponent& typed : cases) {
      SCOPED_TRACE(::testing::Message() << edits[c] << " \"" << typed.typed << "\"");
      // All three edits are reset to 11, 22 and 33 before each case, so the text of the two edits
      // that were not typed in is known.
      panel->ShowColourEdits(OpaqueColour(11, 22, 33));
      Find(edits[c])->SetText(typed.typed);
      // ReadColourEdit returns the normalised value and also writes its text back into the edit,
      // which the next check confirms.
      EXPECT_EQ(panel->ReadColourEdit(components[c]), typed.value);
      EXPECT_EQ(Find(edits[c])->GetText(), typed.shown);
      // The other two edits keep their text.
      const char* others[] = {"11", "22", "33"};
      for (int o = 0; o < 3; ++o) {
        if (o != c) {
          EXPECT_EQ(Find(edits[o])->GetText(), others[o]);
        }
      }
    }
  }
}

TEST_F(LightPanelTest, TypingThreeHundredIntoTheGreenEditStoresAndShows255) {
  panel->SetKind(2);  // mouse effect 0: every group enabled
  panel->ShowSelection(Record(0, 0, 0, 0, 1, 10, 20, 30, 0, 0));
  auto* green = Find<CEditUI>("deng_edit_G");
  green->Editor()->clear();
  // Typing into the real editor puts the raw "300" in place. The test then calls the panel the way
  // the killfocus handler would.
  testing::Type(green->Editor(), "300");
  ASSERT_EQ(green->GetText(), "300");
  // What the handler of "killfocus" does with the panel.
  const uint8_t value = panel->ReadColourEdit(LightColourComponent::kGreen);
  EXPECT_EQ(value, 255);
  EXPECT_EQ(green->GetText(), "255");
  panel->ShowEditedColour(OpaqueColour(10, value, 30));
  // 10, 255 and 30 are 0x0A, 0xFF and 0x1E under the opaque top byte.
  EXPECT_EQ(panel->GetPaletteColour(), 0xFF0AFF1Eu);
  EXPECT_EQ(panel->GetSampleColour(), 0xFF0AFF1Eu);
  // Showing an edited colour clears the seven-colour flag that the record set to 1.
  EXPECT_EQ(panel->GetMultiColor(), 0);
  EXPECT_EQ(panel->GetColourText(LightColourComponent::kRed), "10");
  EXPECT_EQ(panel->GetColourText(LightColourComponent::kBlue), "30");

  // Clearing the edit reads 0 and shows "0".
  green->Editor()->clear();
  // An empty edit reads as 0, and "0" is written back into it.
  EXPECT_EQ(panel->ReadColourEdit(LightColourComponent::kGreen), 0);
  EXPECT_EQ(green->GetText(), "0");
}

TEST_F(LightPanelTest, TheEditColourReadsTheEditsWithoutChangingThem) {
  Find("deng_edit_R")->SetText("300");
  Find("deng_edit_G")->SetText("");
  Find("deng_edit_B")->SetText("17");
  // GetEditColour normalises only while reading: "300" gives 0xFF, "" gives 0x00 and "17" gives
  // 0x11, so the result is 0xFFFF0011. The edit texts stay as typed, unlike with ReadColourEdit.
  EXPECT_EQ(panel->GetEditColour(), 0xFFFF0011u);
  EXPECT_EQ(Find("deng_edit_R")->GetText(), "300");
  EXPECT_EQ(Find("deng_edit_G")->GetText(), "");
}

TEST_F(LightPanelTest, APaletteColourPickedByTheUserClearsTheSevenColourCheck) {
  panel->SetKind(2);  // mouse effect 0: every group enabled
  panel->ShowSelection(Record(0, 0, 0, 0, 1, 0, 0, 0, 0, 0));
  // The flag starts at 1, so clearing it is observable.
  ASSERT_EQ(panel->GetMultiColor(), 1);
  auto* palette = Find<CColorPaletteUI>("deng_Color_Pallet");
  notes.log.clear();
  // A press in the lower left of the square: a dark, unsaturated colour.
  const QRect square = palette->SquareRect();
  // A quarter of the way across and three quarters down the square.
  testing::Click(palette, QPoint(square.left() + square.width() / 4, square.top() + square.height() * 3 / 4));
  // The palette sends exactly one colorchanged for the press.
  ASSERT_EQ(notes.OfType("colorchanged"), (std::vector{Note("colorchanged", "deng_Color_Pallet")}));
  // What the handler of "colorchanged" does with the panel.
  const uint32_t picked = panel->GetPaletteColour();
  // ShowPickedColour updates the sample, the edits and the palette together and clears the
  // seven-colour check.
  panel->ShowPickedColour(picked);
  EXPECT_EQ(panel->GetMultiColor(), 0);
  EXPECT_FALSE(Find<CCheckBoxUI>("deng_7color_check")->GetCheck());
  EXPECT_EQ(panel->GetSampleColour(), picked);
  EXPECT_EQ(panel->GetEditColour(), picked);
  EXPECT_EQ(panel->GetColourText(LightColourComponent::kRed), std::to_string(RedOf(picked)));
  EXPECT_EQ(panel->GetPaletteColour(), picked);
  EXPECT_EQ(notes.OfType("selectchanged").size(), 0u);  // clearing the check notifies nothing
}

TEST_F(LightPanelTest, APresetColourIsItsButtonsBackgroundColour) {
  std::set<uint32_t> colours;
  // There are eight presets, color_option_0 to color_option_7. Each must match its button's
  // background, be opaque and differ from the others.
  for (int n = 0; n < 8; ++n) {
    CControlUI* preset = Find("color_option_" + std::to_string(n));
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(panel->PresetColour(n), preset->GetBkColor());
    EXPECT_EQ(panel->PresetColour(n) >> 24, 0xFFu) << n;
    colours.insert(panel->PresetColour(n));
  }
  EXPECT_EQ(colours.size(), 8u);
  // Indexes outside 0 to 7 give 0 instead of a colour.
  EXPECT_EQ(panel->PresetColour(8), 0u);
  EXPECT_EQ(panel->PresetColour(-1), 0u);
  // A preset chosen by the handler shows like a palette pick.
  panel->SetMultiColor(true);
  panel->ShowPickedColour(panel->PresetColour(3));
  EXPECT_EQ(panel->GetPaletteColour(), panel->PresetColour(3));
  EXPECT_EQ(panel->GetEditColour(), panel->PresetColour(3));
  EXPECT_EQ(panel->GetMultiColor(), 0);
}

// ---------------------------------------------------------------- missing controls

TEST(LightPanelMissingControls, GettersAnswerNeutralValuesAndSettersDoNothing) {
  CPaintManagerUI manager;
  // The first layout has no children at all. The second has controls under the expected names but
  // of the wrong classes (a Combo for the slider, a Label for the option), so typed lookups find
  // nothing.
  for (const char* xml :
       {R"(<LightControl name="LightControlItem"/>)",
        R"(<LightControl><Combo name="deng_light_slider"/><Label name="deng_FXL_check"/></LightControl>)"}) {
    SCOPED_TRACE(xml);
    RegisterLightPanelControls();
    std::unique_ptr<CControlUI> built(CDialogBuilder::CreateFromText(xml, nullptr, &manager));
    auto* panel = qobject_cast<CLightControlUI*>(built.get());
    ASSERT_NE(panel, nullptr);
    // Setters first: none may fail on the missing controls.
    panel->SetKind(1);
    // The flag list is shorter than the name list here as well; that must not fail either.
    panel->FillEffects(EffectNames(5), {true, false}, 4, 4);
    panel->ShowSelection(Record(3, 2, 2, 1, 1, 1, 2, 3, 1, 1));
    panel->ApplyLayout(1, 29);
    panel->SetSameModeAllowed(true);
    panel->ShowPickedColour(0xFF123456);
    panel->ShowEditedColour(0xFF123456);
    panel->SetFx(1);
    panel->SelectCustomGroup(2);

    // Neutral answers: -1 for indexes, 0 for levels and the edit read, an empty text, 0 for the
    // sample and presets, and opaque black for the palette colour.
    EXPECT_EQ(panel->GetModeIndex(), -1);
    EXPECT_EQ(panel->GetBrightness(), 0);
    EXPECT_EQ(panel->GetSpeed(), 0);
    EXPECT_EQ(panel->GetFx(), 0);
    EXPECT_EQ(panel->GetMultiColor(), 0);
    EXPECT_EQ(panel->GetZzccMode(), -1);
    EXPECT_EQ(panel->GetCustomGroup(), -1);
    EXPECT_EQ(panel->GetColourText(LightColourComponent::kRed), "");
    EXPECT_EQ(panel->GetPaletteColour(), 0xFF000000u);
    EXPECT_EQ(panel->GetSampleColour(), 0u);
    EXPECT_EQ(panel->PresetColour(0), 0u);
    EXPECT_EQ(panel->ReadColourEdit(LightColourComponent::kBlue), 0);
  }
}

TEST(LightPanelMissingControls, AControlThatIsThereStillWorksBesideMissingOnes) {
  CPaintManagerUI manager;
  RegisterLightPanelControls();
  // Only the green edit and the same-mode button exist; every other control is missing.
  std::unique_ptr<CControlUI> built(CDialogBuilder::CreateFromText(
      R"(<LightControl><Edit name="deng_edit_G" text="300"/><Button name="deng_same_mode"/></LightControl>)", nullptr,
      &manager));
  auto* panel = qobject_cast<CLightControlUI*>(built.get());
  ASSERT_NE(panel, nullptr);
  panel->ShowPickedColour(0xFF123456);
  // The picked colour's green byte, 0x34 = 52, reaches the one edit that exists.
  EXPECT_EQ(panel->GetColourText(LightColourComponent::kGreen), "52");  // 0x34
  // The missing red and blue edits read as 0, giving 0xFF003400.
  EXPECT_EQ(panel->GetEditColour(), 0xFF003400u);
  panel->SetSameModeAllowed(true);
  // Mouse effect 9 is a same-mode row and same mode is allowed, so the button shows, even with
  // most of the layout missing.
  panel->ApplyLayout(2, 9);
  EXPECT_TRUE(CPaintManagerUI::FindSubControlByName(panel, "deng_same_mode")->IsVisible());
}

// ---------------------------------------------------------------- two panels

TEST(LightPanelsInOneWindow, EachPanelKeepsItsOwnDirection) {
  // No fixture here, so the skin folder is set directly before the layout is built twice.
  CResourceManager::Instance().SetSkinFolder(testing::SkinFolder());
  RegisterLightPanelControls();
  CPaintManagerUI manager;
  std::unique_ptr<CControlUI> root(CDialogBuilder::CreateFromText(R"(<HorizontalLayout name="pages"/>)", nullptr,
                                                                  &manager));
  auto* pages = qobject_cast<CContainerUI*>(root.get());
  ASSERT_NE(pages, nullptr);
  const auto build = [&] {
    // Both panels come from the same layout under the pages container, so their controls share
    // names. Every lookup below is scoped to one panel.
    return qobject_cast<CLightControlUI*>(CDialogBuilder::Create(CLightControlUI::kLayout, nullptr, &manager, pages));
  };
  CLightControlUI* mouse = build();
  CLightControlUI* keyboard = build();
  ASSERT_NE(mouse, nullptr);
  ASSERT_NE(keyboard, nullptr);
  // The root is attached only after both panels exist beneath it.
  manager.AttachRoot(root.get());
  root->resize(600, 480);
  root->show();
  mouse->SetKind(2);
  keyboard->SetKind(1);

  // Effects whose direction group is enabled.
  LightInfoRecord record;
  // Mouse effect 0 and keyboard effect 1 both enable the direction group, and direction 0 selects
  // the right-hand option on both.
  record.fx = 0;
  record.selectItem = 0;
  mouse->ShowSelection(record);
  record.selectItem = 1;
  keyboard->ShowSelection(record);
  // The user turns the keyboard's direction; the mouse's stays.
  auto* keyboardLeft = qobject_cast<COptionUI*>(CPaintManagerUI::FindSubControlByName(keyboard, "deng_FXL_check"));
  ASSERT_NE(keyboardLeft, nullptr);
  // Clicking the keyboard's left option must not deselect the option of the same name on the mouse
  // panel.
  testing::Click(keyboardLeft);
  EXPECT_EQ(keyboard->GetFx(), 1);
  EXPECT_EQ(mouse->GetFx(), 0);
  EXPECT_TRUE(qobject_cast<COptionUI*>(CPaintManagerUI::FindSubControlByName(mouse, "deng_FXR_check"))->IsSelected());
  record.fx = 1;
  record.selectItem = 0;
  // The reverse case: showing direction 1 on the mouse leaves the keyboard's left option selected.
  mouse->ShowSelection(record);
  EXPECT_EQ(mouse->GetFx(), 1);
  EXPECT_EQ(keyboard->GetFx(), 1);
  EXPECT_TRUE(keyboardLeft->IsSelected());
}

// ---------------------------------------------------------------- registration

TEST(LightPanelRegistration, BothClassNamesCreateThePanel) {
  RegisterLightPanelControls();
  // The layout name, the C++ class name and a lower-case spelling all create the panel, and
  // GetClass always reports the layout name.
  for (const char* name : {"LightControl", "CLightControlUI", "lightcontrol"}) {
    std::unique_ptr<CControlUI> control(CControlFactory::Instance().Create(name));
    auto* panel = qobject_cast<CLightControlUI*>(control.get());
    ASSERT_NE(panel, nullptr) << name;
    EXPECT_EQ(panel->GetClass(), "LightControl");
    EXPECT_EQ(panel->GetInterface("LightControl"), panel);
    // The panel also answers for the interface of its base vertical layout.
    EXPECT_NE(panel->GetInterface("VerticalLayout"), nullptr);
  }
}

TEST_F(LightPanelTest, TheLayoutsTopIsThePanelNamedAsTheDevicePagesLookItUp) {
  // Device pages find the panel by this name, so the top of the layout must carry it.
  EXPECT_EQ(panel->GetName(), "LightControlItem");
  EXPECT_EQ(panel->GetClass(), "LightControl");
}

}  // namespace
}  // namespace ririr
