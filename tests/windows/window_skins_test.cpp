// The shipped layouts of the settings, about and message windows: the
// controls the code finds by name are there with the class it uses them as,
// and at 96 and 144 dpi, in every language, every control shown lies inside
// its container and every text shown fits its control (texts that end in
// "…" by design excepted) whatever the rows, statuses and messages.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QPointer>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../ui/layout_fit.h"
#include "support/log_capture.h"
#include "ui/button.h"
#include "ui/combo.h"
#include "ui/label.h"
#include "ui/message_box.h"
#include "windows/about_wnd.h"
#include "windows/skin_frame.h"
#include "windows_fixture.h"

namespace ririr {
namespace {

using testing::ExpectEverythingShownInside;
using windows_tests::Answer;
using windows_tests::ModelRow;

// Visits the control and every control shown under it: the visible children
// of containers, the current page of tab layouts.
void ForEachShown(CControlUI* control, const std::function<void(CControlUI*)>& visit) {
  visit(control);
  auto* container = qobject_cast<CContainerUI*>(control);
  // A combo is a container too, but its items are not descended into, so the entries of its list
  // are never measured here.
  if (container == nullptr || qobject_cast<CComboUI*>(control) != nullptr) return;
  if (auto* tabs = qobject_cast<CTabLayoutUI*>(container)) {
    // Only the selected page of a tab layout is visited; a negative selection visits no page at
    // all.
    if (tabs->GetCurSel() >= 0) ForEachShown(tabs->GetItemAt(tabs->GetCurSel()), visit);
    return;
  }
  for (int i = 0; i < container->GetCount(); ++i) {
    // A hidden child is skipped together with its whole subtree, whatever its own children's
    // visibility says.
    if (container->GetItemAt(i)->IsVisible()) ForEachShown(container->GetItemAt(i), visit);
  }
}

// Every text shown in the tree fits its control: one line within its width,
// a wrapping text within its height.
void ExpectTextsFit(const CPaintManagerUI& manager, CControlUI* root, const std::string& where) {
  ForEachShown(root, [&](CControlUI* control) {
    auto* label = qobject_cast<CLabelUI*>(control);
    // Only controls that cast to a label are measured, and labels that end in an ellipsis are
    // skipped since cutting their text is intended.
    if (label == nullptr || label->IsEndEllipsis()) return;
    const std::string text = label->GetText();
    // Empty text needs no room, so it passes whatever the box's size.
    if (text.empty()) return;
    const Edges& pad = label->GetTextPadding();
    // The text box is the label's rect minus its padding; the padding is stored unscaled and goes
    // through the manager's Scale for the window's DPI before it is taken off each side.
    const QRect box = label->rect().adjusted(manager.Scale(pad.left), manager.Scale(pad.top),
                                             -manager.Scale(pad.right), -manager.Scale(pad.bottom));
    // The font is fetched for the manager's DPI, so the text is measured at the same scale as the
    // box it is compared with.
    const QFontMetrics metrics(CResourceManager::Instance().Font(label->GetFont(), manager.GetDPI()));
    const QString shown = QString::fromStdString(text);
    // An unnamed label is reported by its class, so a failure still says which kind of control
    // overflowed.
    const std::string name = label->GetName().empty() ? label->GetClass() : label->GetName();
    if (label->IsWordBreak()) {
      // A wrapping text is laid out at the box's width with a height far larger than any text
      // needs, and the height it takes is compared with the box's; half of INT_MAX keeps that
      // rect's bottom from overflowing an int.
      const int needed = metrics.boundingRect(QRect(0, 0, box.width(), INT_MAX / 2), Qt::TextWordWrap, shown).height();
      EXPECT_LE(needed, box.height()) << where << " > " << name << ": \"" << text << "\" needs " << needed
                                      << " pixels of height";
    } else {
      // A one-line text must fit in width: a text that advances 130 pixels in a box 120 wide fails
      // with "needs 130 ... has 120".
      const int needed = metrics.horizontalAdvance(shown);
      EXPECT_LE(needed, box.width()) << where << " > " << name << ": \"" << text << "\" needs " << needed
                                     << " pixels of width, has " << box.width();
    }
  });
}

// Lays the whole tree out first, because the three checks read the rects that layout assigns; then
// the root must match the window, every shown control lie inside its container and every shown
// text fit.
void ExpectFits(WindowImplBase& window, const std::string& where) {
  testing::LayOutAll(window.GetRoot());
  // A root sized differently from the window fails here even when everything inside it fits.
  EXPECT_EQ(window.GetRoot()->size(), window.size()) << where;
  ExpectEverythingShownInside(window.PaintManager(), window.GetRoot(), where);
  ExpectTextsFit(window.PaintManager(), window.GetRoot(), where);
}

// A control the code looks up by name and the class string it must report.
struct Expected {
  const char* name;
  const char* cls;
};

// ASSERT_NE inside a void helper returns only from this helper, so the first missing name ends the
// checks of this list while the calling test goes on.
void ExpectControls(CControlUI* root, const std::vector<Expected>& expected, const std::string& where) {
  for (const Expected& e : expected) {
    // A null root reports every expected name as missing instead of being searched.
    CControlUI* control = root != nullptr ? CPaintManagerUI::FindSubControlByName(root, e.name) : nullptr;
    ASSERT_NE(control, nullptr) << where << ": " << e.name;
    EXPECT_EQ(control->GetClass(), e.cls) << where << ": " << e.name;
  }
}

class WindowSkinsTest : public windows_tests::WindowsFixture {
 protected:
  // 96 dpi is the unscaled size and 144 dpi is one and a half times it.
  static constexpr int kScales[] = {96, 144};
  // Indexes into the shipped language list; index 0 is the one the fixture sets up.
  static constexpr int kLanguages[] = {0, 1};
};

TEST_F(WindowSkinsTest, TheSettingsWindowHasTheControlsTheCodeUses) {
  // The capture is live while the window opens, so the loop below fails on any logged line
  // containing "cannot".
  testing::LogCapture log;
  // One finished answer, newer and with an address, is set before Open so the first row is filled
  // from it when the controls are looked up.
  source_->progress = {{Answer("MS", "V0105", "V0106", UpdateRowStatus::kNewer, "https://example.org/x")}, true};
  auto window = Open(Options({ModelRow(0, 0x0105)}));
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("cannot"), std::string::npos) << line;
  ExpectControls(window->GetRoot(),
                 {{"Language_combox_info", "Combo"}, {"device_update_list_info", "List"},
                  {"Update_Status_text", "Label"}, {"update_status_ring", "Label"}, {"update_status_image", "Label"},
                  {"update_check_btn", "Button"}, {"closebtn", "Button"}, {"laterbtn", "Button"},
                  {"text_test", "Label"}},
                 "setwnd.xml");
  // The row's controls come from the list item layout, so they are searched under the first row
  // rather than the window's root.
  ExpectControls(window->RowControl(0),
                 {{"update_name_text", "Label"}, {"OldRev", "Label"}, {"updateRev", "Label"},
                  {"update_status_text", "Label"}, {"update_download_btn", "Button"}},
                 "device_Update_list_item.xml");
  EXPECT_EQ(window->RowControl(0)->GetClass(), "ListContainerElement");
  // The base size is the unscaled one the window was created with, whatever DPI is applied after.
  EXPECT_EQ(window->GetBaseSize(), QSize(CSetWnd::kWidth, CSetWnd::kHeight));
}

TEST_F(WindowSkinsTest, TheSettingsWindowFitsEveryStatusInEveryLanguageAtBothScales) {
  // Each of these six statuses gets its own window at every language and scale.
  const UpdateRowStatus statuses[] = {UpdateRowStatus::kChecking,      UpdateRowStatus::kNewer,
                                      UpdateRowStatus::kSame,          UpdateRowStatus::kNoServer,
                                      UpdateRowStatus::kNoInformation, UpdateRowStatus::kNotConfigured};
  // Every product of the table and the program: the most rows there are.
  const std::vector<UpdateModelEntry> rows = {ModelRow(0, 0x0105), ModelRow(1, 0x0104), ModelRow(2, 0x0103),
                                              ModelRow(3, 10)};
  // A 164-character address (45 characters, 120 x's, ".zip") that only the newer rows get, so
  // whatever shows it must still fit.
  const std::string longUrl = "https://downloads.example.org/firmware/mouse/" + std::string(120, 'x') + ".zip";
  for (const int language : kLanguages) {
    // A false return is accepted as long as the language ends up current, as for index 0, which
    // the fixture already set.
    ASSERT_TRUE(languages_.SetLanguage(language) || languages_.CurrentIndex() == language);
    for (const int dpi : kScales) {
      for (const UpdateRowStatus status : statuses) {
        const std::string where = "setwnd.xml, language " + std::to_string(language) + ", " + std::to_string(dpi) +
                                  " dpi, " + UpdateStatusKey(status);
        SCOPED_TRACE(where);
        // A fresh state for each case, made before Open because Options hands the current source_
        // to the fake source; reusing it would pile up the rows of earlier cases.
        source_ = std::make_shared<windows_tests::FakeSourceState>();
        // Only the checking status leaves the run unfinished.
        source_->progress.finished = status != UpdateRowStatus::kChecking;
        for (size_t i = 0; i < rows.size(); ++i) {
          // One answer per row, with an empty name and current version and a fixed newest version.
          source_->progress.rows.push_back(
              Answer("", "", "V0a0b", status, status == UpdateRowStatus::kNewer ? longUrl.c_str() : ""));
        }
        auto window = Open(Options(rows), dpi);
        ASSERT_EQ(window->Rows().size(), rows.size());
        // Each side is the base size times dpi over 96 in integer arithmetic: a base width of 500
        // gives 500 at 96 dpi and 750 at 144 dpi.
        EXPECT_EQ(window->size(), QSize(CSetWnd::kWidth * dpi / 96, CSetWnd::kHeight * dpi / 96));
        ExpectFits(*window, where);
      }
    }
  }
}

TEST_F(WindowSkinsTest, TheAboutWindowFitsInEveryLanguageAtBothScales) {
  // Four products, one of them with version 0.
  const std::vector<ProductVersion> all = {{"ms_device_name_text", 0x0105},
                                           {"kb_device_name_text", 0x0104},
                                           {"hard_mp_device_name_text", 0},
                                           {"hd_device_name_text", 0x0100}};
  for (const int language : kLanguages) {
    ASSERT_TRUE(languages_.SetLanguage(language) || languages_.CurrentIndex() == language);
    for (const int dpi : kScales) {
      // Runs with no products and with all four, so both the empty case and the full version list
      // are checked.
      for (const size_t count : {size_t{0}, all.size()}) {
        const std::string where = "AboutWnd.xml, language " + std::to_string(language) + ", " + std::to_string(dpi) +
                                  " dpi, " + std::to_string(count) + " products";
        SCOPED_TRACE(where);
        // The window gets the first `count` products of the list.
        CAboutWnd window(AboutWndOptions{"1.0", std::vector<ProductVersion>(all.begin(), all.begin() + count)});
        // Created at the base size; the DPI set next scales it.
        ASSERT_TRUE(window.Create(nullptr, "  ", QSize(CAboutWnd::kWidth, CAboutWnd::kHeight), true));
        ASSERT_TRUE(window.SetDPI(dpi));
        // Runs the window's "windowinit" handling now, so its content exists before controls are
        // looked up.
        window.FlushWindowInit();
        ExpectControls(window.GetRoot(),
                       {{"software_ver_label", "Label"}, {"device_version_layout", "VerticalLayout"},
                        {"about_no_device_text", "Label"}, {"closebtn", "Button"}, {"text_test", "Label"}},
                       where);
        ExpectFits(window, where);
      }
    }
  }
}

// The keys of the language file's message texts, with their texts.
std::map<std::string, std::string> MessageKeys(const std::string& file) {
  // The language file is read from the shipped skin folder.
  QFile input(QString::fromStdString(windows_tests::ShippedSkin() + file));
  // Reported without stopping, since a function that returns a value cannot use ASSERT; the
  // caller's count check guards the result.
  EXPECT_TRUE(input.open(QIODevice::ReadOnly)) << file;
  const QByteArray bytes = input.readAll();
  const auto texts = ParseLanguageFile(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  std::map<std::string, std::string> keys;
  // A file that does not parse yields an empty map.
  if (!texts) return keys;
  for (const auto& [key, text] : *texts) {
    // An rfind from position 0 only matches a prefix, so keys that merely contain "message_text_"
    // elsewhere are left out.
    if (key.rfind("message_text_", 0) == 0) keys.emplace(key, text);
  }
  return keys;
}

TEST_F(WindowSkinsTest, TheMessageBoxFitsEveryMessageInEveryLanguageAtBothScales) {
  for (const int language : kLanguages) {
    ASSERT_TRUE(languages_.SetLanguage(language) || languages_.CurrentIndex() == language);
    ASSERT_TRUE(languages_.CurrentLanguage().has_value());
    const std::map<std::string, std::string> keys = MessageKeys(languages_.CurrentLanguage()->file);
    // At least three keys, so a missing or wrong file cannot pass by having nothing to test.
    ASSERT_GE(keys.size(), 3u);
    for (const int dpi : kScales) {
      for (const auto& [key, text] : keys) {
        // Each message is tried with both button sets, since the set changes which buttons share
        // the box.
        for (const int buttons : {kMessageButtonsConfirm, kMessageButtonsConfirmCancel}) {
          const std::string where = "msg.xml, " + languages_.CurrentLanguage()->file + ", " + std::to_string(dpi) +
                                    " dpi, " + key + ", buttons " + std::to_string(buttons);
          SCOPED_TRACE(where);
          CMessageBoxWnd box;
          ASSERT_TRUE(box.Create(nullptr, "msgwnd", QSize(), true));
          ASSERT_TRUE(box.SetDPI(dpi));
          box.SetMessage(key, true);
          box.ApplyButtonSet(buttons);
          // The box must show the language file's text for that key, so the text measured is the
          // real one.
          ASSERT_EQ(box.FindControl("MessageText")->GetText(), text);
          ExpectFits(box, where);
        }
      }
    }
  }
}

TEST_F(WindowSkinsTest, TheSkinFrameAndItsMessageFitInEveryLanguageAtBothScales) {
  for (const int language : kLanguages) {
    ASSERT_TRUE(languages_.SetLanguage(language) || languages_.CurrentIndex() == language);
    for (const int dpi : kScales) {
      const std::string where = "skin.xml, language " + std::to_string(language) + ", " + std::to_string(dpi) + " dpi";
      SCOPED_TRACE(where);
      CMessageBoxWnd owner;
      // The skin frame opens over this owner; the owner's DPI is set first and the frame is
      // expected to report the same.
      ASSERT_TRUE(owner.Create(nullptr, "owner", QSize(), true));
      ASSERT_TRUE(owner.SetDPI(dpi));
      SkinObserver observer;
      // The QPointer turns null if the frame is destroyed, which the next line checks before the
      // frame is used.
      QPointer<CSkinFrame> frame = CSkinFrame::Open(owner, nullptr, SkinFrameOptions{folder_.Path() + "main.ini", &observer});
      ASSERT_FALSE(frame.isNull());
      EXPECT_EQ(frame->GetDPI(), dpi);
      // The frame is 300 by 218 at 96 dpi and 450 by 327 at 144 dpi.
      EXPECT_EQ(frame->size(), QSize(300 * dpi / 96, 218 * dpi / 96));
      ExpectControls(frame->GetRoot(),
                     {{"skin_tab", "TabLayout"}, {"skin_image", "Option"}, {"skin_color", "Option"},
                      {"skin_image_btn", "Button"}, {"skin_color_btn", "Button"}, {"skin_reset", "Button"},
                      {"skin_Custom", "Button"}},
                     where);
      // Both pages are selected in turn, because only the current page of a tab layout is visited.
      for (const int page : {0, 1}) {
        frame->FindControlAs<CTabLayoutUI>("skin_tab")->SelectItem(page);
        ExpectFits(*frame, where + ", page " + std::to_string(page));
      }
      // The frame is deleted here, before the message box of the same case is opened.
      delete frame.data();

      CMessageBoxWnd box;
      ASSERT_TRUE(box.Create(nullptr, "msgwnd", QSize(), true));
      ASSERT_TRUE(box.SetDPI(dpi));
      box.SetMessage("message_skin_image_unusable", true);
      box.ApplyButtonSet(kMessageButtonsConfirm);
      // The text must differ from the key, so a key without a text in the language file fails
      // instead of showing the raw key.
      EXPECT_NE(box.FindControl("MessageText")->GetText(), "message_skin_image_unusable");
      ExpectFits(box, where + ", message_skin_image_unusable");
    }
  }
}

}  // namespace
}  // namespace ririr
