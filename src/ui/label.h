// Text controls: "Label" paints one line of text (or wrapped text with
// "wordbreak"), "Text" is the multi-line variant that wraps by default.
// Both draw the displayed text (the translation of a resource text) with the
// control's text colour, font id, text padding and alignment.
#pragma once

#include <QFont>

#include "ui/control.h"

namespace ririr {

class CLabelUI : public CControlUI {
  Q_OBJECT

 public:
  explicit CLabelUI(QWidget* parent = nullptr);

  std::string GetClass() const override;
  CControlUI* GetInterface(std::string_view name) override;

  // Long text wraps at word boundaries instead of staying on one line.
  void SetWordBreak(bool wordBreak);
  bool IsWordBreak() const { return wordBreak_; }
  // Text that does not fit on one line ends in "…".
  void SetEndEllipsis(bool endEllipsis);
  bool IsEndEllipsis() const { return endEllipsis_; }

  void SetAttribute(std::string_view name, std::string_view value) override;

 protected:
  void PaintText(QPainter& painter) override;

  // Draws `text` in the control (text padding removed) with `argb`; shared by
  // the controls built on the label. A colour with alpha 0 means "the
  // palette's text colour", so the style sheet decides.
  void DrawLabelText(QPainter& painter, const std::string& text, uint32_t argb) const;
  // The same into `box` with a given font and alignment (a missing
  // horizontal or vertical part takes the default).
  void DrawTextBox(QPainter& painter, const std::string& text, uint32_t argb, const QRect& box, const QFont& font,
                   int align) const;
  // The rectangle the text goes into: the control minus the scaled text padding.
  QRect TextRect() const;
  // The font of the control's font id at its window's scale.
  QFont ControlFont() const;
  // Alignment used when the layout sets none.
  void SetDefaultAlign(int align) { defaultAlign_ = align; }
  int Scaled(int length) const;

 private:
  bool wordBreak_ = false;
  bool endEllipsis_ = false;
  int defaultAlign_ = Qt::AlignLeft | Qt::AlignVCenter;
};

class CTextUI : public CLabelUI {
  Q_OBJECT

 public:
  explicit CTextUI(QWidget* parent = nullptr);
  std::string GetClass() const override;
  CControlUI* GetInterface(std::string_view name) override;
};

// QColor of a 0xAARRGGBB value.
QColor ColourOf(uint32_t argb);

}  // namespace ririr
