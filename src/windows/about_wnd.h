// The about window: the program's version ("software_ver_label": the
// "software_rev_text" text and the version) and, one line each, the firmware
// version of every connected product. Texts composed here are made again
// when the main window says the language changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/window.h"

namespace ririr {

// A connected product as the about window lists it.
struct ProductVersion {
  std::string nameKey;    // language key of the product's name ("ms_device_name_text")
  uint16_t firmware = 0;  // 0 when the product did not report one
};

struct AboutWndOptions {
  // The program's version as shown ("1.0").
  std::string versionText;
  std::vector<ProductVersion> products;
};

class CAboutWnd : public WindowImplBase {
  Q_OBJECT

 public:
  // The window's size at 96 dpi.
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 572;
  static constexpr uint32_t kTimerOne = 1;

  explicit CAboutWnd(AboutWndOptions options);

  std::string GetWindowClassName() const override { return "AboutWnd"; }
  std::string GetSkinFile() const override { return "AboutWnd.xml"; }
  void InitWindow() override;
  void Notify(TNotifyUI& msg) override;

  // The lines as shown now, in the current language.
  std::string VersionLine() const;
  std::vector<std::string> ProductLines() const;

 protected:
  intptr_t HandleCustomMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam, bool& handled) override;
  bool ReceivesNamedMessages() const override { return false; }

 private:
  void AddProductLines();
  // The composed texts in the current language.
  void ShowTexts();
  // The text of a language key in the current language, through the hidden
  // "text_test" label when the layout has one.
  std::string Translate(const std::string& key) const;

  AboutWndOptions options_;
  std::vector<CControlUI*> productLabels_;
};

}  // namespace ririr
