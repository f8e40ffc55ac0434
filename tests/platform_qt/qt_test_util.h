// Test helpers for code that runs on the Qt event loop.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <atomic>

namespace ririr::testing {

// Runs the event loop until Done() is called (from any thread) or a generous
// limit passes, which only guards against a hang.
class LoopUntilDone {
 public:
  void Done() {
    done_ = true;
    QMetaObject::invokeMethod(&loop_, "quit", Qt::QueuedConnection);
  }

  // True when Done() was called.
  bool Run(int limitMs = 10000) {
    if (!done_) {
      QTimer guard;
      guard.setSingleShot(true);
      QObject::connect(&guard, &QTimer::timeout, &loop_, &QEventLoop::quit);
      guard.start(limitMs);
      while (!done_ && guard.isActive()) loop_.exec();
    }
    return done_;
  }

  bool IsDone() const { return done_; }

 private:
  QEventLoop loop_;
  std::atomic<bool> done_{false};
};

// Delivers every event already queued for this thread.
inline void DrainEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace ririr::testing
