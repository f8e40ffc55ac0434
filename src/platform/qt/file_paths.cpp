#include "platform/qt/file_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>


namespace ririr {

QString PathToQt(std::string_view path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string PathFromQt(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool PathExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool OpenFile(const std::string& path, QIODevice::OpenMode mode, QFile& file) {
  const bool write = (mode & QIODevice::WriteOnly) != 0;
  int flags = O_CLOEXEC;
  if (write) {
    flags |= ((mode & QIODevice::ReadOnly) != 0 ? O_RDWR : O_WRONLY) | O_CREAT;
    if ((mode & QIODevice::Truncate) != 0) flags |= O_TRUNC;
    if ((mode & QIODevice::Append) != 0) flags |= O_APPEND;
  } else {
    flags |= O_RDONLY;
  }
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  return true;
}

}  // namespace ririr
