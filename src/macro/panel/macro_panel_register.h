// Registers the macro panel with the control factory under its short and
// long class names ("MacroControl", "CMacroControlUI"). Registering again
// replaces the creators.
#pragma once

namespace ririr {

void RegisterMacroPanelControls();

}  // namespace ririr
