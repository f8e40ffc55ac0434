// The platform side of the HID transport. A back end lists interface paths
// (one per top-level collection) and opens connections to them; CHidDevice
// wraps a connection with the designed interface. Two back ends exist: hidraw
// (real devices) and the device emulator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hid/hid_report_descriptor.h"

namespace ririr {

struct HidAttributes {
  uint16_t VendorID = 0;
  uint16_t ProductID = 0;
  uint16_t VersionNumber = 0;
};

struct HidOpenMode {
  bool readAccess = true;
  bool writeAccess = false;
  bool overlapped = true;
  bool exclusive = false;
};

// Timeout value meaning "wait without limit".
inline constexpr int kHidInfinite = -1;

// One open top-level collection. Read, Write and SetOutputReport are called
// by one thread at a time each; Abort may be called from any thread at any time.
class IHidConnection {
 public:
  virtual ~IHidConnection() = default;

  virtual const HidAttributes& Attributes() const = 0;
  // The collection this connection was opened on (usage page, usage, report lengths, items).
  virtual const HidCollectionInfo& Collection() const = 0;

  // Reads one input report of this collection (report ID first) into buffer.
  // Returns the byte count (> 0), 0 on time-out or abort, -1 on a device error
  // (the device is gone). timeoutMs < 0 waits without limit.
  virtual int Read(uint8_t* buffer, size_t length, int timeoutMs) = 0;
  // Writes one output report (report ID first). Same result convention.
  virtual int Write(const uint8_t* buffer, size_t length, int timeoutMs) = 0;
  // Sends an output report on the control pipe (hidraw: HIDIOCSOUTPUT).
  virtual bool SetOutputReport(const uint8_t* buffer, size_t length) = 0;
  // Wakes every waiting Read and Write at once; later calls fail immediately.
  virtual void Abort() = 0;
};

// Watches for interfaces coming and going, so that discovery runs a pass
// when something changed instead of polling.
class IHidChangeWatch {
 public:
  enum class Result { kChanged, kTimedOut, kInterrupted };
  virtual ~IHidChangeWatch() = default;
  // Waits until interfaces may have come or gone since the watch was made or
  // last returned kChanged, until timeoutMs passed (< 0: no limit), or until
  // Interrupt. Called by one thread.
  virtual Result Wait(int timeoutMs) = 0;
  // Ends a Wait at once (any thread); a Wait that starts later returns
  // kInterrupted too.
  virtual void Interrupt() = 0;
};

class IHidBackend {
 public:
  virtual ~IHidBackend() = default;

  virtual const char* Name() const = 0;
  // Lists every HID top-level collection present, one path each, in a stable order.
  virtual bool Enumerate(std::vector<std::string>& paths) = 0;
  // Opens the collection named by path; nullptr when it cannot be opened or
  // its attributes or capabilities cannot be read.
  virtual std::unique_ptr<IHidConnection> Open(const std::string& path, const HidOpenMode& mode) = 0;
  // Cheap test that the path still names a present interface, without
  // access rights (discovery calls it every 100 ms for every attached row).
  virtual bool Exists(const std::string& path) = 0;
  // A watch for arrivals and removals; nullptr when this back end cannot
  // watch (discovery then polls).
  virtual std::unique_ptr<IHidChangeWatch> WatchChanges() { return nullptr; }
};

// The back end used by CHidDevice objects constructed without one. Defaults
// to none (every enumeration and open fails) until the program installs one.
std::shared_ptr<IHidBackend> DefaultHidBackend();
void SetDefaultHidBackend(std::shared_ptr<IHidBackend> backend);

}  // namespace ririr
