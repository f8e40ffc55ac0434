// The check of macro and shoot containers that the firmware runs at End.
#include <gtest/gtest.h>

#include "emulator/firmware_common.h"
#include "emulator/firmware_test_host.h"

namespace ririr::emu {
namespace {

// fwtest::Container builds a 16-byte header, one 16-bit offset per record, then each record as 4
// bytes plus 4 per event. Two records put the first at 16 + 4 = 20, the second at 20 + (4 + 3 * 4)
// = 36, and end at 36 + (4 + 5 * 4) = 60.
TEST(ContainerCheck, TwoMacrosOfThreeAndFiveEventsAreSixtyBytesWithOffsets20And36) {
  const std::vector<uint8_t> container = fwtest::Container({3, 5});
  ASSERT_EQ(container.size(), 60u);
  EXPECT_EQ(ReadLe16(container, 16), 20);
  EXPECT_EQ(ReadLe16(container, 18), 36);
  EXPECT_EQ(CheckContainer(container.data(), container.size(), 60), ContainerCheck::Ok);
}

// One table row: the bytes to check, how many of them CheckContainer may read, the capacity of the
// target area and, when set, the exact record count required.
struct CheckCase {
  const char* what;
  std::vector<uint8_t> bytes;
  size_t available;
  size_t capacity;
  std::optional<size_t> records;
  ContainerCheck expected;
};

// The vector is taken by value, so each case patches its own copy and the shared base containers
// stay intact.
std::vector<uint8_t> With(std::vector<uint8_t> bytes, size_t index, uint8_t value) {
  bytes[index] = value;
  return bytes;
}

// "offset table past the length" states 30 records, whose table alone would need 16 + 60 bytes of
// a 60-byte container. "event count past the end" sets the high byte of the second record's count,
// making it 0x1005 events. "length beyond the last record" declares 64 bytes while the records end
// at 60.
std::vector<CheckCase> Cases() {
  const std::vector<uint8_t> two = fwtest::Container({3, 5});
  const std::vector<uint8_t> four = fwtest::Container({1, 0, 2, 180});
  return {
      {"empty container", fwtest::Container({}), 16, 16, std::nullopt, ContainerCheck::Ok},
      {"a record without events", fwtest::Container({0}), 22, 128, std::nullopt, ContainerCheck::Ok},
      {"four shoot records", four, four.size(), 4096, 4, ContainerCheck::Ok},
      {"extra bytes after the container", two, 120, 128, std::nullopt, ContainerCheck::Ok},
      {"fewer than a header", two, 15, 128, std::nullopt, ContainerCheck::TooShort},
      {"fewer than its length", two, 59, 128, std::nullopt, ContainerCheck::TooShort},
      {"one byte over capacity", two, 60, 59, std::nullopt, ContainerCheck::OverCapacity},
      {"magic reversed", With(With(two, 0, 0x55), 1, 0xAA), 60, 128, std::nullopt, ContainerCheck::BadHeader},
      {"reserved byte 15", With(two, 15, 1), 60, 128, std::nullopt, ContainerCheck::BadHeader},
      {"three records stated", With(two, 4, 3), 60, 128, std::nullopt, ContainerCheck::BadRecords},
      {"offset table past the length", With(With(two, 4, 30), 5, 0), 60, 128, std::nullopt,
       ContainerCheck::BadRecords},
      {"record count 0xFFFF", With(With(two, 4, 0xFF), 5, 0xFF), 60, 128, std::nullopt, ContainerCheck::BadRecords},
      {"event count past the end", With(two, 37, 0x10), 60, 128, std::nullopt, ContainerCheck::BadRecords},
      {"length beyond the last record", With(fwtest::Container({3, 5}), 2, 64), 64, 128, std::nullopt,
       ContainerCheck::BadRecords},
      {"three shoot records", fwtest::Container({180, 180, 180}), 2200, 4096, 4, ContainerCheck::WrongCount},
  };
}

class ChecksContainer : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ChecksContainer, AsExpected) {
  const CheckCase& c = GetParam();
  std::vector<uint8_t> bytes = c.bytes;
  // Zero-pads up to the available count so a case may declare more bytes than it built, as "extra
  // bytes after the container" does with 120 for a 60-byte container.
  bytes.resize(std::max(bytes.size(), c.available), 0);
  EXPECT_EQ(CheckContainer(bytes.data(), c.available, c.capacity, c.records), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, ChecksContainer, ::testing::ValuesIn(Cases()));

TEST(ContainerCheck, NullIsTooShort) {
  EXPECT_EQ(CheckContainer(nullptr, 100, 100), ContainerCheck::TooShort);
}

TEST(ContainerCheck, FactoryEmptyContainersAreValid) {
  for (size_t records : {size_t{0}, size_t{1}, size_t{4}}) {
    const std::vector<uint8_t> empty = MakeEmptyContainer(records);
    // A record without events takes 2 offset bytes and 4 record bytes, hence 16 + 6 per record.
    EXPECT_EQ(empty.size(), 16 + 6 * records);
    EXPECT_EQ(CheckContainer(empty.data(), empty.size(), empty.size(), records), ContainerCheck::Ok);
  }
}

}  // namespace
}  // namespace ririr::emu
