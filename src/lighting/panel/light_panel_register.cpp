/*
 * Registers one creator lambda under two names, so that either name yields the same panel: it
 * builds a CLightControlUI and returns it as a CControlUI.
 */
#include "lighting/panel/light_panel_register.h"

#include "lighting/panel/light_control.h"
#include "ui/control_factory.h"

namespace ririr {

void RegisterLightPanelControls() {
  CControlFactory& factory = CControlFactory::Instance();
  const auto panel = [] { return static_cast<CControlUI*>(new CLightControlUI); };
  factory.Register("LightControl", panel);
  factory.Register("CLightControlUI", panel);
}

}  // namespace ririr
