// One input event of a macro, as the macro files keep it and as the devices
// take it.
//
// In a macro file an event is the object
//   {"Type": int, "Button": int, "Action": "down" | "up", "Delay": "50"}
// where "Delay" is the pause after the event in milliseconds, written as a
// string of decimal digits. In device memory it is four bytes: the delay
// (low byte, high byte), the type with bit 7 set for "down", and the button.
#pragma once

#include <json/json.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ririr::macro {

// Event types.
inline constexpr int kEventMouseButton = 1;
inline constexpr int kEventMouseMoveX = 4;  // "down" = to the left, "up" = to the right
inline constexpr int kEventMouseMoveY = 5;  // "down" = upwards, "up" = downwards
inline constexpr int kEventModifierKey = 9;
inline constexpr int kEventKey = 10;

// The longest pause the devices can hold (16 bits of milliseconds).
inline constexpr uint32_t kLargestDeviceDelay = 0xFFFF;

struct MacroEvent {
  int type = 0;         // "Type"; 0-127 in files we write
  int button = 0;       // "Button": key, button bit or distance, by type
  bool down = false;    // "Action" is "down"
  uint32_t delay = 0;   // "Delay" in milliseconds (kept as read, up to 2^32 - 1)

  bool operator==(const MacroEvent&) const = default;
};

// The number at the head of a delay text: optional leading white space, an
// optional "+", then decimal digits, read up to the first character that is
// not a digit. No digits, or a "-" before them, give 0; a number beyond
// 2^32 - 1 gives 2^32 - 1.
uint32_t ParseDelayText(std::string_view text);

// Reads an event object. Never throws: members of the wrong type read as
// their neutral value (0, "up"), a value that is not an object as an event
// of all zeros. "Type" and "Button" outside the int range are taken modulo
// 256 (all that reaches a device); "Delay" may be a string (ParseDelayText)
// or an integer (negative -> 0).
MacroEvent EventFromJson(const Json::Value& event);

// The event object as the macro files hold it, "Delay" as decimal text.
Json::Value EventToJson(const MacroEvent& event);

// The four bytes of the event in device memory: delay low byte, delay high
// byte, (type & 0xFF) | 0x80 when down, button & 0xFF. A delay above 65535
// is sent as 65535: the device holds 16 bits, and keeping only the low 16
// bits would turn a long pause into a short one (70 s into 4.5 s).
std::array<uint8_t, 4> EventToDevice(const MacroEvent& event);
std::array<uint8_t, 4> EventToDevice(const Json::Value& event);

}  // namespace ririr::macro
