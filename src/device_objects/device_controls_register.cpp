/*
 * Registers the device pages' controls with the control factory, after the custom controls. Each
 * creator goes under both a short and a long name, so a layout using either name builds the same
 * control.
 */
#include "device_objects/device_controls_register.h"

#include "controls/controls_register.h"
#include "device_objects/device_option.h"
#include "device_objects/power_panel.h"
#include "ui/control_factory.h"

namespace ririr {

void RegisterDeviceControls() {
  RegisterCustomControls();
  CControlFactory& factory = CControlFactory::Instance();
  // Each lambda is registered twice, so both names create the same type.
  const auto option = [] { return static_cast<CControlUI*>(new CDeviceOptionUI); };
  const auto power = [] { return static_cast<CControlUI*>(new CMpDevicePowerUI); };
  factory.Register("DeviceOption", option);
  factory.Register("CDeviceOptionUI", option);
  factory.Register("MpDevicePower", power);
  factory.Register("CMpDevicePowerUI", power);
}

}  // namespace ririr
