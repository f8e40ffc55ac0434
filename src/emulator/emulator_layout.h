// What the emulated products look like on the USB side: vendor and product
// numbers, version, interface number and the top-level collections parsed
// from the products' own report descriptors. Private to the emulator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hid/hid_backend.h"
#include "hid/hid_report_descriptor.h"
#include "emulator/emulated_firmware.h"

namespace ririr::emu {

// One USB identity of a product: the product itself (by cable) or its receiver.
struct UsbIdentity {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t version = 0;  // bcdDevice
  uint16_t interfaceNumber = 0;
};

// One top-level collection of an emulated interface.
struct CollectionLayout {
  HidCollectionInfo info;
  bool command = false;  // carries command frames and their replies
  bool notify = false;   // carries device notifications (input reports [ID, code lo, code hi])
};

// The collections of the interface a product shows (the same for its
// receiver), parsed once from the product's report descriptor. Empty only if
// the descriptor failed to parse.
const std::vector<CollectionLayout>& InterfaceCollections(ProductKind kind);

bool HasReceiver(ProductKind kind);
UsbIdentity CableIdentity(ProductKind kind);
UsbIdentity ReceiverIdentity(ProductKind kind);  // only for kinds with a receiver

// "/dev/hidraw-emu<N>#vid_xxxx&pid_xxxx&mi_xx&colxx"; the "&col" part only
// when the interface has more than one collection (collectionIndex counts from 0).
std::string MakeInterfacePath(uint32_t number, const UsbIdentity& identity,
                              size_t collectionIndex, size_t collectionCount);

}  // namespace ririr::emu
