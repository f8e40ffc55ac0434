// The assignment code of a mouse button or keyboard key: three bytes that
// tell the device what the key does.
//
//   type    what kind of function (the kType* constants below)
//   param1  first parameter (button bit, modifier bits, macro index, ...)
//   param2  second parameter (usage, count, run mode, ...)
//
// Three forms travel through the program:
// - the JSON integer of "KeyList" ("Assignment", "DefaultAssignment"):
//   type << 16 | param1 << 8 | param2;
// - the device key table: the three bytes type, param1, param2;
// - the 6-byte record that carries a code with its key index: the index
//   (16 bits, low byte first), type, param1, param2, 0.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "profile/profile_records.h"

namespace ririr {

// Assignment types.
inline constexpr uint8_t kTypeNone = 0x00;
inline constexpr uint8_t kTypeMouseButton = 0x10;   // param1: button bit
inline constexpr uint8_t kTypeSwing = 0x11;         // param1: delay << 4 | speed; param2: bit 7 right, count
inline constexpr uint8_t kTypeWheel = 0x12;         // param1: delay << 4 | speed; param2: up count, or bit 7 + 128 - count
inline constexpr uint8_t kTypeDpiStep = 0x13;       // param1: 1 up, 2 down, 3 cycle
inline constexpr uint8_t kTypeFireKey = 0x14;       // param1: interval; param2: count
inline constexpr uint8_t kTypeMouseMove = 0x15;     // moves inside macros; never edited here
inline constexpr uint8_t kTypeDpiShift = 0x16;
inline constexpr uint8_t kTypeKeyboardKey = 0x20;   // param1: modifier bits; param2: HID keyboard usage
inline constexpr uint8_t kTypeEditShortcut = 0x22;  // param2: 0 cut ... 8 open
inline constexpr uint8_t kTypeShowWindow = 0x23;
inline constexpr uint8_t kTypeMedia = 0x30;         // param1, param2: consumer usage, low byte first
inline constexpr uint8_t kTypeSystem = 0x40;        // param1: 1 power, 2 sleep, 4 wake up
inline constexpr uint8_t kTypeMacro = 0x70;         // param1: macro index; param2: run mode 0 ... 3
inline constexpr uint8_t kTypeMacroRepeat = 0x71;   // param1: macro index; param2: repeat count
inline constexpr uint8_t kTypeGunKey = 0x72;        // param1: gun index 0 ... 3
inline constexpr uint8_t kTypeSpecial = 0xA0;       // param1: 0 disabled, 1 Fn, 2 smart key, 0x1B game mode
inline constexpr uint8_t kTypeCombination = 0xB0;
inline constexpr uint8_t kTypeMKey = 0xD0;          // param1 0xA2, param2 1 ... 5

// Modifier bits of a keyboard key's param1.
inline constexpr uint8_t kModLeftCtrl = 0x01;
inline constexpr uint8_t kModLeftShift = 0x02;
inline constexpr uint8_t kModLeftAlt = 0x04;
inline constexpr uint8_t kModLeftWin = 0x08;
inline constexpr uint8_t kModRightCtrl = 0x10;
inline constexpr uint8_t kModRightShift = 0x20;
inline constexpr uint8_t kModRightAlt = 0x40;
inline constexpr uint8_t kModRightWin = 0x80;

struct AssignmentCode {
  uint8_t type = 0;
  uint8_t param1 = 0;
  uint8_t param2 = 0;

  // type << 16 | param1 << 8 | param2.
  constexpr uint32_t ToJson() const { return MakeAssignment(type, param1, param2); }
  // The low 24 bits of a JSON integer; higher bits are ignored.
  static constexpr AssignmentCode FromJson(uint32_t value) {
    return AssignmentCode{AssignmentType(value), AssignmentParam1(value), AssignmentParam2(value)};
  }
  constexpr std::array<uint8_t, 3> ToDevice() const { return {type, param1, param2}; }
  static constexpr AssignmentCode FromDevice(const std::array<uint8_t, 3>& bytes) {
    return AssignmentCode{bytes[0], bytes[1], bytes[2]};
  }
  bool operator==(const AssignmentCode&) const = default;
};

// A code with the index of its key.
struct AssignmentRecord {
  static constexpr size_t kSize = 6;
  uint16_t keyIndex = 0;
  AssignmentCode code;

  std::array<uint8_t, kSize> ToBytes() const;
  // The record of six bytes; a shorter span gives a zero record (index 0,
  // code 00 00 00). Byte 5 is ignored.
  static AssignmentRecord FromBytes(std::span<const uint8_t> bytes);
  bool operator==(const AssignmentRecord&) const = default;
};

// The current and default records of a key of the profile's key list.
AssignmentRecord CurrentRecordOf(const KeyRecord& key);
AssignmentRecord DefaultRecordOf(const KeyRecord& key);

}  // namespace ririr
