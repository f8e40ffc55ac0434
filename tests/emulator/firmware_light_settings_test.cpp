/*
 * Checks that StoreLightSettings writes a light setting into bytes 1..8 of a block, as effect,
 * brightness, speed stored as 4 minus its value, direction, colourful flag and three colour bytes,
 * and leaves every other byte alone. A block too short to hold all eight bytes is left entirely
 * unchanged.
 */
#include <gtest/gtest.h>

#include <vector>

#include "emulator/firmware_common.h"

namespace ririr::emu {
namespace {

TEST(StoreLightSettings, WritesBytesOneToEightAndNothingElse) {
  struct Case {
    LightSettings light;
    std::vector<uint8_t> expected;  // bytes 1..8 of the block
  };
  const Case cases[] = {
      {{.effect = 0x01, .brightness = 3, .speed = 2, .direction = 0, .colourful = 1, .colour = {0xFF, 0x00, 0x80}},
       {0x01, 3, 2, 0, 1, 0xFF, 0x00, 0x80}},
      {{.effect = 0x14, .brightness = 0, .speed = 0, .direction = 1, .colourful = 0, .colour = {0x11, 0x22, 0x33}},
       {0x14, 0, 4, 1, 0, 0x11, 0x22, 0x33}},  // speed 0 is stored as 4
      {{.effect = 0x00, .brightness = 4, .speed = 4, .direction = 2, .colourful = 1, .colour = {0, 0, 0}},
       {0x00, 4, 0, 2, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.light.effect});
    std::vector<uint8_t> block(26, 0xEE);
    StoreLightSettings(block, c.light);
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 1, block.begin() + 9), c.expected);
    EXPECT_EQ(block[0], 0xEE);
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 9, block.end()), std::vector<uint8_t>(17, 0xEE));
  }
}

TEST(StoreLightSettings, LeavesABlockTooShortForTheColourAlone) {
  // Byte 8 holds the last colour byte, so an 8-byte block is one byte short.
  std::vector<uint8_t> block(8, 0xEE);
  StoreLightSettings(block, {.effect = 1, .brightness = 1, .speed = 1, .direction = 1, .colourful = 1, .colour = {1, 2, 3}});
  EXPECT_EQ(block, std::vector<uint8_t>(8, 0xEE));
}

}  // namespace
}  // namespace ririr::emu
