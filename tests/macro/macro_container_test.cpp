/*
 * Checks the bytes of the device container built from macro records, the limits that keep its
 * lengths inside 16 bits, the overflow count against device memory, and loading records from a
 * macro folder by list index. The Walk helper reads a built container back the way a device would,
 * so the layout tests compare exact bytes and also a round trip through EventToDevice. The fixture
 * writes a macro.config list and two events files before each loading test.
 */
#include "macro/macro_container.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "macro/macro_files.h"
#include "support/temp_folder.h"

namespace ririr::macro {
namespace {

using testing::TempFolder;

// Builds count events of one type with button 4 + i, alternating press and release starting with a
// press, and delays of 10, 20, 30 and so on, so every event differs from its neighbours.
MacroRecord Events(size_t count, int type = kEventKey) {
  MacroRecord record;
  for (size_t i = 0; i < count; ++i) {
    record.push_back({type, static_cast<int>(4 + i), i % 2 == 0, static_cast<uint32_t>(10 * (i + 1))});
  }
  return record;
}

// What a device sees when it walks a container: the record count and, per
// record, the event count and the four-byte events.
struct Walked {
  // Read from header bytes 2 and 3 rather than taken from the vector size, so a test can check
  // that the two agree.
  size_t length = 0;
  std::vector<std::vector<std::array<uint8_t, 4>>> records;
};

// Reads a little-endian 16-bit value; at() throws std::out_of_range instead of reading past the
// end when an offset points outside the buffer.
size_t Le16(const std::vector<uint8_t>& bytes, size_t at) { return bytes.at(at) | (bytes.at(at + 1) << 8); }

Walked Walk(const std::vector<uint8_t>& bytes) {
  Walked walked;
  // The total length sits at bytes 2 and 3 and the record count at 4 and 5; one 16-bit offset per
  // record follows the kContainerHeaderSize-byte header.
  walked.length = Le16(bytes, 2);
  const size_t count = Le16(bytes, 4);
  for (size_t r = 0; r < count; ++r) {
    const size_t at = Le16(bytes, kContainerHeaderSize + 2 * r);
    // Each record starts with a 16-bit event count and two bytes that must stay zero, followed by
    // four bytes per event.
    const size_t events = Le16(bytes, at);
    EXPECT_EQ(Le16(bytes, at + 2), 0u);
    std::vector<std::array<uint8_t, 4>> record;
    for (size_t e = 0; e < events; ++e) {
      const size_t event = at + 4 + 4 * e;
      record.push_back({bytes.at(event), bytes.at(event + 1), bytes.at(event + 2), bytes.at(event + 3)});
    }
    walked.records.push_back(record);
  }
  return walked;
}

TEST(BuildMacroContainer, TwoMacrosOfThreeAndFiveEvents) {
  const MacroRecord first = {
      {kEventKey, 4, true, 300},
      {kEventKey, 4, false, 50},
      {kEventMouseMoveX, 20, true, 70000},
  };
  const MacroRecord second = {
      {kEventModifierKey, 0x02, true, 1},
      {kEventKey, 0x1E, true, 258},
      {kEventKey, 0x1E, false, 0},
      {kEventModifierKey, 0x02, false, 65535},
      {kEventMouseButton, 0x01, true, 16},
  };
  const std::optional<std::vector<uint8_t>> container = BuildMacroContainer({first, second});
  ASSERT_TRUE(container.has_value());
  // Two records of 3 and 5 events take 16 + 2 * 2 + (4 + 12) + (4 + 20) = 60 bytes, and the second
  // offset is 20 + 4 + 12 = 36. Each delay fills the first two bytes of its event low byte first,
  // so 300 is 0x2C 0x01, and both 70000 and 65535 become 0xFF 0xFF.
  const std::vector<uint8_t> expected = {
      0xAA, 0x55, 60, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // header
      20, 0, 36, 0,                                           // record offsets
      3, 0, 0, 0,                                             // first record
      0x2C, 0x01, 0x8A, 0x04,                                 //
      0x32, 0x00, 0x0A, 0x04,                                 //
      0xFF, 0xFF, 0x84, 0x14,                                 // 70 s held as 65535 ms
      5, 0, 0, 0,                                             // second record
      0x01, 0x00, 0x89, 0x02,                                 //
      0x02, 0x01, 0x8A, 0x1E,                                 //
      0x00, 0x00, 0x0A, 0x1E,                                 //
      0xFF, 0xFF, 0x09, 0x02,                                 //
      0x10, 0x00, 0x81, 0x01,                                 //
  };
  EXPECT_EQ(*container, expected);
  EXPECT_EQ(ContainerLength({first, second}), 60u);
}

TEST(BuildMacroContainer, LengthsAndOffsetsFollowTheRecords) {
  const std::vector<std::vector<MacroRecord>> cases = {
      {},
      {{}},
      {Events(0), Events(1), Events(0)},
      {Events(7), Events(2), Events(4), Events(1)},
      // The four recoil tables of the mouse.
      {Events(12), Events(0), Events(30), Events(5)},
  };
  for (const std::vector<MacroRecord>& records : cases) {
    SCOPED_TRACE(records.size());
    size_t events = 0;
    for (const MacroRecord& record : records) events += record.size();
    const std::optional<std::vector<uint8_t>> container = BuildMacroContainer(records);
    ASSERT_TRUE(container.has_value());
    // Each record costs 6 bytes beyond its events: 2 in the offset table and 4 for its own count
    // and zero bytes. For {7, 2, 4, 1} that is 16 + 24 + 56 = 96. The empty list and the one empty
    // record check that a header alone still builds.
    const size_t length = 16 + 6 * records.size() + 4 * events;
    EXPECT_EQ(container->size(), length);
    EXPECT_EQ(ContainerLength(records), length);
    const Walked walked = Walk(*container);
    EXPECT_EQ(walked.length, length);
    ASSERT_EQ(walked.records.size(), records.size());
    for (size_t r = 0; r < records.size(); ++r) {
      ASSERT_EQ(walked.records[r].size(), records[r].size());
      for (size_t e = 0; e < records[r].size(); ++e) EXPECT_EQ(walked.records[r][e], EventToDevice(records[r][e]));
    }
  }
}

TEST(BuildMacroContainer, AContainerBeyondSixteenBitsIsRefusedNotWrapped) {
  // 16 + 6 + 4e: 16379 events make 65538 bytes, 16378 make 65534.
  EXPECT_TRUE(BuildMacroContainer({Events(16378)}).has_value());
  EXPECT_EQ(BuildMacroContainer({Events(16378)})->size(), 65534u);
  // 16379 events would need 65538 bytes, which a 16-bit length cannot hold, so the build is
  // refused. ContainerLength is not capped and still returns the full 65538.
  EXPECT_FALSE(BuildMacroContainer({Events(16379)}).has_value());
  EXPECT_EQ(ContainerLength({Events(16379)}), 65538u);

  // Lengths are even, so 65534 is the largest container: 16 + 6 * 3 +
  // 4 * 16375; one more record without events adds 6 and makes 65540.
  const std::vector<MacroRecord> fits = {Events(16375), {}, {}};
  ASSERT_TRUE(BuildMacroContainer(fits).has_value());
  EXPECT_EQ(BuildMacroContainer(fits)->size(), 65534u);
  EXPECT_FALSE(BuildMacroContainer({Events(16375), {}, {}, {}}).has_value());

  // More than 65535 events in one record, and more records than 16 bits count.
  EXPECT_FALSE(BuildMacroContainer({Events(65536)}).has_value());
  // 65536 empty records overflow the 16-bit record count before the length does.
  EXPECT_FALSE(BuildMacroContainer(std::vector<MacroRecord>(65536)).has_value());
  // 16 + 6 * 10920 = 65536, one past the 16-bit range, while 10919 records give 65530.
  EXPECT_FALSE(BuildMacroContainer(std::vector<MacroRecord>(10920)).has_value());  // 65536 bytes
  EXPECT_TRUE(BuildMacroContainer(std::vector<MacroRecord>(10919)).has_value());   // 65530 bytes
}

TEST(MacroOverflowCount, ExcessInEventsPlusOne) {
  struct Case {
    size_t length;
    size_t capacity;
    size_t count;
  };
  // The count is zero while the length fits. Otherwise it is the excess divided by four, rounded
  // down, plus one: 133 - 128 = 5 gives 5 / 4 + 1 = 2, and an excess of 400 gives 101. With
  // capacity 0 the whole 16-byte container is excess, which gives 5.
  const Case cases[] = {
      {60, 128, 0},
      {128, 128, 0},     // exactly full fits
      {129, 128, 1},
      {132, 128, 2},
      {133, 128, 2},
      {2048 + 400, MacroCapacity(16), 101},
      {16, MacroCapacity(0), 5},  // a device without macro memory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(MacroOverflowCount(c.length, c.capacity), c.count);
  }
  // Both checked values grow by 128 bytes per unit: 16 gives 2048 and 255 gives 32640.
  EXPECT_EQ(MacroCapacity(16), 2048u);
  EXPECT_EQ(MacroCapacity(255), 32640u);
}

// Five list entries. Entries 0 and 3 have events files. Entry 1 names an identifier with no file,
// entry 2 has a numeric Guid, and entry 4 has a Guid that climbs out of the folder.
class LoadMacroRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir() + "macro.config") << R"({"MacroInfo":[
        {"MacroName":"Zero","Guid":"g0"},
        {"MacroName":"No file","Guid":"g1"},
        {"MacroName":"Broken entry","Guid":7},
        {"MacroName":"Three","Guid":"g3"},
        {"MacroName":"Escape","Guid":"../g0"}]})";
    ASSERT_TRUE(WriteMacroFile(dir(), "Zero", "g0", zero_));
    ASSERT_TRUE(WriteMacroFile(dir(), "Three", "g3", three_));
  }
  // Path() is joined to file names by plain concatenation, so it ends with its separator.
  const std::string& dir() const { return folder_.Path(); }

  TempFolder folder_;
  const MacroRecord zero_ = {{kEventKey, 4, true, 300}, {kEventKey, 4, false, 50}};
  const MacroRecord three_ = {{kEventMouseButton, 1, true, 10}, {kEventMouseButton, 1, false, 10},
                              {kEventMouseMoveY, 5, true, 0}};
};

TEST_F(LoadMacroRecordsTest, RecordsFollowTheIndexesInTheOrderGiven) {
  // A macro key with middle byte 3 plays the fourth entry of the list.
  EXPECT_EQ(LoadMacroRecords(dir(), {3}), std::vector<MacroRecord>{three_});
  const std::vector<MacroRecord> expected = {three_, zero_, three_};
  // Indexes may repeat, and the records follow the order of the index list.
  EXPECT_EQ(LoadMacroRecords(dir(), {3, 0, 3}), expected);
}

TEST_F(LoadMacroRecordsTest, EntriesWithoutEventsKeepTheirPlace) {
  // A missing file, an entry whose Guid is not a string and one that points
  // outside the folder each give an empty record in their place.
  const std::vector<MacroRecord> expected = {{}, zero_, {}, three_, {}};
  EXPECT_EQ(LoadMacroRecords(dir(), {1, 0, 2, 3, 4}), expected);
}

TEST_F(LoadMacroRecordsTest, IndexesOutsideTheListAreLeftOut) {
  const std::vector<MacroRecord> expected = {zero_, three_};
  // -1, 5 and 1000 lie outside the five entries and are dropped rather than turned into empty
  // records, so the result is shorter than the index list. In a folder with no list, every index
  // is outside.
  EXPECT_EQ(LoadMacroRecords(dir(), {-1, 0, 5, 1000, 3}), expected);
  EXPECT_TRUE(LoadMacroRecords(dir(), {}).empty());
  TempFolder empty;
  EXPECT_TRUE(LoadMacroRecords(empty.Path(), {0, 1}).empty());
}

TEST_F(LoadMacroRecordsTest, LoadedRecordsBuildTheDeviceContainer) {
  const std::optional<std::vector<uint8_t>> container = BuildMacroContainer(LoadMacroRecords(dir(), {0, 3}));
  ASSERT_TRUE(container.has_value());
  // Two records of 2 and 3 events give 16 + 2 * 6 + 4 * 5 = 48 bytes.
  ASSERT_EQ(container->size(), 16u + 12 + 4 * 5);
  EXPECT_EQ(Walk(*container).records.at(0).at(0), (std::array<uint8_t, 4>{0x2C, 0x01, 0x8A, 0x04}));
  // The third event of the second record is the zero-delay vertical move from three_.
  EXPECT_EQ(Walk(*container).records.at(1).at(2), (std::array<uint8_t, 4>{0x00, 0x00, 0x85, 0x05}));
}

}  // namespace
}  // namespace ririr::macro
