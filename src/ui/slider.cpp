/*
 * Implements a progress bar and a slider built on it. CProgressUI keeps min <= max with the value
 * clamped between them, turns the value into a Fraction of TrackRect and paints the fore image cut
 * off at that fraction. CSliderUI narrows the track by the thumb so its centre reaches both ends,
 * maps pointer positions back to step-aligned values with ValueAt, and changes the value from
 * mouse, wheel and keys. Between press and release (dragging_, dragStartValue_, grabOffset_) each
 * change sends "movevaluechanged", and release sends "valuechanged" once if the value differs from
 * where the press started. Wheel and keys go through StepBy, which notifies at once.
 */
#include "ui/slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/paint_manager.h"

namespace ririr {

// ---------------------------------------------------------------- progress

CProgressUI::CProgressUI(QWidget* parent) : CLabelUI(parent) {
  SetDefaultAlign(Qt::AlignHCenter | Qt::AlignVCenter);
}

std::string CProgressUI::GetClass() const { return "Progress"; }

CControlUI* CProgressUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "Progress")) return this;
  return CLabelUI::GetInterface(name);
}

void CProgressUI::SetMinValue(int min) {
  min_ = min;
  // Raising the maximum to a higher minimum keeps the range valid; SetValue then pulls the value
  // in: 0..100 with value 50 and SetMinValue(80) gives 80..100, value 80.
  if (max_ < min_) max_ = min_;
  SetValue(value_);
  // Repaints even when the value stayed, because the fill depends on the bounds too.
  update();
}

void CProgressUI::SetMaxValue(int max) {
  max_ = max;
  if (min_ > max_) min_ = max_;
  SetValue(value_);
  update();
}

int CProgressUI::SetValue(int value) {
  const int kept = std::clamp(value, min_, max_);
  if (kept != value_) {
    value_ = kept;
    update();
  }
  return value_;
}

void CProgressUI::SetHorizontal(bool horizontal) {
  horizontal_ = horizontal;
  update();
}

void CProgressUI::SetForeColor(uint32_t argb) {
  foreColor_ = argb;
  update();
}

void CProgressUI::SetAttribute(std::string_view name, std::string_view value) {
  if (NameEquals(name, "min")) SetMinValue(ParseInt(value));
  else if (NameEquals(name, "max")) SetMaxValue(ParseInt(value));
  else if (NameEquals(name, "value")) SetValue(ParseInt(value));
  else if (NameEquals(name, "hor")) SetHorizontal(ParseBool(value));
  else if (NameEquals(name, "forecolor")) {
    if (const auto parsed = ParseColour(value)) SetForeColor(*parsed);
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

double CProgressUI::Fraction() const {
  // An empty range counts as 0, which avoids dividing by zero and shows the bar empty (the thumb
  // at the start).
  if (max_ <= min_) return 0.0;
  return static_cast<double>(value_ - min_) / static_cast<double>(max_ - min_);
}

void CProgressUI::PaintStatusImage(QPainter& painter) {
  const QRect track = TrackRect();
  if (track.isEmpty()) return;
  QRect filled = track;
  if (horizontal_) {
    // Horizontal fills from the left. Vertical fills from the bottom: QRect::bottom is top +
    // height - 1, so a track at y 0..99 with fraction 0.25 gives h 25 and a fill over y 75..99.
    filled.setWidth(static_cast<int>(std::lround(track.width() * Fraction())));
  } else {
    const int h = static_cast<int>(std::lround(track.height() * Fraction()));
    filled.setTop(track.bottom() + 1 - h);
  }
  if (filled.isEmpty()) return;
  // The image spans the whole track and is cut at the value, not squeezed.
  painter.save();
  painter.setClipRect(filled);
  // The image is laid over the whole track and clipped to the fill; a colour is used only when no
  // image was drawn and its alpha is non-zero (the default 0 means none).
  const bool drawn = DrawImage(painter, GetForeImage(), track);
  painter.restore();
  if (!drawn && (foreColor_ >> 24) != 0) painter.fillRect(filled, ColourOf(foreColor_));
}

// Left empty so the fore image is not drawn a second time over the whole control.
void CProgressUI::PaintForeImage(QPainter&) {}

// ---------------------------------------------------------------- slider

CSliderUI::CSliderUI(QWidget* parent) : CProgressUI(parent) {
  // Strong focus lets the control take focus by tab and by click, so the arrow, Page and Home/End
  // keys reach it.
  setFocusPolicy(Qt::StrongFocus);
}

std::string CSliderUI::GetClass() const { return "Slider"; }

CControlUI* CSliderUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "Slider")) return this;
  return CProgressUI::GetInterface(name);
}

void CSliderUI::SetThumbSize(QSize size) {
  thumbSize_ = size;
  update();
}

void CSliderUI::SetThumbImage(std::string_view image) { thumbImage_ = std::string(image); update(); }
void CSliderUI::SetThumbHotImage(std::string_view image) { thumbHotImage_ = std::string(image); update(); }
void CSliderUI::SetThumbPushedImage(std::string_view image) { thumbPushedImage_ = std::string(image); update(); }
void CSliderUI::SetThumbColor(uint32_t argb) { thumbColor_ = argb; update(); }

void CSliderUI::SetAttribute(std::string_view name, std::string_view value) {
  // SetChangeStep turns a step of zero or less into 1.
  if (NameEquals(name, "step")) SetChangeStep(ParseInt(value, 1));
  else if (NameEquals(name, "thumbimage")) SetThumbImage(value);
  else if (NameEquals(name, "thumbhotimage")) SetThumbHotImage(value);
  else if (NameEquals(name, "thumbpushedimage")) SetThumbPushedImage(value);
  else if (NameEquals(name, "thumbcolor")) {
    if (const auto parsed = ParseColour(value)) SetThumbColor(*parsed);
  } else if (NameEquals(name, "thumbsize")) {
    // "w,h" (a single number is a square).
    const std::string text(value);
    const size_t comma = text.find(',');
    const int w = ParseInt(text.substr(0, comma), thumbSize_.width());
    // "16,10" gives 16x10 and "14" gives 14x14.
    const int h = comma == std::string::npos ? w : ParseInt(text.substr(comma + 1), w);
    SetThumbSize(QSize(w, h));
  } else {
    CProgressUI::SetAttribute(name, value);
  }
}

QSize CSliderUI::ScaledThumb() const {
  // Without a manager the 96-dpi size is used as it stands.
  if (GetManager() == nullptr) return thumbSize_;
  return QSize(GetManager()->Scale(thumbSize_.width()), GetManager()->Scale(thumbSize_.height()));
}

QRect CSliderUI::TrackRect() const {
  const QSize thumb = ScaledThumb();
  // Half the thumb is taken off each end, the odd pixel at the far end: a 200-px control with a
  // 13-px thumb gets a track at x 6..192, so at fraction 1 the thumb centre is 193 and the thumb
  // spans 187..199.
  if (IsHorizontal()) return rect().adjusted(thumb.width() / 2, 0, -(thumb.width() - thumb.width() / 2), 0);
  return rect().adjusted(0, thumb.height() / 2, 0, -(thumb.height() - thumb.height() / 2));
}

QRect CSliderUI::GetThumbRect() const {
  const QRect track = TrackRect();
  const QSize thumb = ScaledThumb();
  if (IsHorizontal()) {
    const int centre = track.left() + static_cast<int>(std::lround(track.width() * Fraction()));
    return QRect(centre - thumb.width() / 2, (height() - thumb.height()) / 2, thumb.width(), thumb.height());
  }
  // Vertical values count up from the track's bottom edge, matching the progress fill.
  const int centre = track.bottom() + 1 - static_cast<int>(std::lround(track.height() * Fraction()));
  return QRect((width() - thumb.width()) / 2, centre - thumb.height() / 2, thumb.width(), thumb.height());
}

int CSliderUI::ValueAt(const QPoint& pos) const {
  const QRect track = TrackRect();
  double fraction = 0.0;
  if (IsHorizontal()) {
    // The inverse of GetThumbRect's mapping; a track of zero length leaves the fraction at 0.
    if (track.width() > 0) fraction = static_cast<double>(pos.x() - track.left()) / track.width();
  } else {
    if (track.height() > 0) fraction = static_cast<double>(track.bottom() + 1 - pos.y()) / track.height();
  }
  fraction = std::clamp(fraction, 0.0, 1.0);
  const double span = static_cast<double>(GetMaxValue() - GetMinValue());
  // Snaps to whole steps from the minimum: 0..100 with step 10 at fraction 0.34 gives 3 steps,
  // value 30. The clamp is needed when the range is not a multiple of the step: 0..95 at fraction
  // 1 rounds 9.5 up to 10 steps, 100, kept as 95.
  const long steps = std::lround(fraction * span / step_);
  const long value = GetMinValue() + steps * step_;
  return static_cast<int>(std::clamp<long>(value, GetMinValue(), GetMaxValue()));
}

void CSliderUI::PaintStatusImage(QPainter& painter) {
  const QRect track = TrackRect();
  // The built-in groove is drawn only when the skin gives neither a background image nor a visible
  // background colour.
  if (GetBkImage().empty() && (GetBkColor() >> 24) == 0) {
    // No skin for the groove: a thin line across the track.
    const int thickness = std::max(2, (IsHorizontal() ? height() : width()) / 6);
    QRect groove = IsHorizontal() ? QRect(track.left(), (height() - thickness) / 2, track.width(), thickness)
                                  : QRect((width() - thickness) / 2, track.top(), thickness, track.height());
    painter.fillRect(groove, palette().color(QPalette::Mid));
    // With no fore image the groove is filled from its start to the thumb centre (upwards from the
    // bottom when vertical) and the progress painting is skipped; with one, CProgressUI draws it
    // clipped to the value.
    if (GetForeImage().empty()) {
      const QRect thumb = GetThumbRect();
      if (IsHorizontal()) groove.setRight(thumb.center().x());
      else groove.setTop(thumb.center().y());
      const uint32_t fore = GetForeColor();
      painter.fillRect(groove, (fore >> 24) != 0 ? ColourOf(fore) : palette().color(QPalette::Highlight));
      return;
    }
  }
  CProgressUI::PaintStatusImage(painter);
}

void CSliderUI::PaintForeImage(QPainter& painter) {
  // The thumb goes over everything but the border.
  const QRect thumb = GetThumbRect();
  if (IsEnabled()) {
    // Pushed while dragging, else hot while dragging or hovered, else the normal image; each falls
    // through when its image is not drawn, and a disabled slider uses only the normal one.
    if (dragging_ && DrawImage(painter, thumbPushedImage_, thumb)) return;
    if ((dragging_ || thumbHot_) && DrawImage(painter, thumbHotImage_, thumb)) return;
  }
  if (DrawImage(painter, thumbImage_, thumb)) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  QColor colour = (thumbColor_ >> 24) != 0 ? ColourOf(thumbColor_) : palette().color(QPalette::ButtonText);
  if (!IsEnabled()) colour = palette().color(QPalette::Disabled, QPalette::ButtonText);
  painter.setBrush(colour);
  // The half-pixel inset keeps the antialiased edge inside the thumb rectangle.
  painter.drawEllipse(QRectF(thumb).adjusted(0.5, 0.5, -0.5, -0.5));
  painter.restore();
}

void CSliderUI::mousePressEvent(QMouseEvent* event) {
  // Ignored events pass on to the parent.
  if (event->button() != Qt::LeftButton || !IsEnabled() || !IsMouseEnabled()) {
    event->ignore();
    return;
  }
  setFocus(Qt::MouseFocusReason);
  const QPoint pos = event->position().toPoint();
  const QRect thumb = GetThumbRect();
  dragging_ = true;
  // Recorded before any jump, so the release compares with the value before the press.
  dragStartValue_ = GetValue();
  event->accept();
  if (thumb.contains(pos)) {
    // The grab offset is subtracted on each move, so the thumb does not jump to centre on the
    // cursor.
    grabOffset_ = pos - thumb.center();
    update();
    return;
  }
  // A press on the track jumps the thumb there and keeps dragging it.
  grabOffset_ = QPoint();
  if (SetValue(ValueAt(pos)) != dragStartValue_) SendNotify(notify::kMoveValueChanged);
  update();
}

void CSliderUI::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // Moves without a button held reach here because enterEvent turns mouse tracking on; they only
  // update the hover state.
  if (!dragging_) {
    const bool hot = GetThumbRect().contains(pos);
    if (hot != thumbHot_) {
      thumbHot_ = hot;
      update();
    }
    event->ignore();
    return;
  }
  const int before = GetValue();
  if (SetValue(ValueAt(pos - grabOffset_)) != before) SendNotify(notify::kMoveValueChanged);
  event->accept();
}

void CSliderUI::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  dragging_ = false;
  update();
  event->accept();
  // One "valuechanged" per drag: a value moved and brought back to its start sends none.
  if (GetValue() != dragStartValue_) SendNotify(notify::kValueChanged);
}

void CSliderUI::StepBy(int delta) {
  const int before = GetValue();
  const long target = static_cast<long>(before) + delta;
  // Clamped before SetValue, so Home and End deltas land exactly on the bounds.
  const int value = static_cast<int>(std::clamp<long>(target, GetMinValue(), GetMaxValue()));
  if (SetValue(value) != before) SendNotify(notify::kValueChanged);
}

void CSliderUI::wheelEvent(QWheelEvent* event) {
  if (!IsEnabled() || !IsMouseEnabled() || dragging_) {
    event->ignore();
    return;
  }
  const QPoint angle = event->angleDelta();
  // The angle is in eighths of a degree, 120 per notch; partial deltas from fine-grained devices
  // add up, so three events of 40 make one step. Division truncates towards zero: -130 gives -1
  // notch and keeps -10. Horizontal scrolling counts only when there is no vertical part.
  wheelRemainder_ += angle.y() != 0 ? angle.y() : angle.x();
  const int notches = wheelRemainder_ / 120;
  wheelRemainder_ -= notches * 120;
  if (notches != 0) StepBy(notches * step_);
  event->accept();
}

void CSliderUI::keyPressEvent(QKeyEvent* event) {
  // A disabled or dragging slider leaves keys to the base class.
  if (!IsEnabled() || dragging_) {
    CProgressUI::keyPressEvent(event);
    return;
  }
  // A tenth of the range, at least one step: 0..100 with step 1 pages by 10, 0..5 by 1.
  const int page = std::max(step_, (GetMaxValue() - GetMinValue()) / 10);
  switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
      StepBy(step_);
      break;
    case Qt::Key_Left:
    case Qt::Key_Down:
      StepBy(-step_);
      break;
    case Qt::Key_PageUp:
      StepBy(page);
      break;
    case Qt::Key_PageDown:
      StepBy(-page);
      break;
    case Qt::Key_Home:
      // Home and End go through StepBy so they notify like the other keys.
      StepBy(GetMinValue() - GetValue());
      break;
    case Qt::Key_End:
      StepBy(GetMaxValue() - GetValue());
      break;
    default:
      // Returns without accepting, so the base class decides what happens to the key.
      CProgressUI::keyPressEvent(event);
      return;
  }
  event->accept();
}

void CSliderUI::enterEvent(QEnterEvent* event) {
  // Tracking stays on after the pointer leaves; leaveEvent only clears the hover state.
  setMouseTracking(true);
  CProgressUI::enterEvent(event);
}

void CSliderUI::leaveEvent(QEvent* event) {
  thumbHot_ = false;
  update();
  CProgressUI::leaveEvent(event);
}

void CSliderUI::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange && !isEnabled() && dragging_) {
    // Disabled in the middle of a drag: the drag ends without a result.
    dragging_ = false;
  }
  CProgressUI::changeEvent(event);
}

}  // namespace ririr
