// Test entry for code that needs a Qt application object: widgets render on
// Qt's offscreen platform unless a display is asked for explicitly.
#include <gtest/gtest.h>

#include <QCoreApplication>
#ifdef RIRIR_TEST_WIDGETS
#include <QApplication>

#include "platform/qt/thread_sanitizer_defaults.h"

RIRIR_QT_THREAD_SANITIZER_DEFAULTS()
#endif
#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
#ifdef RIRIR_TEST_WIDGETS
  QApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  return RUN_ALL_TESTS();
}
