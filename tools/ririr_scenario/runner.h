// Runs one scenario script against the real main window: emulated products
// as the HID back end, the program's skin, control classes and named
// messages, then the script's commands one after another.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QProcess>

#include "heartbeat.h"
#include "script.h"

namespace ririr {
class CVantiroMouseDevice;
class CMainWnd;
class CNamedMessageBus;
class CControlUI;
class CVantiroUSBDevice;
class CFontTable;
class WindowImplBase;
struct MessageBoxRequest;
namespace emu {
class Emulator;
}
namespace testing {
class LocalServer;
class RefusingPort;
struct ReceivedRequest;
}  // namespace testing
}  // namespace ririr

namespace ririr::scenario {

// The result of one step: ok, or what was expected and what was found.
struct Outcome {
  bool ok = true;
  std::string expected;
  std::string found;
  // The line itself is wrong (waiting cannot make it hold).
  bool malformed = false;
  static Outcome Pass() { return {}; }
  static Outcome Fail(std::string expected, std::string found) {
    return {false, std::move(expected), std::move(found), false};
  }
  static Outcome Malformed(std::string expected, std::string found) {
    return {false, std::move(expected), std::move(found), true};
  }
};

// A line that does not have the command's form: the form, and the line as
// written.
Outcome Usage(const std::string& usage, const std::vector<Word>& words);
// "true"/"on"/"yes" and "false"/"off"/"no".
std::optional<bool> ParseBool(const std::string& word);
const char* BoolText(bool value);

// What the local update service answers for one update row.
struct UpdateReply {
  enum class Kind { kNewer, kSame, kMalformed, kTooLarge, kSilent, kDrop, kRaw };
  Kind kind = Kind::kSame;
  std::string body;  // kRaw: the JSON text sent
};

// Passes the Show events of the program's windows to the runner.
class WindowShowWatch : public QObject {
 public:
  explicit WindowShowWatch(std::function<void(WindowImplBase*)> shown) : shown_(std::move(shown)) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void(WindowImplBase*)> shown_;
};

class ScenarioRunner {
 public:
  explicit ScenarioRunner(Script script);
  ~ScenarioRunner();
  ScenarioRunner(const ScenarioRunner&) = delete;
  ScenarioRunner& operator=(const ScenarioRunner&) = delete;

  // Needs the QApplication. 0 when every line passed; 1 after printing
  // "SCRIPT:LINE: expected ..., found ..." for the first that did not.
  int Run();

 private:
  bool Start(std::string& error);
  // Builds the main window (at the start and on "restart").
  bool BuildMainWindow(std::string& error);
  void Stop();
  Outcome Execute(const ScriptLine& line);
  Outcome Expect(const std::vector<Word>& words, size_t first);
  // `spentMs`: how much of the time-out already went (a wait that a modal
  // window interrupted goes on inside it).
  Outcome WaitUntil(const std::vector<Word>& words, int64_t spentMs = 0);

  // --- the script's lines and modal windows (runner_windows.cpp)
  // One line being executed. A modal window that opens while it runs takes
  // the script over: the following lines run inside the window's loop, and
  // the line counts as done there ("taken over", with that outcome).
  struct Frame {
    size_t index = 0;
    std::chrono::steady_clock::time_point started;
    bool takenOver = false;
    Outcome outcome;
  };
  // Runs lines from the cursor until the script ends or fails, or, with
  // `window`, until that window is gone.
  void RunLines(const QPointer<WindowImplBase>& window);
  // Runs `body` as line `index` and reports its failure.
  Outcome RunFrame(size_t index, std::chrono::steady_clock::time_point started, const std::function<Outcome()>& body);
  // Prints the first failure, closes every modal window and ends every wait.
  void ReportFailure(const ScriptLine& line, const Outcome& outcome);
  bool CurrentLineTakenOver() const { return !frames_.empty() && frames_.back().takenOver; }
  // A modal window was shown: the script goes on inside its loop.
  void OnWindowShown(WindowImplBase* window);
  void ContinueInside(const QPointer<WindowImplBase>& window);
  // The open modal sub-windows, oldest (lowest) first.
  std::vector<WindowImplBase*> OpenSubWindows() const;
  // An open window by class name ("SetWnd", "AboutWnd", "MsgWnd", "MainWnd").
  WindowImplBase* OpenWindowNamed(const std::string& className) const;
  void CloseAllSubWindows();
  // Whether the user can reach the control: it is in the topmost open
  // window (a modal window blocks those below it).
  bool Reachable(const CControlUI* control, std::string* found) const;
  Outcome InWindow(const std::vector<Word>& words, int lineNumber);
  Outcome CloseWindow(const std::vector<Word>& words);
  Outcome ClickOutside(const std::vector<Word>& words);
  Outcome ExpectWindowOpen(const std::vector<Word>& words, size_t first);
  Outcome Restart(const std::vector<Word>& words);
  Outcome ExpectMessageResult(const std::vector<Word>& words, size_t first);
  // The local update service.
  Outcome UpdateServer(const std::vector<Word>& words);
  Outcome UpdateReplyCommand(const std::vector<Word>& words);
  std::optional<std::string> AnswerUpdateRequest(const testing::ReceivedRequest& request);
  Outcome ExpectOpenedUrl(const std::vector<Word>& words, size_t first);
  Outcome ExpectUpdateRequests(const std::vector<Word>& words, size_t first);

  // Actions on controls.
  Outcome Click(const std::string& name);
  Outcome SelectOption(const std::string& name, bool select);
  Outcome SetSliderValue(const std::string& name, const std::string& value);
  Outcome SetEditText(const std::string& name, const std::string& text);
  Outcome SelectItem(const std::string& name, const std::string& index);
  Outcome Focus(const std::string& name, bool focus);

  // Devices and messages.
  Outcome Plug(const std::vector<Word>& words, bool plugged);
  Outcome Link(const std::vector<Word>& words);
  Outcome Fault(const std::vector<Word>& words);
  Outcome Notify(const std::vector<Word>& words);
  Outcome Poke(const std::vector<Word>& words);
  Outcome Battery(const std::vector<Word>& words);
  Outcome WriteFile(const std::vector<Word>& words);
  Outcome SendNamed(const std::vector<Word>& words, bool broadcast);
  Outcome CopyData(const std::vector<Word>& words);
  // "peer TITLE [block-copies=MS]": another program's window on the bus.
  Outcome StartPeer(const std::vector<Word>& words);
  // Data copies the peer reported so far.
  int PeerCopies();
  Outcome Message(const std::vector<Word>& words);
  Outcome TrayClick(const std::vector<Word>& w);
  Outcome MenuClick(const std::string& name);
  Outcome Screenshot(const std::string& file);

  // Expectations.
  Outcome ExpectMemory(const std::vector<Word>& words, size_t first);
  Outcome ExpectTraffic(const std::vector<Word>& words, size_t first);
  Outcome ExpectFile(const std::vector<Word>& words, size_t first);
  Outcome ExpectEffect(const std::vector<Word>& words, size_t first);
  Outcome ExpectStoredBlock(const std::vector<Word>& words, size_t first);
  Outcome ExpectCurrentProfile(const std::vector<Word>& words, size_t first);
  // The message box and the input hook (runner_input.cpp). -1: the box is
  // really shown.
  void AnswerMessages(int answer);
  Outcome MessageChoice(const std::vector<Word>& words);
  Outcome ExpectMessage(const std::vector<Word>& words, size_t first);
  Outcome Activate(const std::string& name);
  Outcome RecordKey(const std::vector<Word>& words);
  Outcome RecordMouse(const std::vector<Word>& words);
  Outcome ExpectHook(const std::vector<Word>& words, size_t first);
  Outcome ExpectMacroEvents(const std::vector<Word>& words, size_t first);
  Outcome ExpectMacroDelay(const std::vector<Word>& words, size_t first);
  Outcome Exec(const std::vector<Word>& words);
  // The file of macro N of a product ("PRODUCT:N"); nothing, with the
  // problem, when there is none.
  std::optional<std::string> MacroFileOf(const std::string& spec, std::string& problem);
  // The mouse device object of a product, or nullptr.
  CVantiroMouseDevice* MouseOf(const std::string& productWord);
  // The device object of an emulated product, or nullptr.
  CVantiroUSBDevice* DeviceOf(int product) const;

  // "NAME" or "NAME[N]" (the N-th control of that name, from 0).
  CControlUI* Find(const std::string& name, std::string* found) const;
  // A product index from its number or its kind word; -1 when unknown.
  int Product(const std::string& word) const;
  // Lets the window handle what the last step queued.
  void Settle();
  void RunLoopFor(int ms);

  Script script_;
  ScriptSetup setup_;
  // The next line to run; shared by the main loop and the loops of modal
  // windows.
  size_t cursor_ = 0;
  // The script's lines are being run (a modal window outside of them is
  // closed at once).
  bool running_ = false;
  std::vector<Frame> frames_;
  bool failed_ = false;
  // Event loops of "wait" and "wait-until", ended at once on a failure.
  std::vector<QEventLoop*> loops_;
  std::unique_ptr<WindowShowWatch> showWatch_;
  // Set by "in WINDOW": controls are looked up there only.
  QPointer<WindowImplBase> scope_;
  bool scoped_ = false;
  // What the message boxes returned to their callers, in order.
  std::vector<int> messageResults_;
  // The addresses the program asked to open (nothing is opened).
  std::vector<std::string> openedUrls_;
  // The local update service ("update-server") and its scripted replies by
  // update-model row.
  std::unique_ptr<testing::LocalServer> updateServer_;
  std::unique_ptr<testing::RefusingPort> refusingPort_;
  mutable std::mutex repliesMutex_;
  std::map<size_t, UpdateReply> updateReplies_;
  std::unique_ptr<CFontTable> fonts_;
  std::unique_ptr<CNamedMessageBus> bus_;
  std::shared_ptr<emu::Emulator> emulator_;
  std::unique_ptr<CMainWnd> window_;
  // Started by "heartbeat"; null until then.
  std::unique_ptr<scenario::UiHeartbeat> heartbeat_;
  uint64_t mark_ = 0;
  bool markSet_ = false;
  // The program started by "peer" (ririr_message_peer) and what it printed.
  std::unique_ptr<QProcess> peer_;
  std::string peerOutput_;
  // Started by "stopwatch"; empty until then.
  std::optional<std::chrono::steady_clock::time_point> stopwatch_;
  // Focus notifications seen, for Focus().
  std::vector<std::pair<const CControlUI*, std::string>> notes_;
  // The texts of the message boxes shown so far (translated).
  std::vector<std::string> messages_;
};

}  // namespace ririr::scenario
