// Transfers on an open hidraw collection: poll()-bounded reads and writes that
// an eventfd cuts short, report filtering by report ID, and output reports.
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <utility>
#include <vector>

#include "platform/hidraw/hidraw_backend.h"

// Kernels since 5.11 send output reports with this ioctl; older headers lack it.
#ifndef HIDIOCSOUTPUT
#define HIDIOCSOUTPUT(len) _IOC(_IOC_WRITE | _IOC_READ, 'H', 0x0B, len)
#endif

namespace ririr {

namespace {

// The ioctl size field has 14 bits.
constexpr size_t kMaxIoctlReportLength = (1u << 14) - 1;
// Transfers return int; no report comes near this.
constexpr size_t kMaxTransferLength = 1u << 20;

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Milliseconds left until the deadline, rounded up so that a wait never ends
// before it (and never spins on zero-length polls while time remains).
int RemainingMs(bool infinite, int64_t deadlineNs) {
  if (infinite) return -1;
  const int64_t left = deadlineNs - MonotonicNs();
  if (left <= 0) return 0;
  const int64_t ms = (left + 999999) / 1000000;
  return static_cast<int>(std::min<int64_t>(ms, INT_MAX));
}

int64_t DeadlineNs(int timeoutMs) {
  return MonotonicNs() + static_cast<int64_t>(std::max(timeoutMs, 0)) * 1000000;
}

}  // namespace

std::unique_ptr<HidrawConnection> HidrawConnection::Create(int fd, const HidAttributes& attributes,
                                                           HidDescriptorInfo descriptor,
                                                           size_t collectionIndex) {
  UniqueFd owned(fd);
  if (!owned) return nullptr;
  if (collectionIndex >= descriptor.collections.size()) return nullptr;
  UniqueFd abortFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!abortFd) return nullptr;
  struct stat info {};
  const bool isSocket = fstat(owned.Get(), &info) == 0 && S_ISSOCK(info.st_mode);
  return std::unique_ptr<HidrawConnection>(new HidrawConnection(
      std::move(owned), std::move(abortFd), isSocket, attributes, std::move(descriptor), collectionIndex));
}

HidrawConnection::HidrawConnection(UniqueFd fd, UniqueFd abortFd, bool isSocket,
                                   const HidAttributes& attributes, HidDescriptorInfo descriptor,
                                   size_t collectionIndex)
    : fd_(std::move(fd)),
      abortFd_(std::move(abortFd)),
      isSocket_(isSocket),
      attributes_(attributes),
      descriptor_(std::move(descriptor)),
      collectionIndex_(collectionIndex) {}

HidrawConnection::~HidrawConnection() = default;

const HidCollectionInfo& HidrawConnection::Collection() const {
  return descriptor_.collections[collectionIndex_];
}

bool HidrawConnection::OwnsReport(uint8_t reportId) const {
  if (!descriptor_.usesReportIds) return true;
  const std::vector<uint8_t>& ids = Collection().reportIds;
  return std::find(ids.begin(), ids.end(), reportId) != ids.end();
}

HidrawConnection::Wait HidrawConnection::WaitFor(short events, bool infinite,
                                                 int64_t deadlineNs) const {
  pollfd fds[2] = {{fd_.Get(), events, 0}, {abortFd_.Get(), POLLIN, 0}};
  for (;;) {
    if (aborted_.load(std::memory_order_acquire)) return Wait::Aborted;
    const int ready = poll(fds, 2, RemainingMs(infinite, deadlineNs));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Wait::Gone;
    }
    if (ready == 0) return Wait::TimedOut;
    if (fds[1].revents != 0) return Wait::Aborted;
    const short revents = fds[0].revents;
    // A report that arrived before a hang-up is still delivered; a writer
    // stops at the hang-up.
    if ((events & POLLIN) != 0 && (revents & POLLIN) != 0) return Wait::Ready;
    if ((revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return Wait::Gone;
    if ((revents & events) != 0) return Wait::Ready;
  }
}

int HidrawConnection::Read(uint8_t* buffer, size_t length, int timeoutMs) {
  if (buffer == nullptr || length == 0) return -1;
  length = std::min(length, kMaxTransferLength);
  const bool infinite = timeoutMs < 0;
  const int64_t deadline = DeadlineNs(timeoutMs);
  const bool numbered = descriptor_.usesReportIds;
  for (;;) {
    switch (WaitFor(POLLIN, infinite, deadline)) {
      case Wait::Ready: break;
      case Wait::TimedOut:
      case Wait::Aborted: return 0;
      case Wait::Gone: return -1;
    }
    ssize_t count = 0;
    if (numbered) {
      count = read(fd_.Get(), buffer, length);
    } else if (length > 1) {
      count = read(fd_.Get(), buffer + 1, length - 1);
    } else {
      uint8_t discarded = 0;  // room for the ID byte only: the report is cut off
      count = read(fd_.Get(), &discarded, 1);
    }
    if (count < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return -1;  // ENODEV, EIO: the device is gone
    }
    if (count == 0) return -1;  // end of file: the node (or the peer) went away
    if (!numbered) {
      buffer[0] = 0;
      return static_cast<int>(std::min(static_cast<size_t>(count) + 1, length));
    }
    if (!OwnsReport(buffer[0])) continue;  // another collection's report
    return static_cast<int>(count);
  }
}

long HidrawConnection::WriteOnce(const uint8_t* buffer, size_t length) const {
  if (isSocket_) return send(fd_.Get(), buffer, length, MSG_NOSIGNAL | MSG_DONTWAIT);
  return write(fd_.Get(), buffer, length);
}

int HidrawConnection::Write(const uint8_t* buffer, size_t length, int timeoutMs) {
  if (buffer == nullptr || length == 0 || length > kMaxTransferLength) return -1;
  const bool infinite = timeoutMs < 0;
  const int64_t deadline = DeadlineNs(timeoutMs);
  for (;;) {
    switch (WaitFor(POLLOUT, infinite, deadline)) {
      case Wait::Ready: break;
      case Wait::TimedOut:
      case Wait::Aborted: return 0;
      case Wait::Gone: return -1;
    }
    const long count = WriteOnce(buffer, length);
    if (count < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return -1;
    }
    return static_cast<int>(count);
  }
}

bool HidrawConnection::SetOutputReport(const uint8_t* buffer, size_t length) {
  if (buffer == nullptr || length == 0 || length > kMaxTransferLength) return false;
  if (aborted_.load(std::memory_order_acquire)) return false;
  if (length <= kMaxIoctlReportLength) {
    // The ioctl is declared read-write; hand it a copy rather than the caller's const buffer.
    std::vector<uint8_t> report(buffer, buffer + length);
    const int result = ioctl(fd_.Get(), HIDIOCSOUTPUT(length), report.data());
    if (result >= 0) return true;
    if (errno != EINVAL && errno != ENOTTY) return false;
  }
  // No HIDIOCSOUTPUT here: the report goes out as a plain write.
  return WriteOnce(buffer, length) == static_cast<long>(length);
}

void HidrawConnection::Abort() {
  aborted_.store(true, std::memory_order_release);
  const uint64_t one = 1;
  // The eventfd stays readable from now on, so every later wait ends at once too.
  [[maybe_unused]] const ssize_t ignored = write(abortFd_.Get(), &one, sizeof one);
}

}  // namespace ririr
