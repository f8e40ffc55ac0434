// The hidraw back end of the HID transport: lists the hidraw nodes with
// libudev, splits each interface into its top-level collections by parsing
// its report descriptor, and names each collection with a path of the form
//   /dev/hidraw3#vid_3a7e&pid_4b5a&mi_01&col04
// (the collection number counted from 01 in descriptor order and left out
// when the interface has a single top-level collection), so that the device
// layer parses paths the same way whichever back end produced them.
//
// Transfers are non-blocking reads and writes bounded by poll(); an eventfd
// wakes every waiter when the connection is aborted.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hid/hid_backend.h"
#include "hid/hid_report_descriptor.h"
#include "platform/unique_fd.h"

namespace ririr {

// The paths of an interface's top-level collections, in descriptor order.
// `interfaceNumber` < 0 leaves out "&mi_" (an interface not on USB). An
// interface without top-level collections has no path.
std::vector<std::string> HidrawCollectionPaths(const std::string& node, uint16_t vendorId,
                                               uint16_t productId, int interfaceNumber,
                                               const HidDescriptorInfo& descriptor);

// Splits a path into its device node (the part before '#') and the number
// after "&col" (any case; 0 when absent). False when there is no node.
bool SplitHidrawPath(std::string_view path, std::string& node, uint32_t& collectionNumber);

// The index in `descriptor.collections` of the collection a path names, or -1:
// number 0 names the only collection of a single-collection interface.
int HidrawCollectionIndex(uint32_t collectionNumber, const HidDescriptorInfo& descriptor);

// Reads vendor and product from the HID_ID property of a "hid" device
// ("0003:00003A7E:00004B5A": bus, vendor, product in hex).
bool ParseHidIdProperty(std::string_view hidId, uint16_t& vendorId, uint16_t& productId);

// One open top-level collection of a hidraw node. It works on any file
// descriptor that delivers one report per read, so tests and tools can run
// it on a socket pair standing in for the node.
class HidrawConnection final : public IHidConnection {
 public:
  // Takes ownership of `fd` (closed on failure too). Returns nullptr when the
  // collection index is out of range or the abort eventfd cannot be created.
  static std::unique_ptr<HidrawConnection> Create(int fd, const HidAttributes& attributes,
                                                  HidDescriptorInfo descriptor,
                                                  size_t collectionIndex);
  ~HidrawConnection() override;
  HidrawConnection(const HidrawConnection&) = delete;
  HidrawConnection& operator=(const HidrawConnection&) = delete;

  const HidAttributes& Attributes() const override { return attributes_; }
  const HidCollectionInfo& Collection() const override;

  // Reads skip reports of the interface's other collections. A descriptor
  // without report IDs delivers reports without an ID byte; Read puts a 0
  // byte in front so that every report starts with its ID.
  int Read(uint8_t* buffer, size_t length, int timeoutMs) override;
  // The kernel strips a leading 0 byte for interfaces without report IDs.
  int Write(const uint8_t* buffer, size_t length, int timeoutMs) override;
  // HIDIOCSOUTPUT, or write() on kernels (and descriptors) without it.
  bool SetOutputReport(const uint8_t* buffer, size_t length) override;
  void Abort() override;

 private:
  HidrawConnection(UniqueFd fd, UniqueFd abortFd, bool isSocket, const HidAttributes& attributes,
                   HidDescriptorInfo descriptor, size_t collectionIndex);

  enum class Wait { Ready, TimedOut, Aborted, Gone };
  Wait WaitFor(short events, bool infinite, int64_t deadlineNs) const;
  long WriteOnce(const uint8_t* buffer, size_t length) const;
  bool OwnsReport(uint8_t reportId) const;

  const UniqueFd fd_;
  const UniqueFd abortFd_;
  const bool isSocket_;  // a stand-in socket: writes must not raise SIGPIPE
  const HidAttributes attributes_;
  const HidDescriptorInfo descriptor_;
  const size_t collectionIndex_;
  std::atomic<bool> aborted_{false};
};

class HidrawBackend final : public IHidBackend {
 public:
  const char* Name() const override { return "hidraw"; }
  // Lists the collections of every hidraw node, ordered by node number and
  // then collection. Nodes whose descriptor cannot be read or parsed are left
  // out. False only when udev itself is unavailable.
  bool Enumerate(std::vector<std::string>& paths) override;
  // Opens the node non-blocking, reads the attributes (HIDIOCGRAWINFO, and
  // bcdDevice from sysfs for USB devices) and the report descriptor
  // (HIDIOCGRDESC); nullptr when any of them fails or the path's collection
  // does not exist. Exclusive opens are not enforced.
  std::unique_ptr<IHidConnection> Open(const std::string& path, const HidOpenMode& mode) override;
  // The node still exists (no open, no access rights needed).
  bool Exists(const std::string& path) override;
  // A udev monitor of the hidraw subsystem: every node added or removed is a
  // change. nullptr when no monitor can be had (no udev daemon running, as in
  // some containers, or no netlink socket); discovery then polls.
  std::unique_ptr<IHidChangeWatch> WatchChanges() override;
};

std::shared_ptr<IHidBackend> MakeHidrawBackend();

}  // namespace ririr
