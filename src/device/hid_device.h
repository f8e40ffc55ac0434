// One opened HID interface (one top-level collection): enumeration of paths,
// open with attributes and capabilities, bounded reads and writes that Close
// from another thread cuts short, output reports, and decoding of input
// reports into usages. Works on whichever back end it was given (hidraw or
// the emulator); every report in and out is traced when RIRIR_TRACE is set.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hid/hid_backend.h"

namespace ririr {

struct HidCaps {
  uint16_t Usage = 0;
  uint16_t UsagePage = 0;
  uint16_t InputReportByteLength = 0;
  uint16_t OutputReportByteLength = 0;
  uint16_t FeatureReportByteLength = 0;
  uint16_t NumberInputButtonCaps = 0;
  uint16_t NumberInputValueCaps = 0;
};

// One decoded item of an input report. Array and one-bit items are "button"
// items with a usage list; other variable items carry one value.
struct HidData {
  uint8_t reportId = 0;
  uint16_t usagePage = 0;
  bool isButton = false;
  int status = 0;       // 1 when the last decode succeeded
  bool isSet = false;   // set by the last decode
  // Button part.
  uint16_t usageMin = 0;
  uint16_t usageMax = 0;
  std::vector<uint16_t> usages;  // maximum length = number of fields; unused entries are 0
  // Value part.
  uint16_t usage = 0;
  int32_t rawValue = 0;
  int32_t scaledValue = 0;
};

class CHidDevice {
 public:
  // Uses the process's default back end when none is given.
  explicit CHidDevice(std::shared_ptr<IHidBackend> backend = nullptr);
  ~CHidDevice();
  CHidDevice(const CHidDevice&) = delete;
  CHidDevice& operator=(const CHidDevice&) = delete;

  // --- enumeration (only the enumerating instance uses these)
  bool Enumerate();
  // The next path, or nullptr at the end.
  const std::string* NextPath();
  void FreePaths();
  const std::vector<std::string>& Paths() const { return paths_; }
  uint32_t PathCount() const { return static_cast<uint32_t>(paths_.size()); }
  // True when the path still names a present interface (no access rights asked).
  bool PathExists(const std::string& path);

  // --- open and close
  bool Open(const std::string& path, bool readAccess, bool writeAccess, bool overlapped,
            bool exclusive);
  // Wakes a waiting Read or Write (they return 0) and closes the interface.
  // May be called from another thread while a transfer waits.
  void Close();
  bool IsOpen() const;
  // Wakes a waiting Read or Write (they return 0) without closing: the
  // current connection fails every later transfer at once until the
  // interface is closed or opened again. Any thread. Used to end a worker
  // that waits without limit before its interface is closed.
  void AbortTransfers();

  // --- transfers: 1 on success, 0 on failure, time-out or close; the byte
  // count is 0 unless the transfer succeeded. timeoutMs = kHidInfinite waits
  // without limit.
  int Read(uint8_t* buffer, size_t length, size_t* bytesRead, int timeoutMs);
  int Write(const uint8_t* buffer, size_t length, size_t* bytesWritten, int timeoutMs);
  bool SetOutputReport(const uint8_t* buffer, size_t length);

  // Decodes an input report into the input items. Items whose report ID is
  // not the report's first byte stay unchanged. Returns false when nothing
  // matched or the interface is closed (Close frees the items). Safe against
  // an Open or Close from another thread.
  bool UnpackInputReport(const uint8_t* report, size_t length);
  // A copy of the input items as the last decode left them.
  std::vector<HidData> InputData() const;
  // The first usage of the first input item (the device notification code), 0 when none.
  uint16_t FirstInputUsage() const;

  // --- what Open learned (kept after Close)
  const HidAttributes& Attributes() const { return attributes_; }
  const HidCaps& Caps() const { return caps_; }
  const std::string& DevicePath() const { return devicePath_; }
  uint32_t InterfaceNumber() const { return interfaceNumber_; }
  uint32_t CollectionNumber() const { return collectionNumber_; }
  bool ReadAccess() const { return readAccess_; }
  bool WriteAccess() const { return writeAccess_; }

  IHidBackend* Backend() const { return backend_.get(); }

 private:
  std::shared_ptr<IHidConnection> Acquire();
  void Release();
  // Builds the input items from the collection. Caller holds decodeMutex_.
  void BuildInputItems();

  std::shared_ptr<IHidBackend> backend_;
  std::vector<std::string> paths_;
  size_t nextPath_ = 0;

  bool readAccess_ = false;
  bool writeAccess_ = false;
  bool overlapped_ = false;
  bool exclusive_ = false;
  std::string devicePath_;
  HidAttributes attributes_;
  HidCaps caps_;
  // What decoding needs; an input thread decodes while discovery may reopen.
  mutable std::mutex decodeMutex_;
  HidCollectionInfo collection_;
  std::vector<HidData> inputData_;
  uint32_t interfaceNumber_ = 0;
  uint32_t collectionNumber_ = 0;

  // The open connection. Transfers take a reference and count themselves in
  // `inFlight_`; Close aborts the connection and waits until they have left,
  // so no transfer outlives the interface it runs on.
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::shared_ptr<IHidConnection> connection_;
  int inFlight_ = 0;
};

}  // namespace ririr
