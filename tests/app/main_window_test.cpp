// The main window on the offscreen platform: built from the program's own
// skin, with emulated products and a settings file of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QEvent>
#include <memory>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "device_objects/usb_device.h"
#include "platform/qt/named_messages.h"
#include "platform/settings_store.h"
#include "support/wait_until.h"
#include "ui/popup_menu.h"

namespace ririr {
namespace {

using testing::SourceData;
using testing::WaitUntil;

// Tests the main window directly. Each test opens its own window with the fixture's options and
// scans only when it calls ScanOnce.
class MainWindowTest : public testing::MainWindowFixture {
 protected:
  // Hands a "click" notification straight to Notify, without mouse events or hit testing, so the
  // control only has to exist, not be visible. An ASSERT here returns only from this helper.
  static void Click(CMainWnd& window, const char* name) {
    TNotifyUI msg;
    msg.sType = "click";
    msg.pSender = window.FindControl(name);
    ASSERT_NE(msg.pSender, nullptr) << name;
    window.Notify(msg);
  }

  // A missing control gives "<missing>", so the comparison fails with a readable value instead of
  // dereferencing null.
  static std::string Text(CMainWnd& window, const char* name) {
    CControlUI* control = window.FindControl(name);
    return control != nullptr ? control->GetText() : std::string("<missing>");
  }

};

TEST_F(MainWindowTest, BuildsFromItsLayoutAndInitialises) {
  auto window = Open();
  ASSERT_TRUE(window->IsCreated());
  for (const char* name : {"root", "closebtn", "minbtn", "setbtn", "skinbtn", "device_select_layout",
                           "device_select_prev", "device_select_next", "device_switch", "device_power_switch",
                           "No_device_Link", "setting_progress", "control_light_status"}) {
    EXPECT_NE(window->FindControl(name), nullptr) << name;
  }
  // No stored language: the first of the list (English), texts applied.
  EXPECT_EQ(window->LanguageIndex(), 0);
  EXPECT_EQ(Text(*window, "control_light_status"), "Lighting: on");
  // The display-scale timer is started during initialisation, before any scan.
  EXPECT_TRUE(window->HasTimer(kTimerDisplayScale));
  // Hidden until the first scan wakes it; nothing connected yet.
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window->FindControl("No_device_Link")->IsVisible());
}

TEST_F(MainWindowTest, ScanCreatesDevicePagesAndWakesTheWindow) {
  auto window = Open();
  const ScanPassResult pass = window->ScanOnce();
  // claimed counts what the pass took over. The fixture's backend emulates a mouse and a keyboard,
  // so at least two are expected.
  EXPECT_GE(pass.claimed, 2);
  const auto [first, visible] = window->Devices()->FirstVisibleItem();
  EXPECT_EQ(visible, 2);  // mouse and keyboard
  EXPECT_GE(first, 0);
  EXPECT_FALSE(window->FindControl("No_device_Link")->IsVisible());
  // The first pass posts the wake-up message, which shows the window.
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, CloseButtonHidesToTrayAndKeepsRunning) {
  auto window = Open();
  // The window has to be shown first, or hiding it would prove nothing.
  window->ShowAndRaise();
  ASSERT_TRUE(window->isVisible());
  Click(*window, "closebtn");
  // Hidden in the tray; without one (as on the offscreen platform) minimised,
  // so that it can still be found.
  if (window->Tray().IsAvailable()) {
    EXPECT_FALSE(window->isVisible());
  } else {
    EXPECT_TRUE(window->isMinimized());
  }
  EXPECT_TRUE(window->IsHiddenInTray());
  EXPECT_FALSE(window->IsShutDown());
  // A left click on the tray icon brings it back.
  ASSERT_TRUE(window->Tray().SimulateClick(CTrayIcon::Button::kLeft));
  QApplication::processEvents();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isMinimized());
  EXPECT_FALSE(window->IsHiddenInTray());
}

TEST_F(MainWindowTest, TrayMenuExitEndsTheMessageLoop) {
  auto window = Open();
  auto record = std::make_unique<MenuCommandRecord>();
  record->name = "exit";
  // The exit command is only posted. It runs inside exec below, which must then return 0.
  ASSERT_TRUE(PostMenuCommand(window->GetHandle(), std::move(record)));
  bool guardFired = false;
  // The guard ends the loop with code 1 after 5000 ms, so a lost command fails the test instead of
  // hanging it. guardFired tells the two endings apart.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    guardFired = true;
    QCoreApplication::exit(1);
  });
  guard.start(5000);
  const int code = QCoreApplication::exec();
  EXPECT_FALSE(guardFired);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(window->IsShutDown());
  EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, LightControlRequestTogglesOnlyForWParamOneAndLParamZeroOrOne) {
  auto window = Open();
  const uint32_t request = RegisterNamedMessage(kLightControlRequest);
  ASSERT_TRUE(window->LightControl());
  // Trace of the requests: (2, 0) and (1, 5) leave lighting on, (1, 0) turns it off, (0, 1) leaves
  // it off, and (1, 1) turns it on again. The label follows each change.
  SendMessage(window->GetHandle(), request, 2, 0);
  EXPECT_TRUE(window->LightControl());
  SendMessage(window->GetHandle(), request, 1, 5);
  EXPECT_TRUE(window->LightControl());
  SendMessage(window->GetHandle(), request, 1, 0);
  EXPECT_FALSE(window->LightControl());
  EXPECT_EQ(Text(*window, "control_light_status"), "Lighting: off");
  SendMessage(window->GetHandle(), request, 0, 1);
  EXPECT_FALSE(window->LightControl());
  SendMessage(window->GetHandle(), request, 1, 1);
  EXPECT_TRUE(window->LightControl());
  EXPECT_EQ(Text(*window, "control_light_status"), "Lighting: on");
}

TEST_F(MainWindowTest, LanguageSwitchReloadsTextsAndIsANoOpWhenRepeated) {
  auto window = Open();
  // The window applied its language once while opening, and this counter shows whether a later
  // call did any work.
  ASSERT_EQ(window->LanguageApplications(), 1);
  window->ApplyLanguage(1);
  EXPECT_EQ(window->LanguageIndex(), 1);
  EXPECT_EQ(Text(*window, "control_light_status"), "控制灯光");
  EXPECT_EQ(Text(*window, "no_device_title"), "未连接设备");
  CSettingsStore store(options_.settingsFile);
  uint32_t stored = 0;
  ASSERT_TRUE(store.GetDword(kApplicationSettingsKey, kLanguageValueName, stored));
  // Language index 1 is stored in the settings file as 2.
  EXPECT_EQ(stored, 2u);
  EXPECT_EQ(window->LanguageApplications(), 2);
  window->ApplyLanguage(1);
  // Applying the current language again leaves the counter at 2, so no reload took place.
  EXPECT_EQ(window->LanguageApplications(), 2);
  // A new window starts in the stored language.
  window.reset();
  // The old window is destroyed first, so the new one reads only what the settings file holds.
  auto again = Open();
  EXPECT_EQ(again->LanguageIndex(), 1);
}

TEST_F(MainWindowTest, ActivationAndHoverSetWhetherThePicturesFollowTheLights) {
  auto window = Open();
  window->ScanOnce();
  const std::vector<CVantiroUSBDevice*> devices = window->Devices()->AllDevices();
  ASSERT_EQ(devices.size(), 2u);
  // sendEvent delivers synchronously, so each check sees the effect of the event just sent.
  auto send = [&](QEvent::Type type) {
    QEvent event(type);
    QApplication::sendEvent(window.get(), &event);
  };
  auto previews = [&] {
    int on = 0;
    for (CVantiroUSBDevice* device : devices) on += device->IsPreviewEnabled() ? 1 : 0;
    return on;
  };
  // Trace: deactivate turns both previews off. Enter turns them on and Leave turns them off while
  // the window is inactive. Activate turns them on, and a later Leave keeps them on and the user
  // counted as interacting.
  send(QEvent::WindowDeactivate);
  EXPECT_FALSE(window->IsUserInteracting());
  EXPECT_EQ(previews(), 0);
  // Inactive: the mouse over the window decides.
  send(QEvent::Enter);
  EXPECT_EQ(previews(), 2);
  send(QEvent::Leave);
  EXPECT_EQ(previews(), 0);
  // Active: leaving the window changes nothing.
  send(QEvent::WindowActivate);
  EXPECT_EQ(previews(), 2);
  send(QEvent::Leave);
  EXPECT_TRUE(window->IsUserInteracting());
  EXPECT_EQ(previews(), 2);
}

TEST_F(MainWindowTest, TheLightSyncThreadDrivesOnlyJoinedDevices) {
  auto window = Open();
  // The sync thread already runs after Open, before any device exists.
  ASSERT_TRUE(window->LightSync().IsRunning());
  window->ScanOnce();
  const std::vector<CVantiroUSBDevice*> devices = window->Devices()->AllDevices();
  ASSERT_EQ(devices.size(), 2u);
  LightSyncParameters steady;
  steady.effect = static_cast<uint8_t>(SyncEffect::kSteady);
  steady.brightness = 3;
  steady.speed = 4;
  steady.red = 0x12;
  steady.green = 0x34;
  steady.blue = 0x56;
  window->LightSync().SetParameters(steady);
  CVantiroUSBDevice& joined = *devices[1];
  ASSERT_GT(joined.LightEngine().GetLedCount(), 0u);
  // Only devices[1] joins the sync, and devices[0] is the control that must keep a different
  // colour.
  joined.CommandChannel().SetLightSynced(true);
  // The steady effect should bring every zone of the joined device to this packed colour of 0x12,
  // 0x34, 0x56 with 255 as the fourth component.
  const uint32_t colour = PackZoneColour(0x12, 0x34, 0x56, 255);
  // The device's own light thread may finish a step it began before the
  // device joined; the sync thread's next frames cover it.
  auto allZones = [&] {
    for (size_t zone = 0; zone < joined.LightEngine().GetLedCount(); ++zone) {
      if (joined.LightEngine().GetZoneColour(zone) != colour) return false;
    }
    return true;
  };
  // Waits up to 5000 ms because the sync thread writes the zones asynchronously.
  EXPECT_TRUE(WaitUntil(allZones, 5000));
  EXPECT_NE(devices[0]->LightEngine().GetZoneColour(0), colour);
  // Shutdown has to stop the sync thread, which the last check confirms.
  window->Shutdown();
  EXPECT_FALSE(window->LightSync().IsRunning());
}

}  // namespace
}  // namespace ririr
