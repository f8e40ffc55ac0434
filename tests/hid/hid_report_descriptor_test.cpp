/*
 * Checks the HID report-descriptor parser and the input-usage extractor on recorded device
 * descriptors and on small hand-built ones. ParseReportDescriptor fills a HidDescriptorInfo with
 * one HidCollectionInfo per top-level application collection, holding its main items, report IDs
 * and input, output and feature report lengths. ExtractInputUsages then reads one raw input
 * report, ID byte first, through a single collection. The helpers wrap item bodies in an
 * application collection and compare whole collection lists, so each test states only its bytes
 * and the fields it expects. Malformed input must return false with the info emptied, and every
 * prefix of a valid descriptor must fail or give leading whole collections.
 */
#include "hid/hid_report_descriptor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "fixtures/report_descriptors.h"

namespace ririr {

// Found by argument-dependent lookup from gtest's and std::vector's comparisons.
bool operator==(const HidUsageValue& a, const HidUsageValue& b) {
  // Two values are equal when both page and usage match, which is all EXPECT_EQ on usage vectors
  // relies on.
  return a.usagePage == b.usagePage && a.usage == b.usage;
}
// gtest calls this when a comparison fails, printing a value as hex page:usage; std::dec puts the
// stream back to decimal so later output is not in hex.
void PrintTo(const HidUsageValue& value, std::ostream* os) {
  *os << std::hex << "0x" << value.usagePage << ":0x" << value.usage << std::dec;
}

namespace {

using Bytes = std::vector<uint8_t>;

// Works for std::vector and for the fixture containers alike, since it needs only data() and
// size(). A failed parse is recorded but the info is still returned, so later assertions report
// their own mismatches.
template <typename Container>
HidDescriptorInfo ParseOrFail(const Container& descriptor) {
  HidDescriptorInfo info;
  EXPECT_TRUE(ParseReportDescriptor(descriptor.data(), descriptor.size(), info));
  return info;
}

// Passes the whole buffer, report ID byte included, to the extractor.
std::vector<HidUsageValue> Usages(const HidCollectionInfo& collection, const Bytes& report) {
  return ExtractInputUsages(collection, report.data(), report.size());
}

// Wraps main items into one application collection of the given page/usage.
Bytes InApplication(const Bytes& body, uint8_t page = 0x0C, uint8_t usage = 0x01) {
  // The output is seven bytes longer than the body: six for Usage Page, Usage and Collection
  // (Application), one for End Collection. An eight-byte body gives 15 bytes, with the body at
  // offsets 6 to 13.
  Bytes out(body.size() + 7);
  // One-byte short items: 0x05 Usage Page, 0x09 Usage, then 0xA1 0x01 Collection (Application);
  // only the page and the usage vary.
  const uint8_t head[] = {0x05, page, 0x09, usage, 0xA1, 0x01};
  std::copy(std::begin(head), std::end(head), out.begin());
  std::copy(body.begin(), body.end(), out.begin() + 6);
  // Closes the collection; without this byte the parser rejects the descriptor as a collection
  // left open.
  out.back() = 0xC0;
  return out;
}

// Expected fields of one top-level collection; input, output and feature are report lengths in
// bytes, and the tests below show that they count the report ID byte.
struct CollectionExpectation {
  uint16_t usagePage;
  uint16_t usage;
  std::vector<uint8_t> reportIds;
  uint16_t input;
  uint16_t output;
  uint16_t feature;
};

void ExpectCollections(const HidDescriptorInfo& info,
                       const std::vector<CollectionExpectation>& expected) {
  // Asserting the count first keeps the indexing below inside both vectors.
  ASSERT_EQ(info.collections.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // Failures name the collection 1-based, as the fixtures' comments count them.
    SCOPED_TRACE("collection " + std::to_string(i + 1));
    const HidCollectionInfo& c = info.collections[i];
    EXPECT_EQ(c.usagePage, expected[i].usagePage);
    EXPECT_EQ(c.usage, expected[i].usage);
    EXPECT_EQ(c.reportIds, expected[i].reportIds);
    EXPECT_EQ(c.inputReportLength, expected[i].input);
    EXPECT_EQ(c.outputReportLength, expected[i].output);
    EXPECT_EQ(c.featureReportLength, expected[i].feature);
  }
}

// --- recorded descriptors ---------------------------------------------------

TEST(HidReportDescriptor, ProductInterfaceHasFourTopLevelCollections) {
  // Lengths include the ID byte: the keyboard's input items end at bit 64, so 8 bytes plus its ID
  // give 9, and its output bits fit in one byte, giving 2.
  const HidDescriptorInfo info = ParseOrFail(fixtures::kProductInterface);
  EXPECT_TRUE(info.usesReportIds);
  ExpectCollections(info, {
                              {0x01, 0x06, {1}, 9, 2, 0},      // keyboard
                              {0x01, 0x80, {2}, 2, 0, 0},      // system control
                              {0x0C, 0x01, {3}, 3, 0, 0},      // consumer notifications
                              {0xFF1C, 0x92, {4}, 64, 64, 0},  // vendor commands
                          });
}

TEST(HidReportDescriptor, HeadsetCollectionCarriesCommandAndLightReports) {
  const HidDescriptorInfo info = ParseOrFail(fixtures::kHeadsetInterface);
  EXPECT_TRUE(info.usesReportIds);
  // One collection owns two report IDs, 4 and 0xFF, in the order they appear.
  ExpectCollections(info, {{0x0C, 0x01, {4, 0xFF}, 64, 64, 0}});
  // Offsets restart for every report ID.
  const auto& items = info.collections[0].items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].type, HidReportType::Output);
  EXPECT_EQ(items[2].reportId, 0xFF);
  // The output item of report 0xFF starts at bit 0 although items of report 4 come before it.
  EXPECT_EQ(items[2].bitOffset, 0u);
  // Sixteen bytes of data, whatever the split between report count and report size.
  EXPECT_EQ(items[2].reportCount * items[2].reportSize, 16u * 8u);
}

TEST(HidReportDescriptor, BootKeyboardWithoutReportIdsStillCountsTheIdByte) {
  const HidDescriptorInfo info = ParseOrFail(fixtures::kBootKeyboard);
  // With no Report ID item the lengths still count one leading byte, which is why 9 and 2 match
  // the product keyboard.
  EXPECT_FALSE(info.usesReportIds);
  ExpectCollections(info, {{0x01, 0x06, {}, 9, 2, 0}});
  // A collection without report IDs owns every report, whatever its first byte holds.
  EXPECT_TRUE(info.collections[0].OwnsReport(0x00));
  EXPECT_TRUE(info.collections[0].OwnsReport(0x42));
}

TEST(HidReportDescriptor, MainItemsCarryStateAndBitOffsets) {
  const HidDescriptorInfo info = ParseOrFail(fixtures::kProductInterface);
  const auto& items = info.collections[0].items;  // keyboard
  // Input and output items share this one list in descriptor order, but each report type keeps its
  // own bit offsets.
  ASSERT_EQ(items.size(), 5u);

  const HidMainItem& modifiers = items[0];
  EXPECT_EQ(modifiers.type, HidReportType::Input);
  EXPECT_EQ(modifiers.reportId, 1);
  EXPECT_EQ(modifiers.usagePage, 0x07);
  EXPECT_TRUE(modifiers.IsVariable());
  EXPECT_EQ(modifiers.usageMinimum, 0xE0u);
  EXPECT_EQ(modifiers.usageMaximum, 0xE7u);
  EXPECT_EQ(modifiers.bitOffset, 0u);

  EXPECT_TRUE(items[1].IsConstant());
  // The constant byte follows the 8 modifier bits.
  EXPECT_EQ(items[1].bitOffset, 8u);

  const HidMainItem& leds = items[2];
  EXPECT_EQ(leds.type, HidReportType::Output);
  EXPECT_EQ(leds.usagePage, 0x08);
  // Output offsets are counted apart from input ones, so the LED item starts at 0 even after 16
  // input bits.
  EXPECT_EQ(leds.bitOffset, 0u);
  // The LED item takes five bits, so the next output item starts at bit 5.
  EXPECT_EQ(items[3].bitOffset, 5u);

  const HidMainItem& keys = items[4];
  EXPECT_TRUE(keys.IsArray());
  // The key array follows the 8-bit modifiers and the 8-bit constant byte: bit 16.
  EXPECT_EQ(keys.bitOffset, 16u);
  EXPECT_EQ(keys.reportCount, 6u);
  EXPECT_EQ(keys.logicalMaximum, 255);

  // The consumer item is one 16-bit field whose logical and usage ranges both span 0 to 0xFFFF.
  const HidMainItem& notification = info.collections[2].items.at(0);
  EXPECT_EQ(notification.reportSize, 16u);
  EXPECT_EQ(notification.logicalMinimum, 0);
  EXPECT_EQ(notification.logicalMaximum, 0xFFFF);
  EXPECT_EQ(notification.usageMinimum, 0u);
  EXPECT_EQ(notification.usageMaximum, 0xFFFFu);
}

// --- item semantics -----------------------------------------------------------

TEST(HidReportDescriptor, LogicalRangeIsSignedPerItemSize) {
  struct Case {
    const char* name;
    Bytes range;
    int32_t minimum;
    int32_t maximum;
  };
  // Item data is sign-extended by its own length: 0x81 in one byte is -127, and 0x8000 in two
  // bytes is -32768. A minimum that is not negative makes the maximum read unsigned, so 0xFF gives
  // 255 and 0xFFFF gives 65535 even when the maximum comes first. A negative minimum leaves 0xFF
  // as -1.
  const std::vector<Case> cases = {
      {"one byte signed", {0x15, 0x81, 0x25, 0x7F}, -127, 127},
      {"two bytes signed", {0x16, 0x00, 0x80, 0x26, 0xFF, 0x7F}, -32768, 32767},
      {"four bytes", {0x17, 0x00, 0x00, 0x00, 0x80, 0x27, 0xFF, 0xFF, 0xFF, 0x7F}, INT32_MIN,
       INT32_MAX},
      {"negative maximum", {0x15, 0xF0, 0x25, 0xFF}, -16, -1},
      {"unsigned shorthand with zero minimum", {0x15, 0x00, 0x25, 0xFF}, 0, 255},
      {"maximum before minimum", {0x26, 0xFF, 0xFF, 0x15, 0x00}, 0, 0xFFFF},
      {"empty item reads zero", {0x14, 0x24}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes body = c.range;
    // Report Size 8, Report Count 1, one usage and Input (Data, Variable), so exactly one main
    // item carries the range.
    body.insert(body.end(), {0x75, 0x08, 0x95, 0x01, 0x09, 0xE9, 0x81, 0x02});
    const HidDescriptorInfo info = ParseOrFail(InApplication(body));
    ASSERT_EQ(info.collections.size(), 1u);
    ASSERT_EQ(info.collections[0].items.size(), 1u);
    EXPECT_EQ(info.collections[0].items[0].logicalMinimum, c.minimum);
    EXPECT_EQ(info.collections[0].items[0].logicalMaximum, c.maximum);
  }
}

TEST(HidReportDescriptor, ExtendedUsagesCarryTheirOwnPage) {
  const Bytes descriptor = {
      0x05, 0x01,                    // Usage Page (Generic Desktop), overridden below
      0x0B, 0x01, 0x00, 0x0C, 0x00,  // Usage (Consumer:Consumer Control), extended
      0xA1, 0x01,                    // Collection (Application)
      0x85, 0x07,                    //   Report ID (7)
      0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x02,
      0x09, 0x30,                    //   Usage (X) on Generic Desktop
      0x0B, 0xE9, 0x00, 0x0C, 0x00,  //   Usage (Consumer:Volume Up), extended
      0x81, 0x02,                    //   Input (Data, Variable)
      0x95, 0x06, 0x81, 0x01,        //   padding
      0xC0,
  };
  const HidDescriptorInfo info = ParseOrFail(descriptor);
  ASSERT_EQ(info.collections.size(), 1u);
  const HidCollectionInfo& collection = info.collections[0];
  // The collection's page and usage come from the four-byte usage, not from the Usage Page item
  // before it.
  EXPECT_EQ(collection.usagePage, 0x0C);
  EXPECT_EQ(collection.usage, 0x01);

  const HidMainItem& item = collection.items.at(0);
  EXPECT_EQ(item.usagePage, 0x01);
  // A four-byte usage keeps its page in the upper 16 bits (0x000C00E9), while a one-byte usage is
  // stored bare and takes the item's page, 0x01.
  EXPECT_EQ(item.usages, (std::vector<uint32_t>{0x30, 0x000C00E9}));

  const std::vector<HidUsageValue> both = {{0x01, 0x30}, {0x0C, 0xE9}};
  // Report 7 with bits 0 and 1 set: bit 0 gives X on page 0x01 and bit 1 gives Volume Up on page
  // 0x0C, each usage with its own page.
  EXPECT_EQ(Usages(collection, {0x07, 0x03}), both);
}

TEST(HidReportDescriptor, PushAndPopRestoreGlobalState) {
  const Bytes descriptor = InApplication({
      0x85, 0x01, 0x75, 0x08, 0x95, 0x02, 0x15, 0x00, 0x25, 0x7F,
      0xA4,                    // Push
      0x06, 0x00, 0xFF,        //   Usage Page (0xFF00)
      0x75, 0x10, 0x95, 0x04,  //   16-bit fields, four of them
      0x85, 0x02,              //   Report ID (2)
      0x09, 0x01, 0x81, 0x02,  //   Input
      0xB4,                    // Pop
      0x09, 0x20, 0x81, 0x02,  // Input with the pushed state: ID 1, 2 x 8 bits, Consumer page
  });
  const HidDescriptorInfo info = ParseOrFail(descriptor);
  ASSERT_EQ(info.collections.size(), 1u);
  const auto& items = info.collections[0].items;
  ASSERT_EQ(items.size(), 2u);
  // Inside the push, the changed report ID, page and size are in force.
  EXPECT_EQ(items[0].reportId, 2);
  EXPECT_EQ(items[0].usagePage, 0xFF00);
  EXPECT_EQ(items[0].reportSize, 16u);
  // After Pop, ID 1, size 8 and count 2 are back, and so is the Consumer page that InApplication
  // set before the push.
  EXPECT_EQ(items[1].reportId, 1);
  EXPECT_EQ(items[1].usagePage, 0x0C);
  EXPECT_EQ(items[1].reportSize, 8u);
  EXPECT_EQ(items[1].reportCount, 2u);
  // IDs are listed in the order their items appear, not sorted.
  EXPECT_EQ(info.collections[0].reportIds, (std::vector<uint8_t>{2, 1}));
  // Report 2 holds four 16-bit fields (8 bytes) plus its ID; report 1 only 2 bytes plus ID, so the
  // length is report 2's 9.
  EXPECT_EQ(info.collections[0].inputReportLength, 9);  // report 2: 8 bytes + ID
}

TEST(HidReportDescriptor, OnlyApplicationCollectionsAtTheTopCount) {
  const Bytes descriptor = {
      0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,  // Collection (Application): mouse
      0x85, 0x01,
      0x09, 0x01, 0xA1, 0x00,              //   Collection (Physical): pointer
      0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01,
      0x75, 0x01, 0x95, 0x03, 0x81, 0x02,  //     three buttons
      0xA1, 0x01,                          //     Collection (Application), nested: not top-level
      0x95, 0x05, 0x81, 0x01,              //       padding
      0xC0,
      0xC0,                                //   End Collection
      0x05, 0x01, 0x09, 0x38, 0x15, 0x81, 0x25, 0x7F,
      0x75, 0x08, 0x95, 0x01, 0x81, 0x06,  //   wheel, after the nested collections
      0xC0,                                // End Collection
      0x09, 0x01, 0xA1, 0x00,              // Collection (Physical) at the top: not counted
      0x85, 0x05, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02,
      0xC0,
  };
  const HidDescriptorInfo info = ParseOrFail(descriptor);
  // One collection: neither the nested application collection nor the top-level physical one adds
  // a collection, and report 5 inside the latter is not listed. Input is 3 bits of buttons and 5
  // of padding, one wheel byte and the ID byte: 3.
  ExpectCollections(info, {{0x01, 0x02, {1}, 3, 0, 0}});
  EXPECT_EQ(info.collections[0].items.size(), 3u);
  // The wheel comes after the nested collections and starts at bit 8, behind 3 button bits and 5
  // padding bits.
  EXPECT_EQ(info.collections[0].items[2].bitOffset, 8u);
}

TEST(HidReportDescriptor, LongItemsAreSkipped) {
  const Bytes descriptor = InApplication({
      0xFE, 0x03, 0xF0, 0xAA, 0xBB, 0xCC,  // long item with three data bytes
      0x85, 0x02, 0x75, 0x08, 0x95, 0x01, 0x09, 0x01, 0x91, 0x02,
      0xFE, 0x00, 0xF1,                    // long item without data
  });
  const HidDescriptorInfo info = ParseOrFail(descriptor);
  // Long items (0xFE, data size, tag, data) are stepped over whole, so only report 2's output
  // remains: one byte plus its ID.
  ExpectCollections(info, {{0x0C, 0x01, {2}, 0, 2, 0}});
}

// --- malformed descriptors ----------------------------------------------------

TEST(HidReportDescriptor, RejectsMalformedDescriptors) {
  struct Case {
    const char* name;
    Bytes descriptor;
  };
  // A collection header, 17 Push items and an End Collection; 17 pushes are enough to overflow the
  // parser's global stack.
  Bytes tooManyPushes = {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01};
  tooManyPushes.insert(tooManyPushes.end(), 17, 0xA4);
  tooManyPushes.push_back(0xC0);
  const std::vector<Case> cases = {
      {"empty", {}},
      {"truncated short item", {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x26, 0xFF}},
      {"truncated long item data", {0xFE, 0x05, 0x10, 0x01, 0x02}},
      {"truncated long item header", {0xFE, 0x02}},
      {"end collection without collection", {0x05, 0x0C, 0x09, 0x01, 0xC0}},
      {"extra end collection", InApplication({0xC0})},
      {"collection left open", {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0xA1, 0x02, 0xC0}},
      {"absurd report count",
       InApplication({0x75, 0x08, 0x97, 0xFF, 0xFF, 0xFF, 0x7F, 0x81, 0x02})},
      {"absurd report size", InApplication({0x77, 0x00, 0x00, 0x01, 0x00, 0x95, 0x01, 0x81, 0x02})},
      // 256-bit fields, 1500 of them: each item fits, together they pass 64 KiB.
      {"reports over 64 KiB",
       InApplication({0x76, 0x00, 0x01, 0x96, 0xDC, 0x05, 0x81, 0x02, 0x81, 0x02})},
      {"report ID zero", InApplication({0x85, 0x00, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02})},
      {"report ID above 255",
       InApplication({0x86, 0x00, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02})},
      {"pop without push", InApplication({0xB4})},
      {"global stack overflow", tooManyPushes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HidDescriptorInfo info;
    // The info starts filled so the test can see that a failed parse clears usesReportIds and the
    // collections, not just leaves them.
    info.usesReportIds = true;
    info.collections.resize(2);
    EXPECT_FALSE(ParseReportDescriptor(c.descriptor.data(), c.descriptor.size(), info));
    EXPECT_FALSE(info.usesReportIds);
    EXPECT_TRUE(info.collections.empty());
  }
  HidDescriptorInfo info;
  // A null pointer with a nonzero size is rejected.
  EXPECT_FALSE(ParseReportDescriptor(nullptr, 10, info));
  // One 64 000-byte report is still accepted: the limit is the 16-bit report length.
  const Bytes largest = InApplication({0x76, 0x00, 0x01, 0x96, 0xD0, 0x07, 0x81, 0x02});
  ASSERT_TRUE(ParseReportDescriptor(largest.data(), largest.size(), info));
  // 2000 fields of 256 bits are 64 000 bytes; with the ID byte that is 64001, which still fits the
  // 16-bit length.
  EXPECT_EQ(info.collections.at(0).inputReportLength, 64001);
}

TEST(HidReportDescriptor, EveryPrefixIsRejectedOrAWholeCollectionPrefix) {
  // Each prefix is copied to a buffer of exactly its size so that a read past
  // the end is caught by the address sanitizer build.
  const HidDescriptorInfo full = ParseOrFail(fixtures::kProductInterface);
  // Counts of collections seen in accepted prefixes; the final check needs each count from 0 to 3
  // to appear.
  std::set<size_t> collectionCounts;
  for (size_t size = 1; size < fixtures::kProductInterface.size(); ++size) {
    const Bytes prefix(fixtures::kProductInterface.begin(),
                       fixtures::kProductInterface.begin() + static_cast<std::ptrdiff_t>(size));
    HidDescriptorInfo info;
    // A rejected prefix is acceptable; only accepted ones are checked.
    if (!ParseReportDescriptor(prefix.data(), prefix.size(), info)) continue;
    collectionCounts.insert(info.collections.size());
    // An accepted strict prefix never holds all four collections, and the ones it does hold must
    // match the full parse in order.
    ASSERT_LT(info.collections.size(), full.collections.size()) << "prefix " << size;
    for (size_t i = 0; i < info.collections.size(); ++i) {
      EXPECT_EQ(info.collections[i].usage, full.collections[i].usage) << "prefix " << size;
      EXPECT_EQ(info.collections[i].inputReportLength, full.collections[i].inputReportLength);
    }
  }
  // Accepted prefixes end between collections: before col01 (global and local
  // items only), or after col01, col02 or col03.
  EXPECT_EQ(collectionCounts, (std::set<size_t>{0, 1, 2, 3}));
}

// --- input usages -------------------------------------------------------------

TEST(HidReportDescriptor, ConsumerCollectionYieldsNotificationCodes) {
  const HidDescriptorInfo info = ParseOrFail(fixtures::kProductInterface);
  const HidCollectionInfo& consumer = info.collections.at(2);
  struct Case {
    const char* name;
    Bytes report;
    std::vector<HidUsageValue> usages;
  };
  // The 16-bit field is read little-endian: bytes 0x01 0x04 give usage 0x0401. A zero value,
  // another collection's report ID, or a report too short for the whole field gives nothing; bytes
  // past the report's length are ignored.
  const std::vector<Case> cases = {
      {"profile notification", {0x03, 0x01, 0x04}, {{0x0C, 0x0401}}},
      {"dpi notification", {0x03, 0x02, 0x11}, {{0x0C, 0x1102}}},
      {"highest code", {0x03, 0xFF, 0xFF}, {{0x0C, 0xFFFF}}},
      {"released (no event)", {0x03, 0x00, 0x00}, {}},
      {"another collection's report", {0x04, 0x01, 0x04}, {}},
      {"short report", {0x03, 0x01}, {}},
      {"report ID only", {0x03}, {}},
      {"longer buffer than the report", {0x03, 0x01, 0x04, 0xAA, 0xBB}, {{0x0C, 0x0401}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Usages(consumer, c.report), c.usages);
  }
  // A null buffer of size 0 gives an empty list.
  EXPECT_TRUE(ExtractInputUsages(consumer, nullptr, 0).empty());
}

TEST(HidReportDescriptor, KeyboardReportsYieldModifierBitsAndKeyCodes) {
  const HidDescriptorInfo product = ParseOrFail(fixtures::kProductInterface);
  const HidDescriptorInfo boot = ParseOrFail(fixtures::kBootKeyboard);
  const HidCollectionInfo& keyboard = product.collections.at(0);
  const HidCollectionInfo& system = product.collections.at(1);
  const HidCollectionInfo& bootKeyboard = boot.collections.at(0);
  struct Case {
    const char* name;
    const HidCollectionInfo* collection;
    Bytes report;
    std::vector<HidUsageValue> usages;
  };
  // 0x22 has bits 1 and 5 set, giving 0xE1 and 0xE5, then the key codes of the array, with zero
  // entries skipped. A short report still gives the array fields that fit. A boot report's first
  // byte is treated as its ID byte, and a key above the logical maximum is dropped. The system
  // item's variable bits start at 0x81, so 0x04 gives 0x83 and 0xF9 only 0x81, because its higher
  // bits are padding.
  const std::vector<Case> cases = {
      {"shift and two keys",
       &keyboard,
       {0x01, 0x22, 0x00, 0x04, 0x00, 0x05, 0, 0, 0},
       {{0x07, 0xE1}, {0x07, 0xE5}, {0x07, 0x04}, {0x07, 0x05}}},
      {"keys cut off by a short report",
       &keyboard,
       {0x01, 0x00, 0x00, 0x04, 0x05},
       {{0x07, 0x04}, {0x07, 0x05}}},
      {"boot keyboard without IDs",
       &bootKeyboard,
       {0x00, 0x80, 0x00, 0x29, 0, 0, 0, 0, 0},
       {{0x07, 0xE7}, {0x07, 0x29}}},
      {"boot keyboard key outside the logical range",
       &bootKeyboard,
       {0x00, 0x00, 0x00, 0x66, 0, 0, 0, 0, 0},
       {}},
      {"system wake", &system, {0x02, 0x04}, {{0x01, 0x83}}},
      {"system padding bits ignored", &system, {0x02, 0xF9}, {{0x01, 0x81}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Usages(*c.collection, c.report), c.usages);
  }
}

TEST(HidReportDescriptor, ArrayOfListedUsagesIndexesTheList) {
  const Bytes descriptor = InApplication({
      0x85, 0x09, 0x15, 0x01, 0x25, 0x03, 0x75, 0x04, 0x95, 0x02,
      0x09, 0xB5, 0x09, 0xB6, 0x09, 0xCD,  // Next, Previous, Play/Pause
      0x81, 0x00,                          // Input (Data, Array): two 4-bit indexes
  });
  const HidDescriptorInfo info = ParseOrFail(descriptor);
  const HidCollectionInfo& collection = info.collections.at(0);
  // Usage minimum and maximum are the first and last listed usages, although the item indexes the
  // list.
  EXPECT_EQ(collection.items.at(0).usageMinimum, 0xB5u);
  EXPECT_EQ(collection.items.at(0).usageMaximum, 0xCDu);
  // Low nibble first: 3 -> Play/Pause, 1 -> Next; 0 and 4 are null values.
  EXPECT_EQ(Usages(collection, {0x09, 0x13}),
            (std::vector<HidUsageValue>{{0x0C, 0xCD}, {0x0C, 0xB5}}));
  // Both nibbles fall outside the logical range 1 to 3, so the list is empty rather than clamped.
  EXPECT_EQ(Usages(collection, {0x09, 0x40}), std::vector<HidUsageValue>{});
}

TEST(HidReportDescriptor, FieldsCrossingByteBoundariesAreReadLittleEndian) {
  // 4 padding bits, then one 12-bit array field with a signed logical range.
  const Bytes descriptor = InApplication({
      0x85, 0x01, 0x75, 0x04, 0x95, 0x01, 0x81, 0x01,
      0x16, 0x00, 0xF8, 0x26, 0xFF, 0x07,  // Logical -2048..2047
      0x1A, 0x00, 0x10, 0x2A, 0xFF, 0x1F,  // Usage 0x1000..0x1FFF
      0x75, 0x0C, 0x81, 0x00,
  });
  const HidDescriptorInfo info = ParseOrFail(descriptor);
  // After the ID byte, bits 0 to 3 are padding and the 12-bit field takes the high nibble of the
  // next byte and the whole byte after it. The usage is usageMinimum + (value - logicalMinimum):
  // -2047 - (-2048) = 1.
  const HidCollectionInfo& collection = info.collections.at(0);
  // Field bits 4..15 = 0x801 = -2047 -> usage 0x1000 + 1.
  EXPECT_EQ(Usages(collection, {0x01, 0x10, 0x80}), (std::vector<HidUsageValue>{{0x0C, 0x1001}}));
  // 0x7FF = 2047 -> the last usage.
  EXPECT_EQ(Usages(collection, {0x01, 0xF0, 0x7F}), (std::vector<HidUsageValue>{{0x0C, 0x1FFF}}));
}

}  // namespace
}  // namespace ririr
