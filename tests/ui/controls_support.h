// Helpers for tests of the standard controls: a window root built from
// layout text with a recording notifier, and real Qt input sent to widgets.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <memory>
#include <string>

#include "support/notification_recorder.h"
#include "ui/dialog_builder.h"
#include "ui/paint_manager.h"
#include "ui/std_controls.h"

namespace ririr::testing {

class ControlsTest : public ::testing::Test {
 protected:
  // Builds the layout as the window's root, sized and shown.
  void Build(std::string_view xml, QSize size = QSize(320, 720)) {
    // The second argument is passed as nullptr. A null result is reported together with
    // LastError(). An ASSERT inside this helper returns only from Build, not from the calling
    // test.
    root.reset(CDialogBuilder::CreateFromText(xml, nullptr, &manager));
    ASSERT_NE(root, nullptr) << CDialogBuilder::LastError();
    manager.AttachRoot(root.get());
    manager.AddNotifier(&notes);
    root->resize(size);
    root->show();
  }
  template <typename T>
  T* Find(std::string_view name) {
    // The result is null both when no control has that name and when the control is not a T.
    // EXPECT_NE is non-fatal, so the caller still receives the nullptr.
    auto* control = qobject_cast<T*>(manager.FindControl(name));
    EXPECT_NE(control, nullptr) << "no control " << name;
    return control;
  }

  CPaintManagerUI manager;
  NotificationRecorder notes;
  std::unique_ptr<CControlUI> root;
};

inline void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                      Qt::MouseButtons held = Qt::NoButton) {
  // The global position is derived from the local one with mapToGlobal, so the two always describe
  // the same point.
  QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &event);
}

inline void Press(QWidget* target, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
  // A press lists its button as both the event's button and the held buttons, and a release lists
  // none held, matching what Qt sends for real input.
  SendMouse(target, QEvent::MouseButtonPress, pos, button, button);
}
inline void Release(QWidget* target, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
  SendMouse(target, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}
inline void MoveHeld(QWidget* target, QPoint pos) {
  // The event button is NoButton and LeftButton is held, which makes this a drag with the left
  // button down.
  SendMouse(target, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
}
inline void Click(QWidget* target, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
  Press(target, pos, button);
  Release(target, pos, button);
}
inline void Click(QWidget* target) { Click(target, target->rect().center()); }
// The sequence Qt delivers for a double click.
inline void DoubleClick(QWidget* target, QPoint pos) {
  Click(target, pos);
  // Gives press, release, double-click and release, in that order.
  SendMouse(target, QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton);
  Release(target, pos);
}
inline void Key(QWidget* target, int key, const QString& text = QString(),
                Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(target, &release);
}
inline void Type(QWidget* target, const QString& text) {
  // Digits map to Key_0 plus their value and every other character maps to Key_A, always with the
  // real character as text. For example, "12a3" sends Key_1, Key_2, Key_A with "a", then Key_3.
  for (const QChar c : text) Key(target, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A, QString(c));
}
// One wheel notch per unit of `notches` (positive: away from the user).
inline void Wheel(QWidget* target, QPoint pos, int notches) {
  // The angle delta is 120 per notch, so -3 gives a delta of (0, -360). The pixel delta is left
  // empty.
  QWheelEvent event(QPointF(pos), QPointF(target->mapToGlobal(pos)), QPoint(), QPoint(0, 120 * notches),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(target, &event);
}

// The x of a horizontal slider's control coordinates where a press means `value`.
inline int SliderX(const CSliderUI* slider, int value) {
  // Scans columns from the left at mid-height and returns the first x whose value matches. If no
  // column matches, it records a failure and returns 0.
  for (int x = 0; x < slider->width(); ++x) {
    if (slider->ValueAt(QPoint(x, slider->height() / 2)) == value) return x;
  }
  ADD_FAILURE() << "no position for value " << value;
  return 0;
}

inline RecordedNotification Note(std::string type, std::string sender, uintptr_t wParam = 0, intptr_t lParam = 0) {
  return RecordedNotification{std::move(type), std::move(sender), wParam, lParam};
}
// Goes through intptr_t first, so a negative index such as -1 becomes the all-ones uintptr_t.
inline uintptr_t Index(int index) { return static_cast<uintptr_t>(static_cast<intptr_t>(index)); }

}  // namespace ririr::testing
