#include "platform/qt/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <utility>

#include "platform/debug_log.h"

namespace ririr {
namespace {

// The pipe is made once and never closed: a handler may write to it at any
// time for the rest of the process.
std::atomic<int> g_writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free atomics");
int g_readEnd = -1;

std::mutex& WatcherMutex() {
  static std::mutex mutex;
  return mutex;
}

// The watcher that has the signals; guarded by WatcherMutex().
const CTerminationSignals::Impl* g_watcher = nullptr;

// Async-signal-safe: one write() of the signal number, errno kept. A full
// pipe drops the byte; the bytes already in it wake the reader all the same.
void OnTerminationSignal(int signalNumber) {
  const int savedErrno = errno;
  const int fd = g_writeEnd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

// Makes the pipe and installs the handlers on the first call. Called with
// WatcherMutex() held.
bool EnsurePipeAndHandlers() {
  if (g_readEnd >= 0) return true;
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  g_readEnd = fds[0];
  g_writeEnd.store(fds[1]);
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  return true;
}

// Empties the pipe; the number of the first signal read, 0 for none.
int DrainPipe() {
  int first = 0;
  char buffer[16];
  for (;;) {
    const ssize_t n = ::read(g_readEnd, buffer, sizeof buffer);
    if (n > 0) {
      if (first == 0) first = static_cast<unsigned char>(buffer[0]);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return first;
  }
}

}  // namespace

class CTerminationSignals::Impl {
 public:
  explicit Impl(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
    std::lock_guard lock(WatcherMutex());
    if (g_watcher != nullptr) {
      status_ = Status::kWatchedElsewhere;
      return;
    }
    if (!EnsurePipeAndHandlers()) {
      status_ = Status::kNoPipe;
      DebugLogF("termination signals: no pipe (errno %d); SIGTERM and SIGINT keep their default action", errno);
      return;
    }
    // Signals from before this watcher are not its business.
    DrainPipe();
    g_watcher = this;
    status_ = Status::kWatching;
    notifier_ = std::make_unique<QSocketNotifier>(g_readEnd, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
  }

  ~Impl() {
    notifier_.reset();
    std::lock_guard lock(WatcherMutex());
    if (g_watcher == this) g_watcher = nullptr;
  }

  Status GetStatus() const { return status_; }

 private:
  void OnReadable() {
    const int signalNumber = DrainPipe();
    if (signalNumber != 0 && onSignal_) onSignal_(signalNumber);
  }

  std::function<void(int)> onSignal_;
  Status status_ = Status::kNoPipe;
  std::unique_ptr<QSocketNotifier> notifier_;
};

CTerminationSignals::CTerminationSignals(std::function<void(int signalNumber)> onSignal)
    : impl_(std::make_unique<Impl>(std::move(onSignal))) {}

CTerminationSignals::~CTerminationSignals() = default;

CTerminationSignals::Status CTerminationSignals::GetStatus() const { return impl_->GetStatus(); }

}  // namespace ririr
