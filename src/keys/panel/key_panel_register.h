// Registers the key assignment panel with the control factory under its
// short and long class names ("KeySetControl", "CKeySetControlUI").
// Registering again replaces the creators.
#pragma once

namespace ririr {

void RegisterKeyPanelControls();

}  // namespace ririr
