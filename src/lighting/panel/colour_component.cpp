#include "lighting/panel/colour_component.h"

namespace ririr {

ColourComponentText NormaliseColourComponent(std::string_view typed) {
  size_t at = 0;
  while (at < typed.size() && (typed[at] == ' ' || typed[at] == '\t')) ++at;
  unsigned value = 0;
  // Saturates at 256 while reading, so a long run of digits cannot overflow.
  for (; at < typed.size() && typed[at] >= '0' && typed[at] <= '9'; ++at) {
    value = value * 10 + static_cast<unsigned>(typed[at] - '0');
    if (value > 255) value = 256;
  }
  const auto component = static_cast<uint8_t>(value > 255 ? 255 : value);
  return ColourComponentText{component, std::to_string(component)};
}

}  // namespace ririr
