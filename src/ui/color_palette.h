// "ColorPalette": picks a colour by hue, saturation and brightness. The
// upper part is a square (saturation left to right, brightness bottom to
// top) for the current hue; below it a hue bar ("barheight", 96-dpi pixels).
// A press or a drag in either part picks; every change of the colour by the
// user sends "colorchanged" (parameters 0). SetSelectColor never notifies.
#pragma once

#include "ui/control.h"

namespace ririr {

class CColorPaletteUI : public CControlUI {
  Q_OBJECT

 public:
  explicit CColorPaletteUI(QWidget* parent = nullptr);

  std::string GetClass() const override;
  CControlUI* GetInterface(std::string_view name) override;

  // The picked colour as 0xFFRRGGBB.
  uint32_t GetSelectColor() const;
  // Shows `argb` as the picked colour (the alpha byte is ignored). A grey
  // keeps the current hue.
  void SetSelectColor(uint32_t argb);

  // Components, each 0..1.
  double GetHue() const { return hue_; }
  double GetSaturation() const { return saturation_; }
  double GetBrightness() const { return brightness_; }

  void SetBarHeight(int height);
  int GetBarHeight() const { return barHeight_; }
  // The two parts in control coordinates.
  QRect SquareRect() const;
  QRect HueBarRect() const;

  void SetAttribute(std::string_view name, std::string_view value) override;

 protected:
  void PaintStatusImage(QPainter& painter) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  enum class Part { kNone, kSquare, kHueBar };
  // Picks from a point of `part`; sends "colorchanged" when the colour changed.
  void PickAt(Part part, const QPoint& pos);
  int Gap() const;

  double hue_ = 0.0;
  double saturation_ = 1.0;
  double brightness_ = 1.0;
  int barHeight_ = 14;
  Part dragging_ = Part::kNone;
};

}  // namespace ririr
