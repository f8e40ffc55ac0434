/*
 * Converts the profile records to and from the byte and word layouts exchanged with the device
 * code. Every multi-byte value is packed low byte first, through Pack and Byte for 32-bit words
 * and by hand for the 16-bit key index and DPI values. Assignment codes are split into their type,
 * param1 and param2 bytes. Each reader that takes light or speed from raw bytes or words passes
 * them through ClampBrightness and ClampSpeed, so a decoded record never holds a level above 4.
 */
#include "profile/profile_records.h"

#include <algorithm>

namespace ririr {
namespace {

// Takes the byte at bit offset `shift`; for word 0x44332211, shift 8 gives 0x22.
uint8_t Byte(uint32_t word, int shift) { return static_cast<uint8_t>(word >> shift); }

// b0 becomes the lowest byte: Pack(0x01, 0x02, 0x03, 0x04) is 0x04030201.
uint32_t Pack(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  return static_cast<uint32_t>(b0) | static_cast<uint32_t>(b1) << 8 | static_cast<uint32_t>(b2) << 16 |
         static_cast<uint32_t>(b3) << 24;
}

// Fills one six-byte half: the index low byte first, then the code's type, param1 and param2, then
// a zero pad. Bits of `code` above 24 are dropped.
void PutCode(std::array<uint8_t, 12>& bytes, size_t at, uint16_t index, uint32_t code) {
  bytes[at] = static_cast<uint8_t>(index);
  bytes[at + 1] = static_cast<uint8_t>(index >> 8);
  bytes[at + 2] = AssignmentType(code);
  bytes[at + 3] = AssignmentParam1(code);
  bytes[at + 4] = AssignmentParam2(code);
  bytes[at + 5] = 0;
}

}  // namespace

// The clamp runs on int64_t before narrowing, so any input lands in 0 … 4: 7 gives 4, −3 gives 0.
uint8_t ClampBrightness(int64_t level) {
  return static_cast<uint8_t>(std::clamp<int64_t>(level, 0, kLargestLightLevel));
}

uint8_t ClampSpeed(int64_t speed) {
  return static_cast<uint8_t>(std::clamp<int64_t>(speed, 0, kLargestLightLevel));
}

// Both halves carry the same index: bytes 0 … 5 hold the current code and bytes 6 … 11 the
// default.
std::array<uint8_t, 12> KeyRecord::ToBytes() const {
  std::array<uint8_t, 12> bytes{};
  PutCode(bytes, 0, index, assignment);
  PutCode(bytes, 6, index, defaultAssignment);
  return bytes;
}

// Only the first half's index is read; bytes 5, 6, 7 and 11 are ignored. Bytes 0x34, 0x12 give
// index 0x1234.
KeyRecord KeyRecord::FromBytes(const std::array<uint8_t, 12>& bytes) {
  KeyRecord record;
  record.index = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  record.assignment = MakeAssignment(bytes[2], bytes[3], bytes[4]);
  record.defaultAssignment = MakeAssignment(bytes[8], bytes[9], bytes[10]);
  return record;
}

std::array<uint8_t, 14> LightInfoRecord::ToBytes() const {
  return {selectItem, light,      speed,      fx,          multiColor,  red,         green,
          blue,       unstored[0], unstored[1], unstored[2], zzccLedMode, customGroup, oldLedmode};
}

// A light byte of 9 reads back as 4, so FromBytes(ToBytes(r)) equals r only while light and speed
// are at most 4.
LightInfoRecord LightInfoRecord::FromBytes(const std::array<uint8_t, 14>& bytes) {
  LightInfoRecord record;
  record.selectItem = bytes[0];
  record.light = ClampBrightness(bytes[1]);
  record.speed = ClampSpeed(bytes[2]);
  record.fx = bytes[3];
  record.multiColor = bytes[4];
  record.red = bytes[5];
  record.green = bytes[6];
  record.blue = bytes[7];
  record.unstored = {bytes[8], bytes[9], bytes[10]};
  record.zzccLedMode = bytes[11];
  record.customGroup = bytes[12];
  record.oldLedmode = bytes[13];
  return record;
}

// word3 is 16 bits wide: customGroup is the low byte and oldLedmode the high byte.
LightInfoWords LightInfoRecord::ToWords() const {
  LightInfoWords words;
  words.word0 = Pack(selectItem, light, speed, fx);
  words.word1 = Pack(multiColor, red, green, blue);
  words.word2 = Pack(unstored[0], unstored[1], unstored[2], zzccLedMode);
  words.word3 = static_cast<uint16_t>(customGroup | oldLedmode << 8);
  return words;
}

// The exact inverse of ToWords, apart from clamping light and speed.
LightInfoRecord LightInfoRecord::FromWords(const LightInfoWords& words) {
  LightInfoRecord record;
  record.selectItem = Byte(words.word0, 0);
  record.light = ClampBrightness(Byte(words.word0, 8));
  record.speed = ClampSpeed(Byte(words.word0, 16));
  record.fx = Byte(words.word0, 24);
  record.multiColor = Byte(words.word1, 0);
  record.red = Byte(words.word1, 8);
  record.green = Byte(words.word1, 16);
  record.blue = Byte(words.word1, 24);
  record.unstored = {Byte(words.word2, 0), Byte(words.word2, 8), Byte(words.word2, 16)};
  record.zzccLedMode = Byte(words.word2, 24);
  record.customGroup = static_cast<uint8_t>(words.word3);
  record.oldLedmode = static_cast<uint8_t>(words.word3 >> 8);
  return record;
}

uint32_t AudioLightRecord::Word0() const { return Pack(audioMode, bkColorR, bkColorG, bkColorB); }

uint32_t AudioLightRecord::Word1() const { return Pack(fgColorR, fgColorG, fgColorB, sevenColorFlags); }

// colorTypeFlags is in neither word, so it is passed separately; Word0 and Word1 never carry it.
AudioLightRecord AudioLightRecord::FromWords(uint32_t word0, uint32_t word1, uint8_t colorType) {
  AudioLightRecord record;
  record.audioMode = Byte(word0, 0);
  record.bkColorR = Byte(word0, 8);
  record.bkColorG = Byte(word0, 16);
  record.bkColorB = Byte(word0, 24);
  record.fgColorR = Byte(word1, 0);
  record.fgColorG = Byte(word1, 8);
  record.fgColorB = Byte(word1, 16);
  record.sevenColorFlags = Byte(word1, 24);
  record.colorTypeFlags = colorType;
  return record;
}

// dpiX 1600 (0x0640) becomes bytes 0x40, 0x06.
std::array<uint8_t, 9> DpiStageRecord::ToBytes() const {
  return {enabled,
          xyFlag,
          static_cast<uint8_t>(dpiX),
          static_cast<uint8_t>(dpiX >> 8),
          static_cast<uint8_t>(dpiY),
          static_cast<uint8_t>(dpiY >> 8),
          red,
          green,
          blue};
}

DpiStageRecord DpiStageRecord::FromBytes(const std::array<uint8_t, 9>& bytes) {
  DpiStageRecord record;
  record.enabled = bytes[0];
  record.xyFlag = bytes[1];
  record.dpiX = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
  record.dpiY = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
  record.red = bytes[6];
  record.green = bytes[7];
  record.blue = bytes[8];
  return record;
}

}  // namespace ririr
