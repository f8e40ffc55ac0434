// The device emulator: a HID back end whose interfaces are simulated
// products. Each product has one firmware state, reachable by cable, through
// its 2.4 GHz receiver, or both; tests and the scenario runner plug and
// unplug links, link or unlink the receiver, inject faults and read memory
// and traffic. Thread-safe: every public operation may be called from any
// thread while host threads read and write.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hid/hid_backend.h"
#include "emulator/emulated_firmware.h"

namespace ririr::emu {

// How a product is attached when it is added.
enum class Attachment {
  Cable,     // by cable only
  Receiver,  // receiver alone, device linked
  Both,      // by cable and through its receiver at once
};

enum class FaultKind {
  Silence,        // no reply at all (the host times out)
  StatusFF,       // reply with status 0xFF
  StatusFE,       // reply with status 0xFE
  WrongEcho,      // reply carries another command code
  StaleReply,     // a stale report is queued before the real reply
  WriteFailure,   // the write itself fails
  Unplug,         // the link carrying the frame is pulled after it
  Latency,        // extra delay per report (see latency)
  CorruptChecksum,  // reply checksum bytes do not match its contents
};

enum class Link { Any, Cable, Receiver };

// A fault applies to frames of one product (or any, -1), one command code
// (or any), on one link, starting at the `skip`-th matching frame and lasting
// `count` matching frames (-1 = for ever). Faults act on command frames
// written to a command collection; output reports are never faulted.
//
// What each kind does to a matching frame:
//   Silence          the firmware processes the frame, the reply is dropped
//   StatusFF/FE      the reply's status byte (7) is replaced, checksum fixed
//   WrongEcho        the reply's code byte (3) is another code (never 0xAA)
//   StaleReply       a report answering a different command is queued first
//                    (the identity's previous reply, or a made-up one)
//   WriteFailure     Write returns -1; nothing reaches the device or the log
//   Unplug           the frame is processed, then the link it came by is
//                    unplugged; its reply is never delivered
//   Latency          the reply is delivered `latency` later than usual
//   CorruptChecksum  the reply's checksum bytes (1..2) are wrong
struct FaultSpec {
  FaultKind kind = FaultKind::Silence;
  int product = -1;
  std::optional<uint8_t> command;
  Link link = Link::Any;
  int skip = 0;
  int count = 1;
  std::chrono::microseconds latency{0};
};

// One report that crossed the emulated wire.
struct TrafficRecord {
  uint64_t sequence = 0;
  int product = -1;
  Link link = Link::Cable;
  bool toDevice = true;     // '>' host to device, '<' device to host
  bool outputReport = false;  // sent with SetOutputReport
  std::string path;
  std::vector<uint8_t> bytes;
};

// Paths look like hidraw paths with the Windows-style suffix the device layer
// parses: "/dev/hidraw-emu<N>#vid_3a7e&pid_4b5a&mi_01&col04". N numbers one
// plugged interface; it is never reused, so a re-plugged product gets new
// paths. Mouse, keyboard and mouse pad (and the receivers) show interface 1
// with four collections, the headset interface 3 with one.
//
// Connections behave like hidraw files: each open connection of a collection
// gets its own copy of every input report (the oldest are dropped beyond 64
// unread reports). Write takes exactly one output report of the collection's
// output report length (64 on the command collection); any other length, a
// collection without output reports, or a connection opened without write
// access gives -1 and nothing is sent. Frames with a report ID other than 4
// still reach the firmware, which answers them with status 0xFF. Read returns
// the byte count, 0 on time-out or after Abort, and -1 once the interface
// was unplugged (also for reports still queued). Write blocks for the one-way
// latency without regard to its timeout (abortable: 0 after Abort, -1 when
// unplugged meanwhile).
class Emulator : public IHidBackend {
 public:
  Emulator();
  ~Emulator() override;
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Parses the RIRIR_EMULATE syntax ("mouse@both,keyboard@receiver,pad,headset")
  // and adds those products. Returns nullptr and a one-line reason on error.
  // Items are separated by commas with optional blanks around them; words are
  // matched without regard to case; "@cable" may be written out. Only mouse
  // and keyboard have a receiver.
  static std::shared_ptr<Emulator> FromSpec(std::string_view spec, std::string* error = nullptr);

  // One product of a spec, as FromSpec adds it.
  struct SpecItem {
    ProductKind kind = ProductKind::Mouse;
    Attachment attachment = Attachment::Cable;
    friend bool operator==(const SpecItem&, const SpecItem&) = default;
  };
  // The parsing part of FromSpec alone: false and a one-line reason on error.
  static bool ParseSpec(std::string_view spec, std::vector<SpecItem>& items, std::string* error);

  // --- IHidBackend
  const char* Name() const override { return "emulator"; }
  bool Enumerate(std::vector<std::string>& paths) override;
  std::unique_ptr<IHidConnection> Open(const std::string& path, const HidOpenMode& mode) override;
  bool Exists(const std::string& path) override;
  // Reports every plug and unplug.
  std::unique_ptr<IHidChangeWatch> WatchChanges() override;

  // --- products and links
  // Adds a product with factory firmware; returns its index (0, 1, ... in
  // order of adding). A receiver attachment for a product without receiver
  // (mouse pad, headset) attaches it by cable. The receiver starts linked.
  int AddProduct(ProductKind kind, Attachment attachment = Attachment::Cable);
  // The same with a firmware of the caller's (tests use models of their own).
  // Returns -1 for a null firmware.
  int AddProduct(std::unique_ptr<EmulatedFirmware> firmware,
                 Attachment attachment = Attachment::Cable);
  int ProductCount() const;
  ProductKind KindOf(int product) const;
  void PlugCable(int product, bool plugged);
  void PlugReceiver(int product, bool plugged);
  // A receiver whose device is unlinked answers the online check with byte 8 = 0
  // and every other command with code 0xAA.
  void LinkReceiver(int product, bool linked);
  bool IsCablePlugged(int product) const;
  bool IsReceiverPlugged(int product) const;
  bool IsReceiverLinked(int product) const;

  // Paths of a product's collections on one link (empty when unplugged).
  // Link::Any prefers the cable. The headset has no input collection: its
  // one collection carries commands and replies, and InputPath is empty.
  std::string CommandPath(int product, Link link) const;
  std::string InputPath(int product, Link link) const;
  // Every collection path of a product on one link (Any: cable, then receiver).
  std::vector<std::string> Paths(int product, Link link) const;

  // --- firmware access (memory, device-side actions)
  std::vector<uint8_t> ReadMemory(int product, MemoryRegion region, size_t offset, size_t length) const;
  bool WriteMemory(int product, MemoryRegion region, size_t offset, const std::vector<uint8_t>& bytes);
  // Runs a device-side action and sends its notification on every plugged
  // link's input collection, after memory has changed. A receiver whose
  // device is unlinked carries no notification.
  void SelectProfileOnDevice(int product, uint8_t profile);
  void SelectDpiStageOnDevice(int product, uint8_t stage);
  void ChangeOnDevice(int product);
  // Sends an arbitrary notification code on the product's input collection(s).
  void SendNotification(int product, uint16_t code, Link link = Link::Any);
  // Power state of a battery product (percent; 0 full, 1 charging, 2 on
  // battery) and the phone on the mouse pad's charging surface (0 none,
  // 1 "iphone", 2 "samsung", 3 other), as the status block reports them.
  // False when the product has no such state.
  bool SetBattery(int product, uint8_t percent, uint8_t chargeState);
  bool SetPadPhone(int product, uint8_t phoneType);
  std::vector<std::array<uint8_t, 3>> HeadsetLedColours(int product) const;

  // --- faults and timing
  // Returns the fault's id (1, 2, ...) for FaultHits.
  int InjectFault(const FaultSpec& fault);
  void ClearFaults();
  // How many frames the fault has acted on so far (skipped frames excluded);
  // -1 for an unknown id. Cleared faults are forgotten.
  int FaultHits(int faultId) const;
  // Delay per report in each direction for a product (-1 = every product,
  // including those added later). A Write returns after one delay and its
  // reply becomes readable one delay later, so a round trip costs two.
  void SetLatency(int product, std::chrono::microseconds latency);

  // --- traffic
  // The log keeps the most recent kTrafficLimit records, or as many as
  // SetTrafficLimit says (the program's demo mode keeps a small ring; tests
  // and the scenario runner keep the default). Sequence numbers and marks
  // go on across what was dropped.
  static constexpr size_t kTrafficLimit = 100000;
  void SetTrafficLimit(size_t records);
  size_t TrafficLimit() const;
  // Marks the current end of the traffic log; Traffic(mark) returns what came after.
  uint64_t TrafficMark() const;
  std::vector<TrafficRecord> Traffic(uint64_t sinceMark = 0) const;
  // Command frames (host to device) since the mark, as their command codes.
  std::vector<uint8_t> CommandCodes(uint64_t sinceMark = 0, int product = -1) const;

 private:
  struct State;
  class ChangeWatch;
  std::shared_ptr<State> state_;
};

}  // namespace ririr::emu
