/*
 * Implements an HSV colour picker. hue_, saturation_ and brightness_ hold the state as fractions,
 * and GetSelectColor turns them into 0xFFRRGGBB on each call. A left press records which part it
 * landed in (dragging_), so later moves keep picking in that part even outside it, until the left
 * button is released. PickAt maps a point to components, repaints when anything shown changed and
 * notifies only when the resulting RGB differs. The geometry is worked out from the current size
 * each time: the hue bar takes the bottom and the square fills the rest above a gap.
 */
#include "ui/color_palette.h"

#include <QColor>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ui/paint_manager.h"

namespace ririr {

CColorPaletteUI::CColorPaletteUI(QWidget* parent) : CControlUI(parent) {}

std::string CColorPaletteUI::GetClass() const { return "ColorPalette"; }

CControlUI* CColorPaletteUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "ColorPalette")) return this;
  return CControlUI::GetInterface(name);
}

// Goes through QColor on every call, so each channel is rounded to 8 bits and nearby component
// values can give the same colour; PickAt compares these values, not the components, before
// notifying.
uint32_t CColorPaletteUI::GetSelectColor() const {
  const QColor colour = QColor::fromHsvF(static_cast<float>(hue_), static_cast<float>(saturation_),
                                         static_cast<float>(brightness_));
  return 0xFF000000u | (static_cast<uint32_t>(colour.red()) << 16) | (static_cast<uint32_t>(colour.green()) << 8) |
         static_cast<uint32_t>(colour.blue());
}

void CColorPaletteUI::SetSelectColor(uint32_t argb) {
  // The alpha byte is dropped; e.g. 0x80FF0000 becomes pure red, which gives hue 0, saturation 1
  // and brightness 1.
  const QColor colour(static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                      static_cast<int>(argb & 0xFF));
  float h = 0;
  float s = 0;
  float v = 0;
  colour.getHsvF(&h, &s, &v);
  if (h >= 0) hue_ = h;  // a grey has no hue (-1): keep the one shown
  saturation_ = s;
  brightness_ = v;
  update();
}

void CColorPaletteUI::SetBarHeight(int height) {
  // Heights below 1, including 0 or negative attribute values, become 1.
  barHeight_ = std::max(1, height);
  update();
}

void CColorPaletteUI::SetAttribute(std::string_view name, std::string_view value) {
  if (NameEquals(name, "barheight")) SetBarHeight(ParseInt(value, barHeight_));
  else if (NameEquals(name, "selectcolor") || NameEquals(name, "color")) {
    // An unparsable colour leaves the pick unchanged, and a valid one is applied without any
    // notification.
    if (const auto parsed = ParseColour(value)) SetSelectColor(*parsed);
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

// The gap between the square and the bar, 6 pixels at 96 dpi, scaled by the manager when there is
// one.
int CColorPaletteUI::Gap() const { return GetManager() != nullptr ? GetManager()->Scale(6) : 6; }

QRect CColorPaletteUI::HueBarRect() const {
  // The bar is never taller than the control; e.g. a bar scaled to 21 in a control 15 high gives a
  // 15-pixel bar at y 0, which leaves no room for the square.
  const int bar = std::min(height(), GetManager() != nullptr ? GetManager()->Scale(barHeight_) : barHeight_);
  return QRect(0, height() - bar, width(), bar);
}

QRect CColorPaletteUI::SquareRect() const {
  const QRect bar = HueBarRect();
  // The height stops at 0 when the bar and gap fill the control, and painting and picking then
  // skip the empty square.
  return QRect(0, 0, width(), std::max(0, bar.top() - Gap()));
}

void CColorPaletteUI::PaintStatusImage(QPainter& painter) {
  const QRect square = SquareRect();
  const QRect bar = HueBarRect();
  painter.save();
  if (!square.isEmpty()) {
    // White to the pure hue across, then transparent to black downwards.
    QLinearGradient across(square.topLeft(), square.topRight());
    across.setColorAt(0, Qt::white);
    across.setColorAt(1, QColor::fromHsvF(static_cast<float>(hue_), 1.0f, 1.0f));
    painter.fillRect(square, across);
    QLinearGradient down(square.topLeft(), square.bottomLeft());
    down.setColorAt(0, QColor(0, 0, 0, 0));
    down.setColorAt(1, Qt::black);
    painter.fillRect(square, down);
  }
  if (!bar.isEmpty()) {
    QLinearGradient hues(bar.topLeft(), bar.topRight());
    // Seven stops around the hue circle; the last uses hue 0 so that the bar ends on the colour it
    // starts with.
    for (int i = 0; i <= 6; ++i) hues.setColorAt(i / 6.0, QColor::fromHsvF(i == 6 ? 0.0f : static_cast<float>(i) / 6.0f, 1.0f, 1.0f));
    painter.fillRect(bar, hues);
  }
  // Markers: a ring at the picked point, a line at the hue.
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(Qt::NoBrush);
  if (!square.isEmpty()) {
    // The inverse of PickAt: saturation runs left to right and brightness runs top (1) to bottom
    // (0); e.g. in a square 101 wide, saturation 0.5 sits at x 50.
    const QPointF at(square.left() + saturation_ * (square.width() - 1),
                     square.top() + (1.0 - brightness_) * (square.height() - 1));
    // A black ring on light colours and a white one on dark colours keep the marker visible.
    painter.setPen(QPen(brightness_ > 0.5 ? Qt::black : Qt::white, 1.5));
    painter.drawEllipse(at, 5.0, 5.0);
  }
  if (!bar.isEmpty()) {
    const double x = bar.left() + hue_ * (bar.width() - 1);
    painter.setPen(QPen(Qt::white, 2.0));
    painter.drawRect(QRectF(x - 2.0, bar.top() + 0.5, 4.0, bar.height() - 1.0));
  }
  painter.restore();
}

void CColorPaletteUI::PickAt(Part part, const QPoint& pos) {
  // The old hue is kept as well, because changing the hue of a grey alters the square but not the
  // RGB; that case repaints without notifying.
  const uint32_t before = GetSelectColor();
  const double oldHue = hue_;
  if (part == Part::kSquare) {
    const QRect square = SquareRect();
    // A square 1 pixel wide or high would divide by zero below; returning skips both the repaint
    // and the notification.
    if (square.width() < 2 || square.height() < 2) return;
    // Points outside the square during a drag clamp to its edges; e.g. x 150 in a square at left 0
    // and 101 wide gives saturation 1.
    saturation_ = std::clamp(static_cast<double>(pos.x() - square.left()) / (square.width() - 1), 0.0, 1.0);
    brightness_ = 1.0 - std::clamp(static_cast<double>(pos.y() - square.top()) / (square.height() - 1), 0.0, 1.0);
  } else if (part == Part::kHueBar) {
    const QRect bar = HueBarRect();
    if (bar.width() < 2) return;
    // Hue 1.0 is hue 0 again; keep it just below.
    hue_ = std::clamp(static_cast<double>(pos.x() - bar.left()) / (bar.width() - 1), 0.0, 0.9999);
  }
  // With Part::kNone neither branch runs, so nothing changes, nothing is repainted and nothing is
  // sent.
  if (hue_ != oldHue || GetSelectColor() != before) update();
  if (GetSelectColor() != before) SendNotify(notify::kColorChanged);
}

void CColorPaletteUI::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !IsEnabled() || !IsMouseEnabled()) {
    event->ignore();
    return;
  }
  const QPoint pos = event->position().toPoint();
  if (SquareRect().contains(pos)) dragging_ = Part::kSquare;
  else if (HueBarRect().contains(pos)) dragging_ = Part::kHueBar;
  else dragging_ = Part::kNone;
  event->accept();
  // A press in the gap sets kNone, so this pick and every move until the next press do nothing,
  // but the press is still accepted.
  PickAt(dragging_, pos);
}

void CColorPaletteUI::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ == Part::kNone) {
    event->ignore();
    return;
  }
  event->accept();
  PickAt(dragging_, event->position().toPoint());
}

void CColorPaletteUI::mouseReleaseEvent(QMouseEvent* event) {
  // Only the left button ends a drag; releasing another button keeps it going.
  if (event->button() == Qt::LeftButton) dragging_ = Part::kNone;
  event->accept();
}

}  // namespace ririr
