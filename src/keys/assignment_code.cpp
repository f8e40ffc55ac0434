/*
 * Converts an assignment record to and from its six-byte form (index low byte first, type, param1,
 * param2, a zero pad) and builds a key's current or default record from its JSON integers.
 */
#include "keys/assignment_code.h"

namespace ririr {

std::array<uint8_t, AssignmentRecord::kSize> AssignmentRecord::ToBytes() const {
  return {static_cast<uint8_t>(keyIndex & 0xFF), static_cast<uint8_t>(keyIndex >> 8), code.type, code.param1,
          code.param2, 0};
}

AssignmentRecord AssignmentRecord::FromBytes(std::span<const uint8_t> bytes) {
  AssignmentRecord record;
  if (bytes.size() < kSize) return record;
  // bytes[1] is promoted to int before the shift, so bytes 01 02 give index 0x0201.
  record.keyIndex = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  record.code = AssignmentCode{bytes[2], bytes[3], bytes[4]};
  return record;
}

AssignmentRecord CurrentRecordOf(const KeyRecord& key) {
  return AssignmentRecord{key.index, AssignmentCode::FromJson(key.assignment)};
}

AssignmentRecord DefaultRecordOf(const KeyRecord& key) {
  return AssignmentRecord{key.index, AssignmentCode::FromJson(key.defaultAssignment)};
}

}  // namespace ririr
