// Enumeration of hidraw nodes with libudev, collection paths, and Open.
#include "platform/hidraw/hidraw_backend.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <utility>

#include "platform/file_reader.h"
#include "platform/unique_fd.h"

namespace ririr {

namespace {

// One deleter serves all four libudev handle types. Overload resolution on the pointer type picks
// the matching unref call, so each alias below releases its handle with the right function when it
// is reset or destroyed.
struct UdevDeleter {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
  void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
};
using UdevPtr = std::unique_ptr<udev, UdevDeleter>;
using UdevEnumeratePtr = std::unique_ptr<udev_enumerate, UdevDeleter>;
using UdevDevicePtr = std::unique_ptr<udev_device, UdevDeleter>;
using UdevMonitorPtr = std::unique_ptr<udev_monitor, UdevDeleter>;

// Waits on the udev monitor's socket and on an eventfd that Interrupt
// writes to.
class HidrawChangeWatch final : public IHidChangeWatch {
 public:
  // Takes ownership of all three handles. Members are destroyed in reverse declaration order, so
  // the eventfd closes first, then the monitor is unreferenced, and the context goes last.
  HidrawChangeWatch(UdevPtr context, UdevMonitorPtr monitor, UniqueFd interrupt)
      : context_(std::move(context)), monitor_(std::move(monitor)), interrupt_(std::move(interrupt)) {}

  // A negative timeoutMs waits without limit; any other value is passed to poll as milliseconds.
  Result Wait(int timeoutMs) override {
    pollfd fds[2] = {{udev_monitor_get_fd(monitor_.get()), POLLIN, 0}, {interrupt_.Get(), POLLIN, 0}};
    for (;;) {
      const int ready = poll(fds, 2, timeoutMs < 0 ? -1 : timeoutMs);
      // A signal interrupting poll is not a result, so the wait is simply repeated.
      if (ready < 0 && errno == EINTR) continue;
      // A failed poll is no stop: the caller's safety pass runs, and it waits again.
      if (ready <= 0) return Result::kTimedOut;
      // The interrupt eventfd is checked before the monitor socket, so an Interrupt wins even when
      // hidraw events are pending in the same poll.
      if ((fds[1].revents & POLLIN) != 0) return Result::kInterrupted;
      // Take every queued event: one pass covers them all. An overflowing
      // socket (many nodes at once) loses events, so any wake-up on it
      // counts as a change.
      while (UdevDevicePtr device{udev_monitor_receive_device(monitor_.get())}) {
      }
      // Reached only when the monitor socket woke poll. The drained events are not inspected, so
      // an add, a remove or any other hidraw action all report kChanged.
      return Result::kChanged;
    }
  }

  // Wakes a Wait that is blocked in poll: writing 1 to the eventfd makes its descriptor readable,
  // which ends that poll with kInterrupted.
  void Interrupt() override {
    const uint64_t one = 1;
    // The counter stays readable, so a later Wait returns at once as well.
    [[maybe_unused]] const ssize_t written = write(interrupt_.Get(), &one, sizeof one);
  }

 private:
  // Not read by Wait; it is held so that the context is released together with the watch, after
  // the monitor.
  UdevPtr context_;
  UdevMonitorPtr monitor_;
  UniqueFd interrupt_;
};

// Parses hexadecimal text without a 0x prefix after dropping trailing whitespace. Empty text,
// leftover characters, leading whitespace and values that overflow T are rejected: "4b5a\n" gives
// 0x4B5A, while "4b5a x", "0x4b" and "" give nullopt.
template <typename T>
std::optional<T> ParseHex(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
    text.remove_suffix(1);
  }
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// A null device gives nullopt, so callers may pass the result of a parent lookup that found
// nothing.
std::optional<uint16_t> HexAttribute(udev_device* device, const char* name) {
  const char* text = device != nullptr ? udev_device_get_sysattr_value(device, name) : nullptr;
  if (text == nullptr) return std::nullopt;
  return ParseHex<uint16_t>(text);
}

// The number N of a "hidrawN" name, for ordering; unknown names sort last.
unsigned long NodeNumber(const char* sysname) {
  // Example: "hidraw12" gives 12, while "hidraw", "hidraw1a" and a null name give ~0ul, the
  // largest value, so they sort after every numbered node.
  std::string_view name = sysname != nullptr ? sysname : "";
  constexpr std::string_view kPrefix = "hidraw";
  if (name.substr(0, kPrefix.size()) != kPrefix) return ~0ul;
  name.remove_prefix(kPrefix.size());
  unsigned long number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (error != std::errc() || end != name.data() + name.size()) return ~0ul;
  return number;
}

// The bcdDevice of the USB device above a hidraw node: 0 for a device not on
// USB (Bluetooth, I2C), nullopt when the node or the attribute cannot be read.
std::optional<uint16_t> VersionOfNode(int fd) {
  // The version is looked up from the open descriptor's device number rather than from the path,
  // so it describes the same node that the ioctls read.
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return std::nullopt;
  UdevPtr context(udev_new());
  if (!context) return std::nullopt;
  UdevDevicePtr node(udev_device_new_from_devnum(context.get(), 'c', info.st_rdev));
  if (!node) return std::nullopt;
  // Walks up to the first ancestor that is a whole USB device rather than its interface, which is
  // where bcdDevice is read. A node on any other transport has no such ancestor and gets 0.
  udev_device* usb = udev_device_get_parent_with_subsystem_devtype(node.get(), "usb", "usb_device");
  if (usb == nullptr) return uint16_t{0};
  return HexAttribute(usb, "bcdDevice");
}

// One node's sort key together with its collection paths, kept together so that Enumerate can
// order whole nodes before flattening their paths.
struct NodePaths {
  unsigned long number = 0;
  std::vector<std::string> paths;
};

// The collection paths of one hidraw device found by udev, or nothing when
// it has no node, no HID parent or no readable, valid descriptor.
std::optional<NodePaths> DescribeNode(udev* context, const char* syspath) {
  UdevDevicePtr device(udev_device_new_from_syspath(context, syspath));
  if (!device) return std::nullopt;
  const char* node = udev_device_get_devnode(device.get());
  if (node == nullptr) return std::nullopt;
  // Without a hid parent there is no report_descriptor to read, so the node is skipped.
  udev_device* hid = udev_device_get_parent_with_subsystem_devtype(device.get(), "hid", nullptr);
  if (hid == nullptr) return std::nullopt;

  // Both USB lookups can be null for devices not on USB. HexAttribute then yields nullopt, and
  // interfaceNumber stays -1.
  udev_device* usbInterface =
      udev_device_get_parent_with_subsystem_devtype(device.get(), "usb", "usb_interface");
  udev_device* usbDevice =
      udev_device_get_parent_with_subsystem_devtype(device.get(), "usb", "usb_device");
  uint16_t vendor = 0;
  uint16_t product = 0;
  const char* hidId = udev_device_get_property_value(hid, "HID_ID");
  // HID_ID is tried first. Only when it is missing or malformed do the USB idVendor and idProduct
  // attributes serve, so a non-USB node without a usable HID_ID is skipped. Example:
  // "0003:00003A7E:00004B5A" gives vendor 0x3A7E and product 0x4B5A.
  if (hidId == nullptr || !ParseHidIdProperty(hidId, vendor, product)) {
    const std::optional<uint16_t> usbVendor = HexAttribute(usbDevice, "idVendor");
    const std::optional<uint16_t> usbProduct = HexAttribute(usbDevice, "idProduct");
    if (!usbVendor || !usbProduct) return std::nullopt;
    vendor = *usbVendor;
    product = *usbProduct;
  }
  int interfaceNumber = -1;
  if (usbInterface != nullptr) {
    // bInterfaceNumber is read as hex, so "01" gives 1, which is later printed as mi_01. A USB
    // interface whose number cannot be read drops the node rather than yielding a path without
    // mi_.
    const std::optional<uint16_t> number = HexAttribute(usbInterface, "bInterfaceNumber");
    if (!number) return std::nullopt;
    interfaceNumber = *number;
  }

  const char* hidPath = udev_device_get_syspath(hid);
  if (hidPath == nullptr) return std::nullopt;
  std::string bytes;
  // The descriptor is read from sysfs under the hid parent, capped at kReportDescriptorFileLimit,
  // so enumeration never opens the hidraw node itself.
  if (ReadRegularFile(std::string(hidPath) + "/report_descriptor", kReportDescriptorFileLimit, bytes) !=
      FileReadResult::kOk) {
    return std::nullopt;
  }
  HidDescriptorInfo descriptor;
  if (!ParseReportDescriptor(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), descriptor)) {
    return std::nullopt;
  }

  NodePaths result;
  // NodeNumber orders nodes numerically, so hidraw10 sorts after hidraw9 rather than after
  // hidraw1.
  result.number = NodeNumber(udev_device_get_sysname(device.get()));
  result.paths = HidrawCollectionPaths(node, vendor, product, interfaceNumber, descriptor);
  return result;
}

}  // namespace

// Example: node "/dev/hidraw3", vendor 0x3A7E, product 0x4B5A, interface 1 and five collections
// give "/dev/hidraw3#vid_3a7e&pid_4b5a&mi_01&col01" through "...&col05". With one collection the
// &colNN part is left out, and with none the result is empty.
std::vector<std::string> HidrawCollectionPaths(const std::string& node, uint16_t vendorId,
                                               uint16_t productId, int interfaceNumber,
                                               const HidDescriptorInfo& descriptor) {
  std::vector<std::string> paths;
  const size_t count = descriptor.collections.size();
  char ids[64];
  if (interfaceNumber >= 0) {
    std::snprintf(ids, sizeof ids, "#vid_%04x&pid_%04x&mi_%02x", static_cast<unsigned>(vendorId),
                  static_cast<unsigned>(productId), static_cast<unsigned>(interfaceNumber));
  } else {
    std::snprintf(ids, sizeof ids, "#vid_%04x&pid_%04x", static_cast<unsigned>(vendorId),
                  static_cast<unsigned>(productId));
  }
  for (size_t i = 0; i < count; ++i) {
    std::string path = node + ids;
    if (count > 1) {
      char collection[32];
      // The number is printed in hex starting from 01, matching the hex parse in SplitHidrawPath,
      // so the sixteenth collection is "&col10".
      std::snprintf(collection, sizeof collection, "&col%02zx", i + 1);
      path += collection;
    }
    paths.push_back(std::move(path));
  }
  return paths;
}

bool SplitHidrawPath(std::string_view path, std::string& node, uint32_t& collectionNumber) {
  const size_t hash = path.find('#');
  // With no '#', substr up to npos takes the whole path as the node.
  node = std::string(path.substr(0, hash));
  collectionNumber = 0;
  if (node.empty()) return false;
  if (hash == std::string_view::npos) return true;
  // The tail is lowercased so that "&COL0A" and "&col0a" both match and the digits 'A' to 'F' need
  // no second range.
  std::string lower(path.substr(hash + 1));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  const size_t marker = lower.find("&col");
  if (marker == std::string::npos) return true;
  // The hex digits after the marker, up to the first other character.
  uint32_t number = 0;
  // Example: "vid_3a7e&pid_4b5a&mi_01&col04" yields 4, while "&col" with no digits yields 0, which
  // HidrawCollectionIndex treats like an absent number.
  for (size_t i = marker + 4; i < lower.size(); ++i) {
    const char c = lower[i];
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else {
      break;
    }
    // Once the value exceeds 0xFFFF, another digit fails the split, so number stays at most
    // 0xFFFFF and cannot overflow. Leading zeros do not count toward this.
    if (number > 0xFFFF) return false;
    number = number * 16 + digit;
  }
  collectionNumber = number;
  return true;
}

// Example: with five collections, number 4 gives index 3 and 6 gives -1. Number 0 resolves only
// when there is exactly one collection, whose path carries no &col part.
int HidrawCollectionIndex(uint32_t collectionNumber, const HidDescriptorInfo& descriptor) {
  const size_t count = descriptor.collections.size();
  if (collectionNumber == 0) return count == 1 ? 0 : -1;
  if (collectionNumber > count) return -1;
  return static_cast<int>(collectionNumber - 1);
}

// Splits at the first two colons and parses each part as hex. The bus is only validated, not
// returned, and vendor or product values wider than 16 bits are rejected, so "0003:00013A7E:0001"
// fails.
bool ParseHidIdProperty(std::string_view hidId, uint16_t& vendorId, uint16_t& productId) {
  const size_t first = hidId.find(':');
  if (first == std::string_view::npos) return false;
  const size_t second = hidId.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  const std::optional<uint32_t> bus = ParseHex<uint32_t>(hidId.substr(0, first));
  const std::optional<uint32_t> vendor =
      ParseHex<uint32_t>(hidId.substr(first + 1, second - first - 1));
  const std::optional<uint32_t> product = ParseHex<uint32_t>(hidId.substr(second + 1));
  if (!bus || !vendor || !product || *vendor > 0xFFFF || *product > 0xFFFF) return false;
  vendorId = static_cast<uint16_t>(*vendor);
  productId = static_cast<uint16_t>(*product);
  return true;
}

// Each call makes its own udev context and rescans. paths is cleared first, so on failure it is
// left empty.
bool HidrawBackend::Enumerate(std::vector<std::string>& paths) {
  paths.clear();
  UdevPtr context(udev_new());
  if (!context) return false;
  UdevEnumeratePtr enumerate(udev_enumerate_new(context.get()));
  if (!enumerate) return false;
  if (udev_enumerate_add_match_subsystem(enumerate.get(), "hidraw") < 0) return false;
  if (udev_enumerate_scan_devices(enumerate.get()) < 0) return false;

  std::vector<NodePaths> nodes;
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    const char* syspath = udev_list_entry_get_name(entry);
    if (syspath == nullptr) continue;
    // A node that cannot be described is skipped, so one unreadable device does not fail the whole
    // listing.
    std::optional<NodePaths> node = DescribeNode(context.get(), syspath);
    if (node) nodes.push_back(std::move(*node));
  }
  // stable_sort keeps udev's order among nodes with equal numbers, such as several unparsable
  // names at ~0ul. It never reorders a node's own paths, which move as one unit.
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const NodePaths& a, const NodePaths& b) { return a.number < b.number; });
  for (NodePaths& node : nodes) {
    for (std::string& path : node.paths) paths.push_back(std::move(path));
  }
  return true;
}

std::unique_ptr<IHidConnection> HidrawBackend::Open(const std::string& path,
                                                    const HidOpenMode& mode) {
  std::string node;
  uint32_t collectionNumber = 0;
  // The collection number is only split off here; it is checked against the descriptor once the
  // node is open.
  if (!SplitHidrawPath(path, node, collectionNumber)) return nullptr;

  int access = O_RDONLY;
  // Write access alone opens the node write-only, and without write access it opens read-only
  // whatever readAccess says. O_NONBLOCK fits HidrawConnection, whose reads and writes wait in
  // poll and retry on EAGAIN.
  if (mode.writeAccess) access = mode.readAccess ? O_RDWR : O_WRONLY;
  UniqueFd fd(open(node.c_str(), access | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return nullptr;

  hidraw_devinfo info{};
  if (ioctl(fd.Get(), HIDIOCGRAWINFO, &info) < 0) return nullptr;
  int descriptorSize = 0;
  if (ioctl(fd.Get(), HIDIOCGRDESCSIZE, &descriptorSize) < 0) return nullptr;
  // raw.value is a fixed array of HID_MAX_DESCRIPTOR_SIZE bytes, so a larger reported size is
  // refused before HIDIOCGRDESC is asked for it.
  if (descriptorSize <= 0 || descriptorSize > HID_MAX_DESCRIPTOR_SIZE) return nullptr;
  hidraw_report_descriptor raw{};
  raw.size = static_cast<uint32_t>(descriptorSize);
  if (ioctl(fd.Get(), HIDIOCGRDESC, &raw) < 0) return nullptr;
  HidDescriptorInfo descriptor;
  // The collection index is resolved against the descriptor read from the node itself, through the
  // same parser and index rules that Enumerate's paths came from.
  if (!ParseReportDescriptor(raw.value, raw.size, descriptor)) return nullptr;
  const int index = HidrawCollectionIndex(collectionNumber, descriptor);
  if (index < 0) return nullptr;

  // A node not on USB yields version 0 here; only a failed lookup refuses the open.
  const std::optional<uint16_t> version = VersionOfNode(fd.Get());
  if (!version) return nullptr;
  HidAttributes attributes;
  attributes.VendorID = static_cast<uint16_t>(info.vendor);
  attributes.ProductID = static_cast<uint16_t>(info.product);
  attributes.VersionNumber = *version;
  // Release hands the descriptor to Create, which owns it from then on and closes it itself if
  // creation fails.
  return HidrawConnection::Create(fd.Release(), attributes, std::move(descriptor),
                                  static_cast<size_t>(index));
}

// Only the node part is checked and the collection number is ignored, so any collection suffix on
// an existing node counts as present.
bool HidrawBackend::Exists(const std::string& path) {
  std::string node;
  uint32_t collectionNumber = 0;
  if (!SplitHidrawPath(path, node, collectionNumber)) return false;
  return access(node.c_str(), F_OK) == 0;
}

std::shared_ptr<IHidBackend> MakeHidrawBackend() { return std::make_shared<HidrawBackend>(); }

std::unique_ptr<IHidChangeWatch> HidrawBackend::WatchChanges() {
  // Without a running udev daemon (some containers) a monitor would open but
  // never hear of anything.
  struct stat control {};
  if (stat("/run/udev/control", &control) != 0) return nullptr;
  UdevPtr context(udev_new());
  if (!context) return nullptr;
  // Listens on the "udev" netlink group, which carries events after udev has processed them,
  // rather than on the raw kernel group.
  UdevMonitorPtr monitor(udev_monitor_new_from_netlink(context.get(), "udev"));
  if (!monitor) return nullptr;
  // Only hidraw events pass the filter, so other subsystems do not wake Wait.
  if (udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor.get()) < 0) {
    return nullptr;
  }
  // The monitor's socket is non-blocking already; the receive loop relies on it.
  UniqueFd interrupt(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  // On every failure path the context and monitor unique_ptrs release whatever was created.
  if (!interrupt) return nullptr;
  return std::make_unique<HidrawChangeWatch>(std::move(context), std::move(monitor), std::move(interrupt));
}

}  // namespace ririr
