/*
 * Maps a panel's short class name to the layout file it is built from, by a linear search of a
 * fixed table of eight names.
 */
#include "controls/panel_layouts.h"

#include <array>
#include <utility>

namespace ririr {

std::optional<std::string_view> PanelLayoutFile(std::string_view className) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kPanels = {{
      {"DeviceProfileUI", "XML\\CustomControlXML\\DeviceProfile.xml"},
      {"LightSetControlUI", "XML\\CustomControlXML\\LightControl.xml"},
      {"Voice6533SetControlUI", "XML\\CustomControlXML\\Voice6533Control.xml"},
      {"MagicSetControlUI", "XML\\CustomControlXML\\MagicControl.xml"},
      {"KeySetControlUI", "XML\\CustomControlXML\\KeySetControl.xml"},
      {"MacroSetControlUI", "XML\\CustomControlXML\\MacroControl.xml"},
      {"ShootKeySetControlUI", "XML\\CustomControlXML\\ShootControl.xml"},
      {"VirtualSetControlUI", "XML\\CustomControlXML\\VirtualSet.xml"},
  }};
  // The comparison is exact and case-sensitive, and a name not in the table yields nothing. The
  // returned view points into static storage, so it stays valid after the call.
  for (const auto& [name, file] : kPanels) {
    if (name == className) return file;
  }
  return std::nullopt;
}

}  // namespace ririr
