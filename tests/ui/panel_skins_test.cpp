// The shipped profile panel (XML/CustomControlXML/DeviceProfile.xml) and
// macro panel (MacroControl.xml), built the way the main window builds them
// into the mouse page: every control the panels and the main window find by
// name is there once with the class it is used as, the option tabs form one
// group of their own, the page holds no name twice, the macro panel lies on
// the macro page, and every page of the card fits at 96 and 144 dpi with the
// profile menu folded and spread and with recording on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/log_capture.h"
#include "ui/button.h"
#include "ui/container.h"
#include "ui/control.h"
#include "ui/dialog_builder.h"
#include "ui/edit.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"
#include "layout_fit.h"

namespace ririr {
namespace {

using testing::ExpectEverythingShownInside;
using testing::ForEachControl;

constexpr const char* kPage = "XML\\DeviceXml\\mousedevice.xml";
constexpr const char* kProfileFile = "XML\\CustomControlXML\\DeviceProfile.xml";
constexpr const char* kMacroFile = "XML\\CustomControlXML\\MacroControl.xml";

std::string ShippedSkin() { return std::string(RIRIR_FIXTURES_DIR) + "/../../data/skin/"; }

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The classes the program's window adds: the device page is a horizontal
// layout, its picture a container with buttons; the profile and macro panels
// are built from their own layout files as the main window builds them, with
// their roots as plain horizontal layouts (the panel classes are horizontal
// layouts too); the lighting and key panels stay empty containers.
class PanelClasses : public IDialogBuilderCallback {
 public:
  explicit PanelClasses(CPaintManagerUI* manager) : manager_(manager) {}
  CControlUI* CreateControl(std::string_view className) override {
    if (className == "VantiroMouseDevice") return new CHorizontalLayoutUI;
    if (className == "SelectPanel") return new CContainerUI;
    if (className == "DeviceKeyButton") return new CButtonUI;
    if (className == "LightSetControlUI" || className == "KeySetControlUI") return new CContainerUI;
    if (className == "DeviceProfile" || className == "MacroControl") {
      auto* root = new CHorizontalLayoutUI;
      roots[std::string(className)].push_back(root);
      return root;
    }
    if (className == "DeviceProfileUI") return CDialogBuilder::Create(kProfileFile, this, manager_);
    if (className == "MacroSetControlUI") return CDialogBuilder::Create(kMacroFile, this, manager_);
    return nullptr;
  }
  std::map<std::string, std::vector<CControlUI*>> roots;

 private:
  CPaintManagerUI* manager_;
};


bool IsInside(const CControlUI* control, const CControlUI* ancestor) {
  for (const CControlUI* c = control; c != nullptr; c = c->GetParentControl()) {
    if (c == ancestor) return true;
  }
  return false;
}

struct Expected {
  const char* name;
  const char* cls;
};

// The profile panel's controls.
const std::vector<Expected> kProfileControls = {
    {"device_profile_combo", "Combo"},
    {"device_profile_name_edit", "Edit"},
    {"profile_menu_layout", "VerticalLayout"},
    {"device_add_btn", "Button"},
    {"device_sub_btn", "Button"},
    {"device_copy_btn", "Button"},
    {"device_reset_btn", "Button"},
    {"device_import_btn", "Button"},
    {"device_export_btn", "Button"},
    {"device_profile_edit_save_btn", "Button"},
    {"profile_fun_spread_btn", "Button"},
    {"default_btn", "Button"},
    {"deng_Op_tab", "Option"},
    {"key_Op_tab", "Option"},
    {"macro_Op_tab", "Option"},
    {"system_Op_tab", "Option"},
    {"cursor_Op_tab", "Option"},
    {"6533_voice_Op_tab", "Option"},
    {"magic_Op_tab", "Option"},
    {"Virtual7.1_Op_tab", "Option"},
};

// The option tabs, numbered 1 ... 8 in this order.
const std::vector<std::string> kTabs = {"deng_Op_tab",    "key_Op_tab",        "macro_Op_tab",
                                        "system_Op_tab",  "cursor_Op_tab",     "6533_voice_Op_tab",
                                        "magic_Op_tab",   "Virtual7.1_Op_tab"};

// The macro panel's controls, those of recording included.
const std::vector<Expected> kMacroControls = {
    {"macro_name_list", "List"},
    {"macro_action_list", "List"},
    {"macro_edit_macroname", "Edit"},
    {"macro_action_layout", "VerticalLayout"},
    {"mouse_move_layout", "HorizontalLayout"},
    {"macro_btn_export", "Button"},
    {"macro_btn_import", "Button"},
    {"macro_btn_name_add", "Button"},
    {"macro_btn_name_sub", "Button"},
    {"macro_btn_name_edit", "Button"},
    {"macro_btn_save", "Button"},
    {"macro_btn_cancel", "Button"},
    {"macro_btn_up", "Button"},
    {"macro_btn_down", "Button"},
    {"macro_btn_uptop", "Button"},
    {"macro_btn_downbottom", "Button"},
    {"macro_btn_delete", "Button"},
    {"macro_btn_deleteall", "Button"},
    {"macro_inset_moveleftkey_btn", "Button"},
    {"macro_inset_moverightkey_btn", "Button"},
    {"macro_inset_moveupkey_btn", "Button"},
    {"macro_inset_movedownkey_btn", "Button"},
    {"mouse_x_left_edit", "Edit"},
    {"mouse_x_right_edit", "Edit"},
    {"mouse_y_up_edit", "Edit"},
    {"mouse_y_down_edit", "Edit"},
    {"macro_fixed_time_edit", "Edit"},
    {"macro_check_time", "CheckBox"},
    {"macro_name_tab", "VerticalLayout"},
    {"macro_tab_macroaction_edit", "HorizontalLayout"},
    {"macro_tab_macrodelay_edit", "HorizontalLayout"},
    {"macro_btn_starredio", "Button"},
    {"macro_btn_stopredio", "Button"},
};

class PanelSkinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousSkin_ = CResourceManager::Instance().GetSkinFolder();
    CResourceManager::Instance().SetSkinFolder(ShippedSkin());
  }
  void TearDown() override {
    root_.reset();
    CResourceManager::Instance().SetSkinFolder(previousSkin_);
  }

  // Builds `layout` at `dpi` and lays it out in `width` x `height` (96-dpi units).
  void Build(const char* layout, int dpi = 96, int width = 976, int height = 466) {
    root_.reset();
    classes_.roots.clear();
    ASSERT_TRUE(manager_.SetDPI(dpi));
    root_.reset(CDialogBuilder::Create(layout, &classes_, &manager_));
    ASSERT_NE(root_, nullptr) << CDialogBuilder::LastError();
    manager_.AttachRoot(root_.get());
    root_->setGeometry(0, 0, manager_.Scale(width), manager_.Scale(height));
    Layout();
  }
  void Layout() { testing::LayOutAll(root_.get()); }
  CControlUI* Find(const std::string& name) {
    CControlUI* control = manager_.FindControl(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  template <typename T>
  T* FindAs(const std::string& name) {
    auto* control = qobject_cast<T*>(Find(name));
    EXPECT_NE(control, nullptr) << name << " has another class";
    return control;
  }
  // How many controls of the built tree carry each name (without regard to case).
  std::map<std::string, int> NameCounts() {
    std::map<std::string, int> names;
    ForEachControl(root_.get(), [&](CControlUI* control) {
      if (!control->GetName().empty()) ++names[Lower(control->GetName())];
    });
    return names;
  }
  void ExpectOnceWithClass(const std::vector<Expected>& expected) {
    std::map<std::string, int> names = NameCounts();
    for (const Expected& e : expected) {
      SCOPED_TRACE(e.name);
      EXPECT_EQ(names[Lower(e.name)], 1) << "controls of that name";
      CControlUI* control = manager_.FindControl(e.name);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(control->GetClass(), e.cls);
    }
  }

  CPaintManagerUI manager_;
  PanelClasses classes_{&manager_};
  std::unique_ptr<CControlUI> root_;
  std::string previousSkin_;
};

TEST_F(PanelSkinsTest, EachPanelFileBuildsAloneWithItsRootAndControls) {
  struct PanelFile {
    const char* file;
    const char* rootClass;
    const char* rootName;
    const std::vector<Expected>* controls;
  };
  for (const PanelFile& panel : {PanelFile{kProfileFile, "DeviceProfile", "DeviceProfileItem", &kProfileControls},
                                 PanelFile{kMacroFile, "MacroControl", "MacroControlItem", &kMacroControls}}) {
    SCOPED_TRACE(panel.file);
    testing::LogCapture log;
    Build(panel.file, 96, 292, 340);
    for (const std::string& line : log.Lines()) ADD_FAILURE() << line;
    // The main window finds the panel by its root's name; the root is the
    // panel class itself.
    ASSERT_EQ(classes_.roots[panel.rootClass].size(), 1u);
    EXPECT_EQ(classes_.roots[panel.rootClass][0], root_.get());
    EXPECT_EQ(root_->GetName(), panel.rootName);
    ExpectOnceWithClass(*panel.controls);
  }
}

TEST_F(PanelSkinsTest, TheMousePageHoldsBothPanelsAndEveryControlOnce) {
  testing::LogCapture log;
  Build(kPage);
  for (const std::string& line : log.Lines()) ADD_FAILURE() << line;
  ASSERT_EQ(classes_.roots["DeviceProfile"].size(), 1u);
  ASSERT_EQ(classes_.roots["MacroControl"].size(), 1u);
  EXPECT_EQ(classes_.roots["DeviceProfile"][0]->GetName(), "DeviceProfileItem");
  EXPECT_EQ(classes_.roots["MacroControl"][0]->GetName(), "MacroControlItem");
  ExpectOnceWithClass(kProfileControls);
  ExpectOnceWithClass(kMacroControls);
  // The device finds its controls from the page by name: no name may stand
  // twice anywhere on it.
  for (const auto& [name, count] : NameCounts()) EXPECT_EQ(count, 1) << name;
}

TEST_F(PanelSkinsTest, TheOptionTabsAreOneGroupOfTheirOwnInTheProfilePanel) {
  Build(kPage);
  CControlUI* profile = classes_.roots["DeviceProfile"].empty() ? nullptr : classes_.roots["DeviceProfile"][0];
  ASSERT_NE(profile, nullptr);
  std::map<std::string, int> optionsInGroup;
  ForEachControl(root_.get(), [&](CControlUI* control) {
    if (auto* option = qobject_cast<COptionUI*>(control)) ++optionsInGroup[option->GetGroup()];
  });
  auto* first = FindAs<COptionUI>(kTabs.front());
  ASSERT_NE(first, nullptr);
  const std::string group = first->GetGroup();
  EXPECT_FALSE(group.empty());
  EXPECT_EQ(optionsInGroup[group], static_cast<int>(kTabs.size())) << group << " is shared with other options";
  for (size_t i = 0; i < kTabs.size(); ++i) {
    SCOPED_TRACE(kTabs[i]);
    auto* tab = FindAs<COptionUI>(kTabs[i]);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetGroup(), group);
    EXPECT_TRUE(IsInside(tab, profile));
    // The headset's three tabs are hidden until a headset's panel shows them;
    // lighting is the tab selected at start.
    EXPECT_EQ(tab->IsVisible(), i < 5);
    EXPECT_EQ(tab->IsSelected(), i == 0);
    EXPECT_TRUE(tab->IsResourceText());
  }
  // The tabs are exclusive among themselves and leave the page's own
  // choices alone.
  FindAs<COptionUI>("DPI_select_check_2")->Selected(true, false);
  FindAs<COptionUI>("system_Op_tab")->Selected(true, false);
  EXPECT_FALSE(FindAs<COptionUI>("deng_Op_tab")->IsSelected());
  EXPECT_TRUE(FindAs<COptionUI>("DPI_select_check_2")->IsSelected());
  // The profile panel heads the card, outside the pages it switches; the
  // macro panel lies on the macro page.
  CControlUI* functions = Find("device_function_switch");
  EXPECT_TRUE(IsInside(profile, Find("device_function_area")));
  EXPECT_FALSE(IsInside(profile, functions));
  auto* pages = FindAs<CTabLayoutUI>("device_function_switch");
  ASSERT_NE(pages, nullptr);
  ASSERT_GT(pages->GetCount(), 1);
  ASSERT_EQ(classes_.roots["MacroControl"].size(), 1u);
  EXPECT_TRUE(IsInside(classes_.roots["MacroControl"][0], pages->GetItemAt(1)));
}

TEST_F(PanelSkinsTest, StartsWithNothingSelectedToEditAndRecordOffered) {
  Build(kPage);
  // Until a macro is selected, the row and move controls and the buttons
  // that need a macro are disabled; record is offered, stop hidden.
  for (const char* name :
       {"macro_action_layout", "mouse_move_layout", "macro_btn_export", "macro_btn_name_sub", "macro_btn_name_edit"}) {
    EXPECT_FALSE(Find(name)->IsEnabled()) << name;
  }
  for (const char* name : {"macro_btn_up", "macro_btn_deleteall", "macro_inset_moveupkey_btn", "mouse_y_down_edit"}) {
    EXPECT_FALSE(Find(name)->IsEnabled()) << name << " lies in a disabled layout";
  }
  for (const char* name : {"macro_btn_name_add", "macro_btn_import", "macro_name_list", "macro_check_time",
                           "macro_fixed_time_edit", "macro_btn_starredio"}) {
    EXPECT_TRUE(Find(name)->IsEnabled()) << name;
  }
  EXPECT_TRUE(Find("macro_btn_starredio")->IsVisible());
  EXPECT_FALSE(Find("macro_btn_stopredio")->IsVisible());
  // The profile menu is folded until spread.
  EXPECT_FALSE(Find("profile_menu_layout")->IsVisible());
}

TEST_F(PanelSkinsTest, NumbersAreTypedWhereNumbersGo) {
  Build(kPage);
  struct NumberEdit {
    const char* name;
    int maxChar;  // at least
  };
  // Move distances are taken modulo 256 by the panel; the fixed delay goes up to 65535.
  for (const NumberEdit& e : {NumberEdit{"mouse_x_left_edit", 3}, NumberEdit{"mouse_x_right_edit", 3},
                              NumberEdit{"mouse_y_up_edit", 3}, NumberEdit{"mouse_y_down_edit", 3},
                              NumberEdit{"macro_fixed_time_edit", 5}}) {
    auto* edit = FindAs<CEditUI>(e.name);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->IsNumberOnly()) << e.name;
    EXPECT_GE(edit->GetMaxChar(), e.maxChar) << e.name;
  }
  EXPECT_EQ(FindAs<CEditUI>("macro_fixed_time_edit")->GetText(), "50");
  EXPECT_FALSE(FindAs<CEditUI>("macro_edit_macroname")->IsNumberOnly());
  EXPECT_FALSE(FindAs<CEditUI>("device_profile_name_edit")->IsNumberOnly());
}

TEST_F(PanelSkinsTest, TheStylesOfTheActionRowsAreDefined) {
  Build(kPage);
  // The macro panel builds its action rows with these styles by name.
  for (const char* style : {"macro_label_keyboard_style", "macro_label_mouse_style", "macro_label_down_style",
                            "macro_label_up_style", "macro_label_text_style"}) {
    EXPECT_TRUE(CResourceManager::Instance().GetStyle(style).has_value()) << style;
  }
}


QRect InRoot(const CControlUI* control, const CControlUI* root) {
  return QRect(control->mapTo(root, QPoint(0, 0)), control->size());
}

TEST_F(PanelSkinsTest, EveryPageFitsWithTheMenuFoldedOrSpreadAndWhileRecording) {
  // The room the main window gives a device page at its working size.
  constexpr int kWidth = 976;
  constexpr int kHeight = 466;
  for (const int dpi : {96, 144}) {
    Build(kPage, dpi, kWidth, kHeight);
    Find("dpi_unavailable_hint")->SetVisible(true);
    for (const bool spread : {false, true}) {
      for (const bool recording : {false, true}) {
        for (int page = 0; page < 4; ++page) {
          SCOPED_TRACE(::testing::Message() << dpi << " dpi, page " << page << (spread ? ", menu spread" : "")
                                            << (recording ? ", recording" : ""));
          Find("profile_menu_layout")->SetVisible(spread);
          Find("macro_btn_starredio")->SetVisible(!recording);
          Find("macro_btn_stopredio")->SetVisible(recording);
          FindAs<CTabLayoutUI>("device_function_switch")->SelectItem(page);
          Layout();
          CControlUI* card = Find("device_function_area");
          ASSERT_NE(card, nullptr);
          EXPECT_TRUE(QRect(QPoint(0, 0), root_->size()).contains(card->geometry())) << "the card is on the page";
          ExpectEverythingShownInside(manager_, card, "device_function_area");
          // The spread menu lies over the combo and the tabs, never over the
          // button that folds it again, and takes no room from the pages.
          if (!spread) continue;
          const QRect menu = InRoot(Find("profile_menu_layout"), root_.get());
          const QRect spreadButton = InRoot(Find("profile_fun_spread_btn"), root_.get());
          const QRect profile = InRoot(classes_.roots["DeviceProfile"][0], root_.get());
          EXPECT_FALSE(menu.intersects(spreadButton));
          EXPECT_TRUE(profile.contains(menu));
          EXPECT_TRUE(InRoot(Find("device_function_switch"), root_.get()).top() >= profile.bottom());
        }
      }
    }
  }
}

}  // namespace
}  // namespace ririr
