// Registers the controls that device pages are built from with the control
// factory: the custom controls of the pictures ("DeviceKeyButton",
// "SelectPanel") and the device objects' own ("DeviceOption",
// "MpDevicePower"), each also under its long name ("CDeviceOptionUI",
// "CMpDevicePowerUI", …). Registering again replaces the creators.
#pragma once

namespace ririr {

void RegisterDeviceControls();

}  // namespace ririr
