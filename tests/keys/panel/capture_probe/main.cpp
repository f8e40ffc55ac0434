// ririr-key-capture-probe: key capture from end to end, for the test under
// Xvfb (tests/tools/key_capture_xvfb_test.sh). It builds a keyboard's key
// assignment panel from the skin, installs the global input hook for key
// capture (mode 1, both hooks) as the main window does when the key edit
// gains the focus, and hands every key-capture message to the panel.
//
//   ririr-key-capture-probe SKIN_DIR     reads commands from standard input:
//     show TTPPQQ     shows the code TT PP QQ (hex) as the selected key's,
//                     prints "shown TT PP QQ"
//     capture         installs the hook; prints "capture -> true|false"
//     release         removes it; prints "release -> N"
//     mark TEXT       prints "mark TEXT" (all messages before it are out)
//     quit            prints "bye" and ends
//
// One line per key-capture message:
//   key wParam=0x100 scan=0x1e ext=0 -> code 20 00 04 option 0 key keyboard_key_A
//   key wParam=0x101 scan=0x1e ext=0 -> ignored
#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "keys/panel/key_panel_register.h"
#include "keys/panel/key_set_control.h"
#include "platform/qt/hook_messages.h"
#include "platform/qt/input_hook.h"
#include "platform/qt/thread_sanitizer_defaults.h"
#include "platform/qt/window_messages.h"
#include "ui/dialog_builder.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

RIRIR_QT_THREAD_SANITIZER_DEFAULTS()

namespace {

void PrintLine(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string Hex(uint32_t value, const char* format = "0x%x") {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string CodeText(const ririr::AssignmentCode& code) {
  return Hex(code.type, "%02X") + " " + Hex(code.param1, "%02X") + " " + Hex(code.param2, "%02X");
}

class CCaptureProbe {
 public:
  explicit CCaptureProbe(ririr::CKeySetControlUI* panel)
      : panel_(panel), target_([this](uint32_t msg, uintptr_t wParam, intptr_t lParam) {
          return OnMessage(msg, wParam, lParam);
        }) {}

  int Run(QApplication& app) {
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [this, &app, &input] {
      char buffer[512];
      const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (count <= 0) {
        input.setEnabled(false);
        Command("quit", app);
        return;
      }
      pending_.append(buffer, static_cast<size_t>(count));
      for (size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        Command(line, app);
      }
    });
    PrintLine("ready");
    const int code = app.exec();
    hook_.Uninstall();
    return code;
  }

 private:
  intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (ririr::HookMessageFromId(msg) != ririr::HookMessage::kKeySingleKey) return 0;
    const auto& record = *reinterpret_cast<const ririr::KbdLlHookStruct*>(lParam);
    std::string line = "key wParam=" + Hex(static_cast<uint32_t>(wParam)) + " scan=" + Hex(record.scanCode) +
                       " ext=" + std::to_string(record.flags & ririr::kLlkhfExtended) + " -> ";
    if (panel_->CaptureHookKey(wParam, record)) {
      const ririr::KeyPanelView view = panel_->ReadView();
      line += "code " + CodeText(panel_->GetCurrentRecord().code) + " option " +
              std::to_string(view.modifierOption) + " key " + (view.keyLabel.empty() ? "-" : view.keyLabel);
    } else {
      line += "ignored";
    }
    PrintLine(line);
    return 0;
  }

  void Command(const std::string& line, QApplication& app) {
    if (line.rfind("show ", 0) == 0) {
      const uint32_t value = static_cast<uint32_t>(std::strtoul(line.c_str() + 5, nullptr, 16));
      const ririr::AssignmentCode code = ririr::AssignmentCode::FromJson(value);
      panel_->ShowKey(ririr::AssignmentRecord{0, code}, ririr::AssignmentRecord{0, {0x20, 0x00, 0x04}});
      PrintLine("shown " + CodeText(panel_->GetShownRecord().code));
    } else if (line == "capture") {
      const bool ok = hook_.Install(0, ririr::HookMode::kSingleKey, target_.Handle(), true, true);
      PrintLine(std::string("capture -> ") + (ok ? "true" : "false"));
    } else if (line == "release") {
      PrintLine("release -> " + std::to_string(hook_.Uninstall()));
    } else if (line.rfind("mark", 0) == 0) {
      PrintLine(line);
    } else if (line == "quit") {
      PrintLine("bye");
      app.quit();
    } else if (!line.empty()) {
      PrintLine("error: unknown command " + line);
    }
  }

  ririr::CKeySetControlUI* panel_;
  ririr::CMessageTarget target_;
  ririr::CDeviceHook hook_;
  std::string pending_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ririr-key-capture-probe SKIN_DIR\n");
    return 2;
  }
  // The panel is drawn nowhere; the hook watches the X display of DISPLAY.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  std::string skin = argv[1];
  if (!skin.empty() && skin.back() != '/') skin += '/';
  ririr::CResourceManager::Instance().SetSkinFolder(skin);
  ririr::RegisterKeyPanelControls();
  ririr::RegisterHookMessages();
  ririr::CPaintManagerUI manager;
  auto* panel = ririr::CKeySetControlUI::Build(nullptr, &manager);
  if (panel == nullptr) {
    std::fprintf(stderr, "ririr-key-capture-probe: cannot build the panel: %s\n",
                 ririr::CDialogBuilder::LastError().c_str());
    return 1;
  }
  manager.AttachRoot(panel);
  panel->SetDeviceKind(ririr::kKeyPanelKeyboard);
  int code = 0;
  {
    CCaptureProbe probe(panel);
    code = probe.Run(app);
  }
  delete panel;
  return code;
}
