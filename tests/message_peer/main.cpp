// The other process of the named-message tests: owns one titled window and
// reports on standard output, one line each, what that window receives.
//
//   ririr_message_peer --title TITLE [--names N1,N2,...] [--block-copies MS]
//
// Lines: "ready REGISTRATION", "message NAME WPARAM LPARAM",
// "copy KIND HEX SENDER". A named message sent with a result answers
// wParam + lParam; a copy answers its byte count, after holding the UI thread
// for MS milliseconds with --block-copies. The process ends when its standard
// input closes.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/event.h"
#include "platform/qt/named_messages.h"
#include "platform/qt/thread_sanitizer_defaults.h"

RIRIR_QT_THREAD_SANITIZER_DEFAULTS()

namespace {

constexpr int kLongestLifeMs = 60000;  // ends a peer whose test has gone away

std::string Hex(const void* data, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return out;
}

void Say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  std::string title;
  int blockMs = 0;
  for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == QLatin1String("--title")) {
      title = args[i + 1].toStdString();
    } else if (args[i] == QLatin1String("--names")) {
      for (const QString& name : args[i + 1].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        ririr::RegisterNamedMessage(name.toStdString());
      }
    } else if (args[i] == QLatin1String("--block-copies")) {
      blockMs = args[i + 1].toInt();
    }
  }
  if (title.empty()) {
    std::fputs("usage: ririr_message_peer --title TITLE [--names N1,N2] [--block-copies MS]\n", stderr);
    return 2;
  }

  ririr::CNamedMessageBus bus;
  ririr::CMessageTarget window([blockMs](uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
    if (msg == ririr::kWmCopyData) {
      const auto* copy = reinterpret_cast<const ririr::CopyDataStruct*>(lParam);
      Say("copy " + std::to_string(copy->dwData) + " " + Hex(copy->lpData, copy->cbData) + " " +
          std::string(copy->senderTitle));
      if (blockMs > 0) {
        // A window that does not answer in time: the UI thread is held.
        ririr::CEvent never;
        never.Wait(blockMs);
      }
      return static_cast<intptr_t>(copy->cbData);
    }
    const std::string name = ririr::NamedMessageName(msg);
    if (name.empty()) return 0;
    Say("message " + name + " " + std::to_string(wParam) + " " + std::to_string(lParam));
    return static_cast<intptr_t>(wParam) + lParam;
  });

  const auto registration = bus.RegisterWindow(title, window);
  const char* state = registration == ririr::CNamedMessageBus::Registration::kRegistered  ? "registered"
                      : registration == ririr::CNamedMessageBus::Registration::kLocalOnly ? "local-only"
                                                                                           : "rejected";
  Say(std::string("ready ") + state);

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
    char buffer[256];
    if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
      input.setEnabled(false);
      QCoreApplication::quit();
    }
  });
  QTimer::singleShot(kLongestLifeMs, &app, &QCoreApplication::quit);
  return app.exec();
}
