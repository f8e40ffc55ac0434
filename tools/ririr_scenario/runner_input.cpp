// The scenario commands that stand in for the user at the message box and
// for the input hook while a macro is recorded, and the expectations on
// messages, the hook and saved macros.
#include <QEventLoop>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QTimer>
#include <cstdio>
#include <sstream>

#include "app/main_window.h"
#include "local_server/local_server.h"
#include "device_objects/usb_device.h"
#include "macro/macro_files.h"
#include "platform/folders.h"
#include "platform/qt/hook_messages.h"
#include "platform/qt/input_hook.h"
#include "platform/qt/window_messages.h"
#include "runner.h"
#include "ui/control.h"
#include "ui/list.h"
#include "ui/message_box.h"
#include "ui/resource_manager.h"

namespace ririr::scenario {

// Stands in for the user and the input hook during scripted runs. AnswerMessages installs a
// message-box hook that logs each box's text into messages_ and its result into messageResults_,
// which the expect lines read later, so message-choice must run before the line that raises a box.
// RecordKey and RecordMouse fill a low-level hook record and send it, wrapped in the hook message
// for the current hook mode, to the hook's target window; they do nothing when no matching hook is
// active. MacroFileOf turns "PRODUCT:N" into a macro file through the product's macro list, which
// the macro expectations then read, and Exec runs a shell command while the window keeps handling
// events.
void ScenarioRunner::AnswerMessages(int answer) {
  SetMessageBoxHook([this, answer](const MessageBoxRequest& request) {
    // The text is stored translated when the request carries a language key, so expect message
    // compares against what the user would read.
    messages_.push_back(request.textIsLanguageKey ? CResourceManager::Instance().Text(request.text) : request.text);
    // What the caller gets: the scripted answer, or what the user did with
    // the program's box really shown (the script goes on inside it).
    const int result = answer < 0 ? ShowMessageBoxWindow(request) : answer;
    // Only a result of 1 is kept as 1; any other answer, such as 0 or 2, is logged as 0, and that
    // is what expect message-result sees.
    messageResults_.push_back(result == 1 ? 1 : 0);
    return result;
  });
}

// The hook serves every later box until another message-choice replaces it: show maps to -1 (the
// real box), confirm to 1 and cancel to 0.
Outcome ScenarioRunner::MessageChoice(const std::vector<Word>& w) {
  if (w.size() != 2 || (w[1].text != "confirm" && w[1].text != "cancel" && w[1].text != "show")) {
    return Usage("message-choice confirm|cancel|show", w);
  }
  AnswerMessages(w[1].text == "show" ? -1 : w[1].text == "confirm" ? 1 : 0);
  return Outcome::Pass();
}

// Serves both "expect messages N", which counts every box asked since the hook was set, and
// "expect message TEXT", which compares only the most recent box's text; first is the index of the
// keyword after expect.
Outcome ScenarioRunner::ExpectMessage(const std::vector<Word>& w, size_t first) {
  const size_t n = w.size() - first;
  if (w[first].text == "messages") {
    // A count that is missing or not a number leaves want empty and gives the usage failure.
    const std::optional<uint64_t> want = n == 2 ? ParseUnsigned(w[first + 1].text) : std::nullopt;
    if (!want) return Usage("expect messages N", w);
    if (messages_.size() != *want) {
      return Outcome::Fail(std::to_string(*want) + " messages", std::to_string(messages_.size()));
    }
    return Outcome::Pass();
  }
  if (n != 2) return Usage("expect message \"text\"", w);
  if (messages_.empty()) return Outcome::Fail("a message " + Quote(w[first + 1].text), "none shown");
  if (messages_.back() != w[first + 1].text) return Outcome::Fail(Quote(w[first + 1].text), Quote(messages_.back()));
  return Outcome::Pass();
}

// The checks come in the order a user meets them: the control must exist, lie in the topmost open
// sub-window (or any window when none is open) and be enabled; the first failing check names what
// was found instead.
Outcome ScenarioRunner::Activate(const std::string& name) {
  std::string found;
  CControlUI* control = Find(name, &found);
  if (control == nullptr) return Outcome::Fail("a control " + name, found);
  if (!Reachable(control, &found)) return Outcome::Fail(name + " within the user's reach", found);
  if (!control->IsEnabled()) return Outcome::Fail(name + " enabled", "it disabled");
  // A double click: the row is selected by the first click, then activated.
  if (auto* row = dynamic_cast<IListItemUI*>(control)) {
    if (auto* list = dynamic_cast<CListUI*>(row->GetOwner())) list->UserSelect(control);
  }
  Settle();
  control->SendNotify("itemactivate");
  Settle();
  return Outcome::Pass();
}

// Usage is a scan code from 0 to 255, an optional extended flag, then down or up; "record-key 30
// down" sends scan 30 as a key-down with no flags.
Outcome ScenarioRunner::RecordKey(const std::vector<Word>& w) {
  static const char* kUsage = "record-key SCAN [extended] down|up";
  const size_t n = w.size();
  if (n != 3 && n != 4) return Usage(kUsage, w);
  // A scan that is not a number becomes 0x100, so the range check below rejects it as a usage
  // error, just as it rejects "300".
  const uint64_t scan = ParseUnsigned(w[1].text).value_or(0x100);
  const bool extended = n == 4 && w[2].text == "extended";
  const std::string& action = w.back().text;
  // With four words the third must be "extended"; any other word there is a usage error rather
  // than being ignored.
  if (scan > 0xFF || (n == 4 && !extended) || (action != "down" && action != "up")) return Usage(kUsage, w);
  // The message id depends on the current hook mode; a mode with no keyboard message yields
  // nothing, and the key is dropped as a pass.
  const HookState state = CDeviceHook::State();
  const std::optional<HookMessage> message = KeyboardHookMessageFor(state.mode);
  // Without a keyboard hook nobody hears the key.
  if (!state.keyboardHookInstalled || !message) return Outcome::Pass();
  KbdLlHookStruct record;
  record.scanCode = static_cast<uint32_t>(scan);
  record.flags = extended ? kLlkhfExtended : 0;
  // The key direction goes in the third parameter and the record's address in the last.
  SendMessage(state.target, HookMessageId(*message), action == "down" ? kWmKeyDown : kWmKeyUp,
              reinterpret_cast<intptr_t>(&record));
  Settle();
  return Outcome::Pass();
}

// Maps the button name and direction to a button message; with "at NAME" the record also carries
// the control's screen centre.
Outcome ScenarioRunner::RecordMouse(const std::vector<Word>& w) {
  static const char* kUsage = "record-mouse left|right|middle|forward|back down|up [at NAME]";
  const size_t n = w.size();
  if (n != 3 && n != 5) return Usage(kUsage, w);
  const std::string& button = w[1].text;
  const bool down = w[2].text == "down";
  // The direction is checked before the button, so "record-mouse left sideways" is a usage error
  // rather than a left-up.
  if (!down && w[2].text != "up") return Usage(kUsage, w);
  uintptr_t message = 0;
  uint32_t xButton = 0;
  if (button == "left") message = down ? kWmLButtonDown : kWmLButtonUp;
  if (button == "right") message = down ? kWmRButtonDown : kWmRButtonUp;
  if (button == "middle") message = down ? kWmMButtonDown : kWmMButtonUp;
  if (button == "forward" || button == "back") {
    message = down ? kWmXButtonDown : kWmXButtonUp;
    // The two extra buttons share one message pair and are told apart by their number in the upper
    // 16 bits of mouseData; for left, right and middle that field stays 0.
    xButton = button == "forward" ? kXButton2 : kXButton1;
  }
  if (message == 0) return Usage(kUsage, w);
  MouseHookStructEx record;
  record.mouseData = xButton << 16;
  if (n == 5) {
    if (w[3].text != "at") return Usage(kUsage, w);
    std::string found;
    CControlUI* control = Find(w[4].text, &found);
    if (control == nullptr) return Outcome::Fail("a control " + w[4].text, found);
    // The centre is mapped from the control's own coordinates to screen coordinates, the ones a
    // low-level hook reports.
    const QPoint centre = control->mapToGlobal(control->rect().center());
    record.x = centre.x();
    record.y = centre.y();
  }
  const HookState state = CDeviceHook::State();
  const std::optional<HookMessage> hookMessage = MouseHookMessageFor(state.mode);
  // Unlike record-key, this needs the hook library, not the keyboard hook; without it, or without
  // a mouse message for the mode, the click is a silent pass.
  if (!state.hookDllActive || !hookMessage) return Outcome::Pass();
  SendMessage(state.target, HookMessageId(*hookMessage), message, reinterpret_cast<intptr_t>(&record));
  Settle();
  return Outcome::Pass();
}

// A hook counts as installed when either the keyboard hook or the hook library is active; the mode
// is then compared as a number, so "07" matches mode 7.
Outcome ScenarioRunner::ExpectHook(const std::vector<Word>& w, size_t first) {
  const size_t n = w.size() - first;
  if (n != 2) return Usage("expect hook none|MODE", w);
  const HookState state = CDeviceHook::State();
  const bool installed = state.keyboardHookInstalled || state.hookDllActive;
  const std::string actual = installed ? std::to_string(static_cast<uint32_t>(state.mode)) : "none";
  if (w[first + 1].text == "none") {
    return installed ? Outcome::Fail("no hook", "mode " + actual) : Outcome::Pass();
  }
  const std::optional<uint64_t> mode = ParseUnsigned(w[first + 1].text);
  if (!mode) return Usage("expect hook none|MODE", w);
  if (actual != std::to_string(*mode)) return Outcome::Fail("hook mode " + std::to_string(*mode), actual);
  return Outcome::Pass();
}

// Fills problem and returns nothing when the product or index is unusable, when the index is past
// the list, or when the list entry gives no file path.
std::optional<std::string> ScenarioRunner::MacroFileOf(const std::string& spec, std::string& problem) {
  // "PRODUCT:N": the file of macro N of the product's data folder.
  const size_t colon = spec.rfind(':');
  const int product = colon == std::string::npos ? -1 : Product(spec.substr(0, colon));
  const std::optional<uint64_t> index = colon == std::string::npos ? std::nullopt : ParseUnsigned(spec.substr(colon + 1));
  CVantiroUSBDevice* device = product >= 0 ? DeviceOf(product) : nullptr;
  if (device == nullptr || !index) {
    problem = "no device page or macro index in " + Quote(spec);
    return std::nullopt;
  }
  const std::string folder = device->GetUserDataFolder();
  const std::vector<std::string> guids = macro::ReadMacroGuids(folder);
  // With two macros listed, index 2 fails with "2 macros in the list".
  if (*index >= guids.size()) {
    problem = std::to_string(guids.size()) + " macros in the list";
    return std::nullopt;
  }
  const std::optional<std::string> path = macro::MacroFilePath(folder, guids[*index]);
  if (!path) problem = "an identifier that is no file name";
  return path;
}

// Each saved event is written as type:button:d|u:delay, and the list must match the wanted words
// one by one, in order and in number.
Outcome ScenarioRunner::ExpectMacroEvents(const std::vector<Word>& w, size_t first) {
  static const char* kUsage = "expect macro-events PRODUCT N \"TYPE:BUTTON:d|u:DELAY ...\"";
  const size_t n = w.size() - first;
  if (n != 4) return Usage(kUsage, w);
  std::string problem;
  const std::optional<std::string> path = MacroFileOf(w[first + 1].text + ":" + w[first + 2].text, problem);
  if (!path) return Outcome::Fail("macro " + w[first + 2].text + " of " + w[first + 1].text, problem);
  std::vector<std::string> found;
  for (const macro::MacroEvent& event : macro::ReadMacroFileEvents(*path)) {
    std::ostringstream text;
    text << event.type << ':' << event.button << ':' << (event.down ? 'd' : 'u') << ':' << event.delay;
    found.push_back(text.str());
  }
  std::vector<std::string> wanted;
  std::istringstream words(w[first + 3].text);
  for (std::string word; words >> word;) wanted.push_back(word);
  // A delay written as "*" stands for any delay (one measured from real input).
  bool same = found.size() == wanted.size();
  for (size_t i = 0; same && i < found.size(); ++i) {
    // For a wanted "1:2:d:*" the star is cut off, and a found "1:2:d:153" passes because it starts
    // with "1:2:d:".
    same = wanted[i].ends_with(":*") ? found[i].starts_with(wanted[i].substr(0, wanted[i].size() - 1))
                                     : found[i] == wanted[i];
  }
  // On a mismatch the found events are joined by single spaces, so the failure shows them in the
  // form the script writes.
  if (!same) {
    std::string text;
    for (const std::string& event : found) text += (text.empty() ? "" : " ") + event;
    return Outcome::Fail(Quote(w[first + 3].text), Quote(text));
  }
  return Outcome::Pass();
}

// ROW counts events from 0, and MIN and MAX are inclusive: a delay of 110 passes with 90 110.
Outcome ScenarioRunner::ExpectMacroDelay(const std::vector<Word>& w, size_t first) {
  static const char* kUsage = "expect macro-delay PRODUCT N ROW MIN MAX";
  if (w.size() - first != 6) return Usage(kUsage, w);
  const std::optional<uint64_t> row = ParseUnsigned(w[first + 3].text);
  const std::optional<uint64_t> low = ParseUnsigned(w[first + 4].text);
  const std::optional<uint64_t> high = ParseUnsigned(w[first + 5].text);
  if (!row || !low || !high) return Usage(kUsage, w);
  std::string problem;
  const std::optional<std::string> path = MacroFileOf(w[first + 1].text + ":" + w[first + 2].text, problem);
  if (!path) return Outcome::Fail("macro " + w[first + 2].text + " of " + w[first + 1].text, problem);
  const std::vector<macro::MacroEvent> events = macro::ReadMacroFileEvents(*path);
  if (*row >= events.size()) return Outcome::Fail("a row " + w[first + 3].text, std::to_string(events.size()) + " rows");
  const uint32_t delay = events[*row].delay;
  // The measured delay is printed even when the check passes, so the figure is on record for
  // choosing the bounds.
  std::printf("%s: row %s of macro %s waits %u ms\n", script_.path.c_str(), w[first + 3].text.c_str(),
              w[first + 2].text.c_str(), delay);
  if (delay < *low || delay > *high) {
    return Outcome::Fail("a delay of " + w[first + 4].text + " to " + w[first + 5].text + " ms", std::to_string(delay));
  }
  return Outcome::Pass();
}

// Takes either "exec COMMAND" or "exec at NAME COMMAND"; the command runs under /bin/sh -c and
// must exit normally with code 0 within 10 seconds.
Outcome ScenarioRunner::Exec(const std::vector<Word>& w) {
  static const char* kUsage = "exec [at NAME] \"shell command\"";
  std::string command;
  if (w.size() == 2) {
    command = w[1].text;
  } else if (w.size() == 4 && w[1].text == "at") {
    // {x} and {y} stand for the centre of the control on the screen.
    std::string found;
    CControlUI* control = Find(w[2].text, &found);
    if (control == nullptr) return Outcome::Fail("a control " + w[2].text, found);
    const QPoint centre = control->mapToGlobal(control->rect().center());
    command = w[3].text;
    for (const auto& [mark, value] : {std::pair<std::string, int>{"{x}", centre.x()}, {"{y}", centre.y()}}) {
      // Each search starts again from the beginning, so every occurrence is replaced; with the
      // centre at (400, 300), "click {x} {y}" becomes "click 400 300".
      for (size_t at = command.find(mark); at != std::string::npos; at = command.find(mark)) {
        command.replace(at, mark.size(), std::to_string(value));
      }
    }
  } else {
    return Usage(kUsage, w);
  }
  // The window keeps handling its events while the command runs: what the
  // command does to the desktop reaches it as it happens.
  QProcess process;
  // The command finds the program's folders in its environment.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("RIRIR_USER_DATA", QString::fromStdString(UserDataFolder()));
  environment.insert("RIRIR_SKIN", QString::fromStdString(CResourceManager::Instance().GetSkinFolder()));
  process.setProcessEnvironment(environment);
  QEventLoop loop;
  // The loop ends at whichever comes first: the process finishing, an error such as a failed
  // start, or the 10 second timer.
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  // Forwarded channels put the command's output straight onto the runner's own output.
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start("/bin/sh", {"-c", QString::fromStdString(command)});
  // A command that could not start is already not running, so the loop is skipped and the exit
  // checks below decide.
  if (process.state() != QProcess::NotRunning) loop.exec();
  // A process still running here means the timer ended the loop, so it is killed and given up to a
  // second to end.
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished(1000);
    return Outcome::Fail(Quote(command) + " finished within 10 s", "still running");
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    return Outcome::Fail(Quote(command) + " to succeed", "exit code " + std::to_string(process.exitCode()));
  }
  Settle();
  return Outcome::Pass();
}

}  // namespace ririr::scenario
