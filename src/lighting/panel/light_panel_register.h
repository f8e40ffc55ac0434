// Registers the light panel with the control factory under "LightControl"
// and "CLightControlUI". Registering again replaces the creators.
#pragma once

namespace ririr {

void RegisterLightPanelControls();

}  // namespace ririr
