// Registers the device controls with the control factory, under the class
// names the layouts write ("DeviceOption", "MpDevicePower",
// "DeviceKeyButton", "SelectPanel") and under their long names
// ("CDeviceOptionUI", "CMpDevicePowerUI", "CDeviceKeyButtonUI",
// "CSelectPanelUI"). Registering again replaces the creators.
#pragma once

namespace ririr {

void RegisterDeviceControls();

}  // namespace ririr
