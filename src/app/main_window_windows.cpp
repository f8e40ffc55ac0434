// The main window's sub-windows: the settings window (language and updates)
// and the about window. Each is modal, has the main window as its owner and
// opens once at a time.
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <utility>

#include "app/main_window.h"

#include "net/update_service.h"
#include "platform/settings_store.h"
#include "windows/net_update_source.h"
#include "device/device_tables.h"
#include "device_objects/device_option.h"
#include "device_objects/usb_device.h"
#include "platform/debug_log.h"
#include "ui/paint_manager.h"
#include "windows/about_wnd.h"
#include "windows/set_wnd.h"
#include "windows/skin_frame.h"
#include "windows/update_rows.h"

namespace ririr {
namespace {

// Where the settings window opens from the caption's button: its right edge
// this far left of the main window's, its top this far below the main
// window's top (96-dpi units, scaled with the main window).
constexpr int kSettingsRightGap = 30;
constexpr int kSettingsTopGap = 60;

// The scale handed to a sub-window: the main window's (the display scale it
// took), when it is one the skin supports.
int SubWindowScale(int dpi, const char* errorLine) {
  if (IsSupportedDpi(dpi)) return dpi;
  DebugLog(errorLine);
  return 96;
}

// Centres `window` on the screen that holds `near` (the main window may be
// hidden in the tray).
void CentreOnScreen(QWidget& window, const QWidget& near) {
  QScreen* screen = near.screen() != nullptr ? near.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

}  // namespace

std::vector<ProductVersion> CMainWnd::ConnectedProductVersions() const {
  std::vector<ProductVersion> products;
  if (!devices_) return products;
  for (int i = 0; i < devices_->ItemCount(); ++i) {
    const CDeviceOptionUI* item = devices_->ItemAt(i);
    CVantiroUSBDevice* device = item != nullptr ? item->GetDevice() : nullptr;
    if (device == nullptr || !item->IsItemVisible() || item->GetKind().empty()) continue;
    products.push_back({item->GetKind() + "_device_name_text", device->FirmwareVersion()});
  }
  return products;
}

std::vector<UpdateModelEntry> CMainWnd::UpdateRowsToCheck() const {
  std::vector<KindFirmware> connected;
  if (devices_) {
    for (int i = 0; i < devices_->ItemCount(); ++i) {
      const CDeviceOptionUI* item = devices_->ItemAt(i);
      CVantiroUSBDevice* device = item != nullptr ? item->GetDevice() : nullptr;
      if (device == nullptr || !item->IsItemVisible()) continue;
      connected.push_back({device->GetKindRow(), device->FirmwareVersion()});
    }
  }
  const auto& table = UpdateModels();
  return BuildUpdateRows(table, connected, ApplicationVersionNumber(table.back().versionText));
}

std::unique_ptr<IUpdateSource> CMainWnd::ConfiguredUpdateSource() {
  // The service is the user's choice: its address in the settings (or
  // RIRIR_UPDATE_URL); without one nobody is asked. Certificates are checked
  // unless the user turned that off.
  std::string stored;
  settings_->GetString(kApplicationSettingsKey, kUpdateServiceValueName, stored);
  uint32_t lenient = 0;
  settings_->GetDword(kApplicationSettingsKey, kUpdateUntrustedCertificatesValueName, lenient);
  HttpClientSettings client;
  client.verifyServerCertificate = lenient == 0;
  return std::make_unique<CNetUpdateSource>(UpdateServiceUrl(ConfiguredUpdateService(stored)), client);
}

void CMainWnd::CloseSkinFrame() {
  // A modal window over it would leave the stay-on-top frame in the way.
  if (skinFrame_) skinFrame_->close();
}

void CMainWnd::OpenSettings(bool centred) {
  if (settingsWnd_ || shutDown_) return;
  CloseSkinFrame();
  SetWndOptions options;
  options.mainWindow = GetHandle();
  options.languageIndex = languageIndex_;
  options.languageConfig = options_.languageConfig;
  options.updateRows = UpdateRowsToCheck();
  options.updateSource = options_.updateSource ? options_.updateSource() : ConfiguredUpdateSource();
  options.openUrl = options_.openUrl;
  options.checkDateFile = options_.checkDateFile;
  // On the heap: should this window go first, it takes its children along.
  QPointer<CSetWnd> window = new CSetWnd(std::move(options));
  settingsWnd_ = window;
  if (!window->Create(this, "SetWnd", QSize(CSetWnd::kWidth, CSetWnd::kHeight), true)) {
    DebugLog("main window: the settings window cannot be built");
  } else {
    window->SetDPI(SubWindowScale(GetDPI(), "SET_WND DPI SET ERROR"));
    if (centred) {
      CentreOnScreen(*window, *this);
    } else {
      const QRect main = geometry();
      window->move(main.x() + main.width() - PaintManager().Scale(kSettingsRightGap) - window->width(),
                   main.y() + PaintManager().Scale(kSettingsTopGap));
    }
    window->ShowModal();
  }
  delete window.data();
  settingsWnd_ = nullptr;
}

void CMainWnd::OpenAbout() {
  if (aboutWnd_ || shutDown_) return;
  CloseSkinFrame();
  AboutWndOptions options;
  options.versionText = UpdateModels().back().versionText;
  options.products = ConnectedProductVersions();
  QPointer<CAboutWnd> window = new CAboutWnd(std::move(options));
  aboutWnd_ = window;
  if (!window->Create(this, "  ", QSize(CAboutWnd::kWidth, CAboutWnd::kHeight), true)) {
    DebugLog("main window: the about window cannot be built");
  } else {
    window->SetDPI(SubWindowScale(GetDPI(), "ABOUT_WND DPI SET ERROR"));
    CentreOnScreen(*window, *this);
    window->ShowModal();
  }
  delete window.data();
  aboutWnd_ = nullptr;
}

}  // namespace ririr
