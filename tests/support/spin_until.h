// Waiting for a condition on the Qt event loop of the test's thread. Only for
// test programs that create a Qt application object.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <functional>

namespace ririr::testing {

// Runs the event loop until `done` holds or `limitMs` passed; true when it
// held. The default limit only keeps a broken test from hanging; a test that
// runs events for a while on purpose passes a condition that never holds and
// a short limit.
inline bool SpinUntil(const std::function<bool()>& done, int limitMs = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

}  // namespace ririr::testing
