#include "platform/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

#include "platform/unique_fd.h"

namespace ririr {
namespace {

// The most one read() asks for.
constexpr size_t kChunkBytes = 64 * 1024;

// Classifies a path that could not be opened. A socket (ENXIO) or a folder
// or device node without permission is reported as what it is, not as an
// unreadable file.
FileReadResult ClassifyOpenFailure(const std::string& path, int error) {
  if (error == ENOENT || error == ENOTDIR) return FileReadResult::kMissing;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return FileReadResult::kNotRegular;
  return FileReadResult::kUnreadable;
}

}  // namespace

FileReadResult ReadRegularFile(const std::string& path, size_t maxBytes, std::string& out, int* openError) {
  out.clear();
  if (openError != nullptr) *openError = 0;
  // Non-blocking so that opening a FIFO without a writer returns at once; no
  // controlling terminal from a terminal device at the path.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    const int error = errno;
    if (openError != nullptr) *openError = error;
    return ClassifyOpenFailure(path, error);
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return FileReadResult::kUnreadable;
  if (!S_ISREG(info.st_mode)) return FileReadResult::kNotRegular;
  if (info.st_size > 0 && static_cast<uintmax_t>(info.st_size) > maxBytes) return FileReadResult::kTooLarge;

  // One byte past the limit tells a file that grew beyond it from one that
  // fills it exactly.
  const size_t readLimit = maxBytes == std::numeric_limits<size_t>::max() ? maxBytes : maxBytes + 1;
  if (info.st_size > 0) out.reserve(static_cast<size_t>(info.st_size));
  size_t used = 0;
  while (used < readLimit) {
    const size_t chunk = std::min(kChunkBytes, readLimit - used);
    out.resize(used + chunk);
    const ssize_t n = ::read(fd.Get(), out.data() + used, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.clear();
      return FileReadResult::kUnreadable;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  out.resize(used);
  if (used > maxBytes) {
    out.clear();
    return FileReadResult::kTooLarge;
  }
  return FileReadResult::kOk;
}

const char* Describe(FileReadResult result) {
  switch (result) {
    case FileReadResult::kOk:
      return "ok";
    case FileReadResult::kMissing:
      return "missing";
    case FileReadResult::kNotRegular:
      return "not a regular file";
    case FileReadResult::kUnreadable:
      return "unreadable";
    case FileReadResult::kTooLarge:
      return "too large";
  }
  return "unknown";
}

}  // namespace ririr
