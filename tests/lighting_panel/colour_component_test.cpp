// Reading typed colour components and packing colours.
#include <gtest/gtest.h>

#include "lighting/panel/colour_component.h"

namespace ririr {
namespace {

// Each row pairs the typed text with the component it reads as and the text shown for it.
TEST(ColourComponent, TypedTextReadsAsADecimalComponentWithinZeroTo255) {
  struct Case {
    const char* typed;
    uint8_t value;
    const char* text;
  };
  // Values above 255 clamp to 255, including one past the 64-bit range. Leading blanks and a plus
  // sign are skipped, reading stops at the first non-digit, and empty, letter-only or negative
  // input reads 0.
  const Case cases[] = {
      {"0", 0, "0"},        {"1", 1, "1"},          {"254", 254, "254"}, {"255", 255, "255"},
      {"256", 255, "255"},  {"300", 255, "255"},    {"1000", 255, "255"}, {"", 0, "0"},
      {"abc", 0, "0"},      {"-1", 0, "0"},         {"+7", 7, "7"},      {"  9", 9, "9"},
      {"\t12", 12, "12"},   {"12abc", 12, "12"},    {"0012", 12, "12"},  {"25 5", 25, "25"},
      {"18446744073709551617", 255, "255"},
  };
  for (const Case& c : cases) {
    const ColourComponentText read = NormaliseColourComponent(c.typed);
    EXPECT_EQ(read.value, c.value) << '"' << c.typed << '"';
    EXPECT_EQ(read.text, c.text) << '"' << c.typed << '"';
  }
}

TEST(ColourComponent, ComponentsPackIntoAnOpaqueColourAndComeBackOut) {
  EXPECT_EQ(OpaqueColour(0, 0, 0), 0xFF000000u);
  EXPECT_EQ(OpaqueColour(0x12, 0x34, 0x56), 0xFF123456u);
  EXPECT_EQ(OpaqueColour(255, 255, 255), 0xFFFFFFFFu);
  // Packing always sets the top byte to 0xFF. The getters ignore that byte, as the 0x80 here
  // shows.
  const uint32_t colour = 0x80ABCDEF;
  EXPECT_EQ(RedOf(colour), 0xAB);
  EXPECT_EQ(GreenOf(colour), 0xCD);
  EXPECT_EQ(BlueOf(colour), 0xEF);
}

}  // namespace
}  // namespace ririr
