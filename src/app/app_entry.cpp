#include "app/app_entry.h"

#include <QApplication>
#include <memory>

#include "app/main_window.h"
#include "device_objects/device_controls_register.h"
#include "platform/debug_log.h"
#include "platform/folders.h"
#include "platform/problem_report.h"
#include "backends/hid_backend_select.h"
#include "platform/qt/hook_messages.h"
#include "platform/qt/instance_name.h"
#include "platform/qt/named_messages.h"
#include "keys/panel/key_panel_register.h"
#include "macro/panel/macro_panel_register.h"
#include "lighting/panel/light_panel_register.h"
#include "profile/panel/device_profile.h"
#include "platform/single_instance.h"
#include "ui/control_factory.h"
#include "ui/font_table.h"
#include "ui/resource_manager.h"

namespace ririr {
namespace {

// Reports the emulator keeps in demo mode (a few seconds of frames).
constexpr size_t kDemoTrafficRecords = 2048;

}  // namespace

void RegisterApplicationControls() {
  RegisterDeviceControls();
  RegisterLightPanelControls();
  RegisterKeyPanelControls();
  RegisterMacroPanelControls();
  RegisterProfilePanelControls();
}

void RegisterApplicationMessages() {
  for (const char* name : {kUpdaterStatusMessage, kLightControlAnnouncement, kLightControlRequest, kWorkToolRequest,
                           kAudioRecorderCommand}) {
    RegisterNamedMessage(name);
  }
  // The hook and game messages, so that game events from other programs
  // are understood from the start.
  RegisterHookMessages();
}

int RunApplication(int& argc, char** argv, const AppOptions& options) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(kAppName);
  // Lets the desktop match the window to its launcher entry.
  QGuiApplication::setDesktopFileName("org.ririr.Ezudoror");
  QApplication::setQuitOnLastWindowClosed(false);  // the tray keeps the program running

  // 1. The program's private fonts; a missing "Font" folder changes nothing.
  CFontTable fonts;
  fonts.SetUpForProgram();

  // 2. One instance per user: a second start wakes the first and leaves.
  const uint32_t wakeUp = RegisterNamedMessage(kAppName);
  DebugLogF("软件标示：%u", wakeUp);
  if (wakeUp < kFirstNamedMessageId) return 0;
  // The instance owns a name on the session bus (one per login session);
  // only without a bus does a lock file stand in. A check that cannot be
  // made is said, never passed over in silence.
  auto bus = std::make_unique<CNamedMessageBus>();
  std::unique_ptr<CSingleInstance> lockFile;
  bool running = false;
  switch (ClaimInstanceName(QDBusConnection::sessionBus())) {
    case InstanceClaim::kFirst:
      break;
    case InstanceClaim::kAlreadyRunning:
      running = true;
      break;
    case InstanceClaim::kNoBus:
      lockFile = std::make_unique<CSingleInstance>();
      running = !lockFile->IsFirstInstance();
      if (!lockFile->Problem().empty()) {
        ReportProblem("cannot tell whether the program runs already (" + lockFile->Problem() + "); starting anyway");
      }
      break;
  }
  if (running) {
    bus->Broadcast(kAppName, 0, 1);
    bus->Flush();
    return 0;
  }

  // 3. Skin resources and the style sheet.
  const std::string skin = ProgramFolder() + "skin/";
  if (!CResourceManager::Instance().UseSkin(skin)) ReportProblem("no usable skin (style sheet) in " + skin);
  QApplication::setWindowIcon(QIcon(CResourceManager::Instance().LoadImage("common/device_ico/ms_device_selected.png")));
  RegisterApplicationControls();

  // 4. Named messages.
  RegisterApplicationMessages();

  // 5. The HID back end: emulated products or the machine's devices.
  std::string error;
  const bool backendReady = options.emulate.empty() ? InstallHidBackendFromEnvironment(&error)
                                                    : InstallHidBackend(options.emulate.c_str(), &error);
  if (!backendReady) {
    if (!options.emulate.empty()) error = "--emulate: " + error;
    ReportProblem(error);
    return 2;
  }
  // Demo mode streams frames all the time; nobody reads a long traffic log
  // there, so a small ring keeps memory flat.
  if (const std::shared_ptr<emu::Emulator> emulator = InstalledEmulator()) {
    emulator->SetTrafficLimit(kDemoTrafficRecords);
  }

  // 6. The main window; its initialisation starts the device scan.
  MainWindowOptions windowOptions;
  windowOptions.fonts = &fonts;
  windowOptions.exitOnTerminationSignal = true;
  auto window = std::make_unique<CMainWnd>(windowOptions);
  if (!window->Create(nullptr, kAppName, QSize(800, 572))) {
    // No window and nothing in the tray: the program ends and says why.
    ReportProblem("the main window cannot be built from the skin in " + skin + ": " + CDialogBuilder::LastError());
    return 1;
  }
  window->CenterWindow();
  if (options.startInTray) window->HideToTray();

  // 7. The message loop, until the tray menu's "exit".
  QApplication::exec();

  // 8. Teardown in reverse order.
  window->Shutdown();
  window.reset();
  bus.reset();
  return 0;
}

}  // namespace ririr
