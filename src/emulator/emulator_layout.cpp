/*
 * Holds the fixed facts the emulator needs per product kind: the collection layout parsed from the
 * interface report descriptor, which collections carry commands or notifications, whether the kind
 * has a receiver, the USB identities of cable and receiver, and the path text of one plugged
 * collection. Layouts are parsed once, on first use, and shared by every product of a kind.
 */
#include "emulator/emulator_layout.h"

#include <cstdio>

#include "device/device_tables.h"
#include "device/product_descriptors.h"

namespace ririr::emu {
namespace {

// Versions the emulated products report as bcdDevice.
constexpr uint16_t kMouseVersion = 0x0105;
constexpr uint16_t kMouseReceiverVersion = 0x0102;
constexpr uint16_t kKeyboardVersion = 0x0104;
constexpr uint16_t kKeyboardReceiverVersion = 0x0101;
constexpr uint16_t kMousePadVersion = 0x0103;
constexpr uint16_t kHeadsetVersion = 0x0100;

template <typename Bytes>
std::vector<CollectionLayout> ParseLayout(const Bytes& descriptor) {
  HidDescriptorInfo parsed;
  std::vector<CollectionLayout> layout;
  if (!ParseReportDescriptor(descriptor.data(), descriptor.size(), parsed)) return layout;
  const bool single = parsed.collections.size() == 1;
  for (const HidCollectionInfo& info : parsed.collections) {
    CollectionLayout collection;
    collection.info = info;
    // The vendor collection carries the command protocol; an interface with a
    // single collection (the headset) carries it there.
    collection.command = info.usagePage == kUsagePageVendor || single;
    // Notifications go only to a consumer-control collection that has input reports, and only on
    // interfaces with several collections.
    collection.notify = !single && info.usagePage == kUsagePageConsumer &&
                        info.usage == kUsageConsumerControl && info.inputReportLength > 0;
    layout.push_back(std::move(collection));
  }
  return layout;
}

}  // namespace

const std::vector<CollectionLayout>& InterfaceCollections(ProductKind kind) {
  // Never destroyed: connections refer to these tables, and a worker that
  // still writes while the process exits must not find them gone.
  static const auto* const maker = new std::vector<CollectionLayout>(ParseLayout(kProductInterfaceDescriptor));
  static const auto* const headset = new std::vector<CollectionLayout>(ParseLayout(kHeadsetInterfaceDescriptor));
  // Every kind except the headset shares the one maker layout.
  return kind == ProductKind::Headset ? *headset : *maker;
}

bool HasReceiver(ProductKind kind) {
  return kind == ProductKind::Mouse || kind == ProductKind::Keyboard;
}

UsbIdentity CableIdentity(ProductKind kind) {
  switch (kind) {
    case ProductKind::Mouse:
      return {kVendorMaker, kProductMouse, kMouseVersion, kInterfaceMaker};
    case ProductKind::Keyboard:
      return {kVendorMaker, kProductKeyboard, kKeyboardVersion, kInterfaceMaker};
    case ProductKind::MousePad:
      return {kVendorMaker, kProductMousePad, kMousePadVersion, kInterfaceMaker};
    case ProductKind::Headset:
      return {kVendorHeadset, kProductHeadset, kHeadsetVersion, kInterfaceHeadset};
  }
  // Only reached for a value outside the enumeration, which gets a value-initialized identity.
  return {};
}

UsbIdentity ReceiverIdentity(ProductKind kind) {
  switch (kind) {
    case ProductKind::Mouse:
      return {kVendorMaker, kProductMouseReceiver, kMouseReceiverVersion, kInterfaceMaker};
    case ProductKind::Keyboard:
      return {kVendorMaker, kProductKeyboardReceiver, kKeyboardReceiverVersion, kInterfaceMaker};
    case ProductKind::MousePad:
    case ProductKind::Headset:
      // Mouse pad and headset have no receiver; HasReceiver is false for them, and they get a
      // value-initialized identity.
      break;
  }
  return {};
}

std::string MakeInterfacePath(uint32_t number, const UsbIdentity& identity,
                              size_t collectionIndex, size_t collectionCount) {
  // snprintf truncates rather than overflows should the text exceed 96 bytes.
  char text[96];
  // The collection suffix is the 1-based index in two hex digits: index 3 gives "col04", index 15
  // "col10". A single-collection interface gets no suffix.
  if (collectionCount > 1) {
    std::snprintf(text, sizeof text, "/dev/hidraw-emu%u#vid_%04x&pid_%04x&mi_%02x&col%02zx", number,
                  unsigned{identity.vendorId}, unsigned{identity.productId},
                  unsigned{identity.interfaceNumber}, collectionIndex + 1);
  } else {
    std::snprintf(text, sizeof text, "/dev/hidraw-emu%u#vid_%04x&pid_%04x&mi_%02x", number,
                  unsigned{identity.vendorId}, unsigned{identity.productId},
                  unsigned{identity.interfaceNumber});
  }
  return text;
}

}  // namespace ririr::emu
