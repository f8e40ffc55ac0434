/*
 * Turns typed text into a colour component 0 to 255, together with the decimal text the edit shows
 * back.
 */
#include "lighting/panel/colour_component.h"

#include <algorithm>

#include "platform/number_text.h"

namespace ririr {

ColourComponentText NormaliseColourComponent(std::string_view typed) {
  // The clamp happens before narrowing, so "300" gives 255 and not a wrapped byte.
  const auto component = static_cast<uint8_t>(std::clamp<int64_t>(ParseLeadingInteger(typed, 256), 0, 255));
  return ColourComponentText{component, std::to_string(component)};
}

}  // namespace ririr
