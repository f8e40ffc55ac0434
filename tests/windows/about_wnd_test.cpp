// The about window: the program's version and one line per connected
// product with its firmware version, in the current language.
#include <gtest/gtest.h>

#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "ui/container.h"
#include "windows/about_wnd.h"
#include "windows_fixture.h"

namespace ririr {
namespace {

class AboutWndTest : public windows_tests::WindowsFixture {
 protected:
  // Builds the window with program version "1.0" and the given products at the class's fixed size.
  // FlushWindowInit fills the texts before the test reads them.
  std::unique_ptr<CAboutWnd> OpenAbout(std::vector<ProductVersion> products) {
    auto window = std::make_unique<CAboutWnd>(AboutWndOptions{"1.0", std::move(products)});
    EXPECT_TRUE(window->Create(nullptr, "  ", QSize(CAboutWnd::kWidth, CAboutWnd::kHeight), true));
    window->FlushWindowInit();
    return window;
  }
  // The texts of the product lines as the window shows them.
  static std::vector<std::string> ShownLines(const CAboutWnd& window) {
    std::vector<std::string> lines;
    // Walks device_version_0, _1, and so on until a name is missing, so the count comes from the
    // controls present. Every line found must be visible.
    for (int i = 0;; ++i) {
      CControlUI* line = window.FindControl("device_version_" + std::to_string(i));
      if (line == nullptr) break;
      EXPECT_TRUE(line->IsVisible()) << i;
      lines.push_back(line->GetText());
    }
    return lines;
  }
};

TEST_F(AboutWndTest, ShowsTheProgramsVersionAndEachProductsFirmware) {
  // Each product is a name key and a firmware number. 0x0105 is shown as "V0105", and 0 is shown
  // as "firmware version not reported".
  auto window = OpenAbout({{"ms_device_name_text", 0x0105},
                           {"kb_device_name_text", 0x0104},
                           {"hard_mp_device_name_text", 0}});
  EXPECT_EQ(TextOf(*window, "software_ver_label"), "Version 1.0");
  EXPECT_EQ(ShownLines(*window), (std::vector<std::string>{"Mouse  V0105", "Keyboard  V0104",
                                                           "Mouse pad  firmware version not reported"}));
  EXPECT_FALSE(window->FindControl("about_no_device_text")->IsVisible());
  // The card holds its three lines.
  auto* card = window->FindControlAs<CContainerUI>("device_version_layout");
  ASSERT_NE(card, nullptr);
  // The count includes the hidden no-device text, so three lines give 4.
  EXPECT_EQ(card->GetCount(), 4);  // the hidden "no device" text and three lines
  // At least 24 per line: three lines give 72.
  EXPECT_GE(card->GetFixedHeight(), 3 * 24);
}

TEST_F(AboutWndTest, WithoutProductsItSaysSo) {
  auto window = OpenAbout({});
  EXPECT_TRUE(ShownLines(*window).empty());
  EXPECT_TRUE(window->FindControl("about_no_device_text")->IsVisible());
  EXPECT_EQ(TextOf(*window, "about_no_device_text"), "No device connected");
}

TEST_F(AboutWndTest, ComposedLinesFollowTheLanguage) {
  auto window = OpenAbout({{"ms_device_name_text", 0x0105}, {"kb_device_name_text", 0}});
  // Index 1 rebuilds the version line, the product lines and the title in the second language, and
  // index 0 brings them back.
  SwitchLanguage(1, *window);
  EXPECT_EQ(TextOf(*window, "software_ver_label"), "版本 1.0");
  EXPECT_EQ(ShownLines(*window), (std::vector<std::string>{"鼠标  V0105", "键盘  未报告固件版本"}));
  EXPECT_EQ(TextOf(*window, "about_title"), "关于");
  SwitchLanguage(0, *window);
  EXPECT_EQ(TextOf(*window, "software_ver_label"), "Version 1.0");
  EXPECT_EQ(ShownLines(*window)[0], "Mouse  V0105");
}

TEST_F(AboutWndTest, TheCloseButtonEndsTheModalLoop) {
  auto window = OpenAbout({});
  // Runs from the loop after ShowModal starts. The close button ends it with 0 and hides the
  // window.
  QTimer::singleShot(0, [&] { Click(*window, "closebtn"); });
  EXPECT_EQ(window->ShowModal(), 0);
  EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace ririr
