/*
 * Registers four device control types with the shared control factory, each under a short layout
 * name and under its C-prefixed class name. A layout that names either form builds the same
 * control type.
 */
#include "device/device_controls_register.h"

#include "device/device_key_button.h"
#include "device/device_option.h"
#include "device/power_panel.h"
#include "device/select_panel.h"
#include "ui/control_factory.h"

namespace ririr {

void RegisterDeviceControls() {
  CControlFactory& factory = CControlFactory::Instance();
  // Each lambda makes a new control and returns it as a CControlUI pointer. The same creator is
  // registered under both names.
  const auto option = [] { return static_cast<CControlUI*>(new CDeviceOptionUI); };
  const auto power = [] { return static_cast<CControlUI*>(new CMpDevicePowerUI); };
  const auto key = [] { return static_cast<CControlUI*>(new CDeviceKeyButtonUI); };
  const auto panel = [] { return static_cast<CControlUI*>(new CSelectPanelUI); };
  factory.Register("DeviceOption", option);
  factory.Register("CDeviceOptionUI", option);
  factory.Register("MpDevicePower", power);
  factory.Register("CMpDevicePowerUI", power);
  factory.Register("DeviceKeyButton", key);
  factory.Register("CDeviceKeyButtonUI", key);
  factory.Register("SelectPanel", panel);
  factory.Register("CSelectPanelUI", panel);
}

}  // namespace ririr
