// The script's lines and the program's modal windows: a click that opens the
// settings, about or message window does not hold the script up; the
// following lines run inside the window's own event loop until it is gone.
// Also the commands on those windows, the message box really shown, the
// local update service and the restart of the main window.
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "app/main_window.h"
#include "device/device_tables.h"
#include "emulator/emulator.h"
#include "local_server/local_server.h"
#include "net/update_service.h"
#include "platform/qt/window_messages.h"
#include "runner.h"
#include "ui/message_box.h"
#include "ui/ui_types.h"
#include "ui/window.h"
#include "ui/window_registry.h"

namespace ririr::scenario {
namespace {

// Lets scripts drive the program's modal windows without blocking. WindowShowWatch reports each
// shown top-level window, and OnWindowShown then schedules ContinueInside, which runs the script's
// next lines inside that window's own event loop through RunLines. Both loops share cursor_, so
// once the window closes the outer loop picks up at the next line not yet run. RunFrame keeps the
// running lines on frames_ so that a line which opened a window is marked taken over, with its
// outcome recorded there; ReportFailure prints only the first failure and makes the nested loops
// return. The rest are commands on sub-windows, the main window's restart, and a local update
// server whose replies the script sets per update-model row and the server thread reads under
// repliesMutex_.
int64_t MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// The value of `name` in a form body "a=1&b=2"; nothing when missing.
std::optional<std::string> FormValue(std::string_view body, std::string_view name) {
  // Scans the pairs left to right and returns the first whose name matches exactly: in
  // "app_key=k&version=12" version gives "12", while "versionX=1" never matches because the
  // character after the name must be '='. "version=" gives an empty string, and an empty body is
  // checked once as one empty pair.
  size_t at = 0;
  while (at <= body.size()) {
    size_t end = body.find('&', at);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view pair = body.substr(at, end - at);
    if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
      return std::string(pair.substr(name.size() + 1));
    }
    at = end + 1;
  }
  return std::nullopt;
}

// The program's version text of a version number: its digits joined by
// dots (11 gives "1.1").
std::string DottedVersion(int64_t number) {
  const std::string digits = std::to_string(number);
  std::string text;
  for (const char c : digits) {
    if (!text.empty()) text.push_back('.');
    text.push_back(c);
  }
  return text;
}

}  // namespace

// Only Show events on top-level windows of the program's window class are reported; returning
// false lets every event go on to the window as usual.
bool WindowShowWatch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show) {
    if (auto* window = qobject_cast<WindowImplBase*>(watched); window != nullptr && window->isWindow()) shown_(window);
  }
  return false;
}

// ------------------------------------------------------------------ lines and frames

void ScenarioRunner::RunLines(const QPointer<WindowImplBase>& window) {
  // With no window this is the runner's own top level and runs to the end of the script; with a
  // window it returns as soon as that window is gone, no longer modal or hidden, and leaves the
  // remaining lines to the loop outside.
  const bool inside = !window.isNull();
  const std::string className = inside ? window->GetWindowClassName() : std::string();
  while (!failed_) {
    if (inside && (window.isNull() || !window->IsModal() || !window->isVisible())) return;
    // A script that ends while a modal window is still open is a failure, reported against the
    // last line.
    if (cursor_ >= script_.lines.size()) {
      if (inside) {
        ReportFailure(script_.lines.back(),
                      Outcome::Fail("the script to close " + className + " before it ends", "it still open"));
      }
      return;
    }
    // cursor_ moves before the line runs, so a window opened by this line starts at the next line,
    // and the outer loop never runs a line twice.
    const size_t index = cursor_++;
    RunFrame(index, std::chrono::steady_clock::now(), [this, index] { return Execute(script_.lines[index]); });
  }
}

Outcome ScenarioRunner::RunFrame(size_t index, std::chrono::steady_clock::time_point started,
                                 const std::function<Outcome()>& body) {
  // The frame is pushed before the body runs, so a modal window opening inside it finds this line
  // on top of frames_.
  frames_.push_back({index, started, false, Outcome::Pass()});
  Outcome outcome = body();
  // The frame is copied before the pop because nested frames may have come and gone meanwhile, and
  // ContinueInside may have set takenOver and outcome on this entry.
  const Frame frame = frames_.back();
  frames_.pop_back();
  // A line a modal window took over was finished (and reported) there.
  if (frame.takenOver) return frame.outcome;
  if (!outcome.ok) ReportFailure(script_.lines[index], outcome);
  return outcome;
}

void ScenarioRunner::ReportFailure(const ScriptLine& line, const Outcome& outcome) {
  // Only the first failure is printed; failed_ also stops every RunLines loop at its next turn.
  if (failed_) return;
  failed_ = true;
  std::printf("%s:%d: expected %s, found %s\n", script_.path.c_str(), line.number, outcome.expected.c_str(),
              outcome.found.c_str());
  std::fflush(stdout);
  // Every nested loop ends, so that the runner gets back to its own.
  CloseAllSubWindows();
  // Closing the sub-windows ends their loops, and each loop in loops_ is told to quit, so every
  // nested call returns and the failed_ check stops further lines.
  for (QEventLoop* loop : loops_) loop->quit();
}

void ScenarioRunner::OnWindowShown(WindowImplBase* window) {
  // The main window and windows that are not modal never take over the script.
  if (window == window_.get() || !window->IsModal()) return;
  // The window's loop is about to run: the script goes on from there.
  QTimer::singleShot(0, window, [this, pointer = QPointer<WindowImplBase>(window)] { ContinueInside(pointer); });
}

void ScenarioRunner::ContinueInside(const QPointer<WindowImplBase>& window) {
  // This is the same test RunLines uses, so a window closed before its loop turned is skipped.
  if (window.isNull() || !window->IsModal() || !window->isVisible()) return;
  // After a failure, or once the run is over, the window is closed rather than left waiting.
  if (failed_ || !running_) {
    // Nobody is left to answer it.
    CloseAllSubWindows();
    return;
  }
  // The lines inside the window are not scoped by an "in" that opened it.
  const QPointer<WindowImplBase> scope = scope_;
  const bool scoped = scoped_;
  // The scope is cleared so the lines inside run unscoped, and restored after RunLines so an outer
  // "in" line finds it as it left it.
  scope_ = nullptr;
  scoped_ = false;
  // The line that was running when the window opened is done; a wait goes
  // on waiting in here for what is left of its time.
  if (!frames_.empty() && !frames_.back().takenOver) {
    const size_t slot = frames_.size() - 1;
    frames_[slot].takenOver = true;
    const Frame interrupted = frames_[slot];
    const ScriptLine& line = script_.lines[interrupted.index];
    Outcome outcome = Outcome::Pass();
    // Other lines end here as passed, but a wait keeps its deadline: "wait 1000" with 300 ms spent
    // waits the remaining 700 ms inside the window, and one already past its time waits 0.
    if (line.words[0].text == "wait" || line.words[0].text == "wait-until") {
      // This nested frame reuses the index and start time, so a further window opened during the
      // wait takes over this frame in turn.
      outcome = RunFrame(interrupted.index, interrupted.started, [this, &line, &interrupted] {
        const int64_t spent = MsSince(interrupted.started);
        if (line.words[0].text == "wait-until") return WaitUntil(line.words, spent);
        const std::optional<uint64_t> ms = ParseUnsigned(line.words[1].text);
        RunLoopFor(static_cast<int>(std::max<int64_t>(static_cast<int64_t>(ms.value_or(0)) - spent, 0)));
        return Outcome::Pass();
      });
    }
    // The outcome is written through the slot index because frames_ may have grown and moved
    // during the wait.
    frames_[slot].outcome = outcome;
  }
  RunLines(window);
  scope_ = scope;
  scoped_ = scoped;
}

// ------------------------------------------------------------------ windows

namespace {
// The skin frame is no modal window, but a pop-up that keeps the user's
// clicks to itself while it is open.
bool IsSubWindow(const WindowImplBase& window) {
  return window.IsModal() || NameEquals(window.GetWindowClassName(), "UISkinFrame");
}
}  // namespace

// Returns the visible sub-windows in the order AllWindows gives them; callers treat the last one
// as the one on top.
std::vector<WindowImplBase*> ScenarioRunner::OpenSubWindows() const {
  std::vector<WindowImplBase*> open;
  for (WindowImplBase* window : AllWindows()) {
    if (window != window_.get() && IsSubWindow(*window) && window->isVisible()) open.push_back(window);
  }
  return open;
}

WindowImplBase* ScenarioRunner::OpenWindowNamed(const std::string& className) const {
  // MainWnd names the main window even while sub-windows are open; any other name picks the latest
  // open sub-window of that class.
  if (NameEquals(className, "MainWnd")) return window_.get();
  const std::vector<WindowImplBase*> open = OpenSubWindows();
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (NameEquals((*it)->GetWindowClassName(), className)) return *it;
  }
  return nullptr;
}

// Hidden sub-windows are included here, unlike in OpenSubWindows.
void ScenarioRunner::CloseAllSubWindows() {
  std::vector<WindowImplBase*> modal;
  for (WindowImplBase* window : AllWindows()) {
    if (window != window_.get() && IsSubWindow(*window)) modal.push_back(window);
  }
  // The topmost first, as a user would.
  for (auto it = modal.rbegin(); it != modal.rend(); ++it) {
    // Closing one window can destroy another, so each one is checked alive before its Close.
    if (IsWindowAlive(*it)) (*it)->Close(0);
  }
}

// With no sub-window open every control counts as reachable; otherwise only those in the last open
// one are, since a modal window or pop-up keeps the clicks to itself.
bool ScenarioRunner::Reachable(const CControlUI* control, std::string* found) const {
  const std::vector<WindowImplBase*> open = OpenSubWindows();
  if (open.empty()) return true;
  const QWidget* owner = control->window();
  if (owner == open.back()) return true;
  if (found != nullptr) {
    const auto* window = qobject_cast<const WindowImplBase*>(owner);
    *found = "it in " + (window != nullptr ? window->GetWindowClassName() : std::string("another window")) +
             " behind the open " + open.back()->GetWindowClassName();
  }
  return false;
}

// Runs the rest of the line as a command, with scope_ set to the named window and the same line
// number for failures; an "in" right after the window name is refused.
Outcome ScenarioRunner::InWindow(const std::vector<Word>& w, int lineNumber) {
  static const char* kUsage = "in SetWnd|AboutWnd|MsgWnd|MainWnd COMMAND ...";
  if (w.size() < 3 || w[2].text == "in") return Usage(kUsage, w);
  WindowImplBase* window = OpenWindowNamed(w[1].text);
  if (window == nullptr) return Outcome::Fail("an open window " + w[1].text, "none");
  ScriptLine inner;
  inner.number = lineNumber;
  inner.words.assign(w.begin() + 2, w.end());
  const QPointer<WindowImplBase> scope = scope_;
  const bool scoped = scoped_;
  scope_ = window;
  scoped_ = true;
  Outcome outcome = Execute(inner);
  // The previous scope is restored whatever the command returns, failures included.
  scope_ = scope;
  scoped_ = scoped;
  return outcome;
}

Outcome ScenarioRunner::CloseWindow(const std::vector<Word>& w) {
  // Without a name the last open sub-window is closed; the name MainWnd resolves to the main
  // window and fails here.
  if (w.size() > 2) return Usage("close-window [SetWnd|AboutWnd|MsgWnd]", w);
  const std::vector<WindowImplBase*> open = OpenSubWindows();
  WindowImplBase* window = w.size() == 2 ? OpenWindowNamed(w[1].text) : (open.empty() ? nullptr : open.back());
  if (window == nullptr || window == window_.get()) {
    return Outcome::Fail("an open sub-window" + (w.size() == 2 ? " " + w[1].text : std::string()), "none");
  }
  // As the window manager's close button asks: the window decides.
  SendMessage(window->GetHandle(), kWmClose, 0, 0);
  Settle();
  return Outcome::Pass();
}

Outcome ScenarioRunner::ClickOutside(const std::vector<Word>& w) {
  if (w.size() != 1) return Usage("click-outside", w);
  const std::vector<WindowImplBase*> open = OpenSubWindows();
  // Only a pop-up on top qualifies; a modal dialog there fails with its class name.
  if (open.empty() || !open.back()->windowFlags().testFlag(Qt::Popup)) {
    return Outcome::Fail("an open pop-up window", open.empty() ? "none" : open.back()->GetWindowClassName());
  }
  // A press beside the pop-up, which Qt hands to the pop-up while it is open.
  WindowImplBase* popup = open.back();
  // The point (-20, -20) in the pop-up's own coordinates lies above and to the left of it, so the
  // press lands outside its area.
  const QPointF beside(-20, -20);
  QMouseEvent press(QEvent::MouseButtonPress, beside, popup->mapToGlobal(beside), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(popup, &press);
  Settle();
  return Outcome::Pass();
}

Outcome ScenarioRunner::ExpectWindowOpen(const std::vector<Word>& w, size_t first) {
  const size_t n = w.size() - first;
  const std::optional<bool> want = n == 3 ? ParseBool(w[first + 2].text) : std::nullopt;
  if (!want) return Usage("expect window-open SetWnd|AboutWnd|MsgWnd true|false", w);
  const std::string& name = w[first + 1].text;
  // MainWnd always counts as closed here because it is not a sub-window.
  const bool open = !NameEquals(name, "MainWnd") && OpenWindowNamed(name) != nullptr;
  if (open != *want) {
    return Outcome::Fail(name + (*want ? " open" : " closed"), open ? "it open" : "it closed");
  }
  return Outcome::Pass();
}

Outcome ScenarioRunner::Restart(const std::vector<Word>& w) {
  if (w.size() != 1) return Usage("restart", w);
  const std::vector<WindowImplBase*> open = OpenSubWindows();
  // A restart is refused while any sub-window is open, and the failure names the one on top.
  if (!open.empty()) return Outcome::Fail("no sub-window open at a restart", open.back()->GetWindowClassName() + " open");
  // As the program ends and starts again: the main window goes with its
  // workers; the private folders (user data, configuration) and the
  // products stay.
  window_->PaintManager().SetNotifyObserver({});
  window_->Shutdown();
  window_.reset();
  notes_.clear();
  Settle();
  std::string error;
  if (!BuildMainWindow(error)) {
    // Nothing more can run without a window.
    cursor_ = script_.lines.size();
    return Outcome::Fail("the main window built again", error);
  }
  return Outcome::Pass();
}

// ------------------------------------------------------------------ the message box

Outcome ScenarioRunner::ExpectMessageResult(const std::vector<Word>& w, size_t first) {
  // Compares the last recorded result, which AnswerMessages stores as 1 or 0, so only an N of 0 or
  // 1 can pass.
  const std::optional<uint64_t> want = w.size() - first == 2 ? ParseUnsigned(w[first + 1].text) : std::nullopt;
  if (!want) return Usage("expect message-result N", w);
  if (messageResults_.empty()) return Outcome::Fail("a message box's result " + w[first + 1].text, "no box asked");
  if (static_cast<uint64_t>(messageResults_.back()) != *want) {
    return Outcome::Fail("message-result " + w[first + 1].text, std::to_string(messageResults_.back()));
  }
  return Outcome::Pass();
}

// ------------------------------------------------------------------ the update service

namespace {

// The update-model row of a product kind or of the program; -1 for none.
int UpdateRowOf(const std::string& kind2) {
  // The first row whose kind2 equals the label wins.
  const auto& table = UpdateModels();
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].kind2 == kind2) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

Outcome ScenarioRunner::UpdateServer(const std::vector<Word>& w) {
  static const char* kUsage = "update-server [refused|none]";
  // With no argument a local server is made once and reused; "refused" points the address at a
  // port from RefusingPort, where a port of 0 counts as none; "none" removes the variable.
  const std::string mode = w.size() == 2 ? w[1].text : std::string();
  if (w.size() > 2 || (w.size() == 2 && mode != "refused" && mode != "none")) return Usage(kUsage, w);
  // The program reads the address each time the settings window opens.
  if (mode == "none") {
    unsetenv(kUpdateUrlVariable);
    return Outcome::Pass();
  }
  if (mode == "refused") {
    if (!refusingPort_) refusingPort_ = std::make_unique<testing::RefusingPort>();
    if (refusingPort_->Port() == 0) return Outcome::Fail("a closed port on 127.0.0.1", "none");
    setenv(kUpdateUrlVariable, ("http://127.0.0.1:" + std::to_string(refusingPort_->Port())).c_str(), 1);
    return Outcome::Pass();
  }
  // The handler runs on the server's thread and reaches this runner only through
  // AnswerUpdateRequest.
  if (!updateServer_) {
    updateServer_ = std::make_unique<testing::LocalServer>(
        [this](const testing::ReceivedRequest& request) { return AnswerUpdateRequest(request); });
  }
  if (!updateServer_->Ok()) return Outcome::Fail("a server on 127.0.0.1", "none listening");
  setenv(kUpdateUrlVariable, updateServer_->BaseUrl().c_str(), 1);
  return Outcome::Pass();
}

// Sets the reply for the update row of a product's kind or of the program; later requests for that
// row get it until it is set again.
Outcome ScenarioRunner::UpdateReplyCommand(const std::vector<Word>& w) {
  static const char* kUsage = "update-reply PRODUCT|app newer|same|malformed|too-large|silent|drop|\"json\"";
  if (w.size() != 3) return Usage(kUsage, w);
  int row = -1;
  if (w[1].text == "app") {
    row = UpdateRowOf("AP");
  } else {
    const int product = Product(w[1].text);
    if (product < 0) return Outcome::Fail("an emulated product", Quote(w[1].text));
    // Mouse, keyboard and mouse pad each map to their row; the headset leaves row at -1 and fails
    // below.
    switch (emulator_->KindOf(product)) {
      case emu::ProductKind::Mouse: row = UpdateRowOf("MS"); break;
      case emu::ProductKind::Keyboard: row = UpdateRowOf("KB"); break;
      case emu::ProductKind::MousePad: row = UpdateRowOf("T48"); break;
      case emu::ProductKind::Headset: break;
    }
    if (row < 0) return Outcome::Fail("a product with an update row", "the headset, which has none");
  }
  UpdateReply reply;
  const std::string& kind = w[2].text;
  // A quoted word is always a raw body, so a quoted "newer" is sent as that text and not as the
  // newer reply.
  if (w[2].quoted) {
    reply.kind = UpdateReply::Kind::kRaw;
    reply.body = kind;
  } else if (kind == "newer") {
    reply.kind = UpdateReply::Kind::kNewer;
  } else if (kind == "same") {
    reply.kind = UpdateReply::Kind::kSame;
  } else if (kind == "malformed") {
    reply.kind = UpdateReply::Kind::kMalformed;
  } else if (kind == "too-large") {
    reply.kind = UpdateReply::Kind::kTooLarge;
  } else if (kind == "silent") {
    reply.kind = UpdateReply::Kind::kSilent;
  } else if (kind == "drop") {
    reply.kind = UpdateReply::Kind::kDrop;
  } else {
    return Usage(kUsage, w);
  }
  // The lock keeps the server thread from reading updateReplies_ while it is written.
  std::lock_guard lock(repliesMutex_);
  updateReplies_[static_cast<size_t>(row)] = reply;
  return Outcome::Pass();
}

// On the server's thread: only the replies (under their lock) and the
// constant tables are used.
std::optional<std::string> ScenarioRunner::AnswerUpdateRequest(const testing::ReceivedRequest& request) {
  std::string_view body = request.body;
  // The body is cut at its first NUL byte, so anything after it is ignored when reading the form.
  if (const size_t zero = body.find('\0'); zero != std::string_view::npos) body = body.substr(0, zero);
  const std::optional<std::string> key = FormValue(body, "app_key");
  const std::optional<std::string> versionText = FormValue(body, "version");
  const auto& table = UpdateModels();
  size_t row = table.size();
  // Each row's key is computed from a copy with its version set to 1; the loop does not stop at a
  // match, so the last matching row wins.
  for (size_t i = 0; key && i < table.size(); ++i) {
    UpdateModelEntry probe = table[i];
    probe.version = 1;  // a row with a version has its real key
    if (UpdateAppKey(probe) == *key) row = i;
  }
  // An unknown key or a missing version gives 404.
  if (row == table.size() || !versionText) return testing::LocalServer::Response(404, "unknown app_key");
  const bool hexadecimal = IsHexadecimalRow(table[row]);
  int64_t version = 0;
  // Hexadecimal rows read the version in base 16, so "00a3" gives 163; trailing characters or a
  // failed parse give 400.
  const auto [end, error] =
      std::from_chars(versionText->data(), versionText->data() + versionText->size(), version, hexadecimal ? 16 : 10);
  if (error != std::errc() || end != versionText->data() + versionText->size()) {
    return testing::LocalServer::Response(400, "bad version");
  }
  UpdateReply reply;
  {
    std::lock_guard lock(repliesMutex_);
    // A row the script never set keeps a default-built reply.
    if (const auto it = updateReplies_.find(row); it != updateReplies_.end()) reply = it->second;
  }
  switch (reply.kind) {
    // Silent returns nothing and drop returns an empty string; each differs from every response
    // built below.
    case UpdateReply::Kind::kSilent: return std::nullopt;
    case UpdateReply::Kind::kDrop: return std::string();
    case UpdateReply::Kind::kRaw: return testing::LocalServer::Response(200, reply.body);
    case UpdateReply::Kind::kMalformed:
      return testing::LocalServer::Response(200, "<html><body>Service unavailable</body></html>");
    case UpdateReply::Kind::kTooLarge:
      // An answer that would offer a newer version, were it not longer than
      // the program reads.
      return testing::LocalServer::Response(
          200, "{\"version\": \"ffff\", \"name\": \"X\", \"pad\": \"" + std::string(kUpdateReplyCapacity, 'x') + "\"}");
    case UpdateReply::Kind::kNewer:
    case UpdateReply::Kind::kSame: break;
  }
  // Newer offers one above the asked version, and same offers it back: a hexadecimal 00a3 asked
  // with newer offers 00a4, named "V00a4", and a decimal 11 offers 12, named "1.2".
  const int64_t offered = version + (reply.kind == UpdateReply::Kind::kNewer ? 1 : 0);
  char number[32];
  std::snprintf(number, sizeof number, hexadecimal ? "%04llx" : "%lld", static_cast<long long>(offered));
  const std::string name = hexadecimal ? "V" + std::string(number) : DottedVersion(offered);
  const std::string& label = table[row].kind2;
  const std::string path = "https://downloads.example.com/ririr/" + label + "/" + number + ".exe";
  // device_id is the row's place counted from 1.
  const std::string json = "{\"name\": \"" + label + "\", \"version\": \"" + number + "\", \"version_name\": \"" +
                           name + "\", \"path\": \"" + path + "\", \"device_id\": " + std::to_string(row + 1) + "}";
  return testing::LocalServer::Response(200, json);
}

Outcome ScenarioRunner::ExpectUpdateRequests(const std::vector<Word>& w, size_t first) {
  const std::optional<uint64_t> want = w.size() - first == 2 ? ParseUnsigned(w[first + 1].text) : std::nullopt;
  if (!want) return Usage("expect update-requests N", w);
  // The count is 0 when no server was ever made, as when only "refused" or "none" was used.
  const size_t actual = updateServer_ ? updateServer_->Requests().size() : 0;
  if (actual != *want) return Outcome::Fail(w[first + 1].text + " update requests", std::to_string(actual));
  return Outcome::Pass();
}

Outcome ScenarioRunner::ExpectOpenedUrl(const std::vector<Word>& w, size_t first) {
  const size_t n = w.size() - first;
  // Serves "expect opened-urls N", a count of all addresses opened, and "expect opened-url URL",
  // which compares only the last one.
  if (w[first].text == "opened-urls") {
    const std::optional<uint64_t> want = n == 2 ? ParseUnsigned(w[first + 1].text) : std::nullopt;
    if (!want) return Usage("expect opened-urls N", w);
    if (openedUrls_.size() != *want) {
      return Outcome::Fail(w[first + 1].text + " addresses opened", std::to_string(openedUrls_.size()));
    }
    return Outcome::Pass();
  }
  if (n != 2) return Usage("expect opened-url \"url\"", w);
  if (openedUrls_.empty()) return Outcome::Fail(Quote(w[first + 1].text) + " opened", "no address opened");
  if (openedUrls_.back() != w[first + 1].text) return Outcome::Fail(Quote(w[first + 1].text), Quote(openedUrls_.back()));
  return Outcome::Pass();
}

}  // namespace ririr::scenario
