// The shipped mouse page (skin/XML/DeviceXml/mousedevice.xml, written by
// tools/skin_images/device_layouts.py): every control that the mouse's
// device object looks up by name is there once, with the class it is used
// as; the pages lie where the function-page switch and the settings options
// expect them; a stage that is switched off can be switched on again; the
// report-rate options name the rates in index order; and every page fits the
// card at the main window's working size. The panels built from their own
// files (profile with the function tabs, macros) are tested in
// panel_skins_test.cpp.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_reader.h"
#include "support/log_capture.h"
#include "ui/button.h"
#include "ui/container.h"
#include "ui/control.h"
#include "ui/dialog_builder.h"
#include "ui/edit.h"
#include "ui/language_manager.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"
#include "ui/slider.h"
#include "layout_fit.h"

namespace ririr {
namespace {

using testing::ExpectEverythingShownInside;
using testing::ForEachControl;

constexpr int kStages = 5;
constexpr const char* kPage = "XML\\DeviceXml\\mousedevice.xml";

std::string ShippedSkin() { return std::string(RIRIR_FIXTURES_DIR) + "/../../data/skin/"; }

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string Indexed(const char* prefix, int index) { return prefix + std::to_string(index); }

// Builds the classes that the program's window adds, as far as the skin
// layer can: the device page is a horizontal layout (as the device object
// is), the picture a container, its key and light buttons buttons; the
// panels that the main window builds from their own layout files become
// empty containers, kept here by class so that the test can find them.
class PageClasses : public IDialogBuilderCallback {
 public:
  CControlUI* CreateControl(std::string_view className) override {
    if (className == "VantiroMouseDevice") return new CHorizontalLayoutUI;
    if (className == "SelectPanel") return new CContainerUI;
    if (className == "DeviceKeyButton") return new CButtonUI;
    if (className == "LightSetControlUI" || className == "KeySetControlUI" || className == "DeviceProfileUI" ||
        className == "MacroSetControlUI") {
      auto* panel = new CContainerUI;
      panels[std::string(className)].push_back(panel);
      return panel;
    }
    return nullptr;
  }
  std::map<std::string, std::vector<CControlUI*>> panels;
};


bool IsInside(const CControlUI* control, const CControlUI* ancestor) {
  for (const CControlUI* c = control; c != nullptr; c = c->GetParentControl()) {
    if (c == ancestor) return true;
  }
  return false;
}

class MousePageSkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousSkin_ = CResourceManager::Instance().GetSkinFolder();
    CResourceManager::Instance().SetSkinFolder(ShippedSkin());
  }
  void TearDown() override {
    page_.reset();
    CResourceManager::Instance().SetSkinFolder(previousSkin_);
  }

  // Builds the page at `dpi` and lays it out in `width` x `height` (96-dpi units).
  void Build(int dpi = 96, int width = 976, int height = 466) {
    page_.reset();
    ASSERT_TRUE(manager_.SetDPI(dpi));
    page_.reset(CDialogBuilder::Create(kPage, &classes_, &manager_));
    ASSERT_NE(page_, nullptr) << CDialogBuilder::LastError();
    manager_.AttachRoot(page_.get());
    page_->setGeometry(0, 0, manager_.Scale(width), manager_.Scale(height));
    Layout();
  }
  void Layout() { testing::LayOutAll(page_.get()); }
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

  CPaintManagerUI manager_;
  PageClasses classes_;
  std::unique_ptr<CControlUI> page_;
  std::string previousSkin_;
};

struct Expected {
  std::string name;
  const char* cls;
};

// Every control of the page that the device object or the main window finds
// by name, with the class it is used as.
std::vector<Expected> ExpectedControls() {
  std::vector<Expected> all = {
      {"device_function_switch", "TabLayout"},
      {"device_key_function_switch", "TabLayout"},
      {"device_tishi_info", "Label"},
      {"mouse_option_layout", "HorizontalLayout"},
      {"mouse_device_seting_layout", "TabLayout"},
      {"dpi_unavailable_hint", "Label"},
      {"angle_correction_check", "CheckBox"},
      {"pointer_speed_slider", "Slider"},
      {"pointer_precision_check", "CheckBox"},
      {"scroll_speed_slider", "Slider"},
      {"scrolls_page_check", "CheckBox"},
      {"double_click_slider", "Slider"},
  };
  for (int i = 0; i < 3; ++i) all.push_back({Indexed("mouse_device_seting_option_", i), "Option"});
  for (int i = 0; i < 5; ++i) all.push_back({Indexed("polling_rate_option_", i), "Option"});
  for (int s = 0; s < kStages; ++s) {
    all.push_back({Indexed("DPI_layout_", s), "HorizontalLayout"});
    all.push_back({Indexed("DPI_select_check_", s), "Option"});
    all.push_back({Indexed("DPI_enable_check_", s), "CheckBox"});
    all.push_back({Indexed("DPI_slider_", s), "Slider"});
    all.push_back({Indexed("DPI_edit_", s), "Edit"});
    all.push_back({Indexed("DPI_color_option_", s), "Button"});
  }
  return all;
}

TEST_F(MousePageSkinTest, BuildsWithoutAComplaint) {
  testing::LogCapture log;
  Build();
  for (const std::string& line : log.Lines()) ADD_FAILURE() << line;
  // The four panels are asked for once each (the main window builds them;
  // the profile panel carries the tabs, see panel_skins_test.cpp).
  for (const char* panel : {"LightSetControlUI", "KeySetControlUI", "DeviceProfileUI", "MacroSetControlUI"}) {
    EXPECT_EQ(classes_.panels[panel].size(), 1u) << panel;
  }
}

TEST_F(MousePageSkinTest, EveryNamedControlIsThereOnceWithItsClass) {
  Build();
  std::map<std::string, int> names;  // names are matched without regard to case
  ForEachControl(page_.get(), [&](CControlUI* control) {
    if (!control->GetName().empty()) ++names[Lower(control->GetName())];
  });
  for (const Expected& expected : ExpectedControls()) {
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(names[Lower(expected.name)], 1) << "controls of that name";
    CControlUI* control = manager_.FindControl(expected.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetClass(), expected.cls);
  }
}

TEST_F(MousePageSkinTest, EachChoiceHasAGroupOfItsOwn) {
  Build();
  // Groups are exclusive across the whole main window: each set of choices
  // has its own group, used by nothing else on the page. (The function tabs
  // are the profile panel's, with a group of that panel.)
  const std::vector<std::vector<std::string>> sets = {
      {"mouse_device_seting_option_0", "mouse_device_seting_option_1", "mouse_device_seting_option_2"},
      {"DPI_select_check_0", "DPI_select_check_1", "DPI_select_check_2", "DPI_select_check_3", "DPI_select_check_4"},
      {"polling_rate_option_0", "polling_rate_option_1", "polling_rate_option_2", "polling_rate_option_3",
       "polling_rate_option_4"},
  };
  std::map<std::string, int> optionsInGroup;
  ForEachControl(page_.get(), [&](CControlUI* control) {
    if (auto* option = qobject_cast<COptionUI*>(control)) ++optionsInGroup[option->GetGroup()];
  });
  std::vector<std::string> groups;
  for (const auto& set : sets) {
    SCOPED_TRACE(set.front());
    auto* first = FindAs<COptionUI>(set.front());
    ASSERT_NE(first, nullptr);
    const std::string group = first->GetGroup();
    EXPECT_FALSE(group.empty());
    EXPECT_TRUE(group.starts_with("mouse_")) << group << ": the page's groups carry the page's prefix";
    for (const std::string& name : set) {
      auto* option = FindAs<COptionUI>(name);
      ASSERT_NE(option, nullptr);
      EXPECT_EQ(option->GetGroup(), group) << name;
    }
    EXPECT_EQ(optionsInGroup[group], static_cast<int>(set.size())) << group;
    EXPECT_EQ(std::count(groups.begin(), groups.end(), group), 0) << group << " is shared by two sets";
    groups.push_back(group);
  }
  // Selecting a report rate leaves the settings page and the stage as they were.
  FindAs<COptionUI>("mouse_device_seting_option_1")->Selected(true, false);
  FindAs<COptionUI>("DPI_select_check_2")->Selected(true, false);
  FindAs<COptionUI>("polling_rate_option_4")->Selected(true, false);
  EXPECT_TRUE(FindAs<COptionUI>("mouse_device_seting_option_1")->IsSelected());
  EXPECT_TRUE(FindAs<COptionUI>("DPI_select_check_2")->IsSelected());
}

// The pages of a tab layout, each with controls that must lie on it.
struct PageContents {
  const char* tabLayout;
  int index;
  std::vector<std::string> names;
};

TEST_F(MousePageSkinTest, PagesLieWhereTheSwitchesShowThem) {
  Build();
  std::vector<std::string> dpi = {"dpi_unavailable_hint"};
  for (const char* prefix :
       {"DPI_layout_", "DPI_select_check_", "DPI_enable_check_", "DPI_slider_", "DPI_edit_", "DPI_color_option_"}) {
    for (int s = 0; s < kStages; ++s) dpi.push_back(Indexed(prefix, s));
  }
  std::vector<std::string> rate = {"angle_correction_check"};
  for (int i = 0; i < 5; ++i) rate.push_back(Indexed("polling_rate_option_", i));
  // SetFunctionPage: type 1 lighting and 2 keys (page 0 and its pages 0 and
  // 1), 3 macros (page 1), 5 cursor (page 2), 4 settings (page 3);
  // ShowOptionPage n shows page n of the settings.
  const PageContents pages[] = {
      {"device_function_switch", 0, {"device_key_function_switch"}},
      {"device_function_switch", 1, {"device_macro_page"}},
      {"device_function_switch", 2, {"device_pointer_page"}},
      {"device_function_switch", 3, {"mouse_option_layout", "mouse_device_seting_layout"}},
      {"mouse_device_seting_layout", 0, dpi},
      {"mouse_device_seting_layout", 1, rate},
      {"mouse_device_seting_layout",
       2,
       {"pointer_speed_slider", "pointer_precision_check", "scroll_speed_slider", "scrolls_page_check",
        "double_click_slider"}},
  };
  for (const PageContents& page : pages) {
    auto* tabs = FindAs<CTabLayoutUI>(page.tabLayout);
    ASSERT_NE(tabs, nullptr);
    ASSERT_GT(tabs->GetCount(), page.index);
    CControlUI* shown = tabs->GetItemAt(page.index);
    for (const std::string& name : page.names) {
      CControlUI* control = Find(name);
      EXPECT_TRUE(control != nullptr && IsInside(control, shown)) << name << " on page " << page.index << " of "
                                                                  << page.tabLayout;
    }
  }
  EXPECT_EQ(FindAs<CTabLayoutUI>("device_function_switch")->GetCount(), 4);
  EXPECT_EQ(FindAs<CTabLayoutUI>("mouse_device_seting_layout")->GetCount(), 3);

  // The lighting and key panels on pages 0 and 1 of the key switch.
  auto* keyPages = FindAs<CTabLayoutUI>("device_key_function_switch");
  ASSERT_NE(keyPages, nullptr);
  ASSERT_EQ(classes_.panels["LightSetControlUI"].size(), 1u);
  ASSERT_EQ(classes_.panels["KeySetControlUI"].size(), 1u);
  EXPECT_TRUE(IsInside(classes_.panels["LightSetControlUI"][0], keyPages->GetItemAt(0)));
  EXPECT_TRUE(IsInside(classes_.panels["KeySetControlUI"][0], keyPages->GetItemAt(1)));

  // The options of the settings pages are children of "mouse_option_layout", in page order.
  auto* options = FindAs<CContainerUI>("mouse_option_layout");
  ASSERT_NE(options, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(options->GetItemIndex(Find(Indexed("mouse_device_seting_option_", i))), i);
  }

  // The macro panel on page 1 of the function switch.
  ASSERT_EQ(classes_.panels["MacroSetControlUI"].size(), 1u);
  EXPECT_TRUE(IsInside(classes_.panels["MacroSetControlUI"][0],
                       FindAs<CTabLayoutUI>("device_function_switch")->GetItemAt(1)));

  // The profile panel (with the tabs) and the start hint stay in view
  // whichever page is shown.
  CControlUI* functions = Find("device_function_switch");
  ASSERT_EQ(classes_.panels["DeviceProfileUI"].size(), 1u);
  EXPECT_FALSE(IsInside(classes_.panels["DeviceProfileUI"][0], functions));
  EXPECT_TRUE(IsInside(classes_.panels["DeviceProfileUI"][0], Find("device_function_area")));
  EXPECT_FALSE(IsInside(Find("device_tishi_info"), functions));
}

TEST_F(MousePageSkinTest, StartsWithTheHintShownAndTheDpiWarningHidden) {
  Build();
  EXPECT_TRUE(Find("device_tishi_info")->IsVisible());
  EXPECT_EQ(Find("device_tishi_info")->GetRawText(), "device_tishi_text");
  EXPECT_FALSE(Find("dpi_unavailable_hint")->IsVisible());
  EXPECT_EQ(Find("dpi_unavailable_hint")->GetRawText(), "dpi_unavailable_text");
  EXPECT_TRUE(Find("dpi_unavailable_hint")->IsResourceText());
}

TEST_F(MousePageSkinTest, AStageThatIsOffCanBeSwitchedOnAgain) {
  Build();
  // Switching a stage off disables its layout; its on/off box must stay
  // usable, the rest of the stage must not.
  for (int s = 0; s < kStages; ++s) {
    SCOPED_TRACE(s);
    CControlUI* layout = Find(Indexed("DPI_layout_", s));
    ASSERT_NE(layout, nullptr);
    layout->SetEnabled(false);
    EXPECT_TRUE(Find(Indexed("DPI_enable_check_", s))->IsEnabled());
    for (const char* prefix : {"DPI_select_check_", "DPI_slider_", "DPI_edit_", "DPI_color_option_"}) {
      EXPECT_FALSE(Find(Indexed(prefix, s))->IsEnabled()) << prefix;
    }
    // The other stages are untouched.
    const int other = (s + 1) % kStages;
    EXPECT_TRUE(Find(Indexed("DPI_slider_", other))->IsEnabled());
    layout->SetEnabled(true);
    EXPECT_TRUE(Find(Indexed("DPI_slider_", s))->IsEnabled());
  }
}

TEST_F(MousePageSkinTest, ValuesHaveTheirRanges) {
  Build();
  struct Range {
    const char* name;
    int min;
    int max;
  };
  for (const Range& range : {Range{"pointer_speed_slider", 1, 20}, Range{"scroll_speed_slider", 1, 20},
                             Range{"double_click_slider", 200, 900}}) {
    auto* slider = FindAs<CSliderUI>(range.name);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetMinValue(), range.min) << range.name;
    EXPECT_EQ(slider->GetMaxValue(), range.max) << range.name;
  }
  for (int s = 0; s < kStages; ++s) {
    SCOPED_TRACE(s);
    // The program swaps in the accent thumb for the active stage.
    auto* slider = FindAs<CSliderUI>(Indexed("DPI_slider_", s));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetThumbImage(), "Control/SliderBar2_Thumb.png");
    auto* edit = FindAs<CEditUI>(Indexed("DPI_edit_", s));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->IsNumberOnly());
    EXPECT_GE(edit->GetMaxChar(), 5);
    EXPECT_FALSE(edit->IsReadOnly());
  }
}

std::map<std::string, std::string> LanguageTexts(const std::string& file) {
  std::string text;
  EXPECT_EQ(ReadRegularFile(ShippedSkin() + file, kLanguageFileLimit, text), FileReadResult::kOk) << file;
  std::string error;
  auto texts = ParseLanguageFile(text, &error);
  EXPECT_TRUE(texts.has_value()) << file << ": " << error;
  return texts ? *texts : std::map<std::string, std::string>{};
}

TEST_F(MousePageSkinTest, ReportRateOptionsNameTheRatesInIndexOrder) {
  Build();
  // The index of the option is what the mouse is sent; its label is the rate.
  const std::array<const char*, 5> rates = {"125 Hz", "250 Hz", "500 Hz", "1000 Hz", "2000 Hz"};
  for (const char* file : {"lan_en.xml", "lan_cn.xml"}) {
    SCOPED_TRACE(file);
    const auto texts = LanguageTexts(file);
    for (int i = 0; i < 5; ++i) {
      CControlUI* option = Find(Indexed("polling_rate_option_", i));
      ASSERT_NE(option, nullptr);
      EXPECT_TRUE(option->IsResourceText());
      const auto text = texts.find(Lower(option->GetRawText()));
      ASSERT_NE(text, texts.end()) << option->GetRawText();
      EXPECT_EQ(text->second, rates[i]) << "polling_rate_option_" << i;
    }
  }
}


TEST_F(MousePageSkinTest, EveryPageFitsTheCardAtTheWorkingSize) {
  // The room the main window gives a device page at its working size of
  // 1000 x 640: less the caption bar, the device selector, the status line
  // and the margins of the content.
  constexpr int kWidth = 976;
  constexpr int kHeight = 466;
  struct Shown {
    int function;
    int keyPage;
    int setting;
  };
  const Shown combinations[] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 0, 0}, {2, 0, 0},
                                {3, 0, 0}, {3, 0, 1}, {3, 0, 2}};
  for (const int dpi : {96, 144}) {
    Build(dpi, kWidth, kHeight);
    // The warning takes its room too.
    Find("dpi_unavailable_hint")->SetVisible(true);
    for (const Shown& shown : combinations) {
      SCOPED_TRACE(::testing::Message() << dpi << " dpi, page " << shown.function << "/" << shown.keyPage << "/"
                                      << shown.setting);
      FindAs<CTabLayoutUI>("device_function_switch")->SelectItem(shown.function);
      FindAs<CTabLayoutUI>("device_key_function_switch")->SelectItem(shown.keyPage);
      FindAs<CTabLayoutUI>("mouse_device_seting_layout")->SelectItem(shown.setting);
      Layout();
      CControlUI* card = Find("device_function_area");
      ASSERT_NE(card, nullptr);
      EXPECT_TRUE(QRect(QPoint(0, 0), page_->size()).contains(card->geometry())) << "the card is on the page";
      ExpectEverythingShownInside(manager_, card, "device_function_area");
    }
  }
}

}  // namespace
}  // namespace ririr
