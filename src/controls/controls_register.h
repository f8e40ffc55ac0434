// Registers the custom controls with the control factory, under the class
// names the layouts write ("DeviceKeyButton", "SelectPanel") and under their
// long names ("CDeviceKeyButtonUI", "CSelectPanelUI"). Registering again
// replaces the creators.
#pragma once

namespace ririr {

void RegisterCustomControls();

}  // namespace ririr
