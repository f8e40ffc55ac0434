// Type-checked access to JSON values read from files. jsoncpp throws (or
// asserts) when a value is used as a type it does not hold; profile files are
// outside data, so every read goes through these helpers, which look before
// they touch and give a fallback for anything of the wrong type.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>

namespace ririr::json_access {

// The member `name` of an object; nullptr when `object` is not an object or
// has no such member.
const Json::Value* Member(const Json::Value& object, const char* name);

// Element `index` of an array; nullptr when `array` is not an array or is too
// short.
const Json::Value* Element(const Json::Value& array, size_t index);

// The integer a value holds: JSON integers of either sign up to 64 bits,
// reals with an integral value in that range, and booleans as 0 or 1.
// Nothing for anything else (strings, objects, fractions, huge reals).
std::optional<int64_t> Integer(const Json::Value* value);

// A member as a byte (modulo 256), 16-bit value (modulo 65536) or int (0
// when the value does not fit in an int); 0 when missing or not an integer.
uint8_t ByteOf(const Json::Value& object, const char* name);
uint16_t Word16Of(const Json::Value& object, const char* name);
int IntOf(const Json::Value& object, const char* name);
// A member as an int when it holds one that fits; nothing otherwise.
std::optional<int> OptionalIntOf(const Json::Value& object, const char* name);
// A member as a string; empty when missing or not a string.
std::string StringOf(const Json::Value& object, const char* name);

// `value` made an object (replacing whatever it held when it was not one).
Json::Value& AsObject(Json::Value& value);
// The member `name` of `object` (made an object first), itself made an object
// or an array.
Json::Value& ObjectMember(Json::Value& object, const char* name);
Json::Value& ArrayMember(Json::Value& object, const char* name);
// Element `index` of `array` (made an array first; grown with nulls).
Json::Value& ElementOf(Json::Value& array, size_t index);

// Integer JSON values.
inline Json::Value Number(int64_t value) { return Json::Value(static_cast<Json::Int64>(value)); }

}  // namespace ririr::json_access
