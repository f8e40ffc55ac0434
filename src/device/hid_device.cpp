/*
 * Wraps one HID back-end connection with path enumeration, open and close, counted transfers and
 * input-report decoding. Open copies the connection's attributes and collection, derives HidCaps,
 * and builds one HidData entry per button item and one per value field. UnpackInputReport walks
 * the collection items in that same order, so the two must stay in step. Transfers take a shared
 * reference and count themselves in inFlight_ under mutex_. Close aborts the connection and waits
 * until that count reaches zero, while decodeMutex_ separately guards the decode state against a
 * concurrent reopen.
 */
#include "device/hid_device.h"

#include <algorithm>
#include <utility>

#include "device/device_tables.h"
#include "device/hid_trace.h"

namespace ririr {
namespace {

// Reads `bits` bits (at most 32) starting at bit `offset` of the report body
// (the bytes after the report ID), little-endian bit order; false past the end.
bool ReadField(const uint8_t* body, size_t bodyLength, uint32_t offset, uint32_t bits, uint32_t& out) {
  if (bits == 0 || bits > 32) return false;
  // The field must fit inside the body. For example, offset 10 with 4 bits needs (10 + 4 + 7) / 8
  // = 2 bytes, and reads bits 2 to 5 of body byte 1.
  if ((static_cast<uint64_t>(offset) + bits + 7) / 8 > bodyLength) return false;
  uint64_t value = 0;
  for (uint32_t i = 0; i < bits; ++i) {
    const uint32_t bit = offset + i;
    // Bit i of the result comes from bit (offset + i) counted from the least significant bit of
    // each byte, so the lowest report bit becomes the lowest value bit.
    if ((body[bit / 8] >> (bit % 8)) & 1U) value |= uint64_t{1} << i;
  }
  out = static_cast<uint32_t>(value);
  return true;
}

int32_t SignExtend(uint32_t value, uint32_t bits) {
  // At 32 bits the raw value is simply reinterpreted, which also avoids a shift by 32.
  if (bits >= 32) return static_cast<int32_t>(value);
  const uint32_t sign = 1U << (bits - 1);
  // The sign bit is flipped and its weight subtracted. For example, 4 bits of 0xE: sign = 8, 0xE ^
  // 8 = 6, and 6 - 8 = -2.
  return static_cast<int32_t>((value ^ sign)) - static_cast<int32_t>(sign);
}

bool IsButtonItem(const HidMainItem& item) { return item.IsArray() || item.reportSize == 1; }

}  // namespace

CHidDevice::CHidDevice(std::shared_ptr<IHidBackend> backend)
    : backend_(backend ? std::move(backend) : DefaultHidBackend()) {}

CHidDevice::~CHidDevice() { Close(); }

bool CHidDevice::Enumerate() {
  // The old listing is dropped first, so after a failed enumeration NextPath returns null rather
  // than stale paths.
  FreePaths();
  if (!backend_) return false;
  std::vector<std::string> found;
  if (!backend_->Enumerate(found)) return false;
  paths_ = std::move(found);
  nextPath_ = 0;
  return true;
}

const std::string* CHidDevice::NextPath() {
  if (nextPath_ >= paths_.size()) return nullptr;
  return &paths_[nextPath_++];
}

void CHidDevice::FreePaths() {
  paths_.clear();
  nextPath_ = 0;
}

bool CHidDevice::PathExists(const std::string& path) { return backend_ && backend_->Exists(path); }

bool CHidDevice::Open(const std::string& path, bool readAccess, bool writeAccess, bool overlapped,
                      bool exclusive) {
  // Opening always closes any current connection first, so a failed Open leaves the device closed.
  Close();
  if (!backend_) return false;
  HidOpenMode mode;
  mode.readAccess = readAccess;
  mode.writeAccess = writeAccess;
  mode.overlapped = overlapped;
  mode.exclusive = exclusive;
  std::unique_ptr<IHidConnection> opened = backend_->Open(path, mode);
  if (!opened) return false;

  readAccess_ = readAccess;
  writeAccess_ = writeAccess;
  overlapped_ = overlapped;
  exclusive_ = exclusive;
  devicePath_ = path;
  attributes_ = opened->Attributes();
  const HidCollectionInfo& collection = opened->Collection();
  // The caps are reset so that the button and value counts from a previously opened collection
  // never survive into this one.
  caps_ = HidCaps{};
  caps_.Usage = collection.usage;
  caps_.UsagePage = collection.usagePage;
  caps_.InputReportByteLength = collection.inputReportLength;
  caps_.OutputReportByteLength = collection.outputReportLength;
  caps_.FeatureReportByteLength = collection.featureReportLength;
  {
    // Collection and items are replaced under decodeMutex_ because an input thread may be decoding
    // reports at the same moment.
    std::lock_guard decode(decodeMutex_);
    collection_ = collection;
    BuildInputItems();
  }
  const DevicePathIds ids = ParseDevicePath(path);
  interfaceNumber_ = ids.mi;
  collectionNumber_ = ids.col;

  std::lock_guard lock(mutex_);
  // The connection is published last, so a transfer can only acquire it once the caps and decode
  // state describe it.
  connection_ = std::shared_ptr<IHidConnection>(std::move(opened));
  return true;
}

void CHidDevice::BuildInputItems() {
  // Entries are appended in item order: one per button item, and one per field of a value item
  // with at most 4096 fields each. UnpackInputReport relies on exactly this layout.
  inputData_.clear();
  uint16_t buttonCaps = 0;
  uint16_t valueCaps = 0;
  for (const HidMainItem& item : collection_.items) {
    if (item.type != HidReportType::Input || item.IsConstant()) continue;
    if (IsButtonItem(item)) {
      HidData data;
      data.reportId = item.reportId;
      data.usagePage = item.usagePage;
      data.isButton = true;
      data.usageMin = static_cast<uint16_t>(item.usageMinimum);
      data.usageMax = static_cast<uint16_t>(item.usageMaximum);
      data.usages.assign(std::min<uint32_t>(item.reportCount, 4096), 0);
      inputData_.push_back(std::move(data));
      ++buttonCaps;
      continue;
    }
    // One value item per usage of the capability.
    const uint32_t count = std::min<uint32_t>(item.reportCount, 4096);
    for (uint32_t i = 0; i < count; ++i) {
      HidData data;
      data.reportId = item.reportId;
      data.usagePage = item.usagePage;
      // Usages are chosen per field. For example, a list {0x30, 0x31} with 3 fields gives 0x30,
      // 0x31, 0x31. With no list, the usage is usageMinimum + i, capped at usageMaximum.
      if (i < item.usages.size()) data.usage = static_cast<uint16_t>(item.usages[i]);
      else if (!item.usages.empty()) data.usage = static_cast<uint16_t>(item.usages.back());
      else data.usage = static_cast<uint16_t>(std::min(item.usageMinimum + i, item.usageMaximum));
      inputData_.push_back(std::move(data));
    }
    // valueCaps counts value items, not their fields.
    ++valueCaps;
  }
  caps_.NumberInputButtonCaps = buttonCaps;
  caps_.NumberInputValueCaps = valueCaps;
}

void CHidDevice::Close() {
  std::shared_ptr<IHidConnection> closing;
  {
    std::unique_lock lock(mutex_);
    // Once the connection is moved out, any new Acquire gets null and Read or Write return 0 at
    // once.
    closing = std::move(connection_);
    connection_.reset();
    if (!closing) return;
    // Wake any waiting transfer, then let it leave before the interface goes.
    closing->Abort();
    // Abort wakes blocked transfers; the wait then lasts until each one has called Release, which
    // notifies idle_ at zero.
    idle_.wait(lock, [this] { return inFlight_ == 0; });
  }
  // The connection is destroyed outside mutex_ and after every transfer on it has left.
  closing.reset();
  std::lock_guard decode(decodeMutex_);
  collection_ = HidCollectionInfo{};
  inputData_.clear();
}

void CHidDevice::AbortTransfers() {
  std::lock_guard lock(mutex_);
  if (connection_) connection_->Abort();
}

bool CHidDevice::IsOpen() const {
  std::lock_guard lock(mutex_);
  return connection_ != nullptr;
}

std::shared_ptr<IHidConnection> CHidDevice::Acquire() {
  std::lock_guard lock(mutex_);
  // The count rises only when a connection is handed out; callers call Release only in that case.
  if (connection_) ++inFlight_;
  return connection_;
}

void CHidDevice::Release() {
  std::lock_guard lock(mutex_);
  if (--inFlight_ == 0) idle_.notify_all();
}

int CHidDevice::Read(uint8_t* buffer, size_t length, size_t* bytesRead, int timeoutMs) {
  if (bytesRead != nullptr) *bytesRead = 0;
  if (buffer == nullptr || length == 0) return 0;
  std::shared_ptr<IHidConnection> connection = Acquire();
  if (!connection) return 0;
  // The transfer runs without mutex_ held, so Close can take the lock and call Abort while it
  // waits.
  const int n = connection->Read(buffer, length, timeoutMs);
  // Still counted in flight: a concurrent Open cannot change the path yet.
  if (n > 0) HidTraceReport(TraceDirection::FromDevice, devicePath_, buffer, static_cast<size_t>(n));
  Release();
  // A zero or negative result maps to 0 with the byte count left at 0.
  if (n <= 0) return 0;
  if (bytesRead != nullptr) *bytesRead = static_cast<size_t>(n);
  return 1;
}

int CHidDevice::Write(const uint8_t* buffer, size_t length, size_t* bytesWritten, int timeoutMs) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  if (buffer == nullptr || length == 0) return 0;
  std::shared_ptr<IHidConnection> connection = Acquire();
  if (!connection) return 0;
  const int n = connection->Write(buffer, length, timeoutMs);
  if (n > 0) HidTraceReport(TraceDirection::ToDevice, devicePath_, buffer, length);
  Release();
  if (n <= 0) return 0;
  if (bytesWritten != nullptr) *bytesWritten = static_cast<size_t>(n);
  return 1;
}

bool CHidDevice::SetOutputReport(const uint8_t* buffer, size_t length) {
  if (buffer == nullptr || length == 0) return false;
  std::shared_ptr<IHidConnection> connection = Acquire();
  if (!connection) return false;
  const bool ok = connection->SetOutputReport(buffer, length);
  if (ok) HidTraceReport(TraceDirection::OutputReport, devicePath_, buffer, length);
  Release();
  return ok;
}

bool CHidDevice::UnpackInputReport(const uint8_t* report, size_t length) {
  std::lock_guard decode(decodeMutex_);
  if (report == nullptr || length == 0 || inputData_.empty()) return false;
  // Reports always start with their report ID (0 for a collection without IDs).
  const uint8_t id = collection_.reportIds.empty() ? 0 : report[0];
  const uint8_t* body = report + 1;
  const size_t bodyLength = length - 1;

  bool matched = false;
  size_t dataIndex = 0;
  for (const HidMainItem& item : collection_.items) {
    if (item.type != HidReportType::Input || item.IsConstant()) continue;
    const bool button = IsButtonItem(item);
    // The slot count mirrors BuildInputItems: one slot for a button item, and one per field up to
    // 4096 for a value item.
    const size_t itemCount = button ? 1 : std::min<uint32_t>(item.reportCount, 4096);
    // Items of other report IDs keep their values, but their slots are still stepped over so that
    // dataIndex stays aligned.
    if (item.reportId != id) {
      dataIndex += itemCount;
      continue;
    }
    if (dataIndex + itemCount > inputData_.size()) return false;
    matched = true;
    if (button) {
      HidData& data = inputData_[dataIndex++];
      HidCollectionInfo single;
      single.usagePage = collection_.usagePage;
      single.usage = collection_.usage;
      single.reportIds = collection_.reportIds;
      single.items.push_back(item);
      // A one-item collection is handed to ExtractInputUsages so that only this item's usages come
      // back.
      const std::vector<HidUsageValue> found = ExtractInputUsages(single, report, length);
      std::fill(data.usages.begin(), data.usages.end(), 0);
      size_t kept = 0;
      for (const HidUsageValue& usage : found) {
        // Usages outside the item's range are dropped. The rest fill the list from the front, and
        // the slots after them stay 0.
        if (usage.usage < data.usageMin || usage.usage > data.usageMax) continue;
        if (kept == data.usages.size()) break;
        data.usages[kept++] = usage.usage;
      }
      data.status = 1;
      data.isSet = true;
      continue;
    }
    for (size_t i = 0; i < itemCount; ++i) {
      HidData& data = inputData_[dataIndex++];
      uint32_t raw = 0;
      const uint32_t offset = item.bitOffset + static_cast<uint32_t>(i) * item.reportSize;
      // A field past the end of the report fails that entry and ends the decode; entries already
      // decoded in this call keep their new values.
      if (!ReadField(body, bodyLength, offset, item.reportSize, raw)) {
        data.status = 0;
        return false;
      }
      // Sign extension is applied only when the logical minimum is negative. For example, 8 bits
      // of 0xFF give -1 then, and 255 otherwise.
      data.rawValue = item.logicalMinimum < 0 ? SignExtend(raw, item.reportSize)
                                              : static_cast<int32_t>(raw);
      data.scaledValue = data.rawValue;
      data.status = 1;
      data.isSet = true;
    }
  }
  return matched;
}

std::vector<HidData> CHidDevice::InputData() const {
  std::lock_guard decode(decodeMutex_);
  return inputData_;
}

uint16_t CHidDevice::FirstInputUsage() const {
  std::lock_guard decode(decodeMutex_);
  if (inputData_.empty()) return 0;
  const HidData& first = inputData_.front();
  // For a button item this is the first kept usage; for a value item it is the raw value truncated
  // to 16 bits.
  if (first.isButton) return first.usages.empty() ? 0 : first.usages.front();
  return static_cast<uint16_t>(first.rawValue);
}

}  // namespace ririr
