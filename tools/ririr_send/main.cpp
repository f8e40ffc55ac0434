// ririr-send: sends the program's named messages and data copies from the
// command line, so that scripts and other programs can send game events,
// light-control requests or updater status over the session bus.
#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/file_paths.h"
#include "platform/qt/named_messages.h"
#include "platform/qt/thread_sanitizer_defaults.h"

RIRIR_QT_THREAD_SANITIZER_DEFAULTS()

namespace {

// These values are the exit statuses listed in the usage text.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoBus = 3;
constexpr int kExitNoWindow = 4;
constexpr int kExitTimeout = 5;

constexpr const char* kUsage =
    "usage:\n"
    "  ririr-send broadcast NAME [WPARAM [LPARAM]]\n"
    "      post NAME to every window of the program's processes\n"
    "  ririr-send post TITLE NAME [WPARAM [LPARAM]]\n"
    "      post NAME to the window titled TITLE\n"
    "  ririr-send send TITLE NAME [WPARAM [LPARAM]] [--timeout MS]\n"
    "      send NAME to the window titled TITLE and print its result\n"
    "  ririr-send copy TITLE KIND (DATA | --hex HEX | --file PATH) [--timeout MS] [--from TITLE]\n"
    "      hand bytes of the given kind to the window titled TITLE and print its result\n"
    "\n"
    "Numbers are decimal or 0x-prefixed hexadecimal; LPARAM and the result are\n"
    "signed. The default time-out is 1500 ms.\n"
    "Exit status: 0 done, 1 failed, 2 usage, 3 no session bus, 4 no such window,\n"
    "5 time-out.\n";

// Prints the optional problem and the usage to stderr, and returns the usage status so callers can
// return it straight away.
int Usage(const char* problem) {
  if (problem != nullptr) std::fprintf(stderr, "ririr-send: %s\n", problem);
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

int Fail(int code, const std::string& reason) {
  std::fprintf(stderr, "ririr-send: %s\n", reason.c_str());
  return code;
}

// Base 0 takes decimal, 0x hexadecimal and also octal with a leading 0, so "010" is 8. A "-" is
// refused first because strtoull would accept and negate it. The copy gives strtoull a terminated
// string, and *end == '\0' requires the whole text to be a number; overflow sets ERANGE.
bool ParseUnsigned(std::string_view text, uint64_t& out) {
  if (text.empty() || text[0] == '-') return false;
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  out = std::strtoull(copy.c_str(), &end, 0);
  return errno == 0 && end != nullptr && *end == '\0';
}

// Same rules as ParseUnsigned, but a sign is allowed and the range is that of a 64-bit signed
// value.
bool ParseSigned(std::string_view text, int64_t& out) {
  if (text.empty()) return false;
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(copy.c_str(), &end, 0);
  return errno == 0 && end != nullptr && *end == '\0';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Expects unbroken digit pairs with no blanks or 0x: "0aff" gives {0x0a, 0xff}. An odd length
// fails, and empty text gives no bytes and true.
bool ParseHex(std::string_view text, std::vector<uint8_t>& out) {
  if (text.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexDigit(text[i]);
    const int lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return true;
}

// " (NAME: TEXT)" with the bus's own error, so that the reason the receiver
// gave is not lost; empty when the failure was no error reply.
std::string BusErrorDetail(const ririr::BusError& error) {
  if (error.name.empty()) return {};
  return " (" + error.name + (error.message.empty() ? "" : ": " + error.message) + ")";
}

// Only a handled result prints anything to stdout, its signed value; every other status prints a
// reason to stderr and returns its exit status.
int ResultExit(const ririr::MessageResult& result, const ririr::BusError& error, std::string_view title,
               std::string_view name) {
  using ririr::MessageStatus;
  const std::string detail = BusErrorDetail(error);
  switch (result.status) {
    case MessageStatus::kHandled:
      std::printf("%lld\n", static_cast<long long>(result.value));
      return kExitOk;
    case MessageStatus::kNoBus: return Fail(kExitNoBus, "no session bus" + detail);
    case MessageStatus::kNoWindow:
      return Fail(kExitNoWindow, "no such window: \"" + std::string(title) + "\"" + detail);
    case MessageStatus::kTimeout: return Fail(kExitTimeout, "time-out: the window did not answer" + detail);
    case MessageStatus::kUnknownMessage:
      return Fail(kExitFailed, "the window \"" + std::string(title) + "\" does not take the message \"" +
                                   std::string(name) + "\" from other programs" + detail);
    case MessageStatus::kTooLarge:
      // Here the bus error detail is left out of the reason.
      return Fail(kExitFailed, "the " + std::string(name) + " is more than a data copy can carry (at most " +
                                   std::to_string(ririr::kMaxBusCopyBytes) + " bytes)");
    default:
      // Uses the bus error detail when there is one, else the status's name in parentheses.
      return Fail(kExitFailed, "the message bus refused \"" + std::string(name) + "\"" +
                                   (detail.empty() ? " (" + std::string(ririr::MessageStatusName(result.status)) + ")"
                                                   : detail));
  }
}

struct Options {
  std::vector<std::string> positional;
  // This default applies to send as well as to copy.
  int timeoutMs = ririr::kDefaultCopyTimeoutMs;
  std::string hex;
  std::string file;
  std::string from;
  bool hasHex = false;
  bool hasFile = false;
};

// Splits the arguments after the command into positional ones and options.
bool ParseOptions(int argc, char** argv, Options& options, std::string& problem) {
  // Starts after the program name and the command, so options may appear anywhere after it. A
  // later --timeout overrides an earlier one, and "--" makes every later argument positional, even
  // one that starts with "--". Any other argument, including an unrecognised one that starts with
  // "--", becomes positional.
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument as the value even when it looks like an option.
    const auto needValue = [&](std::string& into) {
      if (i + 1 >= argc) {
        problem = std::string(arg) + " needs a value";
        return false;
      }
      into = argv[++i];
      return true;
    };
    if (arg == "--timeout") {
      std::string value;
      int64_t ms = 0;
      if (!needValue(value)) return false;
      // Accepts 0 to 3600000 ms (one hour), so the cast to int below cannot overflow.
      if (!ParseSigned(value, ms) || ms < 0 || ms > 3600000) {
        problem = "bad time-out: " + value;
        return false;
      }
      options.timeoutMs = static_cast<int>(ms);
    } else if (arg == "--hex") {
      if (!needValue(options.hex)) return false;
      options.hasHex = true;
    } else if (arg == "--file") {
      if (!needValue(options.file)) return false;
      options.hasFile = true;
    } else if (arg == "--from") {
      if (!needValue(options.from)) return false;
    } else if (arg == "--") {
      for (++i; i < argc; ++i) options.positional.emplace_back(argv[i]);
    } else {
      options.positional.emplace_back(arg);
    }
  }
  return true;
}

// wParam and lParam from positional arguments `first` and `first + 1`.
bool ParseParams(const Options& options, size_t first, uintptr_t& wParam, intptr_t& lParam, std::string& problem) {
  // Parameters left out stay 0.
  uint64_t w = 0;
  int64_t l = 0;
  if (options.positional.size() > first && !ParseUnsigned(options.positional[first], w)) {
    problem = "bad WPARAM: " + options.positional[first];
    return false;
  }
  if (options.positional.size() > first + 1 && !ParseSigned(options.positional[first + 1], l)) {
    problem = "bad LPARAM: " + options.positional[first + 1];
    return false;
  }
  wParam = static_cast<uintptr_t>(w);
  lParam = static_cast<intptr_t>(l);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(nullptr);
  const std::string_view command = argv[1];
  if (command == "-h" || command == "--help" || command == "help") {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  Options options;
  std::string problem;
  if (!ParseOptions(argc, argv, options, problem)) return Usage(problem.c_str());
  const auto& args = options.positional;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;

  // Check everything before touching the bus, so that a usage error is
  // reported as one whether or not a bus exists.
  if (command == "broadcast") {
    // args holds NAME, then the optional WPARAM and LPARAM, so they start at index 1.
    if (args.empty() || args.size() > 3) return Usage("broadcast takes NAME [WPARAM [LPARAM]]");
    if (!ParseParams(options, 1, wParam, lParam, problem)) return Usage(problem.c_str());
  } else if (command == "post" || command == "send") {
    if (args.size() < 2 || args.size() > 4) return Usage("post and send take TITLE NAME [WPARAM [LPARAM]]");
    if (!ParseParams(options, 2, wParam, lParam, problem)) return Usage(problem.c_str());
  } else if (command == "copy") {
    // DATA is the third positional argument. Exactly one of DATA, --hex and --file may be given:
    // "copy W 5 --hex 0a" counts 1, and adding a DATA word makes it 2 and fails.
    const size_t dataSources = (args.size() == 3 ? 1 : 0) + (options.hasHex ? 1 : 0) + (options.hasFile ? 1 : 0);
    if (args.size() < 2 || args.size() > 3 || dataSources != 1) {
      return Usage("copy takes TITLE KIND and one of DATA, --hex HEX, --file PATH");
    }
  } else {
    return Usage(("unknown command: " + std::string(command)).c_str());
  }

  std::vector<uint8_t> data;
  uint64_t kind = 0;
  if (command == "copy") {
    // KIND is checked here, still before any bus connection.
    if (!ParseUnsigned(args[1], kind)) return Usage(("bad KIND: " + args[1]).c_str());
    if (options.hasHex) {
      if (!ParseHex(options.hex, data)) return Usage(("bad HEX: " + options.hex).c_str());
    } else if (options.hasFile) {
      QFile file;
      if (!ririr::OpenFile(options.file, QIODevice::ReadOnly, file)) return Fail(kExitFailed, "cannot read " + options.file);
      // One byte more than the limit tells a file that is too large, without
      // reading all of it (it may be a pipe that never ends).
      const QByteArray bytes = file.read(static_cast<qint64>(ririr::kMaxBusCopyBytes) + 1);
      // A file of exactly the limit passes, because only the extra byte shows it is too large.
      if (static_cast<size_t>(bytes.size()) > ririr::kMaxBusCopyBytes) {
        return Fail(kExitFailed, options.file + " holds more than a data copy can carry (at most " +
                                     std::to_string(ririr::kMaxBusCopyBytes) + " bytes)");
      }
      data.assign(bytes.begin(), bytes.end());
    } else {
      // DATA's bytes are sent as given, with no escapes.
      data.assign(args[2].begin(), args[2].end());
    }
  }

  // Created only after every check, so usage errors never need the application or the bus.
  QCoreApplication app(argc, argv);
  ririr::CNamedMessageBus bus;
  if (!bus.IsConnected()) return Fail(kExitNoBus, "no session bus");

  if (command == "broadcast") {
    if (!bus.Broadcast(args[0], wParam, lParam)) return Fail(kExitFailed, "the bus refused the broadcast");
    // Flushes so the queued message leaves before the process exits.
    bus.Flush();
    return kExitOk;
  }
  if (command == "post") {
    if (!bus.PostToWindow(args[0], args[1], wParam, lParam)) {
      // A refused post is reported as a missing window, exit status 4.
      return Fail(kExitNoWindow, "no such window: \"" + args[0] + "\"");
    }
    bus.Flush();
    return kExitOk;
  }
  ririr::BusError error;
  if (command == "send") {
    const auto result = bus.SendToWindow(args[0], args[1], wParam, lParam, options.timeoutMs, &error);
    return ResultExit(result, error, args[0], args[1]);
  }
  // Only copy reaches here. --from is passed as given and is empty when the option was left out.
  const auto result =
      bus.CopyDataToWindow(args[0], static_cast<uintptr_t>(kind), data, options.timeoutMs, options.from, &error);
  // The description stands in for the message name in ResultExit's reasons.
  return ResultExit(result, error, args[0], "data copy of kind " + std::to_string(kind));
}
