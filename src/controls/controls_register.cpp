/*
 * Each custom control gets one creator registered under two names, so a layout using either name
 * builds the same class. The cast fits the creator's result to the CControlUI pointer the factory
 * works with.
 */
#include "controls/controls_register.h"

#include "controls/device_key_button.h"
#include "controls/select_panel.h"
#include "ui/control_factory.h"

namespace ririr {

void RegisterCustomControls() {
  CControlFactory& factory = CControlFactory::Instance();
  const auto key = [] { return static_cast<CControlUI*>(new CDeviceKeyButtonUI); };
  const auto panel = [] { return static_cast<CControlUI*>(new CSelectPanelUI); };
  factory.Register("DeviceKeyButton", key);
  factory.Register("CDeviceKeyButtonUI", key);
  factory.Register("SelectPanel", panel);
  factory.Register("CSelectPanelUI", panel);
}

}  // namespace ririr
