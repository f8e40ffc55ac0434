// The colour components the light panel shows as decimal text: reading what
// the user typed into "deng_edit_R", "deng_edit_G" or "deng_edit_B", and
// packing components into the 0xAARRGGBB form of the palette.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ririr {

struct ColourComponentText {
  uint8_t value = 0;
  std::string text;  // what the edit shows afterwards: the value in decimal
};

// Reads typed text as a decimal component, as ParseLeadingInteger reads it
// (so "12abc" reads 12 and "+7" reads 7). Above 255 it is 255; below 0 or no
// digits at all (empty text, "abc", "-5") read 0.
ColourComponentText NormaliseColourComponent(std::string_view typed);

// 0xFF000000 | red << 16 | green << 8 | blue.
constexpr uint32_t OpaqueColour(uint8_t red, uint8_t green, uint8_t blue) {
  return 0xFF000000U | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue;
}
constexpr uint8_t RedOf(uint32_t argb) { return static_cast<uint8_t>(argb >> 16); }
constexpr uint8_t GreenOf(uint32_t argb) { return static_cast<uint8_t>(argb >> 8); }
constexpr uint8_t BlueOf(uint32_t argb) { return static_cast<uint8_t>(argb); }

}  // namespace ririr
