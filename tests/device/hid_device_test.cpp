/*
 * Tests CHidDevice against a FakeHidBackend whose one interface sits at kInputPath and carries a
 * collection parsed from the product's interface descriptor. The tests cover opening (attributes,
 * caps, and the interface and collection numbers taken from the path), enumeration order, running
 * with no backend, reads with timeouts, and readers blocked without a limit that are woken by a
 * Close or a second Open from another thread. They also cover unpacking input reports into usages
 * while another thread reopens, and the trace file lines written for each write and read. Each
 * test builds its own device on the fixture's backend.
 */
#include "device/hid_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "device/hid_trace.h"
#include "device/product_descriptors.h"
#include "support/fake_hid_backend.h"

namespace ririr {
namespace {

using testing::FakeHidBackend;
using testing::Report;

// The fixture registers the fake interface under exactly this path, so Open succeeds only with it;
// the "mi_01" and "col03" parts are what InterfaceNumber and CollectionNumber are expected to
// return as 1 and 3.
constexpr const char* kInputPath = "/dev/hidraw1#vid_3a7e&pid_4b5a&mi_01&col03";

// Parses the descriptor afresh on each call. A parse failure is recorded by EXPECT_TRUE, and at()
// throws rather than reading past the parsed collections.
HidCollectionInfo ProductCollection(size_t index) {
  HidDescriptorInfo info;
  EXPECT_TRUE(ParseReportDescriptor(kProductInterfaceDescriptor.data(),
                                    kProductInterfaceDescriptor.size(), info));
  return info.collections.at(index);
}

class HidDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input = backend->Add(kInputPath);
    input->attributes = {0x3A7E, 0x4B5A, 0x0105};
    // Collection 2 is the one whose caps the open test expects: usage page 0x0C, usage 0x01 and
    // 3-byte input reports.
    input->collection = ProductCollection(2);
  }
  // Shared so that every device built in a test and the fixture reach the same fake. The
  // initializer runs at construction, before SetUp adds the interface.
  std::shared_ptr<FakeHidBackend> backend = std::make_shared<FakeHidBackend>();
  std::shared_ptr<testing::FakeInterface> input;
};

TEST_F(HidDeviceTest, OpenTakesAttributesCapsAndPathNumbers) {
  CHidDevice device(backend);
  ASSERT_TRUE(device.Open(kInputPath, true, false, true, false));
  EXPECT_EQ(device.Attributes().VendorID, 0x3A7E);
  EXPECT_EQ(device.Attributes().VersionNumber, 0x0105);
  EXPECT_EQ(device.Caps().UsagePage, 0x0C);
  EXPECT_EQ(device.Caps().Usage, 0x01);
  EXPECT_EQ(device.Caps().InputReportByteLength, 3);
  EXPECT_EQ(device.InterfaceNumber(), 1u);
  EXPECT_EQ(device.CollectionNumber(), 3u);
  // This path is not registered, and the check after it shows the earlier successful open is not
  // kept.
  EXPECT_FALSE(device.Open("/dev/hidraw9#vid_1111", true, false, true, false));
  EXPECT_FALSE(device.IsOpen());  // a failed open leaves the object closed
}

TEST_F(HidDeviceTest, EnumerationKeepsEveryPathInOrder) {
  // These 40 come after the fixture's interface, giving 41 paths that the loop below expects in
  // the order they were added.
  for (int i = 0; i < 40; ++i) backend->Add("/dev/hidraw" + std::to_string(100 + i));
  CHidDevice device(backend);
  ASSERT_TRUE(device.Enumerate());
  EXPECT_EQ(device.PathCount(), 41u);
  EXPECT_EQ(*device.NextPath(), kInputPath);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(*device.NextPath(), "/dev/hidraw" + std::to_string(100 + i));
  // After the last path NextPath gives null rather than starting over.
  EXPECT_EQ(device.NextPath(), nullptr);
  device.FreePaths();
  EXPECT_EQ(device.PathCount(), 0u);
}

TEST_F(HidDeviceTest, NoBackendMeansNothingOpens) {
  CHidDevice device(nullptr);  // no default installed in this test program
  EXPECT_FALSE(device.Enumerate());
  EXPECT_FALSE(device.Open(kInputPath, true, true, true, false));
  uint8_t buffer[4];
  size_t n = 7;
  // With no backend Read fails with 0 and still writes 0 to the count, so the caller's stale 7
  // does not survive.
  EXPECT_EQ(device.Read(buffer, sizeof buffer, &n, 0), 0);
  EXPECT_EQ(n, 0u);
}

TEST_F(HidDeviceTest, CloseFromAnotherThreadEndsAnUnlimitedRead) {
  CHidDevice device(backend);
  ASSERT_TRUE(device.Open(kInputPath, true, true, true, false));
  auto reader = std::async(std::launch::async, [&device] {
    uint8_t buffer[3];
    size_t n = 99;
    // With kHidInfinite the read has no time limit; only the Close below can end it, and it then
    // returns 0 with zero bytes.
    const int result = device.Read(buffer, sizeof buffer, &n, kHidInfinite);
    return std::make_pair(result, n);
  });
  // The reader is blocked: nothing is pending.
  EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  device.Close();
  ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto [result, n] = reader.get();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(device.IsOpen());
}

TEST_F(HidDeviceTest, ReopenWhileReadingWakesTheReader) {
  CHidDevice device(backend);
  ASSERT_TRUE(device.Open(kInputPath, true, true, true, false));
  auto reader = std::async(std::launch::async, [&device] {
    uint8_t buffer[3];
    return device.Read(buffer, sizeof buffer, nullptr, kHidInfinite);
  });
  EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  // A second Open while a read waits ends that read with 0, and the device stays open on the new
  // session.
  ASSERT_TRUE(device.Open(kInputPath, true, true, true, false));
  ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(reader.get(), 0);
  EXPECT_TRUE(device.IsOpen());
}

TEST_F(HidDeviceTest, ReadTimesOutWithZeroBytes) {
  CHidDevice device(backend);
  ASSERT_TRUE(device.Open(kInputPath, true, true, true, false));
  uint8_t buffer[3];
  size_t n = 5;
  // A 1 ms timeout with nothing pending gives 0 and a count of 0. Once a 3-byte report is pushed,
  // Read returns 1 and a count of 3.
  EXPECT_EQ(device.Read(buffer, sizeof buffer, &n, 1), 0);
  EXPECT_EQ(n, 0u);
  input->Push({0x03, 0x01, 0x04});
  EXPECT_EQ(device.Read(buffer, sizeof buffer, &n, 1000), 1);
  EXPECT_EQ(n, 3u);
}

TEST_F(HidDeviceTest, UnpackInputReportYieldsTheNotificationCode) {
  CHidDevice device(backend);
  ASSERT_TRUE(device.Open(kInputPath, true, true, true, false));
  struct Case {
    Report report;
    bool matched;
    uint16_t usage;
  };
  // Bytes 1 and 2 give the usage low byte first, so 0x01, 0x04 yields 0x0401. A first byte of 0x03
  // matches this collection and 0x04 does not.
  const Case cases[] = {
      {{0x03, 0x01, 0x04}, true, 0x0401},
      {{0x03, 0x02, 0x11}, true, 0x1102},
      {{0x03, 0x00, 0x00}, true, 0x0000},
      {{0x04, 0x01, 0x05}, false, 0x0000},  // another collection's report leaves the items alone
  };
  uint16_t last = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.usage);
    EXPECT_EQ(device.UnpackInputReport(c.report.data(), c.report.size()), c.matched);
    if (c.matched) last = c.usage;
    // last holds the usage of the latest matched report, so an unmatched report must leave
    // FirstInputUsage as it was.
    EXPECT_EQ(device.FirstInputUsage(), last);
  }
  ASSERT_FALSE(device.InputData().empty());
  EXPECT_TRUE(device.InputData().front().isButton);
  EXPECT_EQ(device.InputData().front().usagePage, 0x0C);
}

TEST_F(HidDeviceTest, CloseFreesTheInputItems) {
  CHidDevice device(backend);
  ASSERT_TRUE(device.Open(kInputPath, true, true, true, false));
  device.Close();
  const uint8_t report[] = {0x03, 0x01, 0x04};
  EXPECT_FALSE(device.UnpackInputReport(report, sizeof report));
  EXPECT_TRUE(device.InputData().empty());
}

TEST_F(HidDeviceTest, DecodingWhileAnotherThreadReopens) {
  CHidDevice device(backend);
  ASSERT_TRUE(device.Open(kInputPath, true, true, true, false));
  std::atomic<bool> stop{false};
  std::atomic<int> wrongCodes{0};
  std::thread decoder([&] {
    const uint8_t report[] = {0x03, 0x01, 0x04};
    while (!stop.load()) {
      // A successful unpack followed by any usage other than 0x0401 or 0 counts as a decode torn
      // by the concurrent Open or Close.
      if (device.UnpackInputReport(report, sizeof report) && device.FirstInputUsage() != 0x0401 &&
          device.FirstInputUsage() != 0) {
        ++wrongCodes;
      }
    }
  });
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(device.Open(kInputPath, true, true, true, false));
    // Every third round also closes, so the decoder runs against a closed device too, where
    // unpacking returns false.
    if (i % 3 == 0) device.Close();
  }
  stop.store(true);
  decoder.join();
  EXPECT_EQ(wrongCodes.load(), 0);
}

TEST_F(HidDeviceTest, TraceRecordsBothDirections) {
  const std::string file = ::testing::TempDir() + "/hid_trace_test.log";
  std::remove(file.c_str());
  // Tracing is set before Open. SetHidTraceFile("") below ends it before the file is read back.
  SetHidTraceFile(file);
  CHidDevice device(backend);
  ASSERT_TRUE(device.Open(kInputPath, true, true, true, false));
  const uint8_t out[] = {0x04, 0xAB};
  ASSERT_EQ(device.Write(out, sizeof out, nullptr, 100), 1);
  input->Push({0x03, 0x01, 0x04});
  uint8_t in[3];
  ASSERT_EQ(device.Read(in, sizeof in, nullptr, 100), 1);
  SetHidTraceFile("");

  std::ifstream stream(file);
  std::string first, second;
  std::getline(stream, first);
  std::getline(stream, second);
  // Each line ends with the direction (">" written, "<" read), the path and the bytes in lowercase
  // hex. The leading timestamp is not compared.
  const std::string tail1 = std::string(" > ") + kInputPath + " 04 ab";
  const std::string tail2 = std::string(" < ") + kInputPath + " 03 01 04";
  EXPECT_EQ(first.substr(first.size() - tail1.size()), tail1);
  EXPECT_EQ(second.substr(second.size() - tail2.size()), tail2);
  // stoull parses only the leading timestamp digits. The bound holds for microseconds since the
  // epoch, while seconds or milliseconds would fall far below it.
  EXPECT_GT(std::stoull(first), 1'600'000'000'000'000ULL);  // microseconds since the epoch
}

}  // namespace
}  // namespace ririr
