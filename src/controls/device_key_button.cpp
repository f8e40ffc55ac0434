/*
 * A button for one key on a device picture. Over the base status image it draws the light image,
 * tinted with the zone colour at opacity level/255, then the key-set image unless hidden, and a
 * frame when the rectangle selection picks it. Setters store their state and call Redraw only when
 * what is shown changes. TintedLight keeps the tinted copy until the size, colour or image
 * changes.
 */
#include "controls/device_key_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <utility>

namespace ririr {
namespace {

// The frame of a button picked by the rectangle selection (the accent).
constexpr QRgb kAreaFrame = 0xFF00D4FF;

// "gmnametextcolor": hexadecimal digits with an optional leading "#".
bool ParseHexColour(std::string_view text, uint32_t& out) {
  // A leading "#" is dropped. An empty text is refused, and at most eight digits are read because
  // nine would not fit in 32 bits.
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.empty() || text.size() > 8) return false;
  uint32_t value = 0;
  for (const char c : text) {
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
    else return false;
    // Each digit shifts the value one hex place: "#1A" gives 0x1, then 0x1A, which is 26.
    value = value << 4 | digit;
  }
  out = value;
  return true;
}

bool CursorShapeOf(std::string_view value, Qt::CursorShape& shape) {
  static const std::array<std::pair<const char*, Qt::CursorShape>, 14> kShapes{{
      {"arrow", Qt::ArrowCursor},
      {"ibeam", Qt::IBeamCursor},
      {"wait", Qt::WaitCursor},
      {"cross", Qt::CrossCursor},
      {"uparrow", Qt::UpArrowCursor},
      {"size", Qt::SizeAllCursor},
      {"icon", Qt::ArrowCursor},
      {"sizenwse", Qt::SizeFDiagCursor},
      {"sizenesw", Qt::SizeBDiagCursor},
      {"sizewe", Qt::SizeHorCursor},
      {"sizens", Qt::SizeVerCursor},
      {"sizeall", Qt::SizeAllCursor},
      {"no", Qt::ForbiddenCursor},
      {"hand", Qt::PointingHandCursor},
  }};
  // Names compare without case, so "Hand" sets the pointing hand and "icon" gives the arrow. An
  // unknown name leaves shape untouched and returns false.
  for (const auto& [name, cursor] : kShapes) {
    if (NameEquals(value, name)) {
      shape = cursor;
      return true;
    }
  }
  return false;
}

}  // namespace

CDeviceKeyButtonUI::CDeviceKeyButtonUI(QWidget* parent) : CButtonUI(parent) {
  // Keys of a picture are picked with the mouse; they take no keyboard focus.
  setFocusPolicy(Qt::NoFocus);
}

std::string CDeviceKeyButtonUI::GetClass() const { return "DeviceKeyButton"; }

void CDeviceKeyButtonUI::SetAttribute(std::string_view name, std::string_view value) {
  if (NameEquals(name, "lightimage")) {
    SetLightImage(value);
  } else if (NameEquals(name, "keysetimage")) {
    SetKeySetImage(value);
  } else if (NameEquals(name, "gmnametextcolor")) {
    uint32_t ignored = 0;
    ParseHexColour(value, ignored);
  } else if (NameEquals(name, "cursor") && !value.empty()) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (CursorShapeOf(value, shape)) setCursor(shape);
  } else {
    CButtonUI::SetAttribute(name, value);
  }
}

void CDeviceKeyButtonUI::SetLightState(uint32_t rgb, uint8_t level, bool on) {
  // Only the low 24 bits count, so 0xFF102030 and 0x00102030 are the same colour and a repeat call
  // returns early.
  rgb &= 0x00FFFFFFU;
  if (rgb == lightColour_ && level == lightLevel_ && on == lightOn_) return;
  // A redraw is needed only if the light showed before or shows now. Switching a dark light to
  // level 0 only stores the state.
  const bool visibleBefore = lightOn_ && lightLevel_ != 0;
  lightColour_ = rgb;
  lightLevel_ = level;
  lightOn_ = on;
  // A light that stays dark needs no new picture.
  if (visibleBefore || (lightOn_ && lightLevel_ != 0)) Redraw();
}

void CDeviceKeyButtonUI::SetLightImage(std::string_view image) {
  lightImage_ = std::string(image);
  Redraw();
}

void CDeviceKeyButtonUI::SetKeySetImage(std::string_view image) {
  keySetImage_ = std::string(image);
  if (!keySetHidden_) Redraw();
}

void CDeviceKeyButtonUI::SetKeySetImageHidden(bool hidden) {
  if (keySetHidden_ == hidden) return;
  keySetHidden_ = hidden;
  Redraw();
}

void CDeviceKeyButtonUI::SetAreaSelected(bool selected) {
  if (areaSelected_ == selected) return;
  areaSelected_ = selected;
  Redraw();
}

void CDeviceKeyButtonUI::Redraw() {
  ++redrawRequests_;
  update();
}

const QImage& CDeviceKeyButtonUI::TintedLight() {
  const QSize size = this->size();
  // The cache is rebuilt when the size, the zone colour or the light image differs from what it
  // was made for.
  if (tinted_.isNull() || tintedSize_ != size || tintedColour_ != lightColour_ || tintedImage_ != lightImage_) {
    tinted_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    tinted_.fill(Qt::transparent);
    QPainter painter(&tinted_);
    if (DrawImage(painter, lightImage_, QRect(QPoint(0, 0), size))) {
      // The image gives the shape and its strength; the zone gives the colour.
      painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
      // SourceIn keeps each pixel's alpha from the image and replaces its colour. Alpha is forced
      // to 0xFF so the fill itself is opaque.
      painter.fillRect(tinted_.rect(), QColor::fromRgb(static_cast<QRgb>(0xFF000000U | lightColour_)));
    }
    painter.end();
    tintedSize_ = size;
    tintedColour_ = lightColour_;
    tintedImage_ = lightImage_;
  }
  return tinted_;
}

void CDeviceKeyButtonUI::PaintStatusImage(QPainter& painter) {
  CButtonUI::PaintStatusImage(painter);
  // Skipped for a light that is off, at level 0, or without an image. An empty size is skipped
  // too, since it would give an empty tinted image.
  if (lightOn_ && lightLevel_ != 0 && !lightImage_.empty() && !size().isEmpty()) {
    painter.save();
    painter.setOpacity(lightLevel_ / 255.0);
    painter.drawImage(QPoint(0, 0), TintedLight());
    painter.restore();
  }
  if (!keySetHidden_ && !keySetImage_.empty()) DrawImage(painter, keySetImage_);
}

void CDeviceKeyButtonUI::PaintBorder(QPainter& painter) {
  CButtonUI::PaintBorder(painter);
  if (!areaSelected_) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPen pen{QColor::fromRgba(kAreaFrame)};
  pen.setWidthF(1.5);
  painter.setPen(pen);
  painter.setBrush(QColor(0, 212, 255, 40));
  const qreal radius = GetBorderRound() > 0 ? GetBorderRound() : 3.0;
  // The rectangle is inset by half the 1.5 pen width so the stroke stays inside the button.
  // Without a border radius of its own, the corners use 3.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
  painter.restore();
}

void CDeviceKeyButtonUI::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && IsEnabled() && IsMouseEnabled() &&
      rect().contains(event->position().toPoint())) {
    CButtonUI::mouseDoubleClickEvent(event);  // pressed and captured
    SendNotify(notify::kDbClick);
    update();
    return;
  }
  CButtonUI::mouseDoubleClickEvent(event);
}

}  // namespace ririr
