/*
 * Read helpers check a value's type before calling any jsoncpp accessor and return nullptr,
 * nothing, 0 or "" on a mismatch. Integer is the common conversion beneath the byte, 16-bit and
 * int readers, which differ only in how they narrow. The write helpers work the other way round:
 * they force the target into the needed object or array, discarding what it held, so chained calls
 * such as ObjectMember then ArrayMember always have a container to write into.
 */
#include "profile/json_access.h"

#include <limits>

namespace ririr::json_access {

const Json::Value* Member(const Json::Value& object, const char* name) {
  if (!object.isObject()) return nullptr;
  // find with a begin and end pointer only looks the member up; operator[] would insert a null
  // member into the object.
  return object.find(name, name + std::char_traits<char>::length(name));
}

const Json::Value* Element(const Json::Value& array, size_t index) {
  if (!array.isArray() || index >= array.size()) return nullptr;
  return &array[static_cast<Json::ArrayIndex>(index)];
}

std::optional<int64_t> Integer(const Json::Value* value) {
  if (value == nullptr) return std::nullopt;
  // Booleans are tested first so that true reads as 1.
  if (value->isBool()) return value->asBool() ? 1 : 0;
  if (value->isInt64()) return value->asInt64();
  // Above the signed range: only the low bits matter to the byte and 16-bit
  // readers, and the int readers refuse it anyway.
  if (value->isUInt64()) return static_cast<int64_t>(value->asUInt64());
  return std::nullopt;
}

uint8_t ByteOf(const Json::Value& object, const char* name) {
  return static_cast<uint8_t>(Integer(Member(object, name)).value_or(0));
}

uint16_t Word16Of(const Json::Value& object, const char* name) {
  return static_cast<uint16_t>(Integer(Member(object, name)).value_or(0));
}

std::optional<int> OptionalIntOf(const Json::Value& object, const char* name) {
  const Json::Value* member = Member(object, name);
  // Refuses unsigned values above the int64 range before Integer wraps them into negatives, which
  // could otherwise pass as a small int.
  if (member == nullptr || (member->isUInt64() && !member->isInt64())) return std::nullopt;
  const std::optional<int64_t> value = Integer(member);
  // Out-of-range values give nothing rather than being truncated: 3000000000 is refused.
  if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(*value);
}

int IntOf(const Json::Value& object, const char* name) { return OptionalIntOf(object, name).value_or(0); }

std::string StringOf(const Json::Value& object, const char* name) {
  const Json::Value* member = Member(object, name);
  if (member == nullptr || !member->isString()) return std::string();
  return member->asString();
}

Json::Value& AsObject(Json::Value& value) {
  // A value of any other type, including an array or a string, is replaced by an empty object and
  // its content is lost.
  if (!value.isObject()) value = Json::Value(Json::objectValue);
  return value;
}

Json::Value& ObjectMember(Json::Value& object, const char* name) {
  Json::Value& member = AsObject(object)[name];
  // A member of the wrong type is replaced, just as AsObject replaces the parent.
  if (!member.isObject()) member = Json::Value(Json::objectValue);
  return member;
}

Json::Value& ArrayMember(Json::Value& object, const char* name) {
  Json::Value& member = AsObject(object)[name];
  if (!member.isArray()) member = Json::Value(Json::arrayValue);
  return member;
}

Json::Value& ElementOf(Json::Value& array, size_t index) {
  if (!array.isArray()) array = Json::Value(Json::arrayValue);
  // operator[] on a shorter array grows it with nulls: index 3 of an empty array leaves four
  // elements.
  return array[static_cast<Json::ArrayIndex>(index)];
}

}  // namespace ririr::json_access
