// ririr-hook-probe: drives the global input hook from the command line and
// prints every event it delivers, one line each, so that scripts can check
// it against a real X server.
//
//   ririr-hook-probe             reads commands from standard input:
//                                  install MODE [keyboard|mouse|both]
//                                  uninstall
//                                  hide-window / show-window  (unmaps / maps the
//                                                  probe's focus window)
//                                  busy-uninstall MS  (keeps the UI thread busy
//                                                  for MS ms, then removes the hooks)
//                                  uninstall-in-handler  (the next hook message's
//                                                  handler removes the hooks)
//                                  reinstall-in-handler  (it removes them and
//                                                  installs key capture again)
//                                  mark TEXT      (prints "mark TEXT" once the
//                                                  window's events so far are out)
//                                  quit
//                                it also shows a window of its own that holds the
//                                keyboard focus and prints the key events that
//                                reach it ("window key press keycode=N") and its
//                                focus changes ("window focus out"): while keys
//                                are captured there must be none of either.
//   ririr-hook-probe --locks     prints the lock state: "caps=N num=N scroll=N"
//   ririr-hook-probe --grab-state prints "keyboard grabbed" while a client holds
//                                a keyboard grab, else "keyboard free"
//   ririr-hook-probe --fallback  without an X display: feeds synthetic key and
//                                mouse events to an object of its own and prints
//                                what the hook reports and what the object gets
//
// Hook lines:
//   hook msg=NAME wParam=0x100 scan=0x1e ext=0 vk=0x41 flags=0x0
//   hook msg=NAME wParam=0x201 x=100 y=200 xbutton=0
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include <unistd.h>

#include "platform/debug_log.h"
#include "platform/qt/hook_messages.h"
#include "platform/qt/input_hook.h"
#include "platform/qt/thread_sanitizer_defaults.h"
#include "platform/qt/window_messages.h"

RIRIR_QT_THREAD_SANITIZER_DEFAULTS()

namespace {

void PrintLine(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string Hex(uintptr_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(value));
  return text;
}

// Prints every hook message.
intptr_t PrintHookMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  const auto which = ririr::HookMessageFromId(msg);
  const std::string name = which ? ririr::HookMessageName(*which) : "unknown-" + Hex(msg);
  if (wParam >= ririr::kWmKeyDown && wParam <= ririr::kWmSysKeyUp) {
    const auto* record = reinterpret_cast<const ririr::KbdLlHookStruct*>(lParam);
    PrintLine("hook msg=" + name + " wParam=" + Hex(wParam) + " scan=" + Hex(record->scanCode) +
              " ext=" + std::to_string(record->flags & ririr::kLlkhfExtended) + " vk=" + Hex(record->vkCode) +
              " flags=" + Hex(record->flags));
  } else {
    const auto* record = reinterpret_cast<const ririr::MouseHookStructEx*>(lParam);
    PrintLine("hook msg=" + name + " wParam=" + Hex(wParam) + " x=" + std::to_string(record->x) +
              " y=" + std::to_string(record->y) + " xbutton=" + std::to_string(record->mouseData >> 16));
  }
  return 0;
}

// --- --fallback

// Stands in for a window of the program: prints the input events it receives.
class CInputSink final : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
      PrintLine(std::string("object key ") + (e->type() == QEvent::KeyPress ? "press" : "release") +
                " key=" + Hex(static_cast<uintptr_t>(static_cast<QKeyEvent*>(e)->key())));
      return true;
    }
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) {
      PrintLine(std::string("object mouse ") + (e->type() == QEvent::MouseButtonPress ? "press" : "release"));
      return true;
    }
    return QObject::event(e);
  }
};

int RunFallback() {
  ririr::SetDebugLogSink([](std::string_view line) { PrintLine("log: " + std::string(line)); });
  ririr::CMessageTarget target(PrintHookMessage);
  ririr::CDeviceHook hook;
  CInputSink sink;
  quint64 clock = 0;
  auto key = [&](int qtKey, bool press, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, modifiers);
    event.setTimestamp(++clock);
    QCoreApplication::sendEvent(&sink, &event);
  };
  auto click = [&](Qt::MouseButton button, bool press) {
    QMouseEvent event(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, QPointF(5, 5),
                      QPointF(100, 200), button, press ? button : Qt::NoButton, Qt::NoModifier);
    event.setTimestamp(++clock);
    QCoreApplication::sendEvent(&sink, &event);
  };

  PrintLine(std::string("install 1 -> ") +
            (hook.Install(0, ririr::HookMode::kSingleKey, target.Handle(), true, true) ? "true" : "false"));
  key(Qt::Key_A, true);
  key(Qt::Key_A, false);
  key(Qt::Key_Right, true);
  key(Qt::Key_Right, false);
  key(Qt::Key_CapsLock, true);
  key(Qt::Key_CapsLock, false);
  key(Qt::Key_7, true, Qt::KeypadModifier);
  click(Qt::LeftButton, true);  // mode 1 reports no mouse events
  PrintLine(std::string("install 4 -> ") +
            (hook.Install(0, ririr::HookMode::kKbMacro, target.Handle(), true, true) ? "true" : "false"));
  click(Qt::LeftButton, true);
  click(Qt::LeftButton, false);
  click(Qt::BackButton, true);
  click(Qt::ForwardButton, false);
  PrintLine("uninstall -> " + std::to_string(hook.Uninstall()));
  key(Qt::Key_B, true);
  PrintLine("uninstall -> " + std::to_string(hook.Uninstall()));
  return 0;
}

}  // namespace

// After the Qt events above: Xlib defines macros (KeyPress, Bool, ...) that
// Qt's headers and code must not see.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

// --- --locks

int PrintLocks() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "ririr-hook-probe: no X display\n");
    return 1;
  }
  auto named = [display](const char* name) {
    Bool on = False;
    const Atom atom = XInternAtom(display, name, False);
    XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr);
    return on ? 1 : 0;
  };
  std::printf("caps=%d num=%d scroll=%d\n", named("Caps Lock"), named("Num Lock"), named("Scroll Lock"));
  XCloseDisplay(display);
  return 0;
}

// Whether another client could take the keyboard now: "keyboard free" or
// "keyboard grabbed" (someone holds a grab).
int PrintGrabState() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "ririr-hook-probe: no X display\n");
    return 1;
  }
  const int result =
      XGrabKeyboard(display, XDefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
  if (result == GrabSuccess) XUngrabKeyboard(display, CurrentTime);
  std::printf("keyboard %s\n", result == AlreadyGrabbed ? "grabbed" : result == GrabSuccess ? "free" : "unknown");
  XCloseDisplay(display);
  return 0;
}

// --- interactive

// A window of its own on a connection of its own, which holds the focus and
// reports the key events that reach it.
class CFocusWindow {
 public:
  bool Open() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return false;
    const Window root = XDefaultRootWindow(display_);
    window_ = XCreateSimpleWindow(display_, root, 10, 10, 200, 100, 0, 0, 0);
    XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask);
    XMapWindow(display_, window_);
    XEvent event;
    do {
      XNextEvent(display_, &event);
    } while (event.type != MapNotify);
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus == window_;
  }

  void Drain() {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == KeyPress || event.type == KeyRelease) {
        PrintLine(std::string("window key ") + (event.type == KeyPress ? "press" : "release") +
                  " keycode=" + std::to_string(event.xkey.keycode));
      } else if ((event.type == FocusIn || event.type == FocusOut) && event.xfocus.detail != NotifyPointer) {
        // A toolkit deactivates its window on such a FocusOut.
        PrintLine(std::string("window focus ") + (event.type == FocusIn ? "in" : "out") + " mode=" +
                  std::to_string(event.xfocus.mode) + " detail=" + std::to_string(event.xfocus.detail));
      }
    }
  }

  // Unmaps or maps the window again (a window that is minimised or on
  // another workspace is unmapped).
  void SetMapped(bool mapped) {
    if (display_ == nullptr) return;
    if (mapped) {
      XMapWindow(display_, window_);
      XSync(display_, False);  // mapped (no window manager here): it can take the focus back
      XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    } else {
      XUnmapWindow(display_, window_);
    }
    XSync(display_, False);
  }

  void Close() {
    if (display_ == nullptr) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
    display_ = nullptr;
  }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

class CProbe {
 public:
  CProbe()
      : target_([this](uint32_t msg, uintptr_t wParam, intptr_t lParam) {
          const intptr_t result = PrintHookMessage(msg, wParam, lParam);
          if (uninstallInHandler_) {
            // Removes the hook while its worker waits for this very handler.
            uninstallInHandler_ = false;
            TimedUninstall("uninstall in handler");
            if (reinstallInHandler_) {
              // And installs it again before the old recording has ended.
              reinstallInHandler_ = false;
              const bool ok = hook_.Install(0, ririr::HookMode::kSingleKey, target_.Handle(), true, false);
              PrintLine(std::string("reinstall in handler -> ") + (ok ? "true" : "false"));
            }
          }
          return result;
        }) {}

  int Run(QCoreApplication& app) {
    if (!window_.Open()) {
      std::fprintf(stderr, "ririr-hook-probe: cannot show a focused window\n");
      return 1;
    }
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [this] { window_.Drain(); });
    poll.start(10);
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
    window_.Close();
    return code;
  }

 private:
  void Command(const std::string& line, QCoreApplication& app) {
    window_.Drain();
    if (line.rfind("install ", 0) == 0) {
      char which[16] = "both";
      unsigned long mode = 0;
      if (std::sscanf(line.c_str() + 8, "%lu %15s", &mode, which) < 1) {
        PrintLine("error: install MODE [keyboard|mouse|both]");
        return;
      }
      const std::string_view kind = which;
      const bool keyboard = kind == "keyboard" || kind == "both";
      const bool mouse = kind == "mouse" || kind == "both";
      const bool ok = hook_.Install(0, static_cast<ririr::HookMode>(mode), target_.Handle(), keyboard, mouse);
      PrintLine(line + " -> " + (ok ? "true" : "false"));
    } else if (line == "uninstall") {
      PrintLine("uninstall -> " + std::to_string(hook_.Uninstall()));
    } else if (line == "hide-window" || line == "show-window") {
      window_.SetMapped(line == "show-window");
      PrintLine(line);
    } else if (line.rfind("busy-uninstall ", 0) == 0) {
      // Keeps the UI thread from delivering for a while (events meanwhile wait
      // in their sends), then removes the hooks without delivering them.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(line.c_str() + 15)));
      TimedUninstall("busy-uninstall");
    } else if (line == "uninstall-in-handler" || line == "reinstall-in-handler") {
      uninstallInHandler_ = true;
      reinstallInHandler_ = line == "reinstall-in-handler";
      PrintLine("armed");
    } else if (line.rfind("mark", 0) == 0) {
      PrintLine(line);
    } else if (line == "quit") {
      PrintLine("bye");
      app.quit();
    } else if (!line.empty()) {
      PrintLine("error: unknown command " + line);
    }
  }

  void TimedUninstall(const std::string& what) {
    const auto start = std::chrono::steady_clock::now();
    const int result = hook_.Uninstall();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    PrintLine(what + " -> " + std::to_string(result) + " ms=" + std::to_string(ms));
  }

  bool uninstallInHandler_ = false;
  bool reinstallInHandler_ = false;
  ririr::CMessageTarget target_;
  ririr::CDeviceHook hook_;
  CFocusWindow window_;
  std::string pending_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string_view option = argc > 1 ? argv[1] : "";
  if (option == "--locks") return PrintLocks();
  if (option == "--grab-state") return PrintGrabState();
  if (option == "--fallback") {
    QGuiApplication app(argc, argv);
    return RunFallback();
  }
  if (!option.empty()) {
    std::fprintf(stderr, "usage: ririr-hook-probe [--locks | --grab-state | --fallback]\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  CProbe probe;
  return probe.Run(app);
}
