/*
 * Builds the about window's content at init: one label per product inside "device_version_layout",
 * with that layout sized to fit them, and then fills in the composed texts. Translate turns
 * language keys into text, using the hidden "text_test" label when the layout has one and the
 * resource manager otherwise. productLabels_ holds only the labels the layout accepted, and
 * ShowTexts pairs them with ProductLines by index. On kWmLanguageChanged, ShowTexts composes the
 * lines again and the window repaints.
 */
#include "windows/about_wnd.h"

#include <QEvent>
#include <utility>

#include "ui/container.h"
#include "ui/control.h"
#include "ui/label.h"
#include "ui/resource_manager.h"
#include "windows/shell_messages.h"
#include "windows/update_rows.h"

namespace ririr {
namespace {

// Every product label is fixed at this height, and the card's fixed height below is computed from
// it.
constexpr int kLineHeight = 24;

}  // namespace

CAboutWnd::CAboutWnd(AboutWndOptions options) : options_(std::move(options)) {}

void CAboutWnd::InitWindow() {
  FollowMaximisedState();
  // Must run before ShowTexts, which writes into the labels this step puts in productLabels_.
  AddProductLines();
  ShowTexts();
}

void CAboutWnd::AddProductLines() {
  auto* layout = FindControlAs<CContainerUI>("device_version_layout");
  if (layout == nullptr) return;
  // The "no device" text is visible only when the product list is empty.
  if (CControlUI* none = FindControl("about_no_device_text")) none->SetVisible(options_.products.empty());
  for (size_t i = 0; i < options_.products.size(); ++i) {
    auto* line = new CLabelUI;
    line->SetName("device_version_" + std::to_string(i));
    line->SetFont(0);
    line->SetFixedHeight(kLineHeight);
    line->SetTextAlign(Qt::AlignHCenter | Qt::AlignVCenter);
    line->SetEndEllipsis(true);
    // A label the layout refuses is deleted and skipped, so productLabels_ can end up with fewer
    // entries than there are products.
    if (!layout->Add(line)) {
      delete line;
      continue;
    }
    productLabels_.push_back(line);
  }
  // The card is as tall as its lines.
  const int lines = options_.products.empty() ? 1 : static_cast<int>(options_.products.size());
  const Edges& inset = layout->GetInset();
  // Example: inset 10 and 10, three products, child padding 4 gives 10 + 10 + 3*24 + 2*4 = 100.
  // With no products, one line's height is kept for the "no device" text.
  layout->SetFixedHeight(inset.top + inset.bottom + lines * kLineHeight + (lines - 1) * layout->GetChildPadding());
}

std::string CAboutWnd::Translate(const std::string& key) const {
  // The hidden label resolves keys as every control of the window does.
  if (CControlUI* probe = FindControl("text_test"); probe != nullptr && probe->IsResourceText()) {
    // The probe label is a resource-text label, so setting the key and reading the text back
    // returns the resolved text. This leaves the key's text in the hidden label.
    probe->SetText(key);
    return probe->GetText();
  }
  return CResourceManager::Instance().Text(key);
}

// Example: a versionText of "1.0" gives the resolved "software_rev_text" text, a space, and "1.0".
std::string CAboutWnd::VersionLine() const { return Translate("software_rev_text") + " " + options_.versionText; }

std::vector<std::string> CAboutWnd::ProductLines() const {
  std::vector<std::string> lines;
  for (const ProductVersion& product : options_.products) {
    // A firmware of 0 means the product reported none, so the "unknown" text is shown instead of a
    // formatted version.
    const std::string version =
        product.firmware != 0 ? FormatFirmwareVersion(product.firmware) : Translate("about_version_unknown");
    lines.push_back(Translate(product.nameKey) + "  " + version);
  }
  return lines;
}

void CAboutWnd::ShowTexts() {
  if (CControlUI* version = FindControl("software_ver_label")) {
    // Marked as literal text so the composed line is shown as it is rather than looked up as a
    // language key.
    version->SetResourceText(false);
    version->SetText(VersionLine());
  }
  const std::vector<std::string> lines = ProductLines();
  // Only as many labels are filled as both lists have.
  for (size_t i = 0; i < productLabels_.size() && i < lines.size(); ++i) productLabels_[i]->SetText(lines[i]);
}

void CAboutWnd::Notify(TNotifyUI& msg) {
  if (msg.sType == notify::kClick && msg.pSender != nullptr) {
    const std::string& name = msg.pSender->GetName();
    // "menubtn" and "homepage_btn" have no action.
    if (NameEquals(name, "closebtn")) {
      Close(0);
    } else {
      // Every click other than closebtn goes to the caption-button handling, and every message
      // still reaches the base Notify below.
      OnCaptionButton(name);
    }
  }
  WindowImplBase::Notify(msg);
}

intptr_t CAboutWnd::HandleCustomMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam, bool& handled) {
  if (msg == kWmLanguageChanged) {
    handled = true;
    // Composed texts are not language keys, so they are built again here, and update repaints.
    ShowTexts();
    update();
    return 0;
  }
  if (msg == kWmTimer && wParam == kTimerOne) {
    handled = true;
    // The timer is killed on its first tick, so each time it is set it fires once.
    KillTimer(kTimerOne);
    return 0;
  }
  return WindowImplBase::HandleCustomMessage(msg, wParam, lParam, handled);
}

}  // namespace ririr
