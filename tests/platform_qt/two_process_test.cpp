// Named messages between real processes on a private session bus: the
// program's side is played by ririr_message_peer, the other program's by
// ririr-send or by this test process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/folders.h"
#include "platform/qt/copy_data_sender.h"
#include "platform/qt/named_messages.h"
#include "support/temp_folder.h"
#include "support/wait_until.h"

namespace ririr {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr int kStartLimitMs = 10000;  // generous: only catches a hang

bool HaveSessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address != nullptr && *address != '\0';
}

QString BinaryPath(const char* name) { return QString::fromStdString(ExecutableFolder() + name); }

// A running ririr_message_peer and the lines it has printed. Started with
// posix_spawn from this file rather than through QProcess: ThreadSanitizer
// ignores what the uninstrumented Qt does, and a fork made inside it leaves
// the checker blind to this thread's later locks, so a test that hands data
// to a worker after starting a peer would see races that do not exist.
class Peer {
 public:
  explicit Peer(const std::vector<std::string>& arguments) {
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return;
    const std::string program = ExecutableFolder() + "ririr_message_peer";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    toPeer_ = input[1];
    fromPeer_ = output[0];
  }
  ~Peer() {
    CloseInput();  // the peer ends when its input closes
    if (!WaitForEnd(3000)) Kill();
    if (fromPeer_ >= 0) ::close(fromPeer_);
  }

  // Ends a peer that is stuck in a handler.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    WaitForEnd(3000);
  }

  // Waits for the next line and returns it without its newline; empty when
  // none comes within the limit.
  std::string NextLine(int limitMs = kStartLimitMs) {
    const auto deadline = steady_clock::now() + milliseconds(limitMs);
    size_t end;
    while ((end = buffer_.find('\n')) == std::string::npos) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now()).count();
      if (left <= 0 || fromPeer_ < 0) return {};
      pollfd ready{fromPeer_, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[512];
      const ssize_t got = ::read(fromPeer_, chunk, sizeof chunk);
      if (got <= 0) return {};
      buffer_.append(chunk, static_cast<size_t>(got));
    }
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    // Without the spaces at either end, as the peer's lines are compared.
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
  }

 private:
  void CloseInput() {
    if (toPeer_ >= 0) ::close(toPeer_);
    toPeer_ = -1;
  }
  // True once the peer has ended (or never started).
  bool WaitForEnd(int limitMs) {
    if (pid_ <= 0) return true;
    const auto deadline = steady_clock::now() + milliseconds(limitMs);
    for (;;) {
      int status = 0;
      const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
      if (ended == pid_ || ended < 0) {
        pid_ = -1;
        return true;
      }
      if (steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(milliseconds(5));
    }
  }

  pid_t pid_ = -1;
  int toPeer_ = -1;
  int fromPeer_ = -1;
  std::string buffer_;
};

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
  milliseconds elapsed{0};
};

ToolRun RunSend(const QStringList& arguments, const QStringList& extraEnvironment = {}) {
  QProcess process;
  process.setProgram(BinaryPath("ririr-send"));
  process.setArguments(arguments);
  if (!extraEnvironment.isEmpty()) {
    QStringList environment = QProcess::systemEnvironment();
    environment << extraEnvironment;
    process.setEnvironment(environment);
  }
  const auto start = steady_clock::now();
  process.start();
  ToolRun run;
  if (!process.waitForFinished(kStartLimitMs)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.elapsed = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

class TwoProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveSessionBus()) GTEST_SKIP() << "needs a session bus (the test runs under dbus-run-session)";
  }
};

TEST_F(TwoProcesses, BroadcastFromAnotherProgramReachesThePeerWithItsParameters) {
  Peer peer({"--title", "Ririr ezudoror", "--names", "Ririr ezudoror,Game_Start"});
  ASSERT_EQ(peer.NextLine(), "ready registered");
  const ToolRun sent = RunSend({"broadcast", "Game_Start", "2", "-5"});
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  EXPECT_EQ(peer.NextLine(), "message Game_Start 2 -5");

  // The second start of the program wakes the first one the same way.
  CNamedMessageBus secondStart;
  ASSERT_TRUE(secondStart.Broadcast("Ririr ezudoror", 0, 1));
  secondStart.Flush();
  EXPECT_EQ(peer.NextLine(), "message Ririr ezudoror 0 1");
}

TEST_F(TwoProcesses, PostToATitleReachesOnlyThatWindow) {
  Peer first({"--title", "Ririr ezudoror", "--names", "Game_End,Marker"});
  Peer second({"--title", "Other window", "--names", "Game_End,Marker"});
  ASSERT_EQ(first.NextLine(), "ready registered");
  ASSERT_EQ(second.NextLine(), "ready registered");

  const ToolRun post = RunSend({"post", "Other window", "Game_End", "0x10", "3"});
  ASSERT_EQ(post.exitCode, 0) << post.err;
  EXPECT_EQ(second.NextLine(), "message Game_End 16 3");
  // Sent after the first post ended: the first window's next line shows
  // whether the earlier post went astray.
  ASSERT_EQ(RunSend({"post", "Ririr ezudoror", "Marker"}).exitCode, 0);
  EXPECT_EQ(first.NextLine(), "message Marker 0 0");

  const ToolRun nobody = RunSend({"post", "Nobody", "Game_End"});
  EXPECT_EQ(nobody.exitCode, 4);
  EXPECT_NE(nobody.err.find("no such window"), std::string::npos) << nobody.err;
}

TEST_F(TwoProcesses, DataCopyAndSendReturnTheWindowsResult) {
  Peer peer({"--title", "Ririr ezudororAUDIORECORD", "--names", "{7C21B04E-5D3A-4f8e-A61C-2B9E4D07AE19}"});
  ASSERT_EQ(peer.NextLine(), "ready registered");

  const ToolRun copy = RunSend({"copy", "Ririr ezudororAUDIORECORD", "10", "--hex", "0a000000ff", "--from", "Ririr ezudoror"});
  ASSERT_EQ(copy.exitCode, 0) << copy.err;
  EXPECT_EQ(copy.out, "5\n");
  EXPECT_EQ(peer.NextLine(), "copy 10 0a000000ff Ririr ezudoror");

  const ToolRun text = RunSend({"copy", "Ririr ezudororAUDIORECORD", "2", "hi"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, "2\n");
  EXPECT_EQ(peer.NextLine(), "copy 2 6869");

  const ToolRun send = RunSend({"send", "Ririr ezudororAUDIORECORD", "{7C21B04E-5D3A-4f8e-A61C-2B9E4D07AE19}", "6", "-9"});
  ASSERT_EQ(send.exitCode, 0) << send.err;
  EXPECT_EQ(send.out, "-3\n");
  EXPECT_EQ(peer.NextLine(), "message {7C21B04E-5D3A-4f8e-A61C-2B9E4D07AE19} 6 -9");
}

TEST_F(TwoProcesses, SendOfANameTheWindowDoesNotTakeSaysSo) {
  Peer peer({"--title", "Ririr ezudororAUDIORECORD", "--names", "{7C21B04E-5D3A-4f8e-A61C-2B9E4D07AE19}"});
  ASSERT_EQ(peer.NextLine(), "ready registered");

  const ToolRun send = RunSend({"send", "Ririr ezudororAUDIORECORD", "No_Such_Message", "1", "2"});
  EXPECT_EQ(send.exitCode, 1);
  // The line ends with the receiver's own error name and text.
  EXPECT_EQ(send.err,
            "ririr-send: the window \"Ririr ezudororAUDIORECORD\" does not take the message \"No_Such_Message\" "
            "from other programs (org.ririr.Ezudoror.Error.UnknownMessage: \"No_Such_Message\" is not a message "
            "here)\n");
}

TEST_F(TwoProcesses, DataCopyLargerThanTheBusCarriesIsRefusedBeforeSending) {
  Peer peer({"--title", "WorkTool"});
  ASSERT_EQ(peer.NextLine(), "ready registered");
  // A file of zeros just over 64 MiB, which no D-Bus message can hold (sparse:
  // it takes no room on disk).
  testing::TempFolder temp;
  const std::string big = temp.Path() + "big.bin";
  {
    QFile file(QString::fromStdString(big));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(64 * 1024 * 1024 + 1));
  }
  const ToolRun copy = RunSend({"copy", "WorkTool", "5", "--file", QString::fromStdString(big)});
  EXPECT_EQ(copy.exitCode, 1);
  EXPECT_EQ(copy.err, "ririr-send: " + big + " holds more than a data copy can carry (at most " +
                          std::to_string(kMaxBusCopyBytes) + " bytes)\n");

  // Nothing reached the window: the next line it prints is of the next copy.
  const ToolRun small = RunSend({"copy", "WorkTool", "5", "ok"});
  ASSERT_EQ(small.exitCode, 0) << small.err;
  EXPECT_EQ(peer.NextLine(), "copy 5 6f6b");
}

TEST_F(TwoProcesses, DataCopyToATitleNobodyOwnsFailsAtOnce) {
  const ToolRun copy = RunSend({"copy", "WorkTool", "5", "--hex", "00", "--timeout", "20000"});
  EXPECT_EQ(copy.exitCode, 4);
  EXPECT_NE(copy.err.find("no such window"), std::string::npos) << copy.err;
  EXPECT_LT(copy.elapsed, milliseconds(10000));
}

TEST_F(TwoProcesses, DataCopyToAWindowThatDoesNotAnswerEndsWithTheTimeOut) {
  Peer peer({"--title", "Stuck window", "--block-copies", "5000"});
  ASSERT_EQ(peer.NextLine(), "ready registered");

  // From this process.
  CNamedMessageBus bus;
  const uint8_t bytes[] = {1, 2, 3};
  const auto start = steady_clock::now();
  const MessageResult result = bus.CopyDataToWindow("Stuck window", 1, bytes, 300);
  const auto elapsed = steady_clock::now() - start;
  EXPECT_EQ(result.status, MessageStatus::kTimeout);
  EXPECT_GE(elapsed, milliseconds(250));
  EXPECT_LT(elapsed, milliseconds(3000));
  EXPECT_EQ(peer.NextLine(), "copy 1 010203");

  // From the tool, while the window is still stuck.
  const ToolRun copy = RunSend({"copy", "Stuck window", "1", "x", "--timeout", "300"});
  EXPECT_EQ(copy.exitCode, 5);
  EXPECT_NE(copy.err.find("time-out"), std::string::npos) << copy.err;
  peer.Kill();
}

TEST_F(TwoProcesses, CopiesToASlowWindowNeverHoldTheSenderAndOnlyTheNewestWaits) {
  Peer peer({"--title", "WorkTool", "--block-copies", "1000"});
  ASSERT_EQ(peer.NextLine(), "ready registered");
  CNamedMessageBus bus;
  CCopyDataSender sender(bus, 3000);
  sender.Submit("WorkTool", 5, {1}, "Ririr ezudoror", true);
  // The window took the first copy and holds it for a second.
  ASSERT_EQ(peer.NextLine(), "copy 5 01 Ririr ezudoror");
  for (uint8_t i = 2; i <= 5; ++i) sender.Submit("WorkTool", 5, {i}, "Ririr ezudoror", true);
  // Handed over without waiting: the first copy is still unanswered.
  CCopyDataSender::Counters counters = sender.GetCounters();
  EXPECT_EQ(counters.answered, 0U);
  EXPECT_EQ(counters.replaced, 3U);
  // Only the newest of the four went out after it.
  EXPECT_EQ(peer.NextLine(), "copy 5 05 Ririr ezudoror");
  ASSERT_TRUE(testing::WaitUntil([&] { return sender.GetCounters().answered == 2; }));
  EXPECT_EQ(peer.NextLine(300), "");
  // For a title nobody has, nothing goes out.
  sender.Submit("Nobody here", 5, {9}, "", true);
  EXPECT_TRUE(testing::WaitUntil([&] { return sender.GetCounters().skipped == 1; }));
  EXPECT_EQ(sender.GetCounters().failed, 0U);
}

TEST(RiririSend, ReportsUsageAndAMissingBusWithOneLine) {
  const ToolRun usage = RunSend({});
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_NE(usage.err.find("usage:"), std::string::npos);
  for (const QStringList& bad : {QStringList{"broadcast"}, QStringList{"post", "Title"},
                                 QStringList{"copy", "Title", "5"}, QStringList{"copy", "Title", "x", "data"},
                                 QStringList{"copy", "Title", "5", "--hex", "abc"},
                                 QStringList{"broadcast", "Name", "-1"}, QStringList{"frobnicate"}}) {
    EXPECT_EQ(RunSend(bad).exitCode, 2) << bad.join(QLatin1Char(' ')).toStdString();
  }
  const ToolRun noBus = RunSend({"broadcast", "Game_Start"}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/ririr"});
  EXPECT_EQ(noBus.exitCode, 3);
  EXPECT_EQ(noBus.err, "ririr-send: no session bus\n");
}

}  // namespace
}  // namespace ririr
