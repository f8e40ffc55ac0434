/*
 * Registers one creator, which makes a new CKeySetControlUI, under both the panel's short name and
 * its class name.
 */
#include "keys/panel/key_panel_register.h"

#include "keys/panel/key_set_control.h"
#include "ui/control_factory.h"

namespace ririr {

void RegisterKeyPanelControls() {
  CControlFactory& factory = CControlFactory::Instance();
  const auto panel = [] { return static_cast<CControlUI*>(new CKeySetControlUI); };
  factory.Register("KeySetControl", panel);
  factory.Register("CKeySetControlUI", panel);
}

}  // namespace ririr
