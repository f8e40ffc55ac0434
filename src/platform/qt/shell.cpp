/*
 * Hands URLs and existing paths to an opener program, and starts programs detached from this
 * process. The opener is xdg-open unless SetOpenCommandForTesting has stored another command. The
 * override is read and written under one mutex, so a test may swap it from any thread. OpenUrl and
 * OpenPath check their input and then go through StartDetachedProgram, which resolves a bare name
 * on PATH and logs why a start failed.
 */
#include "platform/qt/shell.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <mutex>

#include "platform/debug_log.h"
#include "platform/qt/file_paths.h"

namespace ririr {
namespace {

std::mutex& OpenerMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& OpenerOverride() {
  static std::string command;
  return command;
}

std::string Opener() {
  std::lock_guard lock(OpenerMutex());
  return OpenerOverride().empty() ? std::string("xdg-open") : OpenerOverride();
}

QString ToQt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

void SetOpenCommandForTesting(std::string command) {
  std::lock_guard lock(OpenerMutex());
  OpenerOverride() = std::move(command);
}

bool StartDetachedProgram(std::string_view program, const std::vector<std::string>& arguments) {
  if (program.empty()) return false;
  QString executable = ToQt(program);
  // A name with a slash is used as given, whether relative or absolute. Only a bare name is
  // searched on PATH, and an empty search result means it was not found.
  if (!executable.contains(QLatin1Char('/'))) {
    executable = QStandardPaths::findExecutable(executable);
    if (executable.isEmpty()) {
      DebugLogF("shell: %.*s is not installed", static_cast<int>(program.size()), program.data());
      return false;
    }
  }
  QStringList list;
  for (const auto& argument : arguments) list << ToQt(argument);
  if (!QProcess::startDetached(executable, list)) {
    DebugLogF("shell: cannot start %s", executable.toStdString().c_str());
    return false;
  }
  return true;
}

bool OpenUrl(std::string_view url) {
  if (url.empty()) return false;
  return StartDetachedProgram(Opener(), {std::string(url)});
}

bool OpenPath(std::string_view path) {
  if (path.empty()) return false;
  if (!PathExists(std::string(path))) return false;
  const QFileInfo info(PathToQt(path));
  return StartDetachedProgram(Opener(), {PathFromQt(info.absoluteFilePath())});
}

}  // namespace ririr
