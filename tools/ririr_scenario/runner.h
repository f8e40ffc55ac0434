// Runs one scenario script against the real main window: emulated products
// as the HID back end, the program's skin, control classes and named
// messages, then the script's commands one after another.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
namespace emu {
class Emulator;
}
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
  void Stop();
  Outcome Execute(const ScriptLine& line);
  Outcome Expect(const std::vector<Word>& words, size_t first);
  Outcome WaitUntil(const std::vector<Word>& words);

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
  // The message box and the input hook (runner_input.cpp).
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
