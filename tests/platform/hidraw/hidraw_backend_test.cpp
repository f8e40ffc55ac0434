/*
 * Tests the hidraw back end in three layers. The path layer builds one node#vid_&pid_&mi_&col path
 * per top-level collection and reads the node, the collection number and the hex IDs back. The
 * back end is checked on nodes that are missing or are not hidraw devices. HidrawConnection is
 * driven over a sequenced-packet socket pair in place of a node, covering filtering by report ID,
 * timeouts, Abort, hang-up and writes that wait for room. A final test checks that a change watch
 * can be interrupted.
 */
#include "platform/hidraw/hidraw_backend.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "device/device_tables.h"
#include "fixtures/report_descriptors.h"

namespace ririr {
namespace {

using Bytes = std::vector<uint8_t>;

// EXPECT rather than ASSERT, so a descriptor that fails to parse fails the test but still returns
// whatever info was filled, letting the callers go on.
template <typename Container>
HidDescriptorInfo Parse(const Container& descriptor) {
  HidDescriptorInfo info;
  EXPECT_TRUE(ParseReportDescriptor(descriptor.data(), descriptor.size(), info));
  return info;
}

// --- paths --------------------------------------------------------------------

TEST(HidrawPaths, OneCollectionPerPathAndNoColForASingleCollection) {
  struct Case {
    const char* name;
    HidDescriptorInfo descriptor;
    std::string node;
    uint16_t vid;
    uint16_t pid;
    int mi;
    std::vector<std::string> paths;
  };
  // The mi suffix is left out for mi -1 and the col suffix for a single collection. A descriptor
  // with no top-level collection yields no path at all.
  const std::vector<Case> cases = {
      {"product interface",
       Parse(fixtures::kProductInterface),
       "/dev/hidraw3",
       0x3A7E,
       0x4B5A,
       1,
       {"/dev/hidraw3#vid_3a7e&pid_4b5a&mi_01&col01", "/dev/hidraw3#vid_3a7e&pid_4b5a&mi_01&col02",
        "/dev/hidraw3#vid_3a7e&pid_4b5a&mi_01&col03",
        "/dev/hidraw3#vid_3a7e&pid_4b5a&mi_01&col04"}},
      {"headset",
       Parse(fixtures::kHeadsetInterface),
       "/dev/hidraw12",
       0x0C76,
       0x1630,
       3,
       {"/dev/hidraw12#vid_0c76&pid_1630&mi_03"}},
      {"not on USB",
       Parse(fixtures::kBootKeyboard),
       "/dev/hidraw0",
       0x0001,
       0x00AB,
       -1,
       {"/dev/hidraw0#vid_0001&pid_00ab"}},
      {"no top-level collection", HidDescriptorInfo{}, "/dev/hidraw1", 0x3A7E, 0x4B5A, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HidrawCollectionPaths(c.node, c.vid, c.pid, c.mi, c.descriptor), c.paths);
  }
}

TEST(HidrawPaths, CollectionNumbersAreTwoLowercaseHexDigits) {
  // Twelve copies of one seven-byte collection give twelve collections, enough to need a hex
  // digit. Index 9 is collection 10, written col0a; index 11 is collection 12, written col0c.
  Bytes descriptor;
  for (int i = 0; i < 12; ++i)
    descriptor.insert(descriptor.end(), {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0xC0});
  const std::vector<std::string> paths =
      HidrawCollectionPaths("/dev/hidraw2", 0x3A7E, 0x6E31, 1, Parse(descriptor));
  ASSERT_EQ(paths.size(), 12u);
  EXPECT_EQ(paths[9], "/dev/hidraw2#vid_3a7e&pid_6e31&mi_01&col0a");
  EXPECT_EQ(paths[11], "/dev/hidraw2#vid_3a7e&pid_6e31&mi_01&col0c");
}

TEST(HidrawPaths, DeviceLayerReadsTheNumbersBack) {
  const std::vector<std::string> paths = HidrawCollectionPaths(
      "/dev/hidraw3", 0x3A7E, 0x4B5A, 1, Parse(fixtures::kProductInterface));
  ASSERT_EQ(paths.size(), 4u);
  // The fourth path, col04, must come back as collection 4 through the device layer's parser; a
  // single-collection path has no col part and reads as 0.
  const DevicePathIds ids = ParseDevicePath(paths[3]);
  EXPECT_EQ(ids.vid, 0x3A7E);
  EXPECT_EQ(ids.pid, 0x4B5A);
  EXPECT_EQ(ids.mi, 1);
  EXPECT_EQ(ids.col, 4);
  const DevicePathIds headset = ParseDevicePath(
      HidrawCollectionPaths("/dev/hidraw9", 0x0C76, 0x1630, 3, Parse(fixtures::kHeadsetInterface))
          .at(0));
  EXPECT_EQ(headset.mi, 3);
  EXPECT_EQ(headset.col, 0);
}

TEST(HidrawPaths, SplitFindsNodeAndCollection) {
  struct Case {
    std::string path;
    bool ok;
    std::string node;
    uint32_t collection;
  };
  // Hex is read without regard to case, so COL0A is 10. A path with no '#' is the bare node with
  // collection 0. An empty node, or a col value too long for 32 bits, fails.
  const std::vector<Case> cases = {
      {"/dev/hidraw3#vid_3a7e&pid_4b5a&mi_01&col04", true, "/dev/hidraw3", 4},
      {"/dev/hidraw3#VID_3A7E&PID_4B5A&MI_01&COL0A", true, "/dev/hidraw3", 10},
      {"/dev/hidraw12#vid_0c76&pid_1630&mi_03", true, "/dev/hidraw12", 0},
      {"/dev/hidraw5", true, "/dev/hidraw5", 0},
      {"#vid_3a7e&pid_4b5a&mi_01&col04", false, "", 0},
      {"", false, "", 0},
      {"/dev/hidraw3#vid_3a7e&col123456789", false, "/dev/hidraw3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The outputs start with junk so the checks show that they are written, not left as they were.
    std::string node = "stale";
    uint32_t collection = 99;
    EXPECT_EQ(SplitHidrawPath(c.path, node, collection), c.ok);
    if (c.ok) {
      EXPECT_EQ(node, c.node);
      EXPECT_EQ(collection, c.collection);
    }
  }
}

TEST(HidrawPaths, CollectionNumberSelectsTheCollection) {
  const HidDescriptorInfo product = Parse(fixtures::kProductInterface);
  const HidDescriptorInfo headset = Parse(fixtures::kHeadsetInterface);
  struct Case {
    const HidDescriptorInfo* descriptor;
    uint32_t number;
    int index;
  };
  // Collection numbers count from 1, so 1..4 select indexes 0..3 of the four-collection interface
  // and 0 or 5 select none. A single collection accepts 0 (no col part) or 1.
  const std::vector<Case> cases = {
      {&product, 1, 0}, {&product, 4, 3}, {&product, 5, -1}, {&product, 0, -1},
      {&headset, 0, 0}, {&headset, 1, 0}, {&headset, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(HidrawCollectionIndex(c.number, *c.descriptor), c.index);
  }
}

TEST(HidrawPaths, HidIdPropertyGivesVendorAndProduct) {
  uint16_t vid = 0;
  uint16_t pid = 0;
  ASSERT_TRUE(ParseHidIdProperty("0003:00003A7E:00004B5A", vid, pid));
  EXPECT_EQ(vid, 0x3A7E);
  EXPECT_EQ(pid, 0x4B5A);
  ASSERT_TRUE(ParseHidIdProperty("0005:00000C76:00001630\n", vid, pid));
  EXPECT_EQ(vid, 0x0C76);
  EXPECT_EQ(pid, 0x1630);
  // Each failing case lacks a field, has a non-hex field, or has a vendor value above 16 bits.
  for (const char* bad : {"", "0003", "0003:00003A7E", "0003:00013A7E:00004B5A", "0003:xyz:0001"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseHidIdProperty(bad, vid, pid));
  }
}

// --- back end without devices ---------------------------------------------------

TEST(HidrawBackend, MissingOrForeignNodesDoNotOpen) {
  HidrawBackend backend;
  // Exists only needs the node to be there, while Open also needs a hidraw descriptor, so
  // /dev/null passes the first and fails the second.
  const HidOpenMode probe{true, false, true, false};
  EXPECT_EQ(backend.Open("/dev/hidraw-that-does-not-exist#vid_3a7e&pid_4b5a&mi_01&col04", probe),
            nullptr);
  EXPECT_FALSE(backend.Exists("/dev/hidraw-that-does-not-exist#vid_3a7e&pid_4b5a&mi_01&col04"));
  // A node that exists but is not a hidraw device has no descriptor to read.
  EXPECT_TRUE(backend.Exists("/dev/null#vid_3a7e&pid_4b5a&mi_01&col04"));
  EXPECT_EQ(backend.Open("/dev/null#vid_3a7e&pid_4b5a&mi_01&col04", probe), nullptr);
  EXPECT_EQ(backend.Open("#vid_3a7e", probe), nullptr);
  EXPECT_FALSE(backend.Exists(""));
}

TEST(HidrawBackend, EnumeratedPathsHaveTheCollectionForm) {
  HidrawBackend backend;
  // The list starts with an entry that has no '#', so the loop fails unless Enumerate replaces the
  // list instead of appending to it.
  std::vector<std::string> paths = {"stale"};
  ASSERT_TRUE(backend.Enumerate(paths));
  // Each path must read back to the same text through the device-path parser.
  for (const std::string& path : paths) {
    const size_t hash = path.find('#');
    ASSERT_NE(hash, std::string::npos) << path;
    const std::string node = path.substr(0, hash);
    ASSERT_EQ(node.rfind("/dev/hidraw", 0), 0u) << path;
    const DevicePathIds ids = ParseDevicePath(path);
    // Rebuilding the suffix from the parsed IDs in lowercase, zero-padded hex and comparing it
    // whole checks both the format and the round trip through ParseDevicePath.
    char expected[96];
    std::snprintf(expected, sizeof expected, "#vid_%04x&pid_%04x", ids.vid, ids.pid);
    std::string suffix = expected;
    if (path.find("&mi_") != std::string::npos) {
      std::snprintf(expected, sizeof expected, "&mi_%02x", ids.mi);
      suffix += expected;
    }
    if (path.find("&col") != std::string::npos) {
      std::snprintf(expected, sizeof expected, "&col%02x", ids.col);
      suffix += expected;
    }
    EXPECT_EQ(path.substr(hash), suffix);
  }
  EXPECT_EQ(MakeHidrawBackend()->Name(), std::string("hidraw"));
}

// --- connection on a socket pair standing in for the node ----------------------

// A sequenced-packet socket pair keeps report boundaries like a hidraw node:
// one send on the device side is one read on the host side.
class HidrawConnectionTest : public ::testing::Test {
 protected:
  // fds[0] passes to the connection, which closes it even when Create fails; the test keeps fds[1]
  // as the device side and closes it in TearDown.
  void Connect(const HidDescriptorInfo& descriptor, size_t collection) {
    int fds[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    device_ = fds[1];
    HidAttributes attributes;
    attributes.VendorID = 0x3A7E;
    attributes.ProductID = 0x4B5A;
    attributes.VersionNumber = 0x0103;
    connection_ = HidrawConnection::Create(fds[0], attributes, descriptor, collection);
    ASSERT_NE(connection_, nullptr);
  }
  void TearDown() override { CloseDevice(); }

  // MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE in the test process.
  void DeviceSends(const Bytes& report) const {
    ASSERT_EQ(send(device_, report.data(), report.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(report.size()));
  }
  Bytes DeviceReceives() const {
    Bytes buffer(256);
    // Non-blocking, so an empty result means that nothing was written to the device rather than a
    // hang.
    const ssize_t count = recv(device_, buffer.data(), buffer.size(), MSG_DONTWAIT);
    buffer.resize(count > 0 ? static_cast<size_t>(count) : 0);
    return buffer;
  }
  void CloseDevice() {
    if (device_ >= 0) close(device_);
    device_ = -1;
  }
  // Reads one report; the returned bytes are those Read reported.
  int Read(Bytes& report, int timeoutMs, size_t capacity = 64) {
    // The buffer is filled with 0xEE beforehand so that bytes Read did not write stay visible
    // before the resize.
    report.assign(capacity, 0xEE);
    const int count = connection_->Read(report.data(), report.size(), timeoutMs);
    report.resize(count > 0 ? static_cast<size_t>(count) : 0);
    return count;
  }

  int device_ = -1;
  std::unique_ptr<HidrawConnection> connection_;
};

TEST_F(HidrawConnectionTest, ReadReturnsOnlyTheCollectionsReports) {
  // Reports of other collections are dropped by their first byte; after the two foreign reports,
  // Read returns only the report with ID 3.
  Connect(Parse(fixtures::kProductInterface), 2);  // col03: consumer, report ID 3
  EXPECT_EQ(connection_->Collection().usagePage, 0x0C);
  EXPECT_EQ(connection_->Attributes().VersionNumber, 0x0103);

  DeviceSends({0x01, 0x00, 0x00, 0x04, 0, 0, 0, 0, 0});  // keyboard report: col01's
  DeviceSends({0x04, 0x55, 0xAA});                       // command response: col04's
  DeviceSends({0x03, 0x01, 0x04});                       // notification
  Bytes report;
  EXPECT_EQ(Read(report, kHidInfinite), 3);
  EXPECT_EQ(report, (Bytes{0x03, 0x01, 0x04}));

  // Only other collections' reports pending: the read runs out of time.
  DeviceSends({0x02, 0x01});
  EXPECT_EQ(Read(report, 20), 0);
}

TEST_F(HidrawConnectionTest, ReadAddsTheIdByteForInterfacesWithoutReportIds) {
  // With no report IDs the interface's reports lack the ID byte, so Read prefixes 0x00: 8 bytes
  // sent arrive as 9, and a 4-byte buffer gets the first 4 of those 9.
  Connect(Parse(fixtures::kBootKeyboard), 0);
  DeviceSends({0x02, 0x00, 0x04, 0, 0, 0, 0, 0});
  Bytes report;
  EXPECT_EQ(Read(report, kHidInfinite), 9);
  EXPECT_EQ(report, (Bytes{0x00, 0x02, 0x00, 0x04, 0, 0, 0, 0, 0}));
  DeviceSends({0x02, 0x00, 0x04, 0, 0, 0, 0, 0});
  EXPECT_EQ(Read(report, kHidInfinite, 4), 4);  // cut to the buffer
  EXPECT_EQ(report, (Bytes{0x00, 0x02, 0x00, 0x04}));
}

TEST_F(HidrawConnectionTest, ReadTimesOutWithZero) {
  Connect(Parse(fixtures::kProductInterface), 3);
  Bytes report;
  EXPECT_EQ(Read(report, 0), 0);
  EXPECT_EQ(Read(report, 15), 0);
  // A report already waiting is delivered even with no time to wait.
  DeviceSends({0x04, 0x10});
  EXPECT_EQ(Read(report, 0), 2);
}

TEST_F(HidrawConnectionTest, AbortWakesAnUnlimitedReadAndEveryLaterTransfer) {
  Connect(Parse(fixtures::kProductInterface), 2);
  std::promise<void> started;
  // The promise only shows that the thread has started; Abort has to wake the Read whether it is
  // already waiting or about to begin.
  std::future<int> result = std::async(std::launch::async, [&] {
    std::array<uint8_t, 64> buffer{};
    started.set_value();
    return connection_->Read(buffer.data(), buffer.size(), kHidInfinite);
  });
  started.get_future().wait();
  connection_->Abort();
  EXPECT_EQ(result.get(), 0);

  // Abort is lasting: later reads return 0 even with a report queued, writes return 0,
  // SetOutputReport fails, and nothing reaches the device.
  DeviceSends({0x03, 0x01, 0x04});  // even with a report waiting
  Bytes report;
  EXPECT_EQ(Read(report, kHidInfinite), 0);
  const Bytes command(64, 0x04);
  EXPECT_EQ(connection_->Write(command.data(), command.size(), kHidInfinite), 0);
  EXPECT_FALSE(connection_->SetOutputReport(command.data(), 17));
  EXPECT_TRUE(DeviceReceives().empty());
}

TEST_F(HidrawConnectionTest, HangUpIsADeviceError) {
  Connect(Parse(fixtures::kProductInterface), 2);
  DeviceSends({0x03, 0x02, 0x11});
  CloseDevice();
  Bytes report;
  // Reports queued before the peer closed are still delivered; only after them does Read return
  // -1, and a Write after the hang-up also returns -1.
  EXPECT_EQ(Read(report, kHidInfinite), 3);  // what arrived before the hang-up
  EXPECT_EQ(Read(report, kHidInfinite), -1);
  const Bytes command(64, 0x04);
  EXPECT_EQ(connection_->Write(command.data(), command.size(), 100), -1);
}

TEST_F(HidrawConnectionTest, HangUpWakesAWaitingRead) {
  Connect(Parse(fixtures::kProductInterface), 3);
  std::promise<void> started;
  std::future<int> result = std::async(std::launch::async, [&] {
    std::array<uint8_t, 64> buffer{};
    started.set_value();
    return connection_->Read(buffer.data(), buffer.size(), kHidInfinite);
  });
  started.get_future().wait();
  // Closing the device side must end a Read with no time limit, returning -1 rather than the 0 of
  // a timeout or Abort.
  CloseDevice();
  EXPECT_EQ(result.get(), -1);
}

TEST_F(HidrawConnectionTest, WriteAndOutputReportReachTheDevice) {
  Connect(Parse(fixtures::kHeadsetInterface), 0);
  Bytes command(64, 0x00);
  command[0] = 0x04;
  command[1] = 0x8A;
  EXPECT_EQ(connection_->Write(command.data(), command.size(), 1000), 64);
  EXPECT_EQ(DeviceReceives(), command);

  // A socket has no HIDIOCSOUTPUT: the report goes out as a write.
  Bytes light(17, 0x20);
  light[0] = 0xFF;
  EXPECT_TRUE(connection_->SetOutputReport(light.data(), light.size()));
  EXPECT_EQ(DeviceReceives(), light);

  // A null or empty buffer is refused with -1, and a zero-length output report with false, before
  // anything is sent.
  EXPECT_EQ(connection_->Write(nullptr, 0, 1000), -1);
  EXPECT_FALSE(connection_->SetOutputReport(light.data(), 0));
}

TEST_F(HidrawConnectionTest, WriteWaitsForRoomUntilTimeOutOrAbort) {
  Connect(Parse(fixtures::kProductInterface), 3);
  const Bytes command(64, 0x04);
  // Fill the device's queue: a write with no time to wait reports 0 once it is full.
  int queued = 0;
  // Writes with no time to wait return 64 until the socket buffer fills and then return 0; the 1
  // << 16 bound keeps a write that never fills the buffer from looping forever.
  while (connection_->Write(command.data(), command.size(), 0) == 64) {
    ASSERT_LT(++queued, 1 << 16);
  }
  // A 15 ms wait on a full queue returns 0, the timeout result, not -1.
  EXPECT_EQ(connection_->Write(command.data(), command.size(), 15), 0);

  // Room again after the device takes one report.
  EXPECT_EQ(DeviceReceives(), command);
  EXPECT_EQ(connection_->Write(command.data(), command.size(), 1000), 64);

  std::promise<void> started;
  // This write blocks without a time limit on the full queue until Abort ends it with 0.
  std::future<int> result = std::async(std::launch::async, [&] {
    started.set_value();
    return connection_->Write(command.data(), command.size(), kHidInfinite);
  });
  started.get_future().wait();
  connection_->Abort();
  EXPECT_EQ(result.get(), 0);
}

TEST(HidrawConnection, CreateRejectsAMissingCollection) {
  int fds[2] = {-1, -1};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
  // The headset interface has one collection, and the test above shows that number 1 selects it,
  // so this call fails for another reason and must still close fds[0]; recv returning 0 is that
  // hang-up seen from the peer.
  EXPECT_EQ(
      HidrawConnection::Create(fds[0], HidAttributes{}, Parse(fixtures::kHeadsetInterface), 1),
      nullptr);
  // The connection closed its end: the peer sees the hang-up.
  std::array<uint8_t, 4> buffer{};
  EXPECT_EQ(recv(fds[1], buffer.data(), buffer.size(), 0), 0);
  close(fds[1]);
}

// Where the machine offers a udev monitor, its watch waits on it and stops
// waiting at once when interrupted (containers may offer none: discovery
// then polls, which the scanner tests cover).
TEST(HidrawChangeWatch, WaitsAndIsInterruptedAtOnce) {
  HidrawBackend backend;
  const std::unique_ptr<IHidChangeWatch> watch = backend.WatchChanges();
  if (!watch) GTEST_SKIP() << "no udev monitor here";
  // A real device may change during the wait, so either kTimedOut or kChanged is accepted.
  const IHidChangeWatch::Result idle = watch->Wait(30);
  EXPECT_TRUE(idle == IHidChangeWatch::Result::kTimedOut || idle == IHidChangeWatch::Result::kChanged);
  std::thread interrupt([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    watch->Interrupt();
  });
  const auto before = std::chrono::steady_clock::now();
  // The 5 s bound is far below the 10 s wait, so passing shows that Interrupt woke the wait
  // instead of the timeout ending it.
  EXPECT_EQ(watch->Wait(10000), IHidChangeWatch::Result::kInterrupted);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(5000));
  interrupt.join();
  // The interrupt stays in force: a later wait also returns kInterrupted.
  EXPECT_EQ(watch->Wait(10000), IHidChangeWatch::Result::kInterrupted);
}

}  // namespace
}  // namespace ririr
