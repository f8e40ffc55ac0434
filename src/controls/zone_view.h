// What a device needs of a key or LED button of its picture (class
// "DeviceKeyButton"): its light state. rgb is 0x00RRGGBB, level the
// brightness 0-255, on whether the LED is lit. A "DeviceKeyButton" that does
// not implement it is drawn through its background colour instead (the
// colour scaled by the level, opaque).
#pragma once

#include <cstdint>

namespace ririr {

class IZoneView {
 public:
  virtual ~IZoneView() = default;
  virtual void SetLightState(uint32_t rgb, uint8_t level, bool on) = 0;
};

}  // namespace ririr
