// The device emulator: a HID back end whose interfaces are simulated
// products. Each product has one firmware state, reachable by cable, through
// its 2.4 GHz receiver, or both; tests and the scenario runner plug and
// unplug links, link or unlink the receiver, inject faults and read memory
// and traffic. Thread-safe: every public operation may be called from any
// thread while host threads read and write.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/hid_backend.h"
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
};

enum class Link { Any, Cable, Receiver };

// A fault applies to frames of one product (or any, -1), one command code
// (or any), on one link, starting at the `skip`-th matching frame and lasting
// `count` matching frames (-1 = for ever).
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

class Emulator : public IHidBackend {
 public:
  Emulator();
  ~Emulator() override;
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Parses the RIRIR_EMULATE syntax ("mouse@both,keyboard@receiver,pad,headset")
  // and adds those products. Returns nullptr and a one-line reason on error.
  static std::shared_ptr<Emulator> FromSpec(std::string_view spec, std::string* error = nullptr);

  // --- IHidBackend
  const char* Name() const override { return "emulator"; }
  bool Enumerate(std::vector<std::string>& paths) override;
  std::unique_ptr<IHidConnection> Open(const std::string& path, const HidOpenMode& mode) override;
  bool Exists(const std::string& path) override;

  // --- products and links
  // Adds a product; returns its index (0, 1, ... in order of adding).
  int AddProduct(ProductKind kind, Attachment attachment = Attachment::Cable);
  int ProductCount() const;
  ProductKind KindOf(int product) const;
  void PlugCable(int product, bool plugged);
  void PlugReceiver(int product, bool plugged);
  // A receiver whose device is unlinked answers the online check with byte 8 = 0
  // and every other command with code 0xAA.
  void LinkReceiver(int product, bool linked);
  bool IsCablePlugged(int product) const;
  bool IsReceiverPlugged(int product) const;

  // Paths of a product's collections on one link (empty when unplugged).
  std::string CommandPath(int product, Link link) const;
  std::string InputPath(int product, Link link) const;

  // --- firmware access (memory, device-side actions)
  std::vector<uint8_t> ReadMemory(int product, MemoryRegion region, size_t offset, size_t length) const;
  bool WriteMemory(int product, MemoryRegion region, size_t offset, const std::vector<uint8_t>& bytes);
  // Runs a device-side action and sends its notification on every plugged
  // link's input collection, after memory has changed.
  void SelectProfileOnDevice(int product, uint8_t profile);
  void SelectDpiStageOnDevice(int product, uint8_t stage);
  void ChangeOnDevice(int product);
  // Sends an arbitrary notification code on the product's input collection(s).
  void SendNotification(int product, uint16_t code, Link link = Link::Any);
  std::vector<std::array<uint8_t, 3>> HeadsetLedColours(int product) const;

  // --- faults and timing
  void InjectFault(const FaultSpec& fault);
  void ClearFaults();
  // Delay per report in each direction for a product (-1 = every product).
  void SetLatency(int product, std::chrono::microseconds latency);

  // --- traffic
  // Marks the current end of the traffic log; Traffic(mark) returns what came after.
  uint64_t TrafficMark() const;
  std::vector<TrafficRecord> Traffic(uint64_t sinceMark = 0) const;
  // Command frames (host to device) since the mark, as their command codes.
  std::vector<uint8_t> CommandCodes(uint64_t sinceMark = 0, int product = -1) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace ririr::emu
