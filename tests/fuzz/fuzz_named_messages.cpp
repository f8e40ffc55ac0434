// Other programs of the user send the main window named messages (game
// events, light-control and work-tool requests, the wake-up) with any
// parameters, and data copies of any kind and content. Whatever arrives
// must be taken or ignored without a crash, an exception or a hang.
//
// Input: a name selector byte (one of the names the program takes, or the
// rest of the input as a name of its own), wParam and lParam (8 bytes each),
// then the bytes of a data copy whose kind is the first of them.
#include <QApplication>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/app_entry.h"
#include "app/main_window.h"
#include "backends/hid_backend_select.h"
#include "fuzz/private_folder.h"
#include "platform/qt/hook_messages.h"
#include "platform/qt/named_messages.h"
#include "platform/qt/window_messages.h"
#include "ui/resource_manager.h"

namespace {

constexpr const char* kNames[] = {
    ririr::kAppName,          ririr::kUpdaterStatusMessage, ririr::kLightControlAnnouncement,
    ririr::kLightControlRequest, ririr::kWorkToolRequest, ririr::kAudioRecorderCommand,
    "Game_Start",             "Game_End",                   "Game_Kill",
    "Game_Death",
};

// The program's window, built once for the whole run.
ririr::CMainWnd* Window() {
  static ririr::CMainWnd* const window = [] {
    static int argc = 3;
    static char name[] = "fuzz_named_messages";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, platformOption, platform, nullptr};
    new QApplication(argc, argv);
    // Without a session bus it serves this process's windows, which is what
    // a message from the bus ends up as.
    new ririr::CNamedMessageBus();
    const std::string data = std::string(RIRIR_SOURCE_DATA_DIR) + "/";
    ririr::CResourceManager::Instance().SetSkinFolder(data + "skin/");
    ririr::RegisterApplicationControls();
    ririr::RegisterApplicationMessages();
    std::string error;
    ririr::InstallHidBackend("mouse,keyboard", &error);
    ririr::MainWindowOptions options;
    options.settingsFile = ririr::fuzz::PrivateFolder("messages") + "settings.json";
    options.languageConfig = data + "DefaultData/Language.config";
    options.startScan = false;
    options.gameLightHoldMs = 1;
    auto* built = new ririr::CMainWnd(options);
    built->Create(nullptr, ririr::kAppName, QSize(800, 572));
    built->FlushWindowInit();
    built->ScanOnce();
    return built;
  }();
  return window;
}

uint64_t Take64(const uint8_t*& data, size_t& size) {
  uint64_t value = 0;
  const size_t n = size < sizeof value ? size : sizeof value;
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ririr::CMainWnd* window = Window();
  if (size == 0) return 0;
  const uint8_t selector = *data++;
  --size;
  const uint64_t wParam = Take64(data, size);
  const uint64_t lParam = Take64(data, size);
  std::string name;
  if (selector < std::size(kNames)) {
    name = kNames[selector];
  } else {
    name.assign(reinterpret_cast<const char*>(data), size);
  }
  // As the bus hands a message over: the name mapped to this process's id,
  // then handled by the window at once.
  if (const uint32_t id = ririr::FindBusMessage(name); id != 0) {
    ririr::SendMessage(window->GetHandle(), id, static_cast<uintptr_t>(wParam), static_cast<intptr_t>(lParam), nullptr);
  }
  // The rest as a data copy; its kind is the low byte of wParam.
  if (ririr::CNamedMessageBus* bus = ririr::CNamedMessageBus::Default()) {
    bus->CopyDataToWindow(ririr::kAppName, static_cast<uintptr_t>(wParam & 0xFF), std::span<const uint8_t>(data, size), 100,
                          "fuzz");
  }
  QCoreApplication::processEvents();
  return 0;
}
