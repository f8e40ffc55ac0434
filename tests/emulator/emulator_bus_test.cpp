// The emulator bus with a small scripted firmware: identities and paths,
// connections, the receiver, plugging, notifications, faults, traffic,
// latency and concurrent use.
#include "emulator/emulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "device/command_frame.h"
#include "device/device_tables.h"

namespace ririr::emu {
namespace {

using namespace std::chrono_literals;

// Generous bound for waits that must end; only a hang exceeds it.
constexpr auto kHangBound = 10s;

// A firmware that answers every command frame: it echoes the frame with
// status 0 (0xFF when the report ID is not 4), reads (0x05) and writes (0x06)
// a flat 256-byte memory, answers the online check with byte 8 = 0xFF and
// keeps the first three bytes after the ID of the last output report as its
// one LED colour.
class ScriptedFirmware : public EmulatedFirmware {
 public:
  // Firmware double for the emulator tests. It keeps a flat 256-byte memory, a profile and stage
  // in bytes 0 and 1, and one optional LED colour. `handled` may be null. When it is given, the
  // counter it points to goes up once for every command frame that reaches this firmware. The
  // tests compare that counter with their own records to tell which frames the bus delivered and
  // which it answered or dropped itself.
  explicit ScriptedFirmware(ProductKind kind, std::shared_ptr<std::atomic<int>> handled = nullptr)
      : kind_(kind), handled_(std::move(handled)) {}

  ProductKind Kind() const override { return kind_; }

  // Builds each reply by copying the request, so the echoed code, offset and length stay as sent.
  // It then sets the status and fills the payload for reads and the online check. The checksum is
  // computed last because both of those steps change bytes it covers.
  std::optional<Frame> HandleCommand(const Frame& frame) override {
    if (handled_) ++*handled_;
    Frame reply = frame;
    // Only frames carrying kCommandReportId get status OK. Any other ID still gets a reply, with
    // kStatusFailFF, which the wrong-ID write in the write-rejection test relies on.
    reply[kFrameStatusByte] = frame[kFrameReportIdByte] == kCommandReportId ? kStatusOk : kStatusFailFF;
    const size_t offset = FrameOffset(frame);
    // The length byte is capped at the payload room of one frame. A length above
    // kCommandMaxPayload therefore cannot copy past the frame buffer.
    const size_t length = std::min<size_t>(FrameLength(frame), kCommandMaxPayload);
    // Reads and writes only act when the whole range fits in the 256 bytes. For example, offset
    // 250 with length 8 fails the check. The frame is then echoed with status OK and its payload
    // unchanged, and memory is not touched.
    if (FrameCode(frame) == kCmdReadMemory && offset + length <= memory_.size()) {
      std::copy_n(memory_.begin() + static_cast<long>(offset), length, FramePayload(reply));
    } else if (FrameCode(frame) == kCmdWriteMemory && offset + length <= memory_.size()) {
      std::copy_n(FramePayload(frame), length, memory_.begin() + static_cast<long>(offset));
    } else if (FrameCode(frame) == kCmdOnlineCheck) {
      FramePayload(reply)[0] = kOnlinePresent;
    }
    // Must run after every change to the reply. Without it the reply fails ChecksumValid and looks
    // like the CorruptChecksum fault.
    StoreChecksum(reply);
    return reply;
  }

  // Byte 0 of an output report is taken as its ID and bytes 1 to 3 as the colour. Reports shorter
  // than 4 bytes are refused and leave the stored colour as it was. A later report replaces the
  // earlier colour.
  bool HandleOutputReport(const uint8_t* report, size_t length) override {
    if (length < 4) return false;
    colour_ = {report[1], report[2], report[3]};
    return true;
  }

  // The region argument is ignored, so every region shows the same memory. An offset at or past
  // the end gives an empty vector. A range running over the end is cut short: offset 250 with
  // length 10 returns 6 bytes.
  std::vector<uint8_t> ReadRegion(MemoryRegion, size_t offset, size_t length) const override {
    if (offset >= memory_.size()) return {};
    length = std::min(length, memory_.size() - offset);
    return {memory_.begin() + static_cast<long>(offset),
            memory_.begin() + static_cast<long>(offset + length)};
  }
  // Unlike ReadRegion, a write that does not fit is refused whole, and nothing is copied.
  bool WriteRegion(MemoryRegion, size_t offset, const std::vector<uint8_t>& bytes) override {
    if (offset + bytes.size() > memory_.size()) return false;
    std::copy(bytes.begin(), bytes.end(), memory_.begin() + static_cast<long>(offset));
    return true;
  }
  size_t RegionSize(MemoryRegion) const override { return memory_.size(); }

  // Stores the profile in byte 0 and returns the notification code 0x1000 | profile. Profile 2
  // gives 0x1002, as the notification test expects.
  std::optional<uint16_t> SelectProfile(uint8_t profile) override {
    memory_[0] = profile;
    return static_cast<uint16_t>(0x1000 | profile);
  }
  // Stores the stage in byte 1. The code holds the stage in bits 4 to 7 and the current profile
  // from byte 0 in the low bits. Stage 3 after profile 2 gives 0x1100 | 0x30 | 2 = 0x1132.
  std::optional<uint16_t> SelectDpiStage(uint8_t stage) override {
    memory_[1] = stage;
    return static_cast<uint16_t>(0x1100 | (stage << 4) | memory_[0]);
  }
  std::optional<uint16_t> ChangeOnDevice() override { return uint16_t{0x0401}; }
  // Empty until an output report has been accepted; after that it always holds exactly one colour.
  std::vector<std::array<uint8_t, 3>> HeadsetLedColours() const override {
    if (!colour_) return {};
    return {*colour_};
  }

 private:
  ProductKind kind_;
  // Shared with the fixture so the test can read the count after this firmware has been moved into
  // the emulator.
  std::shared_ptr<std::atomic<int>> handled_;
  // Value-initialised, so unwritten memory reads back as zeros. The separate-memory test relies on
  // that for the second mouse.
  std::array<uint8_t, 256> memory_{};
  std::optional<std::array<uint8_t, 3>> colour_;
};

// Wraps the firmware in the unique_ptr that AddProduct takes. The counter is passed only by tests
// that check it.
std::unique_ptr<EmulatedFirmware> Scripted(ProductKind kind,
                                           std::shared_ptr<std::atomic<int>> handled = nullptr) {
  return std::make_unique<ScriptedFirmware>(kind, std::move(handled));
}

// Open mode used for all ordinary connections. A default HidOpenMode{} gives a connection whose
// writes fail, as the write-rejection test shows.
const HidOpenMode kReadWrite{true, true, true, false};

// A reply counts as valid only if it is exactly one command frame long and its stored checksum
// matches the one computed over it. A short report is therefore never valid.
bool ChecksumValid(const std::vector<uint8_t>& report) {
  return report.size() == kCommandFrameSize &&
         CommandChecksum(report.data()) == FrameChecksum(report.data());
}

// What one command exchange produced, read without waiting (at zero latency
// the replies are queued before Write returns).
struct Exchange {
  int written = 0;
  std::vector<std::vector<uint8_t>> replies;
  int lastRead = 0;  // result of the read that ended the draining
};

// Reads with a zero timeout until a read returns 0 or less, so it takes only what is already
// queued and never blocks. Each report gets a fresh 64-byte buffer that is shrunk to the bytes
// read, so 3-byte notifications keep their size. The final result goes to `lastRead`: 0 when the
// queue ran dry, -1 when the connection is gone.
std::vector<std::vector<uint8_t>> Drain(IHidConnection& connection, int* lastRead = nullptr) {
  std::vector<std::vector<uint8_t>> reports;
  for (;;) {
    std::vector<uint8_t> buffer(64);
    const int n = connection.Read(buffer.data(), buffer.size(), 0);
    if (lastRead != nullptr) *lastRead = n;
    if (n <= 0) return reports;
    buffer.resize(static_cast<size_t>(n));
    reports.push_back(std::move(buffer));
  }
}

// Writes one frame and drains at once. This relies on zero latency queuing the replies before
// Write returns, so it must not be used for a product given a latency.
Exchange Send(IHidConnection& connection, uint8_t code, uint8_t length = 0, uint16_t offset = 0,
              const uint8_t* payload = nullptr) {
  const CommandFrame frame = MakeCommandFrame(code, length, offset, payload);
  Exchange exchange;
  exchange.written = connection.Write(frame.data(), frame.size(), 1000);
  exchange.replies = Drain(connection, &exchange.lastRead);
  return exchange;
}

// Accepts only a full 64-byte write answered by exactly one reply that echoes the code, has status
// 0 and has a valid checksum. A stale extra reply or a missing one both fail it.
bool IsNormalReply(const Exchange& e, uint8_t code) {
  return e.written == 64 && e.replies.size() == 1 && FrameCode(e.replies[0].data()) == code &&
         FrameStatus(e.replies[0].data()) == 0x00 && ChecksumValid(e.replies[0]);
}

// The emulator is held by shared_ptr so that one test can destroy it while a connection is still
// open. The counter starts at 0 for each test and is only handed to firmware that a test wants to
// count.
class EmulatorBusTest : public ::testing::Test {
 protected:
  std::unique_ptr<IHidConnection> OpenPath(const std::string& path) {
    return emulator->Open(path, kReadWrite);
  }
  std::unique_ptr<IHidConnection> OpenCommand(int product, Link link) {
    return OpenPath(emulator->CommandPath(product, link));
  }
  std::unique_ptr<IHidConnection> OpenInput(int product, Link link) {
    return OpenPath(emulator->InputPath(product, link));
  }

  std::shared_ptr<Emulator> emulator = std::make_shared<Emulator>();
  std::shared_ptr<std::atomic<int>> handled = std::make_shared<std::atomic<int>>(0);
};

// --- identities, paths and collections

TEST_F(EmulatorBusTest, PathsCarryTheIdentityOfEachCollection) {
  struct Case {
    ProductKind kind;
    Attachment attachment;
    // One entry per plugged interface. A Both attachment lists the cable identity before the
    // receiver identity.
    std::vector<std::pair<uint16_t, uint16_t>> identities;  // vid, pid in enumeration order
    uint16_t mi;
    size_t collections;
  };
  // The mouse pad with Both still has a single identity, and the headset has one collection on
  // interface 3. These are the cases where the path count and the `&col` part differ from the
  // others.
  const std::vector<Case> cases = {
      {ProductKind::Mouse, Attachment::Cable, {{0x3A7E, 0x4B5A}}, 1, 4},
      {ProductKind::Mouse, Attachment::Receiver, {{0x3A7E, 0x4B5B}}, 1, 4},
      {ProductKind::Mouse, Attachment::Both, {{0x3A7E, 0x4B5A}, {0x3A7E, 0x4B5B}}, 1, 4},
      {ProductKind::Keyboard, Attachment::Both, {{0x3A7E, 0x6E31}, {0x3A7E, 0x6E02}}, 1, 4},
      {ProductKind::MousePad, Attachment::Cable, {{0x3A7E, 0x2C17}}, 1, 4},
      {ProductKind::MousePad, Attachment::Both, {{0x3A7E, 0x2C17}}, 1, 4},  // no receiver
      {ProductKind::Headset, Attachment::Cable, {{0x0C76, 0x1630}}, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(c.kind) << " attachment "
                                      << static_cast<int>(c.attachment));
    // A fresh bus for each case, so products from earlier cases do not add paths to this
    // enumeration.
    Emulator bus;
    ASSERT_EQ(bus.AddProduct(Scripted(c.kind), c.attachment), 0);
    std::vector<std::string> paths;
    ASSERT_TRUE(bus.Enumerate(paths));
    // Each identity contributes one path per collection. For example, a keyboard with Both gives 2
    // × 4 = 8 paths.
    ASSERT_EQ(paths.size(), c.identities.size() * c.collections);
    std::set<std::string> interfaces;  // the part before '#': one per plugged interface
    for (size_t i = 0; i < paths.size(); ++i) {
      const DevicePathIds ids = ParseDevicePath(paths[i]);
      // Paths are grouped by identity. With 4 collections, paths 0 to 3 belong to the first
      // identity and 4 to 7 to the second.
      const auto& identity = c.identities[i / c.collections];
      EXPECT_EQ(ids.vid, identity.first) << paths[i];
      EXPECT_EQ(ids.pid, identity.second) << paths[i];
      EXPECT_EQ(ids.mi, c.mi) << paths[i];
      // Collection numbers restart at 1 within each interface. Path 5 with 4 collections is `col`
      // 2. A single-collection interface reports 0 and carries no `&col` part.
      EXPECT_EQ(ids.col, c.collections == 1 ? 0 : i % c.collections + 1) << paths[i];
      // rfind with position 0 is a starts-with check on the emulator's path prefix.
      EXPECT_EQ(paths[i].rfind("/dev/hidraw-emu", 0), 0u) << paths[i];
      EXPECT_EQ(paths[i].find("&col") != std::string::npos, c.collections > 1) << paths[i];
      EXPECT_TRUE(bus.Exists(paths[i]));
      // Two paths share an interface when their text before '#' is the same. The set size must
      // therefore equal the number of identities.
      interfaces.insert(paths[i].substr(0, paths[i].find('#')));
    }
    EXPECT_EQ(interfaces.size(), c.identities.size());
  }
}

TEST_F(EmulatorBusTest, ConnectionsDescribeTheRealCollections) {
  // The headset is added without an attachment, so this also covers the default attachment.
  const int mouse = emulator->AddProduct(Scripted(ProductKind::Mouse), Attachment::Both);
  const int headset = emulator->AddProduct(Scripted(ProductKind::Headset));
  struct Case {
    std::string path;
    uint16_t vid, pid, usagePage, usage, inputLength, outputLength;
  };
  // Command collections expect 64-byte reports both ways. The mouse input collection expects
  // 3-byte input reports and no output reports. The headset's only collection is used as its
  // command path.
  const std::vector<Case> cases = {
      {emulator->CommandPath(mouse, Link::Cable), 0x3A7E, 0x4B5A, 0xFF1C, 0x92, 64, 64},
      {emulator->InputPath(mouse, Link::Cable), 0x3A7E, 0x4B5A, 0x0C, 0x01, 3, 0},
      {emulator->CommandPath(mouse, Link::Receiver), 0x3A7E, 0x4B5B, 0xFF1C, 0x92, 64, 64},
      {emulator->InputPath(mouse, Link::Receiver), 0x3A7E, 0x4B5B, 0x0C, 0x01, 3, 0},
      {emulator->CommandPath(headset, Link::Any), 0x0C76, 0x1630, 0x0C, 0x01, 64, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto connection = OpenPath(c.path);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->Attributes().VendorID, c.vid);
    EXPECT_EQ(connection->Attributes().ProductID, c.pid);
    EXPECT_NE(connection->Attributes().VersionNumber, 0);
    EXPECT_EQ(connection->Collection().usagePage, c.usagePage);
    EXPECT_EQ(connection->Collection().usage, c.usage);
    EXPECT_EQ(connection->Collection().inputReportLength, c.inputLength);
    EXPECT_EQ(connection->Collection().outputReportLength, c.outputLength);
  }
  // A product without an input collection gets an empty path rather than a path that cannot be
  // opened.
  EXPECT_EQ(emulator->InputPath(headset, Link::Any), "");
  // When both links are plugged, Link::Any resolves to the cable identity.
  EXPECT_EQ(ParseDevicePath(emulator->CommandPath(mouse, Link::Any)).pid, 0x4B5A);  // cable first
  // A well-formed path that no product owns opens to nullptr.
  EXPECT_EQ(OpenPath("/dev/hidraw-emu99#vid_3a7e&pid_4b5a&mi_01&col04"), nullptr);
}

TEST_F(EmulatorBusTest, IdenticalProductsGetDistinctPathsAndSeparateMemory) {
  const int first = emulator->AddProduct(Scripted(ProductKind::Mouse));
  const int second = emulator->AddProduct(Scripted(ProductKind::Mouse));
  ASSERT_NE(emulator->CommandPath(first, Link::Cable), emulator->CommandPath(second, Link::Cable));
  auto a = OpenCommand(first, Link::Cable);
  auto b = OpenCommand(second, Link::Cable);
  const uint8_t payload[] = {0x11, 0x22};
  // Writes 2 bytes at offset 4 through a command frame, then checks them directly in memory. Only
  // the first mouse may change.
  ASSERT_TRUE(IsNormalReply(Send(*a, kCmdWriteMemory, 2, 4, payload), kCmdWriteMemory));
  EXPECT_EQ(emulator->ReadMemory(first, MemoryRegion::Settings, 4, 2),
            (std::vector<uint8_t>{0x11, 0x22}));
  EXPECT_EQ(emulator->ReadMemory(second, MemoryRegion::Settings, 4, 2),
            (std::vector<uint8_t>{0x00, 0x00}));
  const Exchange read = Send(*b, kCmdReadMemory, 2, 4);
  ASSERT_TRUE(IsNormalReply(read, kCmdReadMemory));
  EXPECT_EQ(FramePayload(read.replies[0].data())[0], 0x00);
}

// --- exchanges

TEST_F(EmulatorBusTest, CommandRoundTripRepliesOnEveryConnectionOfTheCollection) {
  const int mouse = emulator->AddProduct(Scripted(ProductKind::Mouse));
  auto host = OpenCommand(mouse, Link::Cable);
  // A second connection on the same command collection. Replies are expected to reach it as well
  // as the one that wrote.
  auto listener = OpenCommand(mouse, Link::Cable);  // like a second open of a hidraw node
  auto input = OpenInput(mouse, Link::Cable);
  ASSERT_TRUE(host && listener && input);

  const Exchange begin = Send(*host, kCmdBegin);
  ASSERT_TRUE(IsNormalReply(begin, kCmdBegin));
  EXPECT_EQ(begin.replies[0][kFrameReportIdByte], kCommandReportId);
  EXPECT_EQ(Drain(*listener).size(), 1u);
  // Command replies must not leak onto the input collection, which carries only notifications.
  EXPECT_TRUE(Drain(*input).empty());  // replies stay on the command collection
}

TEST_F(EmulatorBusTest, WritesThatAreNotOneCommandReportFail) {
  const int mouse = emulator->AddProduct(Scripted(ProductKind::Mouse), Attachment::Cable);
  auto command = OpenCommand(mouse, Link::Cable);
  auto readOnly = emulator->Open(emulator->CommandPath(mouse, Link::Cable), HidOpenMode{});
  // The first path of the cable interface; writes to this collection are refused.
  auto keyboardCollection = OpenPath(emulator->Paths(mouse, Link::Cable).at(0));
  const uint64_t mark = emulator->TrafficMark();
  const CommandFrame frame = MakeCommandFrame(kCmdBegin, 0, 0);
  std::vector<uint8_t> longer(frame.begin(), frame.end());
  longer.push_back(0);

  // A report one byte short, a report one byte long, a write on a connection opened without write
  // access, and a write to a collection other than the command one must all fail with -1.
  EXPECT_EQ(command->Write(frame.data(), 63, 1000), -1);
  EXPECT_EQ(command->Write(longer.data(), longer.size(), 1000), -1);
  EXPECT_EQ(readOnly->Write(frame.data(), frame.size(), 1000), -1);
  EXPECT_EQ(keyboardCollection->Write(frame.data(), frame.size(), 1000), -1);
  // None of the refused writes may appear in the traffic log.
  EXPECT_TRUE(emulator->Traffic(mark).empty());
  EXPECT_EQ(*handled, 0);

  // A 64-byte report with another report ID still reaches the device, which refuses it.
  CommandFrame wrongId = frame;
  // Only the report ID changes. The write is accepted as 64 bytes and the firmware's own status
  // check refuses it (kStatusFailFF).
  wrongId[kFrameReportIdByte] = 0x05;
  EXPECT_EQ(command->Write(wrongId.data(), wrongId.size(), 1000), 64);
  const auto replies = Drain(*command);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(FrameStatus(replies[0].data()), kStatusFailFF);
}

TEST_F(EmulatorBusTest, ReceiverAnswersTheOnlineCheckAndCoversForAnUnlinkedDevice) {
  const int mouse = emulator->AddProduct(Scripted(ProductKind::Mouse, handled), Attachment::Both);
  auto cable = OpenCommand(mouse, Link::Cable);
  auto receiver = OpenCommand(mouse, Link::Receiver);

  // `byte8` is the first payload byte of the reply. `reachesFirmware` says whether the frame
  // should raise the handled counter or be answered by the receiver itself.
  struct Case {
    bool linked;
    Link link;
    uint8_t code;
    uint8_t replyCode;
    uint8_t byte8;
    bool reachesFirmware;
  };
  // A linked receiver answers the online check itself with 0xFF and forwards other codes. An
  // unlinked receiver answers every code with an online-check reply whose byte is 0x00 and
  // forwards nothing. On the cable, the firmware always answers.
  const std::vector<Case> cases = {
      {true, Link::Receiver, kCmdOnlineCheck, kCmdOnlineCheck, 0xFF, false},
      {false, Link::Receiver, kCmdOnlineCheck, kCmdOnlineCheck, 0x00, false},
      {false, Link::Receiver, kCmdReadInfo, kCmdOnlineCheck, 0x00, false},
      {true, Link::Receiver, kCmdReadInfo, kCmdReadInfo, 0x00, true},
      {false, Link::Cable, kCmdOnlineCheck, kCmdOnlineCheck, 0xFF, true},  // cable: the device answers
      {false, Link::Cable, kCmdReadInfo, kCmdReadInfo, 0x00, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "linked " << c.linked << " code " << int{c.code}
                                      << " receiver " << (c.link == Link::Receiver));
    // Set in every case, so the order of the cases does not carry link state from one to the next.
    emulator->LinkReceiver(mouse, c.linked);
    const int before = *handled;
    const Exchange e = Send(c.link == Link::Receiver ? *receiver : *cable, c.code);
    ASSERT_EQ(e.written, 64);
    ASSERT_EQ(e.replies.size(), 1u);
    EXPECT_EQ(FrameCode(e.replies[0].data()), c.replyCode);
    EXPECT_EQ(FrameStatus(e.replies[0].data()), 0x00);
    EXPECT_EQ(FramePayload(e.replies[0].data())[0], c.byte8);
    EXPECT_TRUE(ChecksumValid(e.replies[0]));
    // The counter difference tells a forwarded frame (1) from a frame the receiver answered alone
    // (0).
    EXPECT_EQ(*handled - before, c.reachesFirmware ? 1 : 0);
  }
}

TEST_F(EmulatorBusTest, OneFirmwareStateIsReachableByCableAndReceiver) {
  const int keyboard = emulator->AddProduct(Scripted(ProductKind::Keyboard), Attachment::Both);
  auto cable = OpenCommand(keyboard, Link::Cable);
  auto receiver = OpenCommand(keyboard, Link::Receiver);
  const uint8_t payload[] = {0xA1, 0xB2, 0xC3};
  // Written by cable at 0x80, read back by receiver. Both identities must lead to the same
  // firmware memory.
  ASSERT_TRUE(IsNormalReply(Send(*cable, kCmdWriteMemory, 3, 0x80, payload), kCmdWriteMemory));
  const Exchange read = Send(*receiver, kCmdReadMemory, 3, 0x80);
  ASSERT_TRUE(IsNormalReply(read, kCmdReadMemory));
  const uint8_t* readBack = FramePayload(read.replies[0].data());
  EXPECT_EQ(std::vector<uint8_t>(readBack, readBack + 3), (std::vector<uint8_t>{0xA1, 0xB2, 0xC3}));
  // Replies go only to connections of the identity that sent the command, not to every connection
  // of the product.
  EXPECT_TRUE(Drain(*cable).empty());  // the reply went only to the identity that asked
}

TEST_F(EmulatorBusTest, OutputReportsReachTheFirmwareAndTheLog) {
  const int headset = emulator->AddProduct(Scripted(ProductKind::Headset));
  auto connection = OpenCommand(headset, Link::Any);
  ASSERT_NE(connection, nullptr);
  const uint64_t mark = emulator->TrafficMark();
  // A 17-byte output report with ID 0xFF and colour 10 20 30 in bytes 1 to 3.
  std::array<uint8_t, 17> report{};
  report[0] = 0xFF;
  report[1] = 0x10;
  report[2] = 0x20;
  report[3] = 0x30;
  EXPECT_TRUE(connection->SetOutputReport(report.data(), report.size()));
  EXPECT_EQ(emulator->HeadsetLedColours(headset),
            (std::vector<std::array<uint8_t, 3>>{{0x10, 0x20, 0x30}}));
  const auto traffic = emulator->Traffic(mark);
  ASSERT_EQ(traffic.size(), 1u);
  // The log keeps output reports and flags them. CommandCodes leaves them out, so the code list
  // stays empty.
  EXPECT_TRUE(traffic[0].outputReport);
  EXPECT_TRUE(traffic[0].toDevice);
  EXPECT_EQ(traffic[0].bytes.size(), 17u);
  EXPECT_TRUE(emulator->CommandCodes(mark).empty());
}

// --- plugging, aborting

TEST_F(EmulatorBusTest, UnplugWakesABlockedReadWithDeviceGone) {
  const int mouse = emulator->AddProduct(Scripted(ProductKind::Mouse), Attachment::Both);
  // Taken before the unplug, so the old paths can be checked afterwards.
  const std::vector<std::string> cablePaths = emulator->Paths(mouse, Link::Cable);
  auto input = OpenInput(mouse, Link::Cable);
  auto command = OpenCommand(mouse, Link::Cable);
  auto receiver = OpenCommand(mouse, Link::Receiver);
  // Blocks with an infinite timeout. Only the unplug can end it, and kHangBound turns a hang into
  // a test failure.
  auto reader = std::async(std::launch::async, [&] {
    uint8_t buffer[64];
    return input->Read(buffer, sizeof buffer, kHidInfinite);
  });
  emulator->PlugCable(mouse, false);
  ASSERT_EQ(reader.wait_for(kHangBound), std::future_status::ready);
  EXPECT_EQ(reader.get(), -1);

  const CommandFrame frame = MakeCommandFrame(kCmdBegin, 0, 0);
  uint8_t buffer[64];
  // After the unplug, old cable connections fail both writes and reads with -1, even with a zero
  // timeout.
  EXPECT_EQ(command->Write(frame.data(), frame.size(), 1000), -1);
  EXPECT_EQ(command->Read(buffer, sizeof buffer, 0), -1);
  for (const std::string& path : cablePaths) EXPECT_FALSE(emulator->Exists(path)) << path;
  std::vector<std::string> paths;
  emulator->Enumerate(paths);
  // Enumeration after the cable unplug must list exactly the receiver's paths, and the receiver
  // must still exchange normally.
  EXPECT_EQ(paths, emulator->Paths(mouse, Link::Receiver));  // only the receiver is left
  EXPECT_TRUE(IsNormalReply(Send(*receiver, kCmdBegin), kCmdBegin));

  // Replugging makes new paths for the same link. Old connections stay dead and a fresh open is
  // needed.
  emulator->PlugCable(mouse, true);  // plugged again: a new interface with new paths
  const std::vector<std::string> replugged = emulator->Paths(mouse, Link::Cable);
  ASSERT_EQ(replugged.size(), cablePaths.size());
  for (size_t i = 0; i < replugged.size(); ++i) EXPECT_NE(replugged[i], cablePaths[i]);
  EXPECT_EQ(command->Read(buffer, sizeof buffer, 0), -1);  // old connections stay dead
  auto fresh = OpenCommand(mouse, Link::Cable);
  EXPECT_TRUE(IsNormalReply(Send(*fresh, kCmdBegin), kCmdBegin));
}

TEST_F(EmulatorBusTest, AbortWakesABlockedReadWithZeroAndFailsLaterCalls) {
  const int mouse = emulator->AddProduct(Scripted(ProductKind::Mouse));
  auto input = OpenInput(mouse, Link::Cable);
  auto reader = std::async(std::launch::async, [&] {
    uint8_t buffer[64];
    return input->Read(buffer, sizeof buffer, kHidInfinite);
  });
  // Abort is called on the connection that is reading. It makes the blocked Read return 0, not the
  // -1 used for a device that is gone.
  input->Abort();
  ASSERT_EQ(reader.wait_for(kHangBound), std::future_status::ready);
  EXPECT_EQ(reader.get(), 0);

  emulator->SendNotification(mouse, 0x0401);
  uint8_t buffer[64];
  // Even with a notification queued, an aborted connection keeps returning 0 instead of the
  // report.
  EXPECT_EQ(input->Read(buffer, sizeof buffer, kHidInfinite), 0);
  auto other = OpenInput(mouse, Link::Cable);  // other connections are untouched
  emulator->SendNotification(mouse, 0x0401);
  // 3 is the length of one notification report on the input collection.
  EXPECT_EQ(other->Read(buffer, sizeof buffer, 0), 3);
}

TEST_F(EmulatorBusTest, ConnectionsOutliveTheEmulatorAndSeeTheDeviceGone) {
  const int mouse = emulator->AddProduct(Scripted(ProductKind::Mouse));
  auto command = OpenCommand(mouse, Link::Cable);
  // Destroys the emulator while the connection is still open. A Read with an infinite timeout must
  // then return -1 rather than hang or touch freed state.
  emulator.reset();
  uint8_t buffer[64];
  EXPECT_EQ(command->Read(buffer, sizeof buffer, kHidInfinite), -1);
}

// --- notifications

TEST_F(EmulatorBusTest, NotificationsReachEveryOpenInputConnectionOfTheChosenLinks) {
  const int mouse = emulator->AddProduct(Scripted(ProductKind::Mouse), Attachment::Both);
  auto cableA = OpenInput(mouse, Link::Cable);
  auto cableB = OpenInput(mouse, Link::Cable);
  auto receiver = OpenInput(mouse, Link::Receiver);
  auto command = OpenCommand(mouse, Link::Cable);

  // Decodes each drained report through the connection's collection. Every notification must yield
  // exactly one usage on page 0x0C, and its usage value is the code that was sent.
  auto codesOf = [](IHidConnection& connection) {
    std::vector<uint16_t> codes;
    for (const auto& report : Drain(connection)) {
      const auto usages = ExtractInputUsages(connection.Collection(), report.data(), report.size());
      EXPECT_EQ(usages.size(), 1u);
      for (const HidUsageValue& usage : usages) {
        EXPECT_EQ(usage.usagePage, 0x0C);
        codes.push_back(usage.usage);
      }
    }
    return codes;
  };
  using Codes = std::vector<uint16_t>;

  // With no link given, the notification goes to both links. The second and third go only to the
  // named link, so each input connection sees two of the three.
  emulator->SendNotification(mouse, 0x0401);
  emulator->SendNotification(mouse, 0x1003, Link::Cable);
  emulator->SendNotification(mouse, 0x1102, Link::Receiver);
  EXPECT_EQ(codesOf(*cableA), (Codes{0x0401, 0x1003}));
  EXPECT_EQ(codesOf(*cableB), (Codes{0x0401, 0x1003}));
  EXPECT_EQ(codesOf(*receiver), (Codes{0x0401, 0x1102}));
  EXPECT_TRUE(Drain(*command).empty());

  // Device-side actions change memory first, then notify.
  emulator->SelectProfileOnDevice(mouse, 2);
  emulator->SelectDpiStageOnDevice(mouse, 3);
  emulator->ChangeOnDevice(mouse);
  EXPECT_EQ(emulator->ReadMemory(mouse, MemoryRegion::Settings, 0, 2),
            (std::vector<uint8_t>{2, 3}));
  EXPECT_EQ(codesOf(*cableA), (Codes{0x1002, 0x1132, 0x0401}));
  EXPECT_EQ(codesOf(*receiver), (Codes{0x1002, 0x1132, 0x0401}));

  // An unlinked receiver carries nothing from its device.
  emulator->LinkReceiver(mouse, false);
  emulator->SendNotification(mouse, 0x0401);
  EXPECT_EQ(codesOf(*cableB), (Codes{0x1002, 0x1132, 0x0401, 0x0401}));
  EXPECT_TRUE(codesOf(*receiver).empty());
}

// --- traffic

TEST_F(EmulatorBusTest, AChangeWatchReportsPlugsAndUnplugsAndCanBeInterrupted) {
  // Added without a scripted firmware; only plugging is used here.
  const int mouse = emulator->AddProduct(ProductKind::Mouse, Attachment::Both);
  const std::unique_ptr<IHidChangeWatch> watch = emulator->WatchChanges();
  ASSERT_NE(watch, nullptr);
  // What happened before the watch was made is not a change.
  EXPECT_EQ(watch->Wait(20), IHidChangeWatch::Result::kTimedOut);
  // Linking changes no interface.
  emulator->LinkReceiver(mouse, false);
  EXPECT_EQ(watch->Wait(20), IHidChangeWatch::Result::kTimedOut);

  std::thread unplug([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    emulator->PlugReceiver(mouse, false);
  });
  // Wait blocks until the other thread unplugs the receiver 20 later. The 5000 timeout only bounds
  // a failure.
  EXPECT_EQ(watch->Wait(5000), IHidChangeWatch::Result::kChanged);
  unplug.join();
  // Taken: the same change is not reported twice.
  EXPECT_EQ(watch->Wait(20), IHidChangeWatch::Result::kTimedOut);
  emulator->PlugReceiver(mouse, true);
  // A change that happened before the call is still pending, so even a zero timeout reports it.
  EXPECT_EQ(watch->Wait(0), IHidChangeWatch::Result::kChanged);

  std::thread interrupt([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    watch->Interrupt();
  });
  // A timeout of -1 waits without end, so only Interrupt can return it.
  EXPECT_EQ(watch->Wait(-1), IHidChangeWatch::Result::kInterrupted);
  interrupt.join();
  // An interrupted watch stays interrupted.
  EXPECT_EQ(watch->Wait(-1), IHidChangeWatch::Result::kInterrupted);
}

TEST_F(EmulatorBusTest, ASmallTrafficRingKeepsTheNewestRecordsAndTheirNumbers) {
  const int mouse = emulator->AddProduct(Scripted(ProductKind::Mouse));
  auto cable = OpenCommand(mouse, Link::Cable);
  // Sent before the mark, so it must not count toward the twelve.
  Send(*cable, kCmdBegin);
  const uint64_t mark = emulator->TrafficMark();
  // The limit is set after the mark. This checks that sequence numbers go on counting even though
  // records are dropped.
  emulator->SetTrafficLimit(4);
  EXPECT_EQ(emulator->TrafficLimit(), 4u);
  // Five ReadInfo exchanges and one End give six requests and six replies: records mark+1 to
  // mark+12.
  for (int i = 0; i < 5; ++i) Send(*cable, kCmdReadInfo);
  Send(*cable, kCmdEnd);

  // Twelve reports crossed the wire since the mark; the ring holds the last four.
  EXPECT_EQ(emulator->TrafficMark(), mark + 12);
  const auto traffic = emulator->Traffic(mark);
  ASSERT_EQ(traffic.size(), 4u);
  // The ring keeps records mark+9 to mark+12: the last ReadInfo request and reply, then End and
  // its reply.
  EXPECT_EQ(traffic.front().sequence, mark + 9);
  EXPECT_EQ(FrameCode(traffic.front().bytes.data()), kCmdReadInfo);
  EXPECT_EQ(FrameCode(traffic.back().bytes.data()), kCmdEnd);
  // CommandCodes counts only requests to the device among the records still held. The four records
  // therefore give two codes.
  EXPECT_EQ(emulator->CommandCodes(mark, mouse), (std::vector<uint8_t>{kCmdReadInfo, kCmdEnd}));
  // Lowering the limit drops the oldest at once.
  emulator->SetTrafficLimit(1);
  ASSERT_EQ(emulator->Traffic(0).size(), 1u);
  EXPECT_EQ(emulator->Traffic(0).front().sequence, mark + 12);
}

TEST_F(EmulatorBusTest, TrafficRecordsEveryReportInOrder) {
  const int mouse = emulator->AddProduct(Scripted(ProductKind::Mouse), Attachment::Both);
  const int pad = emulator->AddProduct(Scripted(ProductKind::MousePad));
  auto mouseCable = OpenCommand(mouse, Link::Cable);
  auto mouseReceiver = OpenCommand(mouse, Link::Receiver);
  auto padCommand = OpenCommand(pad, Link::Cable);
  Send(*mouseCable, kCmdBegin);  // before the mark
  const uint64_t mark = emulator->TrafficMark();

  // Even though a linked receiver answers this online check itself, the request and the reply are
  // both logged.
  Send(*mouseReceiver, kCmdOnlineCheck);
  Send(*padCommand, kCmdReadInfo);
  Send(*mouseReceiver, kCmdReadMemory, 1, 0);
  emulator->SendNotification(pad, 0x0401);
  Send(*mouseCable, kCmdEnd);

  const auto traffic = emulator->Traffic(mark);
  // Four exchanges of two records each, plus one 3-byte notification, give 9 records.
  ASSERT_EQ(traffic.size(), 9u);
  struct Expected {
    int product;
    Link link;
    bool toDevice;
    uint8_t byte3;
  };
  const std::vector<Expected> expected = {
      {mouse, Link::Receiver, true, kCmdOnlineCheck}, {mouse, Link::Receiver, false, kCmdOnlineCheck},
      {pad, Link::Cable, true, kCmdReadInfo},         {pad, Link::Cable, false, kCmdReadInfo},
      {mouse, Link::Receiver, true, kCmdReadMemory},  {mouse, Link::Receiver, false, kCmdReadMemory},
      {pad, Link::Cable, false, 0x00},  // notification [03 01 04]
      {mouse, Link::Cable, true, kCmdEnd},            {mouse, Link::Cable, false, kCmdEnd},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    // Traffic(mark) starts just after the mark, and numbers rise by one per record across products
    // and links.
    EXPECT_EQ(traffic[i].sequence, mark + 1 + i);
    EXPECT_EQ(traffic[i].product, expected[i].product);
    EXPECT_EQ(traffic[i].link, expected[i].link);
    EXPECT_EQ(traffic[i].toDevice, expected[i].toDevice);
    EXPECT_FALSE(traffic[i].outputReport);
    // Byte 3 of a 64-byte command report holds the command code. The 3-byte notification is
    // skipped here and checked whole below.
    if (traffic[i].bytes.size() == 64) {
      EXPECT_EQ(traffic[i].bytes[3], expected[i].byte3);
    }
  }
  EXPECT_EQ(traffic[6].bytes, (std::vector<uint8_t>{0x03, 0x01, 0x04}));
  EXPECT_EQ(traffic[6].path, emulator->InputPath(pad, Link::Cable));
  EXPECT_EQ(traffic[0].path, emulator->CommandPath(mouse, Link::Receiver));

  EXPECT_EQ(emulator->CommandCodes(mark),
            (std::vector<uint8_t>{kCmdOnlineCheck, kCmdReadInfo, kCmdReadMemory, kCmdEnd}));
  EXPECT_EQ(emulator->CommandCodes(mark, mouse),
            (std::vector<uint8_t>{kCmdOnlineCheck, kCmdReadMemory, kCmdEnd}));
  // From 0, the list also includes the Begin that was sent before the mark.
  EXPECT_EQ(emulator->CommandCodes(0, mouse),
            (std::vector<uint8_t>{kCmdBegin, kCmdOnlineCheck, kCmdReadMemory, kCmdEnd}));
  // Nothing comes after the newest mark.
  EXPECT_TRUE(emulator->Traffic(emulator->TrafficMark()).empty());
}

TEST_F(EmulatorBusTest, TrafficLogKeepsOnlyTheNewestRecords) {
  const int mouse = emulator->AddProduct(Scripted(ProductKind::Mouse));
  // Ten more records than the default ring holds, each notification being one record.
  const size_t sent = Emulator::kTrafficLimit + 10;
  for (size_t i = 0; i < sent; ++i) emulator->SendNotification(mouse, 0x0401);
  const auto traffic = emulator->Traffic(0);
  ASSERT_EQ(traffic.size(), Emulator::kTrafficLimit);
  // Sequences on a fresh emulator start at 1. After dropping the ten oldest, the first record kept
  // is number 11 and the last is number `sent`.
  EXPECT_EQ(traffic.front().sequence, 11u);
  EXPECT_EQ(traffic.back().sequence, sent);
}

// --- faults

struct FaultCase {
  const char* name;
  FaultKind kind;
  // Checks that one exchange shows the effect of this fault kind on a frame with the given code.
  bool (*faulted)(const Exchange&, uint8_t code);
};

// Silence keeps the write and drops the reply. StatusFF and StatusFE change only the status.
// WrongEcho answers with another code that is not the online check. StaleReply puts a foreign
// reply before the real one. WriteFailure refuses the write. CorruptChecksum breaks only the
// checksum.
const FaultCase kFaultCases[] = {
    {"Silence", FaultKind::Silence,
     [](const Exchange& e, uint8_t) { return e.written == 64 && e.replies.empty(); }},
    {"StatusFF", FaultKind::StatusFF,
     [](const Exchange& e, uint8_t code) {
       return e.written == 64 && e.replies.size() == 1 && FrameCode(e.replies[0].data()) == code &&
              FrameStatus(e.replies[0].data()) == 0xFF && ChecksumValid(e.replies[0]);
     }},
    {"StatusFE", FaultKind::StatusFE,
     [](const Exchange& e, uint8_t code) {
       return e.written == 64 && e.replies.size() == 1 && FrameCode(e.replies[0].data()) == code &&
              FrameStatus(e.replies[0].data()) == 0xFE && ChecksumValid(e.replies[0]);
     }},
    {"WrongEcho", FaultKind::WrongEcho,
     [](const Exchange& e, uint8_t code) {
       return e.written == 64 && e.replies.size() == 1 && FrameCode(e.replies[0].data()) != code &&
              FrameCode(e.replies[0].data()) != kCmdOnlineCheck && ChecksumValid(e.replies[0]);
     }},
    {"StaleReply", FaultKind::StaleReply,
     [](const Exchange& e, uint8_t code) {
       // The first of the two replies must be foreign. What is left after removing it must pass as
       // an ordinary reply.
       if (e.written != 64 || e.replies.size() != 2) return false;
       Exchange real = e;
       real.replies.erase(real.replies.begin());
       return FrameCode(e.replies[0].data()) != code &&
              FrameCode(e.replies[0].data()) != kCmdOnlineCheck &&
              ChecksumValid(e.replies[0]) && IsNormalReply(real, code);
     }},
    {"WriteFailure", FaultKind::WriteFailure,
     [](const Exchange& e, uint8_t) { return e.written == -1 && e.replies.empty(); }},
    {"CorruptChecksum", FaultKind::CorruptChecksum,
     [](const Exchange& e, uint8_t code) {
       return e.written == 64 && e.replies.size() == 1 && FrameCode(e.replies[0].data()) == code &&
              !ChecksumValid(e.replies[0]);
     }},
};

class EmulatorFaultTest : public EmulatorBusTest,
                          public ::testing::WithParamInterface<FaultCase> {};

// The fault is scoped to product 0, command 0x05, skips one matching frame
// and acts on the next two; frames of other codes, the other product and the
// frames after its count pass untouched.
TEST_P(EmulatorFaultTest, ActsOnTheScopedFramesOnly) {
  const FaultCase& c = GetParam();
  const int mouse = emulator->AddProduct(Scripted(ProductKind::Mouse, handled));
  const int other = emulator->AddProduct(Scripted(ProductKind::Mouse));
  auto host = OpenCommand(mouse, Link::Cable);
  auto otherHost = OpenCommand(other, Link::Cable);
  FaultSpec spec;
  spec.kind = c.kind;
  // Only the first mouse is in scope; the other mouse, which is not counted, is sent the same
  // codes as a control.
  spec.product = mouse;
  spec.command = kCmdReadMemory;
  // Skip 1 lets the first ReadMemory through. Count 2 faults the next two. The fifth ReadMemory
  // passes because the count is used up, and ReadInfo never matches.
  spec.skip = 1;
  spec.count = 2;
  const int fault = emulator->InjectFault(spec);
  const uint64_t mark = emulator->TrafficMark();

  const std::vector<std::pair<uint8_t, bool>> sequence = {
      {kCmdReadMemory, false}, {kCmdReadInfo, false}, {kCmdReadMemory, true},
      {kCmdReadMemory, true},  {kCmdReadMemory, false}};
  std::vector<uint8_t> delivered;
  for (size_t i = 0; i < sequence.size(); ++i) {
    SCOPED_TRACE(i);
    const auto [code, faulted] = sequence[i];
    // The out-of-scope product must answer normally on every step, including the steps that fault
    // the mouse.
    EXPECT_TRUE(IsNormalReply(Send(*otherHost, code), code));
    const Exchange e = Send(*host, code);
    if (faulted) {
      EXPECT_TRUE(c.faulted(e, code));
    } else {
      EXPECT_TRUE(IsNormalReply(e, code));
    }
    // Only frames the bus accepted can reach firmware, so a WriteFailure step is left out of the
    // list.
    if (e.written == 64) delivered.push_back(code);
  }
  EXPECT_EQ(emulator->FaultHits(fault), 2);
  // Every accepted frame must reach the firmware, including those whose reply a fault then drops
  // or changes.
  EXPECT_EQ(*handled, static_cast<int>(delivered.size()));
  EXPECT_EQ(emulator->CommandCodes(mark, mouse), delivered);

  emulator->ClearFaults();
  // After ClearFaults the id is no longer known, and FaultHits returns -1.
  EXPECT_EQ(emulator->FaultHits(fault), -1);
  EXPECT_TRUE(IsNormalReply(Send(*host, kCmdReadMemory), kCmdReadMemory));
}

INSTANTIATE_TEST_SUITE_P(Kinds, EmulatorFaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& kind) {
                           return std::string(kind.param.name);
                         });

TEST_F(EmulatorBusTest, FaultsAreScopedByLinkAndLastForEverWithCountMinusOne) {
  const int mouse = emulator->AddProduct(Scripted(ProductKind::Mouse), Attachment::Both);
  auto cable = OpenCommand(mouse, Link::Cable);
  auto receiver = OpenCommand(mouse, Link::Receiver);
  FaultSpec spec;
  spec.kind = FaultKind::StatusFE;
  // No product and no command are set, so only the link limits the fault. Count -1 keeps it from
  // running out.
  spec.link = Link::Receiver;
  spec.count = -1;
  const int fault = emulator->InjectFault(spec);
  for (int i = 0; i < 5; ++i) {
    const uint8_t code = i % 2 == 0 ? kCmdReadInfo : kCmdOnlineCheck;
    EXPECT_TRUE(IsNormalReply(Send(*cable, code), code));
    const Exchange e = Send(*receiver, code);
    ASSERT_EQ(e.replies.size(), 1u);
    // The fault also reaches the online-check replies that the receiver makes without the device.
    EXPECT_EQ(FrameStatus(e.replies[0].data()), kStatusFailFE);  // the receiver's own answers too
  }
  // Five receiver exchanges give five hits. Cable frames do not count.
  EXPECT_EQ(emulator->FaultHits(fault), 5);
}

TEST_F(EmulatorBusTest, UnplugFaultProcessesTheFrameThenPullsItsLink) {
  const int mouse = emulator->AddProduct(Scripted(ProductKind::Mouse), Attachment::Both);
  auto cable = OpenCommand(mouse, Link::Cable);
  auto receiver = OpenCommand(mouse, Link::Receiver);
  auto receiverInput = OpenInput(mouse, Link::Receiver);
  FaultSpec spec;
  spec.kind = FaultKind::Unplug;
  spec.link = Link::Receiver;
  spec.command = kCmdWriteMemory;
  emulator->InjectFault(spec);

  // The fault is limited to writes, so this read on the same link passes untouched.
  EXPECT_TRUE(IsNormalReply(Send(*receiver, kCmdReadMemory, 1, 0), kCmdReadMemory));
  const uint8_t payload[] = {0x5A};
  // Byte 9 is written before the link is pulled. The reply is lost and the drain ends on -1
  // because the connection is gone.
  const Exchange e = Send(*receiver, kCmdWriteMemory, 1, 9, payload);
  EXPECT_EQ(e.written, 64);
  EXPECT_TRUE(e.replies.empty());
  EXPECT_EQ(e.lastRead, -1);
  uint8_t buffer[64];
  EXPECT_EQ(receiverInput->Read(buffer, sizeof buffer, 0), -1);
  EXPECT_FALSE(emulator->IsReceiverPlugged(mouse));
  EXPECT_TRUE(emulator->IsCablePlugged(mouse));
  // Memory shows the write, so the frame was handled before the unplug. The cable link is kept
  // throughout.
  EXPECT_EQ(emulator->ReadMemory(mouse, MemoryRegion::Settings, 9, 1), (std::vector<uint8_t>{0x5A}));
  EXPECT_TRUE(IsNormalReply(Send(*cable, kCmdBegin), kCmdBegin));
}

// --- latency

TEST_F(EmulatorBusTest, RepliesAreNotReadableBeforeTheirLatency) {
  const int mouse = emulator->AddProduct(Scripted(ProductKind::Mouse));
  const int pad = emulator->AddProduct(Scripted(ProductKind::MousePad));
  emulator->SetLatency(mouse, 100ms);
  auto host = OpenCommand(mouse, Link::Cable);
  auto padHost = OpenCommand(pad, Link::Cable);
  const CommandFrame frame = MakeCommandFrame(kCmdBegin, 0, 0);
  uint8_t buffer[64];

  // The write took one latency; the reply needs one more.
  ASSERT_EQ(host->Write(frame.data(), frame.size(), 1000), 64);
  EXPECT_EQ(host->Read(buffer, sizeof buffer, 1), 0);
  EXPECT_EQ(host->Read(buffer, sizeof buffer, 10000), 64);
  EXPECT_EQ(FrameCode(buffer), kCmdBegin);

  // Other products keep their own latency.
  EXPECT_TRUE(IsNormalReply(Send(*padHost, kCmdBegin), kCmdBegin));

  // A latency fault delays matching replies further.
  emulator->SetLatency(mouse, std::chrono::microseconds(0));
  FaultSpec spec;
  spec.kind = FaultKind::Latency;
  spec.latency = 100ms;
  const int fault = emulator->InjectFault(spec);
  ASSERT_EQ(host->Write(frame.data(), frame.size(), 1000), 64);
  EXPECT_EQ(host->Read(buffer, sizeof buffer, 1), 0);
  EXPECT_EQ(host->Read(buffer, sizeof buffer, 10000), 64);
  // One frame, one hit.
  EXPECT_EQ(emulator->FaultHits(fault), 1);
}

TEST_F(EmulatorBusTest, AbortEndsAWriteWaitingForItsLatency) {
  const int mouse = emulator->AddProduct(Scripted(ProductKind::Mouse, handled));
  // An hour-long latency set with product -1 holds the Write on the mouse. Only Abort can end it
  // within kHangBound.
  emulator->SetLatency(-1, std::chrono::hours(1));
  auto host = OpenCommand(mouse, Link::Cable);
  auto writer = std::async(std::launch::async, [&] {
    const CommandFrame frame = MakeCommandFrame(kCmdBegin, 0, 0);
    return host->Write(frame.data(), frame.size(), 1000);
  });
  host->Abort();
  ASSERT_EQ(writer.wait_for(kHangBound), std::future_status::ready);
  // The aborted Write returns 0, and the firmware counter shows the frame was never handled.
  EXPECT_EQ(writer.get(), 0);
  EXPECT_EQ(*handled, 0);  // the frame never arrived
}

// --- concurrency

TEST_F(EmulatorBusTest, HostThreadsRunWhileLinksAndFaultsChange) {
  const int mouse = emulator->AddProduct(Scripted(ProductKind::Mouse), Attachment::Both);
  const int keyboard = emulator->AddProduct(Scripted(ProductKind::Keyboard), Attachment::Both);
  std::atomic<bool> stop{false};
  std::atomic<int> exchanges{0};
  std::atomic<int> unexpected{0};

  // Each host thread reopens the command path whenever it is unavailable or a read returns -1. It
  // makes up to 20 exchanges per connection and counts every exchange, failed or not.
  auto host = [&](int product, Link link) {
    while (!stop) {
      auto connection = emulator->Open(emulator->CommandPath(product, link), kReadWrite);
      if (!connection) {
        std::this_thread::sleep_for(1ms);  // unplugged for now
        continue;
      }
      for (int i = 0; i < 20 && !stop; ++i) {
        const CommandFrame frame = MakeCommandFrame(kCmdReadInfo, 0, 0);
        const int written = connection->Write(frame.data(), frame.size(), 1000);
        uint8_t buffer[64];
        // When the write failed, its -1 stands in as the read result, so the loop below breaks and
        // the path is reopened.
        const int read = written == 64 ? connection->Read(buffer, sizeof buffer, 20) : written;
        // A write may only fully succeed or fail with -1. A read may only return a full reply, 0,
        // or -1. Anything else counts as unexpected.
        if (written != 64 && written != -1) ++unexpected;
        if (read != 64 && read != 0 && read != -1) ++unexpected;
        ++exchanges;
        if (read == -1) break;
      }
    }
  };
  // Listeners only keep input connections busy, reading until a read fails, so that notifications
  // meet open and closing connections.
  auto listener = [&](int product) {
    while (!stop) {
      auto connection = emulator->Open(emulator->InputPath(product, Link::Any), kReadWrite);
      if (!connection) {
        std::this_thread::sleep_for(1ms);  // unplugged for now
        continue;
      }
      uint8_t buffer[8];
      while (!stop && connection->Read(buffer, sizeof buffer, 5) >= 0) {
      }
    }
  };
  std::vector<std::thread> threads;
  threads.emplace_back(host, mouse, Link::Cable);
  threads.emplace_back(host, mouse, Link::Receiver);
  threads.emplace_back(host, keyboard, Link::Receiver);
  threads.emplace_back(listener, mouse);
  threads.emplace_back(listener, keyboard);

  // Each round changes the cable, receiver and link of one product on different periods (3, 5, 7).
  // It also injects an unscoped fault of kind round % 9 and sends a notification. Faults are
  // cleared every tenth round so they do not pile up.
  for (int round = 0; round < 200; ++round) {
    const int product = round % 2 == 0 ? mouse : keyboard;
    emulator->PlugCable(product, round % 3 != 0);
    emulator->PlugReceiver(product, round % 5 != 0);
    emulator->LinkReceiver(product, round % 7 != 0);
    FaultSpec spec;
    spec.kind = static_cast<FaultKind>(round % 9);
    spec.latency = std::chrono::microseconds(100);
    emulator->InjectFault(spec);
    emulator->SendNotification(product, 0x0401);
    if (round % 10 == 9) emulator->ClearFaults();
    std::vector<std::string> paths;
    emulator->Enumerate(paths);
    emulator->Traffic(emulator->TrafficMark());
    std::this_thread::yield();
  }
  // Everything is restored before the final check, so any hosts still stuck point to a fault in
  // recovery, not in the links.
  emulator->ClearFaults();
  for (int product : {mouse, keyboard}) {
    emulator->PlugCable(product, true);
    emulator->PlugReceiver(product, true);
    emulator->LinkReceiver(product, true);
  }
  // Every host gets through some exchanges once all links are back.
  const auto deadline = std::chrono::steady_clock::now() + kHangBound;
  // The target is read after the restore. Thirty more exchanges must finish under restored links
  // within kHangBound.
  const int target = exchanges + 30;
  while (exchanges < target && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  // Set before the joins; every thread loop checks it, and their reads use short timeouts, so the
  // joins end.
  stop = true;
  for (auto& thread : threads) thread.join();
  EXPECT_GE(exchanges, target);
  EXPECT_EQ(unexpected, 0);
}

}  // namespace
}  // namespace ririr::emu
