/*
 * Registers one creator, which builds a new CMacroControlUI, with the singleton control factory
 * under both of the panel's class names.
 */
#include "macro/panel/macro_panel_register.h"

#include "macro/panel/macro_control.h"
#include "ui/control_factory.h"

namespace ririr {

void RegisterMacroPanelControls() {
  CControlFactory& factory = CControlFactory::Instance();
  const auto panel = [] { return static_cast<CControlUI*>(new CMacroControlUI); };
  factory.Register("MacroControl", panel);
  factory.Register("CMacroControlUI", panel);
}

}  // namespace ririr
