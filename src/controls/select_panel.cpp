/*
 * Implements the rectangle selection of the device picture. The panel's press, move and release
 * handlers track the drag in pressed_, dragging_, start_, current_ and selection_. A transparent
 * child widget paints the rectangle, which it reads back through GetSelectionRect. The handlers
 * expect a press, then moves, then a release. FinishDrag then applies the rectangle to the key
 * buttons and sends the notification.
 */
#include "controls/select_panel.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "controls/device_key_button.h"

namespace ririr {
namespace {

// The dragged rectangle, drawn above the buttons; it takes no input.
class SelectionBand : public QWidget {
 public:
  // The band lets every mouse event fall through to the panel and its buttons, and it stays hidden
  // until a drag begins.
  explicit SelectionBand(CSelectPanelUI* panel) : QWidget(panel), panel_(panel) {
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    hide();
  }

 protected:
  // The rectangle is read from the panel on each paint, so the panel only has to call update().
  // The half-pixel inset keeps the one-pixel dashed outline on pixel centres while antialiasing is
  // on.
  void paintEvent(QPaintEvent*) override {
    const QRect box = panel_->GetSelectionRect();
    if (box.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(QColor(0, 212, 255, 36));
    QPen pen(QColor(0, 212, 255, 220));
    pen.setWidthF(1.0);
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
  }

 private:
  CSelectPanelUI* panel_;
};

}  // namespace

CSelectPanelUI::CSelectPanelUI(QWidget* parent) : CVerticalLayoutUI(parent), band_(new SelectionBand(this)) {}

std::string CSelectPanelUI::GetClass() const { return "SelectPanel"; }

void CSelectPanelUI::resizeEvent(QResizeEvent* event) {
  CVerticalLayoutUI::resizeEvent(event);
  // The band is kept at the panel's full size, so any rectangle inside the panel can be drawn.
  band_->setGeometry(rect());
}

void CSelectPanelUI::mousePressEvent(QMouseEvent* event) {
  CVerticalLayoutUI::mousePressEvent(event);
  // The base handler runs first in every case. Only an enabled left press arms a drag, and nothing
  // is drawn until the pointer moves.
  if (event->button() != Qt::LeftButton || !IsEnabled() || !IsMouseEnabled()) return;
  pressed_ = true;
  dragging_ = false;
  start_ = event->position().toPoint();
  current_ = start_;
  event->accept();
}

void CSelectPanelUI::mouseMoveEvent(QMouseEvent* event) {
  CVerticalLayoutUI::mouseMoveEvent(event);
  if (!pressed_) return;
  const QPoint at = event->position().toPoint();
  // Example: after a press at (10,10), a move to (12,11) has a Manhattan length of 3, which is not
  // above kDragThreshold, so nothing happens. A move to (12,12) gives 4 and starts the drag.
  if (!dragging_ && (at - start_).manhattanLength() <= kDragThreshold) return;
  if (!dragging_) {
    dragging_ = true;
    band_->setGeometry(rect());
    // Raising puts the band above buttons that were added after it.
    band_->raise();
    band_->show();
  }
  current_ = at;
  // The two corners are normalised so the rectangle is valid whichever way the pointer moved. A
  // drag from (50,40) to (20,60) gives the rectangle from (20,40) to (50,60).
  selection_ = QRect(QPoint(std::min(start_.x(), current_.x()), std::min(start_.y(), current_.y())),
                     QPoint(std::max(start_.x(), current_.x()), std::max(start_.y(), current_.y())));
  band_->update();
  event->accept();
}

void CSelectPanelUI::mouseReleaseEvent(QMouseEvent* event) {
  CVerticalLayoutUI::mouseReleaseEvent(event);
  // The release of any other mouse button leaves an armed left drag running.
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  event->accept();
  if (dragging_) FinishDrag();
}

void CSelectPanelUI::FinishDrag() {
  dragging_ = false;
  start_ = current_;
  band_->hide();
  // Only direct children are tested, each against its geometry in the panel's coordinates. A child
  // that fails the class name or the cast keeps its selection state.
  for (CControlUI* child : items_) {
    if (child == nullptr || child->GetClass() != "DeviceKeyButton") continue;
    auto* button = qobject_cast<CDeviceKeyButtonUI*>(child);
    if (button == nullptr) continue;
    button->SetAreaSelected(button->IsVisible() && button->geometry().intersects(selection_));
  }
  update();
  // The notification goes out only after every button has its new state.
  SendNotify(notify::kClickSelectEnd, 0, 0);
}

}  // namespace ririr
