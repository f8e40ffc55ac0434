// The RIRIR_EMULATE syntax and the products it builds with their factory firmware.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "device/command_frame.h"
#include "device/device_tables.h"
#include "emulator/emulator.h"

namespace ririr::emu {
namespace {

using Item = Emulator::SpecItem;

// Each pair maps a spec to the items ParseSpec should produce, in spec order. An item without "@"
// gets Attachment::Cable, spaces around items and around "@" are dropped, case does not matter
// ("Keyboard @ Both"), and a repeated product yields a second item instead of being merged.
TEST(EmulatorSpecTest, ValidSpecsListTheirProductsInOrder) {
  using K = ProductKind;
  using A = Attachment;
  const std::vector<std::pair<std::string, std::vector<Item>>> cases = {
      {"mouse", {{K::Mouse, A::Cable}}},
      {"mouse@receiver", {{K::Mouse, A::Receiver}}},
      {"keyboard@both", {{K::Keyboard, A::Both}}},
      {"mouse@cable,pad", {{K::Mouse, A::Cable}, {K::MousePad, A::Cable}}},
      {" mouse@both , keyboard@receiver,pad ,headset ",
       {{K::Mouse, A::Both}, {K::Keyboard, A::Receiver}, {K::MousePad, A::Cable},
        {K::Headset, A::Cable}}},
      {"mouse,mouse", {{K::Mouse, A::Cable}, {K::Mouse, A::Cable}}},
      {"Keyboard @ Both", {{K::Keyboard, A::Both}}},
  };
  for (const auto& [spec, expected] : cases) {
    SCOPED_TRACE(spec);
    std::vector<Item> items;
    // The sentinel shows that a successful parse leaves the error string as it was instead of
    // clearing it.
    std::string error = "untouched";
    EXPECT_TRUE(Emulator::ParseSpec(spec, items, &error));
    EXPECT_EQ(items, expected);
    EXPECT_EQ(error, "untouched");
  }
}

// Each reason is matched as a substring, so the message may carry more text, but it must fit on
// one line. Blank specs report no product, a doubled or trailing comma reports an empty item, and
// the pad and headset reject both the receiver and the both-links attachment.
TEST(EmulatorSpecTest, InvalidSpecsGiveAOneLineReason) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "no product"},
      {"   ", "no product"},
      {"mouse,,pad", "empty item"},
      {"mouse,", "empty item"},
      {"mice", "unknown product \"mice\""},
      {"mouse@bluetooth", "unknown attachment \"@bluetooth\""},
      {"pad@receiver", "pad has no receiver"},
      {"headset@both", "headset has no receiver"},
      {"mouse@both,trackball", "unknown product \"trackball\""},
  };
  for (const auto& [spec, reason] : cases) {
    SCOPED_TRACE(spec);
    std::vector<Item> items;
    std::string error;
    EXPECT_FALSE(Emulator::ParseSpec(spec, items, &error));
    EXPECT_NE(error.find(reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    std::string fromSpecError;
    // FromSpec must fail on the same specs and hand back exactly the message ParseSpec gave.
    EXPECT_EQ(Emulator::FromSpec(spec, &fromSpecError), nullptr);
    EXPECT_EQ(fromSpecError, error);
  }
  EXPECT_EQ(Emulator::FromSpec("mice"), nullptr);  // the reason is optional
}

// Every enumerated path is parsed back to its vendor and product id, and the paths per identity
// are counted. A mouse or keyboard attached by both links shows one identity per link, and
// "mouse,mouse@both" shows that two cable mice share one identity, giving 4 + 4 = 8 paths there
// plus 4 for the receiver.
TEST(EmulatorSpecTest, SpecsEnumerateTheCollectionsOfEveryIdentity) {
  struct Case {
    std::string spec;
    int products;
    // (vid, pid) -> number of collections enumerated with that identity
    std::map<std::pair<uint16_t, uint16_t>, int> identities;
  };
  const std::vector<Case> cases = {
      {"mouse@both,keyboard@both,pad,headset",
       4,
       {{{0x3A7E, 0x4B5A}, 4},
        {{0x3A7E, 0x4B5B}, 4},
        {{0x3A7E, 0x6E31}, 4},
        {{0x3A7E, 0x6E02}, 4},
        {{0x3A7E, 0x2C17}, 4},
        {{0x0C76, 0x1630}, 1}}},
      {"mouse@receiver,keyboard", 2, {{{0x3A7E, 0x4B5B}, 4}, {{0x3A7E, 0x6E31}, 4}}},
      {"mouse,mouse@both", 2, {{{0x3A7E, 0x4B5A}, 8}, {{0x3A7E, 0x4B5B}, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    std::string error;
    const auto emulator = Emulator::FromSpec(c.spec, &error);
    ASSERT_NE(emulator, nullptr) << error;
    EXPECT_EQ(emulator->ProductCount(), c.products);
    std::vector<std::string> paths;
    ASSERT_TRUE(emulator->Enumerate(paths));
    std::map<std::pair<uint16_t, uint16_t>, int> identities;
    for (const std::string& path : paths) {
      const DevicePathIds ids = ParseDevicePath(path);
      ++identities[{ids.vid, ids.pid}];
    }
    EXPECT_EQ(identities, c.identities);
    // The paths are compared as a list, not a set, so any reordering between two calls fails the
    // test.
    std::vector<std::string> again;
    emulator->Enumerate(again);
    EXPECT_EQ(again, paths);  // stable order
  }
}

// Every command path the products have is opened and sent the begin frame. Each reply must be a
// full 64-byte frame that repeats the command report id and code, carries status 0 and holds a
// checksum that matches its contents.
TEST(EmulatorSpecTest, FactoryProductsAnswerTheBeginCommand) {
  const auto emulator = Emulator::FromSpec("mouse@both,keyboard@both,pad,headset");
  ASSERT_NE(emulator, nullptr);
  const HidOpenMode mode{true, true, true, false};
  for (int product = 0; product < emulator->ProductCount(); ++product) {
    for (const Link link : {Link::Cable, Link::Receiver}) {
      const std::string path = emulator->CommandPath(product, link);
      // The pad and headset have only a cable link, so their receiver path comes back empty and is
      // skipped.
      if (path.empty()) continue;  // no receiver
      SCOPED_TRACE(path);
      auto connection = emulator->Open(path, mode);
      ASSERT_NE(connection, nullptr);
      const CommandFrame begin = MakeCommandFrame(kCmdBegin, 0, 0);
      ASSERT_EQ(connection->Write(begin.data(), begin.size(), 1000), 64);
      uint8_t reply[64] = {};
      ASSERT_EQ(connection->Read(reply, sizeof reply, 1000), 64);
      EXPECT_EQ(reply[kFrameReportIdByte], kCommandReportId);
      EXPECT_EQ(FrameCode(reply), kCmdBegin);
      EXPECT_EQ(FrameStatus(reply), 0x00);
      EXPECT_EQ(CommandChecksum(reply), FrameChecksum(reply));
    }
  }
}

// Product indices follow spec order, so 0 is the mouse, 1 the pad and 2 the headset. The battery
// lands as level then charge state at status bytes 0 and 1, the pad's phone state at status byte
// 5, and each setter refuses a product of the wrong kind or an index past the last product.
TEST(EmulatorSpecTest, PowerStatesGoToTheProductsThatHaveThem) {
  const auto emulator = Emulator::FromSpec("mouse@receiver,pad,headset");
  ASSERT_NE(emulator, nullptr);
  EXPECT_TRUE(emulator->SetBattery(0, 55, 2));
  EXPECT_EQ(emulator->ReadMemory(0, MemoryRegion::Status, 0, 2), (std::vector<uint8_t>{55, 2}));
  EXPECT_TRUE(emulator->SetPadPhone(1, 2));
  EXPECT_EQ(emulator->ReadMemory(1, MemoryRegion::Status, 5, 1), (std::vector<uint8_t>{2}));
  EXPECT_FALSE(emulator->SetBattery(1, 55, 2));
  EXPECT_FALSE(emulator->SetPadPhone(0, 2));
  EXPECT_FALSE(emulator->SetBattery(2, 55, 2));
  EXPECT_FALSE(emulator->SetBattery(7, 55, 2));  // no such product
}

}  // namespace
}  // namespace ririr::emu
