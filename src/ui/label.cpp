/*
 * Paints a label's display text. DrawLabelText takes the control's padded rectangle and its font
 * at the window's DPI and hands them to DrawTextBox. DrawTextBox fills in any missing alignment
 * part from the default, picks the pen, and draws the text either wrapped or on one line, cutting
 * it with an ellipsis when asked. CTextUI differs only in what its constructor sets: word wrap is
 * on and the default alignment is top-left.
 */
#include "ui/label.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace ririr {

// The alpha is the top byte. For example, 0x80FF0000 gives red 255, green 0, blue 0 and alpha 128,
// and a value whose top byte is 0 is fully transparent.
QColor ColourOf(uint32_t argb) {
  return QColor(static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24));
}

CLabelUI::CLabelUI(QWidget* parent) : CControlUI(parent) {}

std::string CLabelUI::GetClass() const { return "Label"; }

CControlUI* CLabelUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "Label")) return this;
  return CControlUI::GetInterface(name);
}

void CLabelUI::SetWordBreak(bool wordBreak) {
  wordBreak_ = wordBreak;
  update();
}

void CLabelUI::SetEndEllipsis(bool endEllipsis) {
  endEllipsis_ = endEllipsis;
  update();
}

void CLabelUI::SetAttribute(std::string_view name, std::string_view value) {
  if (NameEquals(name, "wordbreak")) SetWordBreak(ParseBool(value));
  else if (NameEquals(name, "endellipsis")) SetEndEllipsis(ParseBool(value));
  else CControlUI::SetAttribute(name, value);
}

// Without a paint manager the length is returned unscaled.
int CLabelUI::Scaled(int length) const {
  return GetManager() != nullptr ? GetManager()->Scale(length) : length;
}

QRect CLabelUI::TextRect() const {
  const Edges& pad = GetTextPadding();
  return rect().adjusted(Scaled(pad.left), Scaled(pad.top), -Scaled(pad.right), -Scaled(pad.bottom));
}

QFont CLabelUI::ControlFont() const {
  // 96 is the DPI the font table's sizes are given at, so a control outside any window gets the
  // table's pixel sizes unchanged.
  const int dpi = GetManager() != nullptr ? GetManager()->GetDPI() : 96;
  return CResourceManager::Instance().Font(GetFont(), dpi);
}

void CLabelUI::PaintText(QPainter& painter) { DrawLabelText(painter, DisplayText(), EffectiveTextColor()); }

void CLabelUI::DrawLabelText(QPainter& painter, const std::string& text, uint32_t argb) const {
  DrawTextBox(painter, text, argb, TextRect(), ControlFont(), GetTextAlign());
}

void CLabelUI::DrawTextBox(QPainter& painter, const std::string& text, uint32_t argb, const QRect& box,
                           const QFont& font, int align) const {
  // Nothing is drawn for empty text or for a box with no area, for example when the padding is
  // wider than the control.
  if (text.empty() || box.isEmpty()) return;
  // The horizontal and vertical parts are filled separately. An align of Qt::AlignRight alone
  // keeps right and takes its vertical part (AlignVCenter for a label) from the default.
  if ((align & Qt::AlignHorizontal_Mask) == 0) align |= defaultAlign_ & Qt::AlignHorizontal_Mask;
  if ((align & Qt::AlignVertical_Mask) == 0) align |= defaultAlign_ & Qt::AlignVertical_Mask;
  // save and restore keep the font and pen set here from leaking into later painting with the same
  // painter.
  painter.save();
  painter.setFont(font);
  painter.setPen((argb >> 24) != 0 ? ColourOf(argb) : palette().color(QPalette::WindowText));
  QString shown = ToQString(text);
  if (wordBreak_) {
    painter.drawText(box, align | Qt::TextWordWrap, shown);
  } else {
    // Eliding happens only on the single-line path; wrapped text is never cut here.
    if (endEllipsis_) shown = QFontMetrics(font).elidedText(shown, Qt::ElideRight, box.width());
    painter.drawText(box, align | Qt::TextSingleLine, shown);
  }
  painter.restore();
}

CTextUI::CTextUI(QWidget* parent) : CLabelUI(parent) {
  SetWordBreak(true);
  SetDefaultAlign(Qt::AlignLeft | Qt::AlignTop);
}

std::string CTextUI::GetClass() const { return "Text"; }

CControlUI* CTextUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "Text")) return this;
  return CLabelUI::GetInterface(name);
}

}  // namespace ririr
