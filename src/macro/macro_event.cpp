/*
 * Converts macro events between the JSON objects of the macro files, the MacroEvent struct and the
 * four bytes a device stores. EventFromJson reads each member through lenient helpers, so bad
 * input gives zeros instead of an exception. EventToJson writes the delay back as decimal text.
 * EventToDevice clamps the delay to 16 bits and packs the type, the down flag and the button into
 * four bytes.
 */
#include "macro/macro_event.h"

#include "platform/number_text.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "profile/json_access.h"

namespace ririr::macro {
namespace {

// Upper bound for delays read from a file, so "5000000000" or 5000000000 both read as 4294967295.
constexpr uint32_t kLargestDelay = std::numeric_limits<uint32_t>::max();


// An int member; values outside the int range keep their low byte, which
// is all a device sees of them.
int SmallIntOf(const Json::Value& object, const char* name) {
  const std::optional<int64_t> value = json_access::Integer(json_access::Member(object, name));
  if (!value) return 0;
  if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
    // Going through uint64_t keeps only the low byte even for negative values: 4294967297 (2^32 +
    // 1) gives 1, while 300 is in range and stays 300.
    return static_cast<int>(static_cast<uint64_t>(*value) & 0xFF);
  }
  return static_cast<int>(*value);
}

uint32_t DelayOf(const Json::Value& event) {
  const Json::Value* delay = json_access::Member(event, "Delay");
  if (delay == nullptr) return 0;
  if (delay->isString()) return ParseDelayText(delay->asString());
  // isUInt64 is false for negative integers and for reals, so those fall through to 0. Large
  // values are clamped, not wrapped.
  if (delay->isUInt64()) return static_cast<uint32_t>(std::min<uint64_t>(delay->asUInt64(), kLargestDelay));
  // Negative integers, reals, booleans and containers carry no delay.
  return 0;
}

}  // namespace

uint32_t ParseDelayText(std::string_view text) {
  // A negative delay is no delay.
  return static_cast<uint32_t>(std::max<int64_t>(ParseLeadingInteger(text, kLargestDelay), 0));
}

MacroEvent EventFromJson(const Json::Value& event) {
  MacroEvent result;
  if (!event.isObject()) return result;
  result.type = SmallIntOf(event, "Type");
  result.button = SmallIntOf(event, "Button");
  // Any Action other than exactly "down", including a missing one, reads as up.
  result.down = json_access::StringOf(event, "Action") == "down";
  result.delay = DelayOf(event);
  return result;
}

Json::Value EventToJson(const MacroEvent& event) {
  Json::Value object(Json::objectValue);
  object["Type"] = event.type;
  object["Button"] = event.button;
  object["Action"] = event.down ? "down" : "up";
  // The delay goes out as text, as the file format keeps it, and ParseDelayText reads it back
  // unchanged.
  object["Delay"] = std::to_string(event.delay);
  return object;
}

std::array<uint8_t, 4> EventToDevice(const MacroEvent& event) {
  // Delay 300 (0x012C) gives 2C 01, and 70000 gives FF FF. Type 10 pressed down gives 0x8A.
  const uint32_t delay = std::min(event.delay, kLargestDeviceDelay);
  return {static_cast<uint8_t>(delay & 0xFF), static_cast<uint8_t>((delay >> 8) & 0xFF),
          static_cast<uint8_t>((static_cast<unsigned>(event.type) & 0xFF) | (event.down ? 0x80 : 0x00)),
          static_cast<uint8_t>(static_cast<unsigned>(event.button) & 0xFF)};
}

// A value that is not an object gives four zero bytes.
std::array<uint8_t, 4> EventToDevice(const Json::Value& event) { return EventToDevice(EventFromJson(event)); }

}  // namespace ririr::macro
