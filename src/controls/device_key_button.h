// A key or LED button of a device picture (class "DeviceKeyButton"): a
// button that also shows the state of the light zone it stands for and a
// mark for a key whose assignment differs from the default.
//
// Painting: the button's state image, then, while the light is on, the
// light image ("lightimage") tinted with the light colour at the light
// level, then, unless hidden, the key-set image ("keysetimage"), then the
// button's text (the key legend) and fore image. A button selected by the
// picture's rectangle selection gets an accent frame.
//
// Attributes of its own (names without regard to case): "lightimage",
// "keysetimage", "gmnametextcolor" (a colour in hexadecimal digits with an
// optional "#"; read and not kept) and "cursor" ("arrow", "ibeam", "wait",
// "cross", "uparrow", "size", "icon", "sizenwse", "sizenesw", "sizewe",
// "sizens", "sizeall", "no", "hand"; another value changes nothing, no value
// goes to the button). Every other attribute is the button's.
//
// A double click inside the button while it is enabled presses it and sends
// "dbclick" once; every other event is the button's.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>

#include "controls/zone_view.h"
#include "ui/button.h"

namespace ririr {

class CDeviceKeyButtonUI : public CButtonUI, public IZoneView {
  Q_OBJECT

 public:
  explicit CDeviceKeyButtonUI(QWidget* parent = nullptr);

  std::string GetClass() const override;  // "DeviceKeyButton"
  void SetAttribute(std::string_view name, std::string_view value) override;

  // The zone's state: rgb is 0x00RRGGBB (the low 24 bits), level the
  // brightness 0-255, on whether the light image is drawn.
  void SetLightState(uint32_t rgb, uint8_t level, bool on) override;
  uint32_t GetLightColour() const { return lightColour_; }
  uint8_t GetLightLevel() const { return lightLevel_; }
  bool IsLightOn() const { return lightOn_; }

  const std::string& GetLightImage() const { return lightImage_; }
  void SetLightImage(std::string_view image);
  const std::string& GetKeySetImage() const { return keySetImage_; }
  void SetKeySetImage(std::string_view image);
  // Stores the flag; the button is redrawn only when the flag changes.
  void SetKeySetImageHidden(bool hidden);
  bool IsKeySetImageHidden() const { return keySetHidden_; }

  // The picture's rectangle selection.
  void SetAreaSelected(bool selected);
  bool IsAreaSelected() const { return areaSelected_; }

  // How many times the button asked to be redrawn (tests and diagnostics).
  int RedrawRequests() const { return redrawRequests_; }

 protected:
  void PaintStatusImage(QPainter& painter) override;
  void PaintBorder(QPainter& painter) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void Redraw();
  // The light image at the button's size, tinted with the light colour.
  const QImage& TintedLight();

  std::string lightImage_;
  std::string keySetImage_;
  bool lightOn_ = false;
  uint32_t lightColour_ = 255;
  uint8_t lightLevel_ = 200;
  bool keySetHidden_ = true;
  bool areaSelected_ = false;
  int redrawRequests_ = 0;

  // Cache of the tinted light image: valid for this size, colour and image.
  QImage tinted_;
  QSize tintedSize_;
  uint32_t tintedColour_ = 0;
  std::string tintedImage_;
};

}  // namespace ririr
