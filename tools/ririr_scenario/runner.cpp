/*
 * Drives one scenario script against the real main window. Start reads the set-up lines, prepares
 * fonts, skin and messages, installs the emulator as the HID back end and builds the window. Run
 * then walks the command lines through RunLines, and Stop takes everything down in a fixed order.
 * Execute maps each command word to a member that acts the way a user, a product or another
 * program would, and Expect maps each expectation word to a check. Most actions end with Settle,
 * so the window has handled its reaction before the next line, and every member answers with an
 * Outcome that passes, fails with what was expected and what was found, or marks the line
 * malformed.
 */
#include "runner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <span>
#include <sstream>
#include <utility>

#include "app/app_entry.h"
#include "app/main_window.h"
#include "device/device_tables.h"
#include "hid/hid_backend.h"
#include "net/update_service.h"
#include "device_objects/models/mouse_device.h"
#include "device_objects/usb_device.h"
#include "platform/qt/hook_messages.h"
#include "platform/qt/power_events.h"
#include "platform/qt/window_messages.h"
#include "emulator/emulator.h"
#include "local_server/local_server.h"
#include "platform/file_reader.h"
#include "platform/folders.h"
#include "platform/qt/file_paths.h"
#include "backends/hid_backend_select.h"
#include "platform/qt/named_messages.h"
#include "ui/control.h"
#include "ui/dialog_builder.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/font_table.h"
#include "ui/popup_menu.h"
#include "ui/resource_manager.h"
#include "ui/std_controls.h"

namespace ririr::scenario {
namespace {

// Rebuilds a line's text from its words, starting at `first`, for use in messages. Words that were
// quoted in the script go back through Quote, and the rest are joined as they are with single
// spaces, so the result reads like the script line.
std::string Joined(const std::vector<Word>& words, size_t first = 0) {
  std::string text;
  for (size_t i = first; i < words.size(); ++i) {
    if (!text.empty()) text.push_back(' ');
    text += words[i].quoted ? Quote(words[i].text) : words[i].text;
  }
  return text;
}

// Maps the region word of "poke" and "expect memory" to an emulator memory region by exact,
// case-sensitive comparison. An unknown word gives nullopt, which the callers report as a failure
// that names the word.
std::optional<emu::MemoryRegion> ParseRegion(const std::string& word) {
  static const std::pair<const char*, emu::MemoryRegion> kRegions[] = {
      {"info", emu::MemoryRegion::Info},       {"settings", emu::MemoryRegion::Settings},
      {"keys", emu::MemoryRegion::KeyTable},   {"light", emu::MemoryRegion::LightTable},
      {"live", emu::MemoryRegion::LiveFrame},  {"macros", emu::MemoryRegion::Macros},
      {"shoot", emu::MemoryRegion::Shoot},     {"status", emu::MemoryRegion::Status},
      {"ledmap", emu::MemoryRegion::LedMap},
  };
  for (const auto& [name, region] : kRegions) {
    if (word == name) return region;
  }
  return std::nullopt;
}

// Does the same lookup for the word after "fault". The spellings are the ones scripts use,
// compared exactly, and an unknown word gives nullopt.
std::optional<emu::FaultKind> ParseFaultKind(const std::string& word) {
  static const std::pair<const char*, emu::FaultKind> kKinds[] = {
      {"silence", emu::FaultKind::Silence},
      {"status-ff", emu::FaultKind::StatusFF},
      {"status-fe", emu::FaultKind::StatusFE},
      {"wrong-echo", emu::FaultKind::WrongEcho},
      {"stale-reply", emu::FaultKind::StaleReply},
      {"write-failure", emu::FaultKind::WriteFailure},
      {"unplug", emu::FaultKind::Unplug},
      {"latency", emu::FaultKind::Latency},
      {"corrupt-checksum", emu::FaultKind::CorruptChecksum},
  };
  for (const auto& [name, kind] : kKinds) {
    if (word == name) return kind;
  }
  return std::nullopt;
}

// Whether `needle` occurs in `haystack` as a contiguous run.
bool ContainsRun(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
  // An empty needle counts as present, so "contains" with no codes always passes and "lacks" with
  // no codes always fails.
  if (needle.empty()) return true;
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// 0xAARRGGBB.
std::string HexText(uint32_t value) {
  // Sixteen bytes hold "0x", eight hex digits and the terminator with room to spare. %08X pads
  // with zeros, so 0xFF prints as 0x000000FF.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

}  // namespace

// Builds the answer for a line whose words do not fit its command. The usage text is what was
// expected and the whole line as written is what was found, both in double quotes. Because the
// outcome is malformed, wait-until stops at once instead of retrying.
Outcome Usage(const std::string& usage, const std::vector<Word>& words) {
  return Outcome::Malformed("\"" + usage + "\"", "\"" + Joined(words) + "\"");
}

// Takes three lowercase spellings for each value. Any other word, "True" or "1" included, gives
// nullopt, so the caller can show its usage text.
std::optional<bool> ParseBool(const std::string& word) {
  if (word == "true" || word == "on" || word == "yes") return true;
  if (word == "false" || word == "off" || word == "no") return false;
  return std::nullopt;
}

const char* BoolText(bool value) { return value ? "true" : "false"; }


// Only moves the script in; nothing starts until Run.
ScenarioRunner::ScenarioRunner(Script script) : script_(std::move(script)) {}

// Stop checks each owned part before releasing it, so when Run has already stopped, this second
// call finds those parts reset and skips them.
ScenarioRunner::~ScenarioRunner() { Stop(); }

// A start that fails runs no line and gives exit code 1. Otherwise the code is 1 exactly when some
// line set failed_.
int ScenarioRunner::Run() {
  std::string error;
  if (!Start(error)) {
    std::fprintf(stderr, "%s: cannot start: %s\n", script_.path.c_str(), error.c_str());
    return 1;
  }
  // The set-up lines were taken when the back end and the screen were made.
  cursor_ = setup_.firstCommand;
  // running_ is true only while RunLines walks the command lines.
  running_ = true;
  RunLines(nullptr);
  running_ = false;
  // Stopping here, inside main's QApplication scope, takes the window and back end down while the
  // application object still exists.
  Stop();
  return failed_ ? 1 : 0;
}

// main reads the set-up too, for the screen. Here it supplies the emulation spec and the discovery
// choice, and the error from ReadSetup is passed on.
bool ScenarioRunner::Start(std::string& error) {
  if (!ReadSetup(script_, setup_, &error)) {
    // The message from ReadSetup follows the word "line", giving the line text that Run prints
    // after the script path.
    error = "line " + error;
    return false;
  }
  const std::string& spec = setup_.emulate;

  // The program's start-up steps: fonts, skin and style sheet, control
  // classes, named messages.
  fonts_ = std::make_unique<CFontTable>();
  fonts_->SetUpForProgram();
  RegisterNamedMessage(kAppName);
  CResourceManager::Instance().UseSkin(ProgramFolder() + "skin/");
  RegisterApplicationControls();
  RegisterApplicationMessages();
  bus_ = std::make_unique<CNamedMessageBus>();

  // The emulator as the HID back end (without products when none are named).
  if (spec.empty()) {
    // With no "emulate" line, a bare emulator without products still stands as the back end, so
    // emulator_ is set in both branches.
    SetDefaultHidBackend(std::make_shared<emu::Emulator>());
  } else if (!InstallHidBackend(spec.c_str(), &error)) {
    return false;
  }
  // InstallHidBackend may leave some other back end in place. An empty InstalledEmulator() then
  // stops the start, because every device command and check goes through emulator_.
  emulator_ = InstalledEmulator();
  if (!emulator_) {
    error = "the emulator is not the HID back end";
    return false;
  }

  // Only the script's own update service is ever asked ("update-server").
  unsetenv(kUpdateUrlVariable);
  // A message box never waits for a user who is not there: until the script
  // says otherwise every question is refused, and every message noted.
  AnswerMessages(0);
  // Modal windows take the script over while they are open.
  showWatch_ = std::make_unique<WindowShowWatch>([this](WindowImplBase* window) { OnWindowShown(window); });
  // The filter sits on the application, so it sees every window being shown, dialogs and
  // sub-windows included. Its callback captures this, and Stop removes the filter before the
  // runner goes away.
  QCoreApplication::instance()->installEventFilter(showWatch_.get());
  // The window is built last, after the back end, the message answers and the show watch are in
  // place, so whatever it does while being built already meets them.
  return BuildMainWindow(error);
}

bool ScenarioRunner::BuildMainWindow(std::string& error) {
  // The main window; discovery passes come from the script ("scan"), or
  // from the program's own scan thread when the script asks for it.
  MainWindowOptions options;
  // The runner owns the font table. Stop resets the window, but fonts_ lives until the runner
  // itself is destroyed, so the table outlasts the window that uses it.
  options.fonts = fonts_.get();
  options.startScan = setup_.discoveryThread;
  // No browser opens in a scenario: the addresses are noted.
  options.openUrl = [this](std::string_view url) {
    openedUrls_.emplace_back(url);
    return true;
  };
  window_ = std::make_unique<CMainWnd>(options);
  if (!window_->Create(nullptr, kAppName, QSize(800, 572))) {
    error = "the main window cannot be built: " + CDialogBuilder::LastError();
    return false;
  }
  window_->CenterWindow();
  window_->FlushWindowInit();
  // Only focus notifications are noted, together with the control that sent them. Focus reads the
  // notes added during its own call to tell whether Qt delivered the change.
  window_->PaintManager().SetNotifyObserver([this](const TNotifyUI& msg) {
    if (msg.sType == "setfocus" || msg.sType == "killfocus") notes_.emplace_back(msg.pSender, msg.sType);
  });
  // Settling here finishes the window's posted start-up work before the first command line runs.
  Settle();
  return true;
}

void ScenarioRunner::Stop() {
  // Sub-windows close first, before the main window they were opened over.
  CloseAllSubWindows();
  if (showWatch_) {
    QCoreApplication::instance()->removeEventFilter(showWatch_.get());
    showWatch_.reset();
  }
  // An empty hook means later message boxes are no longer answered by the runner.
  SetMessageBoxHook({});
  if (peer_) {
    peer_->closeWriteChannel();  // the peer ends when its input closes
    // The peer gets three seconds to end on its own, then is killed and given three more, so Stop
    // waits at most about six seconds for it.
    if (!peer_->waitForFinished(3000)) {
      peer_->kill();
      peer_->waitForFinished(3000);
    }
    peer_.reset();
  }
  if (window_) {
    // The observer captures this and appends to notes_. It is cleared before Shutdown, so
    // notifications sent while the window shuts down no longer reach the runner.
    window_->PaintManager().SetNotifyObserver({});
    window_->Shutdown();
    window_.reset();
  }
  if (emulator_) {
    emulator_.reset();
    // The emulator is released and the default back end cleared only after the window is gone, so
    // the window never outlives the back end it was built over.
    SetDefaultHidBackend(nullptr);
  }
  bus_.reset();
  // After the window: a check still attached to the server ends first.
  updateServer_.reset();
  refusingPort_.reset();
}

void ScenarioRunner::Settle() {
  // Each of the three rounds delivers posted events and then processes everything pending, so work
  // posted while the previous round was handled also gets done. Work that keeps posting for more
  // than three rounds stays queued until the next event loop.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

void ScenarioRunner::RunLoopFor(int ms) {
  // After a failure no time passes, so every remaining wait ends at once.
  if (failed_) return;
  QEventLoop loop;
  // A negative time counts as zero, so the loop quits at the next timer pass.
  QTimer::singleShot(std::max(ms, 0), &loop, &QEventLoop::quit);
  // loops_ records the nested loops now running, innermost last. Each entry is removed by its
  // address when its loop returns.
  loops_.push_back(&loop);
  loop.exec();
  loops_.erase(std::find(loops_.begin(), loops_.end(), &loop));
}

CControlUI* ScenarioRunner::Find(const std::string& name, std::string* found) const {
  // A trailing [N] picks the N-th control of that name, counting from 0, so "row[2]" looks up row
  // and takes the third. When the text between the brackets is not a number, the whole name,
  // brackets included, is looked up and N stays 0.
  std::string base = name;
  size_t nth = 0;
  if (!name.empty() && name.back() == ']') {
    const size_t open = name.rfind('[');
    if (open != std::string::npos) {
      const std::optional<uint64_t> n = ParseUnsigned(std::string_view(name).substr(open + 1, name.size() - open - 2));
      if (n) {
        base = name.substr(0, open);
        nth = static_cast<size_t>(*n);
      }
    }
  }
  // "in WINDOW" looks there only; otherwise the topmost open sub-window
  // first, then the ones below it, then the main window.
  std::vector<WindowImplBase*> windows;
  // Under "in WINDOW" only that window is searched. When it is gone the list stays empty, and the
  // answer is that no control has that name.
  if (scoped_) {
    if (scope_) windows.push_back(scope_.data());
  } else {
    windows = OpenSubWindows();
    std::reverse(windows.begin(), windows.end());
    windows.push_back(window_.get());
  }
  for (WindowImplBase* window : windows) {
    // The first window holding any control of the base name decides. If it holds too few for the
    // index, the search fails there with its count, even when a window below holds more. For
    // example, "ok[1]" against a single ok in the top dialog gives "1 control(s) named ok".
    const std::vector<CControlUI*> controls = window->PaintManager().FindControls(base);
    if (controls.empty()) continue;
    if (nth < controls.size()) return controls[nth];
    if (found != nullptr) *found = std::to_string(controls.size()) + " control(s) named " + base;
    return nullptr;
  }
  if (found != nullptr) *found = "no control named " + base;
  return nullptr;
}

// A number selects a product by its index in the emulator, from 0 to ProductCount()-1. A kind word
// selects the first product of that kind. With products mouse, keyboard, mouse, "mouse" gives 0
// and "2" gives 2, while "3" and "headset" give -1, which every caller treats as an unknown
// product.
int ScenarioRunner::Product(const std::string& word) const {
  const int count = emulator_->ProductCount();
  // Numbers are tried first, so a numeric word is never read as a kind.
  if (const std::optional<uint64_t> n = ParseUnsigned(word)) {
    return *n < static_cast<uint64_t>(count) ? static_cast<int>(*n) : -1;
  }
  std::optional<emu::ProductKind> kind;
  if (word == "mouse") kind = emu::ProductKind::Mouse;
  if (word == "keyboard") kind = emu::ProductKind::Keyboard;
  if (word == "pad" || word == "mousepad") kind = emu::ProductKind::MousePad;
  if (word == "headset") kind = emu::ProductKind::Headset;
  if (!kind) return -1;
  for (int i = 0; i < count; ++i) {
    if (emulator_->KindOf(i) == *kind) return i;
  }
  return -1;
}

// ------------------------------------------------------------------ commands

Outcome ScenarioRunner::Execute(const ScriptLine& line) {
  // w[0] is the command, and n counts the command word too, so "click NAME" has n == 2.
  const std::vector<Word>& w = line.words;
  const std::string& command = w[0].text;
  const size_t n = w.size();

  // ReadSetup consumes these lines before setup_.firstCommand. One met here comes after a command,
  // so it fails instead of being obeyed late.
  if (command == "emulate" || command == "screen" || command == "discovery") {
    return Outcome::Fail(command + " before the first command", "it on line " + std::to_string(line.number));
  }
  if (command == "in") return InWindow(w, line.number);
  if (command == "close-window") return CloseWindow(w);
  if (command == "click-outside") return ClickOutside(w);
  if (command == "restart") return Restart(w);
  if (command == "update-server") return UpdateServer(w);
  if (command == "update-reply") return UpdateReplyCommand(w);
  if (command == "click") return n == 2 ? Click(w[1].text) : Usage("click NAME", w);
  if (command == "select") return n == 2 ? SelectOption(w[1].text, true) : Usage("select NAME", w);
  if (command == "unselect") return n == 2 ? SelectOption(w[1].text, false) : Usage("unselect NAME", w);
  if (command == "set-value") return n == 3 ? SetSliderValue(w[1].text, w[2].text) : Usage("set-value NAME N", w);
  if (command == "set-text") return n == 3 ? SetEditText(w[1].text, w[2].text) : Usage("set-text NAME \"text\"", w);
  if (command == "select-item") return n == 3 ? SelectItem(w[1].text, w[2].text) : Usage("select-item NAME INDEX", w);
  if (command == "focus") return n == 2 ? Focus(w[1].text, true) : Usage("focus NAME", w);
  if (command == "blur") return n == 2 ? Focus(w[1].text, false) : Usage("blur NAME", w);

  if (command == "wait") {
    const std::optional<uint64_t> ms = n == 2 ? ParseUnsigned(w[1].text) : std::nullopt;
    // The cap keeps a single wait within ten minutes and the value within int for RunLoopFor.
    if (!ms || *ms > 600000) return Usage("wait MS (at most 600000)", w);
    RunLoopFor(static_cast<int>(*ms));
    return Outcome::Pass();
  }
  if (command == "scan") {
    if (n != 1) return Usage("scan", w);
    // Runs one discovery pass and settles, so whatever it finds is reflected in the window before
    // the next line.
    window_->ScanOnce();
    Settle();
    return Outcome::Pass();
  }
  if (command == "wait-until") return WaitUntil(w);

  if (command == "broadcast") return SendNamed(w, true);
  if (command == "post") return SendNamed(w, false);
  if (command == "copy") return CopyData(w);
  if (command == "peer") return StartPeer(w);

  if (command == "plug") return Plug(w, true);
  if (command == "unplug") return Plug(w, false);
  if (command == "link") return Link(w);
  if (command == "fault") return Fault(w);
  if (command == "clear-faults") {
    if (n != 1) return Usage("clear-faults", w);
    emulator_->ClearFaults();
    return Outcome::Pass();
  }
  if (command == "notify") return Notify(w);
  if (command == "poke") return Poke(w);
  if (command == "battery") return Battery(w);
  if (command == "write-file") return WriteFile(w);

  if (command == "mark") {
    if (n != 1) return Usage("mark", w);
    // Records the emulator's traffic position at this moment. "expect traffic" compares only what
    // followed the mark and fails if no mark has been set.
    mark_ = emulator_->TrafficMark();
    markSet_ = true;
    return Outcome::Pass();
  }
  if (command == "message") return Message(w);
  if (command == "tray") return TrayClick(w);
  if (command == "heartbeat") {
    if (n != 1) return Usage("heartbeat", w);
    // The heartbeat is made on first use and only restarted afterwards, so a second "heartbeat"
    // forgets the longest gap measured so far.
    if (!heartbeat_) heartbeat_ = std::make_unique<scenario::UiHeartbeat>();
    heartbeat_->Restart();
    return Outcome::Pass();
  }
  if (command == "stopwatch") {
    if (n != 1) return Usage("stopwatch", w);
    // stopwatch_ starts out empty, which "expect elapsed-below" reports as no stopwatch. Each
    // "stopwatch" starts it again from now.
    stopwatch_ = std::chrono::steady_clock::now();
    return Outcome::Pass();
  }
  if (command == "menu-click") return n == 2 ? MenuClick(w[1].text) : Usage("menu-click NAME", w);
  if (command == "power") {
    if (n == 2 && (w[1].text == "suspend" || w[1].text == "resume")) {
      // Sends the main window the power broadcast with the suspend or the automatic-resume event,
      // and settles so its handling finishes.
      SendMessage(window_->GetHandle(), kWmPowerBroadcast, w[1].text == "suspend" ? kPbtApmSuspend : kPbtApmResumeAutomatic, 0, nullptr);
      Settle();
      return Outcome::Pass();
    }
    return Usage("power suspend|resume", w);
  }
  if (command == "colour-choice") {
    // What the colour dialog answers from now on: a colour, or cancel.
    if (n != 2) return Usage("colour-choice 0xRRGGBB|cancel", w);
    if (w[1].text == "cancel") {
      // The chooser ignores the colour it is offered. Cancel answers nullopt every time, and a
      // colour answers that same value every time. Accepted values run from 0 to 0xFFFFFF, three
      // bytes, so no alpha byte is taken.
      CVantiroMouseDevice::SetColourChooser([](uint32_t) { return std::optional<uint32_t>(); });
      return Outcome::Pass();
    }
    const std::optional<uint64_t> colour = ParseUnsigned(w[1].text);
    if (!colour || *colour > 0xFFFFFF) return Usage("colour-choice 0xRRGGBB|cancel", w);
    CVantiroMouseDevice::SetColourChooser(
        [value = static_cast<uint32_t>(*colour)](uint32_t) { return std::optional<uint32_t>(value); });
    return Outcome::Pass();
  }
  if (command == "file-choice") {
    // What the file dialogs answer from now on: a path (relative to the
    // user data folder unless absolute), or cancel.
    if (n != 2) return Usage("file-choice \"path\"|cancel", w);
    // Cancel becomes an empty path, which the hook returns as the dialog's answer. A path without
    // a leading slash has UserDataFolder() put directly in front of it.
    std::string path = w[1].text == "cancel" ? std::string() : w[1].text;
    if (!path.empty() && !path.starts_with("/")) path = UserDataFolder() + path;
    // Every file dialog gets the same path, whatever it asks for and whatever filters it offers,
    // until the next "file-choice".
    SetFileDialogHook([path](const FileDialogRequest&, const std::vector<std::string>&) { return path; });
    return Outcome::Pass();
  }
  if (command == "capture-key") {
    // A key as the key-capture hook reports it: set-1 scan code, extended flag.
    const std::optional<uint64_t> scan = n >= 2 ? ParseUnsigned(w[1].text) : std::nullopt;
    const bool extended = n == 3 && w[2].text == "extended";
    // A scan code is one byte, and a third word must be exactly "extended". For example,
    // "capture-key 29 extended" sends scan code 29 with the flags set to kLlkhfExtended.
    if (!scan || *scan > 0xFF || n > 3 || (n == 3 && !extended)) return Usage("capture-key SCAN [extended]", w);
    KbdLlHookStruct record;
    record.scanCode = static_cast<uint32_t>(*scan);
    record.flags = extended ? kLlkhfExtended : 0;
    // The record goes in the lParam of the window's key-capture hook message, with a key-down
    // wParam.
    SendMessage(window_->GetHandle(), HookMessageId(HookMessage::kKeySingleKey), kWmKeyDown,
                reinterpret_cast<intptr_t>(&record));
    Settle();
    return Outcome::Pass();
  }
  if (command == "message-choice") return MessageChoice(w);
  if (command == "activate") return n == 2 ? Activate(w[1].text) : Usage("activate NAME", w);
  if (command == "record-key") return RecordKey(w);
  if (command == "record-mouse") return RecordMouse(w);
  if (command == "exec") return Exec(w);
  if (command == "expect") return Expect(w, 1);
  if (command == "screenshot") return n == 2 ? Screenshot(w[1].text) : Usage("screenshot FILE", w);
  if (command == "set-dpi") {
    const std::optional<uint64_t> dpi = n == 2 ? ParseUnsigned(w[1].text) : std::nullopt;
    if (!dpi) return Usage("set-dpi DPI", w);
    // When SetDPI returns false, the line fails with the list of scales it names. On success the
    // window settles at the new scale.
    if (!window_->SetDPI(static_cast<int>(*dpi))) {
      return Outcome::Fail("a scale of 48, 72, 96, 120, 144, 168 or 192 dpi", w[1].text);
    }
    Settle();
    return Outcome::Pass();
  }
  // A word not matched above is an unknown command. This is a plain failure, not a malformed
  // outcome.
  return Outcome::Fail("a command", "\"" + command + "\"");
}

// ------------------------------------------------------------------ controls

Outcome ScenarioRunner::Click(const std::string& name) {
  // The checks come in the order a user meets them: the control must exist, be within reach and be
  // enabled. A button is pressed through Activate, and any other control only receives the "click"
  // notification.
  std::string found;
  CControlUI* control = Find(name, &found);
  if (control == nullptr) return Outcome::Fail("a control " + name, found);
  if (!Reachable(control, &found)) return Outcome::Fail(name + " within the user's reach", found);
  if (!control->IsEnabled()) return Outcome::Fail(name + " enabled", "it disabled");
  if (auto* button = qobject_cast<CButtonUI*>(control)) {
    button->Activate();
  } else {
    control->SendNotify("click");
  }
  Settle();
  return Outcome::Pass();
}

Outcome ScenarioRunner::SelectOption(const std::string& name, bool select) {
  std::string found;
  CControlUI* control = Find(name, &found);
  if (control == nullptr) return Outcome::Fail("an option " + name, found);
  auto* option = qobject_cast<COptionUI*>(control);
  // The class is checked before reach, so a control of the wrong type is reported as such even
  // when it is hidden.
  if (option == nullptr) return Outcome::Fail(name + " to be an option or check box", "a " + control->GetClass());
  if (!Reachable(control, &found)) return Outcome::Fail(name + " within the user's reach", found);
  if (!option->IsEnabled()) return Outcome::Fail(name + " enabled", "it disabled");
  // An option already in the wanted state passes without any notification, so a script can state
  // the state it needs without toggling it.
  if (option->IsSelected() == select) return Outcome::Pass();
  // Selecting, or unselecting an option that belongs to no group, goes through Activate. An option
  // in a group is unselected with Selected(false, true) instead.
  if (select || option->GetGroup().empty()) {
    option->Activate();  // a user's click: "click", then "selectchanged"
  } else {
    option->Selected(false, true);
  }
  Settle();
  return Outcome::Pass();
}

Outcome ScenarioRunner::SetSliderValue(const std::string& name, const std::string& value) {
  // The number is parsed before the lookup, so a bad value fails even when the name is wrong as
  // well.
  const std::optional<int64_t> n = ParseInteger(value);
  if (!n) return Outcome::Fail("a number", "\"" + value + "\"");
  std::string found;
  CControlUI* control = Find(name, &found);
  if (control == nullptr) return Outcome::Fail("a slider " + name, found);
  auto* slider = qobject_cast<CSliderUI*>(control);
  if (slider == nullptr) return Outcome::Fail(name + " to be a slider", "a " + control->GetClass());
  if (!Reachable(control, &found)) return Outcome::Fail(name + " within the user's reach", found);
  if (!slider->IsEnabled()) return Outcome::Fail(name + " enabled", "it disabled");
  const int before = slider->GetValue();
  // Notifications follow only when the value SetValue returns differs from the value before.
  // Setting a slider that stands at 5 to 5 sends nothing.
  const int kept = slider->SetValue(static_cast<int>(*n));
  if (kept != before) {
    // As the user's drag ends: one "movevaluechanged", then "valuechanged".
    slider->SendNotify("movevaluechanged");
    slider->SendNotify("valuechanged");
  }
  Settle();
  return Outcome::Pass();
}

Outcome ScenarioRunner::SetEditText(const std::string& name, const std::string& text) {
  std::string found;
  CControlUI* control = Find(name, &found);
  if (control == nullptr) return Outcome::Fail("an edit " + name, found);
  auto* edit = qobject_cast<CEditUI*>(control);
  if (edit == nullptr) return Outcome::Fail(name + " to be an edit", "a " + control->GetClass());
  if (!Reachable(control, &found)) return Outcome::Fail(name + " within the user's reach", found);
  if (!edit->IsEnabled() || edit->IsReadOnly()) return Outcome::Fail(name + " editable", "it disabled or read-only");
  // The edit is focused first and blurred last, as it would be when a user types into it. A failed
  // focus ends the command before any text is set.
  Outcome focus = Focus(name, true);
  if (!focus.ok) return focus;
  // "textchanged" is sent only on a real change. Setting the same text just focuses and blurs the
  // edit.
  if (edit->GetText() != text) {
    edit->SetText(text);
    edit->SendNotify("textchanged");
  }
  // The blur's outcome becomes the command's outcome.
  return Focus(name, false);
}

Outcome ScenarioRunner::SelectItem(const std::string& name, const std::string& index) {
  const std::optional<int64_t> n = ParseInteger(index);
  if (!n) return Outcome::Fail("an item index", "\"" + index + "\"");
  std::string found;
  CControlUI* control = Find(name, &found);
  if (control == nullptr) return Outcome::Fail("a combo or list " + name, found);
  if (!Reachable(control, &found)) return Outcome::Fail(name + " within the user's reach", found);
  if (!control->IsEnabled()) return Outcome::Fail(name + " enabled", "it disabled");
  bool selected = false;
  if (auto* combo = qobject_cast<CComboUI*>(control)) {
    // A combo and a list each report whether the index named an item. false from either fails the
    // line with "no such item".
    selected = combo->SelectItem(static_cast<int>(*n), false, true);
  } else if (auto* list = qobject_cast<CListUI*>(control)) {
    selected = list->SelectItem(static_cast<int>(*n), true, true);
  } else {
    return Outcome::Fail(name + " to be a combo or list", "a " + control->GetClass());
  }
  if (!selected) return Outcome::Fail("an item " + index + " in " + name, "no such item");
  Settle();
  return Outcome::Pass();
}

Outcome ScenarioRunner::Focus(const std::string& name, bool focus) {
  std::string found;
  CControlUI* control = Find(name, &found);
  if (control == nullptr) return Outcome::Fail("a control " + name, found);
  if (!Reachable(control, &found)) return Outcome::Fail(name + " within the user's reach", found);
  // notes_ grows through the notify observer, and only notes added from this point count for this
  // call.
  const size_t before = notes_.size();
  // A blur clears the focus only when it sits on the control or on a widget inside it; focus
  // anywhere else is left alone.
  if (focus) {
    control->SetFocus();
  } else if (QWidget* focused = QApplication::focusWidget();
             focused != nullptr && (focused == control || control->isAncestorOf(focused))) {
    focused->clearFocus();
  }
  Settle();
  // Off screen the window may not be active, and Qt then delivers no focus
  // events: the notification a user's focus change brings is sent here.
  const char* type = focus ? "setfocus" : "killfocus";
  // min keeps the starting point inside notes_ should it have become shorter meanwhile.
  const bool delivered = std::any_of(notes_.begin() + static_cast<std::ptrdiff_t>(std::min(before, notes_.size())),
                                     notes_.end(), [&](const auto& note) {
                                       return note.first == control && note.second == type;
                                     });
  if (!delivered) {
    // The notification is sent at most once, and only when the observer saw no matching note for
    // this control during this call.
    control->SendNotify(type);
    Settle();
  }
  return Outcome::Pass();
}

// ------------------------------------------------------------------ devices and messages

Outcome ScenarioRunner::Plug(const std::vector<Word>& w, bool plugged) {
  // The last word picks the cable or the receiver, and each is plugged or unplugged on its own.
  const char* usage = plugged ? "plug PRODUCT cable|receiver" : "unplug PRODUCT cable|receiver";
  if (w.size() != 3) return Usage(usage, w);
  const int product = Product(w[1].text);
  if (product < 0) return Outcome::Fail("an emulated product", "\"" + w[1].text + "\"");
  if (w[2].text == "cable") {
    emulator_->PlugCable(product, plugged);
  } else if (w[2].text == "receiver") {
    emulator_->PlugReceiver(product, plugged);
  } else {
    return Usage(usage, w);
  }
  Settle();
  return Outcome::Pass();
}

Outcome ScenarioRunner::Link(const std::vector<Word>& w) {
  if (w.size() != 3) return Usage("link PRODUCT on|off", w);
  const int product = Product(w[1].text);
  if (product < 0) return Outcome::Fail("an emulated product", "\"" + w[1].text + "\"");
  const std::optional<bool> on = ParseBool(w[2].text);
  if (!on) return Usage("link PRODUCT on|off", w);
  // Through ParseBool, on/off, true/false and yes/no are all accepted.
  emulator_->LinkReceiver(product, *on);
  Settle();
  return Outcome::Pass();
}

Outcome ScenarioRunner::Fault(const std::vector<Word>& w) {
  // Words after the product are options. Unlike other commands, an unknown kind or product fails
  // rather than being called malformed.
  static const char* kUsage =
      "fault KIND PRODUCT|any [command=0x..] [skip=N] [count=N] [link=cable|receiver] [latency=MS]";
  if (w.size() < 3) return Usage(kUsage, w);
  emu::FaultSpec fault;
  const std::optional<emu::FaultKind> kind = ParseFaultKind(w[1].text);
  if (!kind) return Outcome::Fail("a fault kind", "\"" + w[1].text + "\"");
  fault.kind = *kind;
  // "any" leaves the product as FaultSpec sets it by default; any other word must resolve through
  // Product.
  if (w[2].text != "any") {
    fault.product = Product(w[2].text);
    if (fault.product < 0) return Outcome::Fail("an emulated product", "\"" + w[2].text + "\"");
  }
  // Each option is KEY=VALUE, and a repeated key keeps its last value. For example, "fault silence
  // mouse skip=1 count=2" injects silence on the first mouse with skip 1 and count 2.
  for (size_t i = 3; i < w.size(); ++i) {
    const std::string& option = w[i].text;
    const size_t eq = option.find('=');
    if (eq == std::string::npos) return Usage(kUsage, w);
    const std::string key = option.substr(0, eq);
    const std::string value = option.substr(eq + 1);
    // link takes a word, so it is handled before the number parse that every other key needs.
    if (key == "link") {
      if (value == "cable") {
        fault.link = emu::Link::Cable;
      } else if (value == "receiver") {
        fault.link = emu::Link::Receiver;
      } else {
        return Usage(kUsage, w);
      }
      continue;
    }
    const std::optional<int64_t> number = ParseInteger(value);
    if (!number) return Usage(kUsage, w);
    // command must fit one byte, skip and latency must be at least 0, and count at least -1. A key
    // that is out of range or unknown gives the usage text.
    if (key == "command" && *number >= 0 && *number <= 0xFF) {
      fault.command = static_cast<uint8_t>(*number);
    } else if (key == "skip" && *number >= 0) {
      fault.skip = static_cast<int>(*number);
    } else if (key == "count" && *number >= -1) {
      fault.count = static_cast<int>(*number);
    } else if (key == "latency" && *number >= 0) {
      fault.latency = std::chrono::milliseconds(*number);
    } else {
      return Usage(kUsage, w);
    }
  }
  // The fault goes to the emulator without a Settle, so it acts on the traffic that comes later.
  emulator_->InjectFault(fault);
  return Outcome::Pass();
}

Outcome ScenarioRunner::Notify(const std::vector<Word>& w) {
  static const char* kUsage = "notify PRODUCT CODE [cable|receiver]";
  if (w.size() != 3 && w.size() != 4) return Usage(kUsage, w);
  const int product = Product(w[1].text);
  if (product < 0) return Outcome::Fail("an emulated product", "\"" + w[1].text + "\"");
  const std::optional<uint64_t> code = ParseUnsigned(w[2].text);
  // The code must fit two bytes. Without a link word the notification goes with Link::Any.
  if (!code || *code > 0xFFFF) return Usage(kUsage, w);
  emu::Link link = emu::Link::Any;
  if (w.size() == 4) {
    if (w[3].text == "cable") {
      link = emu::Link::Cable;
    } else if (w[3].text == "receiver") {
      link = emu::Link::Receiver;
    } else {
      return Usage(kUsage, w);
    }
  }
  emulator_->SendNotification(product, static_cast<uint16_t>(*code), link);
  Settle();
  return Outcome::Pass();
}

Outcome ScenarioRunner::Poke(const std::vector<Word>& w) {
  static const char* kUsage = "poke PRODUCT REGION OFFSET \"hex bytes\"";
  if (w.size() != 5) return Usage(kUsage, w);
  const int product = Product(w[1].text);
  if (product < 0) return Outcome::Fail("an emulated product", "\"" + w[1].text + "\"");
  const std::optional<emu::MemoryRegion> region = ParseRegion(w[2].text);
  if (!region) return Outcome::Fail("a memory region", "\"" + w[2].text + "\"");
  const std::optional<uint64_t> offset = ParseUnsigned(w[3].text);
  const std::optional<std::vector<uint8_t>> bytes = ParseHexBytes(w[4].text);
  if (!offset || !bytes) return Usage(kUsage, w);
  // When WriteMemory refuses, the failure names the byte count and the offset word as written. No
  // Settle follows a poke.
  if (!emulator_->WriteMemory(product, *region, static_cast<size_t>(*offset), *bytes)) {
    return Outcome::Fail("memory that holds " + std::to_string(bytes->size()) + " bytes at " + w[3].text, "less");
  }
  return Outcome::Pass();
}

Outcome ScenarioRunner::Battery(const std::vector<Word>& w) {
  static const char* kUsage = "battery PRODUCT PERCENT STATE";
  if (w.size() != 4) return Usage(kUsage, w);
  const int product = Product(w[1].text);
  if (product < 0) return Outcome::Fail("an emulated product", "\"" + w[1].text + "\"");
  const std::optional<uint64_t> percent = ParseUnsigned(w[2].text);
  const std::optional<uint64_t> state = ParseUnsigned(w[3].text);
  // Percent must lie between 0 and 100 and state between 0 and 2. A SetBattery refusal is reported
  // as a product without a battery.
  if (!percent || !state || *percent > 100 || *state > 2) return Usage(kUsage, w);
  if (!emulator_->SetBattery(product, static_cast<uint8_t>(*percent), static_cast<uint8_t>(*state))) {
    return Outcome::Fail("a product with a battery", w[1].text);
  }
  return Outcome::Pass();
}

Outcome ScenarioRunner::WriteFile(const std::vector<Word>& w) {
  static const char* kUsage = "write-file \"path\" \"text\"";
  if (w.size() != 3) return Usage(kUsage, w);
  std::string path = w[1].text;
  // A path without a leading slash has UserDataFolder() put in front of it. Missing parent folders
  // are made first, and an existing file is truncated.
  if (!path.starts_with("/")) path = UserDataFolder() + path;
  QFile file(PathToQt(path));
  QDir().mkpath(QFileInfo(file).absolutePath());
  // Fails when opening fails or fewer bytes are written than the text holds. An empty text leaves
  // an empty file and passes.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(w[2].text.data(), static_cast<qint64>(w[2].text.size())) != static_cast<qint64>(w[2].text.size())) {
    return Outcome::Fail(Quote(path) + " written", "a failed write");
  }
  return Outcome::Pass();
}

Outcome ScenarioRunner::SendNamed(const std::vector<Word>& w, bool broadcast) {
  const char* usage = broadcast ? "broadcast NAME W L" : "post NAME W L";
  if (w.size() != 4) return Usage(usage, w);
  // W must be unsigned, while L may be negative. For example, "post NAME 1 -1" sends 1 and -1.
  const std::optional<uint64_t> wParam = ParseUnsigned(w[2].text);
  const std::optional<int64_t> lParam = ParseInteger(w[3].text);
  if (!wParam || !lParam) return Usage(usage, w);
  const auto wp = static_cast<uintptr_t>(*wParam);
  const auto lp = static_cast<intptr_t>(*lParam);
  if (broadcast) {
    // A broadcast goes out on the bus with no target. A post goes to the window bearing the main
    // window's current title and fails when the bus finds none.
    bus_->Broadcast(w[1].text, wp, lp, true);
  } else if (!bus_->PostToWindow(window_->GetWindowText(), w[1].text, wp, lp)) {
    return Outcome::Fail("a window titled " + Quote(window_->GetWindowText()), "none");
  }
  Settle();
  return Outcome::Pass();
}

Outcome ScenarioRunner::CopyData(const std::vector<Word>& w) {
  static const char* kUsage = "copy TITLE KIND \"text\"";
  if (w.size() != 4) return Usage(kUsage, w);
  const std::optional<uint64_t> kind = ParseUnsigned(w[2].text);
  if (!kind) return Usage(kUsage, w);
  const std::string& text = w[3].text;
  // The text's bytes go as they are, without a terminating zero.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const MessageResult result = bus_->CopyDataToWindow(w[1].text, static_cast<uintptr_t>(*kind), bytes);
  // Settling comes before the result is judged, so the line leaves no posted work behind even when
  // the copy was not handled.
  Settle();
  if (!result.Handled()) return Outcome::Fail("the copy handled", MessageStatusName(result.status));
  return Outcome::Pass();
}

Outcome ScenarioRunner::StartPeer(const std::vector<Word>& w) {
  static const char* kUsage = "peer TITLE [block-copies=MS]";
  if (w.size() < 2 || w.size() > 3) return Usage(kUsage, w);
  // Only one peer is allowed per run, so a second "peer" fails.
  if (peer_) return Outcome::Fail("one peer", "a second \"peer\"");
  QStringList arguments{QStringLiteral("--title"), QString::fromStdString(w[1].text)};
  if (w.size() == 3) {
    const std::string& option = w[2].text;
    const std::string prefix = "block-copies=";
    // The option must begin with "block-copies=" and continue with a number of milliseconds.
    const std::optional<uint64_t> ms =
        option.rfind(prefix, 0) == 0 ? ParseUnsigned(std::string_view(option).substr(prefix.size())) : std::nullopt;
    if (!ms) return Usage(kUsage, w);
    arguments << QStringLiteral("--block-copies") << QString::number(*ms);
  }
  peer_ = std::make_unique<QProcess>();
  // The peer program is looked up in this executable's folder.
  peer_->setProgram(QString::fromStdString(ExecutableFolder() + "ririr_message_peer"));
  peer_->setArguments(arguments);
  peer_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  peer_->start();
  // Its first line says whether it owns the title on the bus.
  QElapsedTimer clock;
  clock.start();
  // Reads until the first full line arrives, for at most five seconds. A 100 ms read that times
  // out after the process has stopped ends the wait early. Everything read stays in peerOutput_
  // for PeerCopies.
  while (peerOutput_.find('\n') == std::string::npos && clock.elapsed() < 5000) {
    if (!peer_->waitForReadyRead(100) && peer_->state() == QProcess::NotRunning) break;
    peerOutput_ += peer_->readAll().toStdString();
  }
  // The output must begin with exactly that line. Anything else, an empty answer included, fails,
  // and the peer then keeps running until Stop.
  if (peerOutput_.rfind("ready registered\n", 0) != 0) {
    return Outcome::Fail("the peer's window on the bus", peerOutput_.empty() ? "no answer" : Quote(peerOutput_));
  }
  return Outcome::Pass();
}

int ScenarioRunner::PeerCopies() {
  // Each call drains what the peer has written and counts every line in the whole buffer that
  // starts with "copy ", from the peer's start on. A match needs a newline in front of it, so the
  // first line, which holds the ready answer, never counts.
  peerOutput_ += peer_->readAll().toStdString();
  int copies = 0;
  for (size_t at = peerOutput_.find("\ncopy "); at != std::string::npos; at = peerOutput_.find("\ncopy ", at + 1)) {
    ++copies;
  }
  return copies;
}

Outcome ScenarioRunner::Message(const std::vector<Word>& w) {
  const std::optional<uint64_t> msg = w.size() == 4 ? ParseUnsigned(w[1].text) : std::nullopt;
  const std::optional<uint64_t> wParam = w.size() == 4 ? ParseUnsigned(w[2].text) : std::nullopt;
  const std::optional<int64_t> lParam = w.size() == 4 ? ParseInteger(w[3].text) : std::nullopt;
  // The message number must fit 32 bits, W is unsigned and L may be negative. Anything other than
  // exactly three arguments gives the usage text.
  if (!msg || !wParam || !lParam || *msg > 0xFFFFFFFFu) return Usage("message MSG W L", w);
  SendMessage(window_->GetHandle(), static_cast<uint32_t>(*msg), static_cast<uintptr_t>(*wParam),
              static_cast<intptr_t>(*lParam), nullptr);
  Settle();
  return Outcome::Pass();
}

Outcome ScenarioRunner::TrayClick(const std::vector<Word>& w) {
  const std::string button = w.size() == 2 ? w[1].text : std::string();
  if (button != "left" && button != "right") return Usage("tray left|right", w);
  // A false from SimulateClick means there is no tray icon that takes clicks at this moment.
  if (!window_->Tray().SimulateClick(button == "left" ? CTrayIcon::Button::kLeft : CTrayIcon::Button::kRight)) {
    return Outcome::Fail("a tray icon that takes clicks", "none");
  }
  Settle();
  return Outcome::Pass();
}

Outcome ScenarioRunner::MenuClick(const std::string& name) {
  // Only the menu opened over the main window is looked at, and the item is found by name in that
  // menu alone, not through Find, so neither "in WINDOW" nor [N] applies.
  CMenuWnd* menu = CMenuWnd::MenuOf(window_->GetHandle());
  if (menu == nullptr) return Outcome::Fail("an open menu", "none");
  CControlUI* item = menu->PaintManager().FindControl(name);
  if (item == nullptr) return Outcome::Fail("a menu item " + name, "none in the open menu");
  if (!item->IsEnabled()) return Outcome::Fail(name + " enabled", "it disabled");
  // The item is chosen in the menu, and the choice is settled before the next line.
  menu->Choose(item);
  Settle();
  return Outcome::Pass();
}

Outcome ScenarioRunner::Screenshot(const std::string& file) {
  // Settling first lets pending updates reach the window before the grab. The picture shows the
  // main window only.
  Settle();
  const QPixmap picture = window_->grab();
  QFile output;
  if (!OpenFile(file, QIODevice::WriteOnly | QIODevice::Truncate, output) || !picture.save(&output, "PNG")) {
    return Outcome::Fail("a PNG written to " + file, "an error");
  }
  return Outcome::Pass();
}

// ------------------------------------------------------------------ expectations

Outcome ScenarioRunner::WaitUntil(const std::vector<Word>& w, int64_t spentMs) {
  // The last word is the timeout in milliseconds, and the words between are an expectation, with
  // or without "expect". "wait-until text status Ready 500" and "wait-until expect text status
  // Ready 500" check the same thing.
  static const char* kUsage = "wait-until EXPECTATION TIMEOUT_MS";
  if (w.size() < 3) return Usage(kUsage, w);
  const std::optional<uint64_t> given = ParseUnsigned(w.back().text);
  if (!given || *given > 600000) return Usage(kUsage, w);
  // spentMs, time already used, comes off the timeout, with a negative value counting as zero and
  // the result never below zero. 500 given with 200 spent leaves 300 ms, while 600 spent leaves 0
  // and a single check. The failure text still names the full 500.
  const std::optional<uint64_t> timeout = *given > static_cast<uint64_t>(std::max<int64_t>(spentMs, 0))
                                              ? *given - static_cast<uint64_t>(std::max<int64_t>(spentMs, 0))
                                              : 0;
  std::vector<Word> expectation(w.begin(), w.end() - 1);
  // first skips the word "expect" when it is there, so Expect sees the expectation words from the
  // same position either way.
  const size_t first = expectation.size() > 1 && expectation[1].text == "expect" ? 2 : 1;
  QElapsedTimer clock;
  clock.start();
  // Each pass settles, checks, and then runs an event loop for about 10 ms so the program works
  // meanwhile. The check runs at least once, even with a timeout of zero.
  for (;;) {
    Settle();
    Outcome outcome = Expect(expectation, first);
    if (outcome.ok) return outcome;
    // Syntax errors do not get better with time.
    if (outcome.malformed) return outcome;
    if (static_cast<uint64_t>(clock.elapsed()) >= *timeout) {
      outcome.expected += " within " + std::to_string(*given) + " ms";
      return outcome;
    }
    RunLoopFor(10);
    // A modal window that opened meanwhile finished this wait inside it.
    if (CurrentLineTakenOver() || failed_) return Outcome::Pass();
  }
}

// first is the index of WHAT: 1 after "expect", and 1 or 2 inside wait-until. Each check reads its
// words from w[first] on, while the usage text shows the whole line.
Outcome ScenarioRunner::Expect(const std::vector<Word>& w, size_t first) {
  static const char* kUsage = "expect WHAT ...";
  if (w.size() <= first) return Usage(kUsage, w);
  const std::string& what = w[first].text;
  const size_t n = w.size() - first;  // words from WHAT on

  if (what == "message" || what == "messages") return ExpectMessage(w, first);
  if (what == "message-result") return ExpectMessageResult(w, first);
  if (what == "window-open") return ExpectWindowOpen(w, first);
  if (what == "opened-url" || what == "opened-urls") return ExpectOpenedUrl(w, first);
  if (what == "update-requests") return ExpectUpdateRequests(w, first);
  if (what == "hook") return ExpectHook(w, first);
  if (what == "macro-events") return ExpectMacroEvents(w, first);
  if (what == "macro-delay") return ExpectMacroDelay(w, first);
  if (what == "window-visible") {
    const std::optional<bool> want = n == 2 ? ParseBool(w[first + 1].text) : std::nullopt;
    if (!want) return Usage("expect window-visible true|false", w);
    // What the user sees: shown and not minimised.
    const bool visible = window_->isVisible() && !window_->isMinimized();
    if (visible != *want) return Outcome::Fail(std::string("window-visible ") + BoolText(*want), BoolText(visible));
    return Outcome::Pass();
  }
  if (what == "longest-stall-below") {
    const std::optional<int64_t> limit = n == 2 ? ParseInteger(w[first + 1].text) : std::nullopt;
    if (!limit) return Usage("expect longest-stall-below MS", w);
    if (!heartbeat_) return Outcome::Fail("a heartbeat started with \"heartbeat\"", "none");
    const int64_t longest = heartbeat_->LongestGapMs();
    // The longest stall is printed whether the check passes or not, so the run's log keeps the
    // measurement. Passing needs the gap strictly below the limit: a limit of 100 with a 100 ms
    // gap fails.
    std::printf("%s: longest UI-thread stall %lld ms\n", script_.path.c_str(), static_cast<long long>(longest));
    if (longest >= *limit) {
      return Outcome::Fail("the UI thread never held up for " + std::to_string(*limit) + " ms",
                           "a stall of " + std::to_string(longest) + " ms");
    }
    return Outcome::Pass();
  }
  if (what == "peer-copies") {
    const std::optional<uint64_t> want = n == 2 ? ParseUnsigned(w[first + 1].text) : std::nullopt;
    if (!want) return Usage("expect peer-copies N", w);
    if (!peer_) return Outcome::Fail("a peer started with \"peer\"", "none");
    // The count covers every copy line since the peer started, not since an earlier check.
    const int copies = PeerCopies();
    if (copies != static_cast<int>(*want)) return Outcome::Fail(std::to_string(*want) + " copies", std::to_string(copies));
    return Outcome::Pass();
  }
  if (what == "elapsed-below") {
    const std::optional<int64_t> limit = n == 2 ? ParseInteger(w[first + 1].text) : std::nullopt;
    if (!limit) return Usage("expect elapsed-below MS", w);
    if (!stopwatch_) return Outcome::Fail("a stopwatch started with \"stopwatch\"", "none");
    // Measures from the last "stopwatch" to now and always prints the result. As with stalls, the
    // time must be strictly below the limit.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - *stopwatch_).count();
    std::printf("%s: %lld ms since the stopwatch\n", script_.path.c_str(), static_cast<long long>(elapsed));
    if (elapsed >= *limit) {
      return Outcome::Fail("less than " + std::to_string(*limit) + " ms", std::to_string(elapsed) + " ms");
    }
    return Outcome::Pass();
  }
  if (what == "menu-open" || what == "exited") {
    const std::optional<bool> want = n == 2 ? ParseBool(w[first + 1].text) : std::nullopt;
    if (!want) return Usage("expect " + what + " true|false", w);
    // "exited" holds only when all four conditions hold: the window reports both exit and
    // shut-down, is hidden, and its tray icon is no longer shown. "menu-open" asks whether a menu
    // is open over the main window.
    const bool actual = what == "exited" ? window_->HasExited() && window_->IsShutDown() && !window_->isVisible() &&
                                               !window_->Tray().IsShown()
                                         : CMenuWnd::MenuOf(window_->GetHandle()) != nullptr;
    if (actual != *want) return Outcome::Fail(what + " " + BoolText(*want), BoolText(actual));
    return Outcome::Pass();
  }
  if (what == "dpi" || what == "language" || what == "language-applications") {
    const std::optional<int64_t> want = n == 2 ? ParseInteger(w[first + 1].text) : std::nullopt;
    if (!want) return Usage("expect " + what + " N", w);
    // Each of the three is a whole number compared exactly; dpi is read from the main window's
    // paint manager.
    const int actual = what == "dpi"        ? window_->PaintManager().GetDPI()
                       : what == "language" ? window_->LanguageIndex()
                                            : window_->LanguageApplications();
    if (actual != *want) return Outcome::Fail(what + " " + std::to_string(*want), std::to_string(actual));
    return Outcome::Pass();
  }
  if (what == "window-size") {
    const std::string want = n == 2 ? w[first + 1].text : std::string();
    // Compared as text in the form WIDTHxHEIGHT, such as 800x572, so "0800x572" never matches. A
    // word without an x gives the usage text.
    const std::string actual = std::to_string(window_->width()) + "x" + std::to_string(window_->height());
    if (want.find('x') == std::string::npos) return Usage("expect window-size WIDTHxHEIGHT", w);
    if (actual != want) return Outcome::Fail("window-size " + want, actual);
    return Outcome::Pass();
  }
  if (what == "effect") return ExpectEffect(w, first);
  if (what == "stored-block") return ExpectStoredBlock(w, first);
  if (what == "current-profile") return ExpectCurrentProfile(w, first);
  if (what == "memory") return ExpectMemory(w, first);
  if (what == "traffic") return ExpectTraffic(w, first);
  if (what == "file") return ExpectFile(w, first);

  // All control expectations take NAME VALUE. An unknown word is malformed, which makes wait-until
  // stop at once instead of retrying.
  const bool known = what == "text" || what == "visible" || what == "enabled" || what == "selected" || what == "focused" ||
                     what == "value" || what == "items" || what == "children" || what == "bkimage" ||
                     what == "bkcolor";
  if (!known) return Outcome::Malformed("an expectation", "\"" + what + "\"");
  if (n != 3) return Usage("expect " + what + " NAME VALUE", w);
  const std::string& name = w[first + 1].text;
  const std::string& want = w[first + 2].text;
  std::string found;
  // The control is looked up through Find, so [N] and "in WINDOW" apply. A missing control fails
  // without being malformed, so wait-until keeps waiting for it to appear.
  CControlUI* control = Find(name, &found);
  if (control == nullptr) return Outcome::Fail(what + " of " + name, found);

  if (what == "text") {
    const std::string text = control->GetText();
    if (text != want) return Outcome::Fail("text " + Quote(want) + " in " + name, Quote(text));
    return Outcome::Pass();
  }
  if (what == "bkimage") {
    // "~data/..." is a file of the user data folder (a chosen picture).
    const std::string image = want.starts_with("~data/") ? UserDataFolder() + want.substr(6) : want;
    if (control->GetBkImage() != image) {
      return Outcome::Fail("background image " + Quote(image) + " of " + name, Quote(control->GetBkImage()));
    }
    return Outcome::Pass();
  }
  if (what == "bkcolor") {
    const std::optional<uint64_t> colour = ParseUnsigned(want);
    // A colour is written as 0xAARRGGBB, so all 32 bits count. Both sides are shown through
    // HexText on failure.
    if (!colour || *colour > 0xFFFFFFFFu) return Usage("expect bkcolor NAME 0xAARRGGBB", w);
    if (control->GetBkColor() != *colour) {
      return Outcome::Fail("background colour " + HexText(static_cast<uint32_t>(*colour)) + " of " + name,
                           HexText(control->GetBkColor()));
    }
    return Outcome::Pass();
  }
  if (what == "visible" || what == "enabled" || what == "selected" || what == "focused") {
    const std::optional<bool> wanted = ParseBool(want);
    if (!wanted) return Usage("expect " + what + " NAME true|false", w);
    bool actual = false;
    if (what == "visible") {
      actual = control->IsVisible();
    } else if (what == "enabled") {
      actual = control->IsEnabled();
    } else if (what == "focused") {
      // The control or the editor inside it has the keyboard focus.
      const QWidget* focus = QApplication::focusWidget();
      actual = focus != nullptr && (focus == control || control->isAncestorOf(focus));
    } else if (auto* option = qobject_cast<COptionUI*>(control)) {
      actual = option->IsSelected();
    } else if (IListItemUI* row = list_detail::AsListItem(control)) {
      actual = row->IsSelected();
    } else {
      return Outcome::Fail(name + " to be an option or a row", "a " + control->GetClass());
    }
    if (actual != *wanted) return Outcome::Fail(name + " " + what + " " + BoolText(*wanted), BoolText(actual));
    return Outcome::Pass();
  }
  const std::optional<int64_t> number = ParseInteger(want);
  if (!number) return Usage("expect " + what + " NAME N", w);
  int64_t actual = 0;
  // "value" is a progress control's value, or the index of the current selection in a combo, list
  // or tab layout.
  if (what == "value") {
    if (auto* progress = qobject_cast<CProgressUI*>(control)) {
      actual = progress->GetValue();
    } else if (auto* combo = qobject_cast<CComboUI*>(control)) {
      actual = combo->GetCurSel();
    } else if (auto* list = qobject_cast<CListUI*>(control)) {
      actual = list->GetCurSel();
    } else if (auto* pages = qobject_cast<CTabLayoutUI*>(control)) {
      actual = pages->GetCurSel();
    } else {
      return Outcome::Fail(name + " to be a slider, progress, combo, list or tab layout", "a " + control->GetClass());
    }
  } else {
    auto* container = qobject_cast<CContainerUI*>(control);
    if (container == nullptr) return Outcome::Fail(name + " to hold items", "a " + control->GetClass());
    for (int i = 0; i < container->GetCount(); ++i) {
      const CControlUI* item = container->GetItemAt(i);
      // "children" counts every item the container holds and "items" only the visible ones, so
      // three items with one hidden give children 3 and items 2. Null entries never count.
      if (item != nullptr && (what == "children" || item->IsVisible())) ++actual;
    }
  }
  if (actual != *number) return Outcome::Fail(what + " " + want + " of " + name, std::to_string(actual));
  return Outcome::Pass();
}

// Maps an emulator product to the window's device object of the same kind by its rank among that
// kind. With products mouse, keyboard, mouse, product 2 has rank 1 and so is the second mouse
// object; with only one mouse object the answer is nullptr. The answer is also nullptr for a
// negative product or when the window has no device list.
CVantiroUSBDevice* ScenarioRunner::DeviceOf(int product) const {
  if (product < 0 || window_->Devices() == nullptr) return nullptr;
  const emu::ProductKind kind = emulator_->KindOf(product);
  // The n-th product of a kind is the n-th device object of that kind.
  int rank = 0;
  for (int i = 0; i < product; ++i) {
    if (emulator_->KindOf(i) == kind) ++rank;
  }
  // The mouse model is the default, so any kind not listed below maps to it.
  ModelId model = kModelMouse;
  if (kind == emu::ProductKind::Keyboard) model = kModelKeyboard;
  if (kind == emu::ProductKind::MousePad) model = kModelMousePad;
  if (kind == emu::ProductKind::Headset) model = kModelHeadset;
  const std::vector<CVantiroUSBDevice*> devices = window_->Devices()->Devices(model);
  return rank < static_cast<int>(devices.size()) ? devices[static_cast<size_t>(rank)] : nullptr;
}

Outcome ScenarioRunner::ExpectEffect(const std::vector<Word>& w, size_t first) {
  const size_t n = w.size() - first;
  const std::optional<uint64_t> want = n == 3 ? ParseUnsigned(w[first + 2].text) : std::nullopt;
  if (!want) return Usage("expect effect PRODUCT N", w);
  const int product = Product(w[first + 1].text);
  if (product < 0) return Outcome::Fail("a product", Quote(w[first + 1].text));
  CVantiroUSBDevice* device = DeviceOf(product);
  if (device == nullptr) return Outcome::Fail("a device page of product " + w[first + 1].text, "none");
  // The effect is the light engine's mode number, compared with N.
  const unsigned actual = device->LightEngine().GetSettings().mode;
  if (actual != *want) return Outcome::Fail("effect " + std::to_string(*want), std::to_string(actual));
  return Outcome::Pass();
}

CVantiroMouseDevice* ScenarioRunner::MouseOf(const std::string& productWord) {
  const int product = Product(productWord);
  // nullptr when the word names no product, or when that product's device object is not a mouse
  // page.
  return product < 0 ? nullptr : qobject_cast<CVantiroMouseDevice*>(DeviceOf(product));
}

Outcome ScenarioRunner::ExpectStoredBlock(const std::vector<Word>& w, size_t first) {
  static const char* kUsage = "expect stored-block PRODUCT OFFSET \"hex bytes\"";
  if (w.size() - first != 4) return Usage(kUsage, w);
  CVantiroMouseDevice* mouse = MouseOf(w[first + 1].text);
  if (mouse == nullptr) return Outcome::Fail("the mouse page of product " + w[first + 1].text, "none");
  const std::optional<uint64_t> offset = ParseUnsigned(w[first + 2].text);
  const std::optional<std::vector<uint8_t>> want = ParseHexBytes(w[first + 3].text);
  const mouse::Block& block = mouse->ProfileBlock();
  // The slice from the offset must fit inside the profile block, or the line gives the usage text.
  // Four bytes at offset 10 need a block of at least 14 bytes.
  if (!offset || !want || *offset + want->size() > block.size()) return Usage(kUsage, w);
  const std::vector<uint8_t> actual(block.begin() + static_cast<std::ptrdiff_t>(*offset),
                                    block.begin() + static_cast<std::ptrdiff_t>(*offset + want->size()));
  if (actual != *want) return Outcome::Fail("stored block " + Quote(FormatHexBytes(*want)), Quote(FormatHexBytes(actual)));
  return Outcome::Pass();
}

Outcome ScenarioRunner::ExpectCurrentProfile(const std::vector<Word>& w, size_t first) {
  static const char* kUsage = "expect current-profile PRODUCT N";
  if (w.size() - first != 3) return Usage(kUsage, w);
  CVantiroMouseDevice* mouse = MouseOf(w[first + 1].text);
  if (mouse == nullptr) return Outcome::Fail("the mouse page of product " + w[first + 1].text, "none");
  const std::optional<uint64_t> want = ParseUnsigned(w[first + 2].text);
  if (!want) return Usage(kUsage, w);
  if (static_cast<uint64_t>(mouse->CurrentProfile()) != *want) {
    return Outcome::Fail("on-board profile " + std::to_string(*want), std::to_string(mouse->CurrentProfile()));
  }
  return Outcome::Pass();
}

Outcome ScenarioRunner::ExpectMemory(const std::vector<Word>& w, size_t first) {
  static const char* kUsage = "expect memory PRODUCT REGION OFFSET \"hex bytes\"";
  if (w.size() - first != 5) return Usage(kUsage, w);
  const int product = Product(w[first + 1].text);
  if (product < 0) return Outcome::Fail("an emulated product", "\"" + w[first + 1].text + "\"");
  const std::optional<emu::MemoryRegion> region = ParseRegion(w[first + 2].text);
  if (!region) return Outcome::Fail("a memory region", "\"" + w[first + 2].text + "\"");
  const std::optional<uint64_t> offset = ParseUnsigned(w[first + 3].text);
  const std::optional<std::vector<uint8_t>> want = ParseHexBytes(w[first + 4].text);
  if (!offset || !want) return Usage(kUsage, w);
  // Reads exactly as many bytes as the expected text holds. The failure shows the region and
  // offset words as written.
  const std::vector<uint8_t> actual =
      emulator_->ReadMemory(product, *region, static_cast<size_t>(*offset), want->size());
  if (actual != *want) {
    return Outcome::Fail(w[first + 2].text + " memory at " + w[first + 3].text + " " + Quote(FormatHexBytes(*want)),
                         Quote(FormatHexBytes(actual)));
  }
  return Outcome::Pass();
}

Outcome ScenarioRunner::ExpectTraffic(const std::vector<Word>& w, size_t first) {
  static const char* kUsage = "expect traffic PRODUCT [contains|lacks] \"codes\"";
  const size_t n = w.size() - first;
  if (n != 3 && n != 4) return Usage(kUsage, w);
  const int product = Product(w[first + 1].text);
  if (product < 0) return Outcome::Fail("an emulated product", "\"" + w[first + 1].text + "\"");
  // With three words the mode is "exactly": the codes since the mark must equal the list, in
  // order. "contains" and "lacks" look for a contiguous run, so with codes A B C the run B C is
  // contained and A C is not.
  const std::string mode = n == 4 ? w[first + 2].text : "exactly";
  if (mode != "exactly" && mode != "contains" && mode != "lacks") return Usage(kUsage, w);
  const std::optional<std::vector<uint8_t>> want = ParseHexBytes(w.back().text);
  if (!want) return Usage(kUsage, w);
  if (!markSet_) return Outcome::Fail("\"mark\" before \"expect traffic\"", "no mark");
  // The codes are the emulator's command codes for this product since the mark, in the order they
  // came.
  const std::vector<uint8_t> codes = emulator_->CommandCodes(mark_, product);
  bool ok = false;
  if (mode == "exactly") ok = codes == *want;
  if (mode == "contains") ok = ContainsRun(codes, *want);
  if (mode == "lacks") ok = !ContainsRun(codes, *want);
  if (!ok) return Outcome::Fail("traffic " + mode + " " + Quote(FormatHexBytes(*want)), Quote(FormatHexBytes(codes)));
  return Outcome::Pass();
}

Outcome ScenarioRunner::ExpectFile(const std::vector<Word>& w, size_t first) {
  static const char* kUsage = "expect file \"path\" exists|missing|contains|lacks \"text\"";
  const size_t n = w.size() - first;
  if (n != 3 && n != 4) return Usage(kUsage, w);
  std::string path = w[first + 1].text;
  // The path word may be ~profile:PRODUCT, ~macro:NAME, ~config/ followed by a name, an absolute
  // path, or a path relative to the user data folder. The substring offsets 9, 7 and 8 are the
  // lengths of those prefixes.
  if (path.starts_with("~profile:")) {
    // The profile file a product's page uses now.
    const int product = Product(path.substr(9));
    CVantiroUSBDevice* device = product >= 0 ? DeviceOf(product) : nullptr;
    if (device == nullptr) return Outcome::Fail("a device page of product " + path.substr(9), "none");
    path = device->GetProfilePath();
  } else if (path.starts_with("~macro:")) {
    std::string problem;
    const std::optional<std::string> file = MacroFileOf(path.substr(7), problem);
    if (!file) return Outcome::Fail("the file of macro " + path.substr(7), problem);
    path = *file;
  } else if (path.starts_with("~config/")) {
    path = ConfigFolder() + path.substr(8);
  } else if (!path.starts_with("/")) {
    path = UserDataFolder() + path;
  }
  const std::string& mode = w[first + 2].text;
  const bool exists = PathExists(path);
  // exists and missing take no text, while contains and lacks need exactly one; any other
  // combination gives the usage text.
  if (mode == "exists" && n == 3) return exists ? Outcome::Pass() : Outcome::Fail(Quote(path) + " present", "it missing");
  if (mode == "missing" && n == 3) return !exists ? Outcome::Pass() : Outcome::Fail(Quote(path) + " missing", "it present");
  if ((mode != "contains" && mode != "lacks") || n != 4) return Usage(kUsage, w);
  if (!exists) return Outcome::Fail(Quote(path) + " containing " + Quote(w.back().text), "no such file");
  std::string content;
  // The file is read as a regular file up to kJsonFileLimit, and a failed read fails the line with
  // Describe's text. The search is a plain substring search.
  const FileReadResult read = ReadRegularFile(path, kJsonFileLimit, content);
  if (read != FileReadResult::kOk) {
    return Outcome::Fail(Quote(path) + " containing " + Quote(w.back().text), std::string("it ") + Describe(read));
  }
  const bool found = content.find(w.back().text) != std::string::npos;
  if (mode == "lacks" && found) return Outcome::Fail(Quote(path) + " without " + Quote(w.back().text), "it there");
  if (mode == "contains" && !found) {
    return Outcome::Fail(Quote(path) + " containing " + Quote(w.back().text),
                         std::to_string(content.size()) + " bytes without it");
  }
  return Outcome::Pass();
}

}  // namespace ririr::scenario
