/*
 * Tests for the constant device tables. They check the supported-interface table row by row, the
 * kind, skin and update rows, and the lookups that map identities and rows to one another. They
 * also check how device paths are parsed, and how a path plus a probe result claims a row in a
 * run-time copy of the table.
 */
#include "device/device_tables.h"

#include <gtest/gtest.h>

namespace ririr {
namespace {

// Each product has two rows: a command collection (col 4, role 0x00, usage page 0xFF1C) and an
// input collection (col 3, role 0xFF, usage page 0x0C). The exception is the last row, which has
// one interface at mi 3 and no collection.
TEST(SupportedInterfaceTable, RowsInFixedOrderWithTheirIdentities) {
  struct Expected {
    uint16_t pid, mi, col, model, role, usagePage, usage, hasPartner, partner;
  };
  const Expected rows[] = {
      {0x6E31, 1, 4, 1, 0x00, 0xFF1C, 0x92, 1, 2}, {0x6E31, 1, 3, 1, 0xFF, 0x0C, 0x01, 1, 3},
      {0x6E02, 1, 4, 9, 0x00, 0xFF1C, 0x92, 1, 0}, {0x6E02, 1, 3, 9, 0xFF, 0x0C, 0x01, 1, 1},
      {0x4B5A, 1, 4, 2, 0x00, 0xFF1C, 0x92, 1, 6}, {0x4B5A, 1, 3, 2, 0xFF, 0x0C, 0x01, 1, 7},
      {0x4B5B, 1, 4, 6, 0x00, 0xFF1C, 0x92, 1, 4}, {0x4B5B, 1, 3, 6, 0xFF, 0x0C, 0x01, 1, 5},
      {0x2C17, 1, 4, 3, 0x00, 0xFF1C, 0x92, 0, 0}, {0x2C17, 1, 3, 3, 0xFF, 0x0C, 0x01, 0, 0},
      {0x1630, 3, 0, 7, 0x00, 0x0C, 0x01, 0, 0},
  };
  const auto& table = SupportedInterfaces();
  ASSERT_EQ(table.size(), std::size(rows));
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& row = table[i];
    // Only row 10 carries the other vendor id; every other row shares one.
    EXPECT_EQ(row.vid, i == 10 ? 0x0C76 : 0x3A7E);
    EXPECT_EQ(row.pid, rows[i].pid);
    EXPECT_EQ(row.mi, rows[i].mi);
    EXPECT_EQ(row.col, rows[i].col);
    EXPECT_EQ(row.model, rows[i].model);
    EXPECT_EQ(row.role, rows[i].role);
    EXPECT_EQ(row.usagePage, rows[i].usagePage);
    EXPECT_EQ(row.usage, rows[i].usage);
    EXPECT_EQ(row.hasPartner, rows[i].hasPartner);
    EXPECT_EQ(row.partnerIndex, rows[i].partner);
    EXPECT_EQ(row.connected, 0);
    EXPECT_TRUE(row.path.empty());
  }
}

// Linked rows must point back at each other, for example 0↔2 and 4↔6. Rows 8, 9 and 10 have no
// partner and are skipped.
TEST(SupportedInterfaceTable, PartnerLinksAreSymmetricAndKeepTheRole) {
  const auto& table = SupportedInterfaces();
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].hasPartner == 0) continue;
    const auto& partner = table[table[i].partnerIndex];
    EXPECT_EQ(partner.hasPartner, 1) << i;
    EXPECT_EQ(partner.partnerIndex, i) << i;
    EXPECT_EQ(partner.role, table[i].role) << i;
  }
}

// Kinds and skins are read in parallel by position, but kindIndex is not the position: the mouse
// sits first with index 1.
TEST(DeviceTables, KindSkinAndUpdateRows) {
  const auto& kinds = DeviceKinds();
  const auto& skins = DeviceSkins();
  const char* names[] = {"mouse", "keyboard", "MousePad", "HD"};
  const int indexes[] = {1, 0, 2, 3};
  const int leds[] = {15, 170, 15, 13};
  const int keys[] = {11, 170, 0, 0};
  const int power[] = {1, 0, 0, 0};
  for (size_t i = 0; i < kinds.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kinds[i].kindName, names[i]);
    EXPECT_EQ(kinds[i].kindIndex, indexes[i]);
    EXPECT_EQ(kinds[i].optionXml, "XML\\CustomControlXML\\DeviceOption.xml");
    EXPECT_EQ(kinds[i].optionGroup, "tab_header_device");
    EXPECT_EQ(kinds[i].powerSwitchName, "device_power_switch");
    EXPECT_EQ(skins[i].ledCount, leds[i]);
    EXPECT_EQ(skins[i].keyCount, keys[i]);
    EXPECT_EQ(skins[i].hasPowerStatus, power[i]);
    EXPECT_EQ(skins[i].extra, -1);
    EXPECT_EQ(skins[i].lightName, "brimo_light");
  }
  EXPECT_EQ(skins[3].deviceXml, "XML\\DeviceXml\\hs6533device.xml");
  EXPECT_EQ(UpdateModels()[2].model, "RQ7M30ZB_1");
  EXPECT_EQ(UpdateModels()[3].kind2, "AP");
  EXPECT_EQ(UpdateModels()[3].versionText, "1.0");
}

TEST(DeviceTables, Lookups) {
  // Pid 0x4B5B with model 6 and role 0xFF is its input row.
  EXPECT_EQ(FindInterfaceRow(0x3A7E, 0x4B5B, 6, 0xFF), 7);
  EXPECT_EQ(FindInterfaceRow(0x0C76, 0x1630, 7, 0), 10);
  // Pid 0x4B5A has model 2 in the table, so model 6 matches nothing.
  EXPECT_EQ(FindInterfaceRow(0x3A7E, 0x4B5A, 6, 0), -1);  // model of the other identity
  EXPECT_EQ(FindKindRow(0x3A7E, 0x6E31, 1, 0), 1);
  EXPECT_EQ(FindKindRow(0x3A7E, 0x6E02, 9, 0), -1);  // kind rows are keyed by the cable identity

  // Receiver rows resolve to their cable partner; everything else to itself.
  const int resolved[] = {0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 10};
  // Rows 2, 3, 6 and 7 map to their partners 0, 1, 4 and 5. Row 10 has no partner and maps to
  // itself. Indexes outside 0..10 give -1.
  for (int row = 0; row < 11; ++row) EXPECT_EQ(ResolveCableRow(row), resolved[row]) << row;
  EXPECT_EQ(ResolveCableRow(11), -1);
  EXPECT_EQ(ResolveCableRow(-1), -1);

  EXPECT_EQ(KindRowOfInterfaceRow(6), 0);  // mouse receiver -> the mouse
  EXPECT_EQ(KindRowOfInterfaceRow(3), 1);  // keyboard receiver input -> the keyboard
  EXPECT_EQ(KindRowOfInterfaceRow(10), 3);
}

// The markers are matched without regard to case, as with "VID_" and "Col03". A missing marker
// leaves its field 0.
TEST(ParseDevicePath, ReadsHexAfterEachMarker) {
  struct Case {
    const char* path;
    DevicePathIds ids;
  };
  const Case cases[] = {
      {"/dev/hidraw3#vid_3a7e&pid_4b5a&mi_01&col04", {0x3A7E, 0x4B5A, 1, 4}},
      {"\\\\?\\HID#VID_3A7E&PID_6E02&MI_01&Col03#7&1a2b&0&0002#{4d1e55b2}", {0x3A7E, 0x6E02, 1, 3}},
      {"/dev/hidraw0#vid_0c76&pid_1630&mi_03", {0x0C76, 0x1630, 3, 0}},
      {"no markers at all", {0, 0, 0, 0}},
      {"vid_zz&pid_12g4", {0, 0x12, 0, 0}},  // reading stops at the first non-hex character
      {"vid_", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const DevicePathIds ids = ParseDevicePath(c.path);
    EXPECT_EQ(ids.vid, c.ids.vid);
    EXPECT_EQ(ids.pid, c.ids.pid);
    EXPECT_EQ(ids.mi, c.ids.mi);
    EXPECT_EQ(ids.col, c.ids.col);
  }
}

// Every test gets its own copy of the table, so claims made in one test never reach another.
class Matching : public ::testing::Test {
 protected:
  SupportedInterfaceTable runtime = SupportedInterfaces();
};

// The headset row has col 0, so a path with no "col" part still fits it.
TEST_F(Matching, HeadsetPathWithoutCollectionMatchesRowTen) {
  const std::string path = "/dev/hidraw5#vid_0c76&pid_1630&mi_03";
  EXPECT_TRUE(IsCandidatePath(runtime, path));
  // A claim needs the path's ids and the probed usage page and usage to agree with a free row. It
  // then marks the row connected and stores the path.
  EXPECT_EQ(ClaimInterfaceRow(runtime, path, 0x0C76, 0x1630, 0x0C, 0x01), 10);
  EXPECT_EQ(runtime[10].connected, 1);
  EXPECT_EQ(runtime[10].path, path);
  EXPECT_EQ(SupportedInterfaces()[10].connected, 0);  // the constant table never changes
}

// The first claim occupies row 4, so a second path with the same ids finds no free row and is not
// even a candidate.
TEST_F(Matching, SecondIdenticalMouseFindsNoFreeRow) {
  const std::string first = "/dev/hidraw1#vid_3a7e&pid_4b5a&mi_01&col04";
  const std::string second = "/dev/hidraw7#vid_3a7e&pid_4b5a&mi_01&col04";
  ASSERT_EQ(ClaimInterfaceRow(runtime, first, 0x3A7E, 0x4B5A, 0xFF1C, 0x92), 4);
  EXPECT_FALSE(IsCandidatePath(runtime, second));
  EXPECT_EQ(ClaimInterfaceRow(runtime, second, 0x3A7E, 0x4B5A, 0xFF1C, 0x92), -1);
  EXPECT_EQ(runtime[4].path, first);
}

TEST_F(Matching, ProbeMustAgreeWithThePath) {
  // Right path, but the probe reports another usage: no row, nothing claimed.
  const std::string path = "/dev/hidraw1#vid_3a7e&pid_4b5a&mi_01&col04";
  EXPECT_EQ(ClaimInterfaceRow(runtime, path, 0x3A7E, 0x4B5A, 0x0C, 0x01), -1);
  for (const auto& row : runtime) EXPECT_EQ(row.connected, 0);
}

// The three paths fail for different reasons: an unknown pid, a collection the table lacks, and a
// foreign vendor id.
TEST_F(Matching, UnknownProductsAndCollectionsAreNeverCandidates) {
  EXPECT_FALSE(IsCandidatePath(runtime, "/dev/hidraw2#vid_3a7e&pid_9999&mi_01&col04"));
  EXPECT_FALSE(IsCandidatePath(runtime, "/dev/hidraw2#vid_3a7e&pid_4b5a&mi_01&col01"));
  EXPECT_FALSE(IsCandidatePath(runtime, "/dev/hidraw2#vid_046d&pid_c52b&mi_02"));
  EXPECT_EQ(DescribeMismatch(0x3A7E, 0x9999, 1, 4, 0xFF1C, 0x92), "not a supported product");
  EXPECT_EQ(DescribeMismatch(0x3A7E, 0x4B5A, 1, 1, 0x01, 0x06), "interface/collection not used");
  // An empty string means that every id agrees with a row.
  EXPECT_EQ(DescribeMismatch(0x3A7E, 0x4B5A, 1, 4, 0xFF1C, 0x92), "");
}

// Row 6 is the receiver's command row. It resolves to cable row 4 and so shares that row's kind.
TEST_F(Matching, ReceiverOfAMouseResolvesToTheMouse) {
  const std::string path = "/dev/hidraw9#vid_3a7e&pid_4b5b&mi_01&col04";
  const int row = ClaimInterfaceRow(runtime, path, 0x3A7E, 0x4B5B, 0xFF1C, 0x92);
  ASSERT_EQ(row, 6);
  EXPECT_EQ(ResolveCableRow(row), 4);
  EXPECT_EQ(KindRowOfInterfaceRow(row), KindRowOfInterfaceRow(4));
}

}  // namespace
}  // namespace ririr
