// Range controls.
//  - "Progress": a value in [min, max]; the fore image (or "forecolor") is
//    drawn over the part of the control that the value fills, left to right
//    ("hor", the default) or bottom to top.
//  - "Slider": a progress with a thumb the user moves. While the left button
//    is held (a drag, or a press on the track, which jumps the thumb there)
//    each change of the value sends "movevaluechanged"; releasing the button
//    after the value changed sends "valuechanged". The wheel and the arrow,
//    Page and Home/End keys change the value by "step" (a page is a tenth of
//    the range) and send "valuechanged" at once. Programmatic changes
//    (SetValue, SetMinValue, SetMaxValue) never notify.
// Values are kept inside the range: setting the range moves the value in.
#pragma once

#include <string>

#include "ui/label.h"

namespace ririr {

class CProgressUI : public CLabelUI {
  Q_OBJECT

 public:
  explicit CProgressUI(QWidget* parent = nullptr);

  std::string GetClass() const override;
  CControlUI* GetInterface(std::string_view name) override;

  int GetMinValue() const { return min_; }
  int GetMaxValue() const { return max_; }
  // A maximum below the minimum (or the reverse) moves the other bound along.
  void SetMinValue(int min);
  void SetMaxValue(int max);
  int GetValue() const { return value_; }
  // Clamped to [min, max]; returns the value kept.
  virtual int SetValue(int value);
  bool IsHorizontal() const { return horizontal_; }
  void SetHorizontal(bool horizontal);
  uint32_t GetForeColor() const { return foreColor_; }
  void SetForeColor(uint32_t argb);

  void SetAttribute(std::string_view name, std::string_view value) override;

 protected:
  void PaintStatusImage(QPainter& painter) override;
  // The fore image is drawn by PaintStatusImage, proportional to the value.
  void PaintForeImage(QPainter& painter) override;
  // The area the track takes (the slider leaves room for the thumb).
  virtual QRect TrackRect() const { return rect(); }
  // Where along the track the value lies, 0..1.
  double Fraction() const;

 private:
  int min_ = 0;
  int max_ = 100;
  int value_ = 0;
  bool horizontal_ = true;
  uint32_t foreColor_ = 0;
};

class CSliderUI : public CProgressUI {
  Q_OBJECT

 public:
  explicit CSliderUI(QWidget* parent = nullptr);

  std::string GetClass() const override;
  CControlUI* GetInterface(std::string_view name) override;

  int GetChangeStep() const { return step_; }
  void SetChangeStep(int step) { step_ = step > 0 ? step : 1; }
  // Thumb size in 96-dpi pixels.
  QSize GetThumbSize() const { return thumbSize_; }
  void SetThumbSize(QSize size);
  const std::string& GetThumbImage() const { return thumbImage_; }
  void SetThumbImage(std::string_view image);
  const std::string& GetThumbHotImage() const { return thumbHotImage_; }
  void SetThumbHotImage(std::string_view image);
  const std::string& GetThumbPushedImage() const { return thumbPushedImage_; }
  void SetThumbPushedImage(std::string_view image);
  uint32_t GetThumbColor() const { return thumbColor_; }
  void SetThumbColor(uint32_t argb);

  // The thumb's rectangle in the control.
  QRect GetThumbRect() const;
  // The value at a point of the control (a multiple of the step from min).
  int ValueAt(const QPoint& pos) const;
  bool IsDragging() const { return dragging_; }

  void SetAttribute(std::string_view name, std::string_view value) override;

 protected:
  QRect TrackRect() const override;
  void PaintStatusImage(QPainter& painter) override;
  void PaintForeImage(QPainter& painter) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // A user change outside a drag: set and send "valuechanged" when it moved.
  void StepBy(int delta);
  QSize ScaledThumb() const;

  int step_ = 1;
  QSize thumbSize_{12, 12};
  std::string thumbImage_;
  std::string thumbHotImage_;
  std::string thumbPushedImage_;
  uint32_t thumbColor_ = 0;
  bool dragging_ = false;
  bool thumbHot_ = false;
  int dragStartValue_ = 0;
  QPoint grabOffset_;  // from the thumb centre to where it was grabbed
  int wheelRemainder_ = 0;
};

}  // namespace ririr
