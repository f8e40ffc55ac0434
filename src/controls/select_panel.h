// The picture of a device (class "SelectPanel"): a vertical layout whose
// "DeviceKeyButton" children stand on the product picture (its background
// image). Dragging a rectangle over the picture selects buttons by area:
//  - a left press on the panel (while it is enabled) starts a drag;
//  - once the pointer has moved more than kDragThreshold pixels from the
//    press, the rectangle between the two points follows the pointer and is
//    drawn over the picture;
//  - on release, every direct child whose class is exactly "DeviceKeyButton"
//    is selected when its rectangle meets the dragged one and deselected
//    otherwise (hidden buttons are deselected), and the panel sends
//    "click_select_end" (both parameters 0).
// A press and release without such a movement changes nothing and sends
// nothing. The main window tells pictures apart by the panel's name.
#pragma once

#include <QPoint>
#include <QRect>
#include <string>

#include "ui/container.h"

namespace ririr {

class CSelectPanelUI : public CVerticalLayoutUI {
  Q_OBJECT

 public:
  // Pixels the pointer must travel from the press before a drag begins.
  static constexpr int kDragThreshold = 3;

  explicit CSelectPanelUI(QWidget* parent = nullptr);

  std::string GetClass() const override;  // "SelectPanel"

  bool IsPressed() const { return pressed_; }
  bool IsDragging() const { return dragging_; }
  // The last dragged rectangle, in the panel's pixels (edges included).
  QRect GetSelectionRect() const { return selection_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FinishDrag();

  bool pressed_ = false;
  bool dragging_ = false;
  QPoint start_;
  QPoint current_;
  QRect selection_;
  QWidget* band_ = nullptr;  // draws the rectangle over the children
};

}  // namespace ririr
