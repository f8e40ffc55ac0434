// The constant tables of the supported products: which HID interfaces belong
// to a product, which kind of device each one is, which skin files show it,
// and which model names go to the update service.
//
// Identity is vendor, product, USB interface number, top-level collection
// number and the collection's usage page and usage; never a product string.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ririr {

using ModelId = uint16_t;
using InterfaceRole = uint16_t;

inline constexpr ModelId kModelKeyboard = 1;
inline constexpr ModelId kModelMouse = 2;
inline constexpr ModelId kModelMousePad = 3;
inline constexpr ModelId kModelHeadsetIcon = 4;  // selector icon only, no table row
inline constexpr ModelId kModelHubIcon = 5;      // selector icon only, no table row
inline constexpr ModelId kModelMouseReceiver = 6;
inline constexpr ModelId kModelHeadset = 7;
inline constexpr ModelId kModelKeyboardReceiver = 9;

inline constexpr InterfaceRole kRoleCommand = 0;
inline constexpr InterfaceRole kRoleInput = 0xFF;

inline constexpr uint16_t kVendorMaker = 0x3A7E;
inline constexpr uint16_t kVendorHeadset = 0x0C76;
inline constexpr uint16_t kProductKeyboard = 0x6E31;
inline constexpr uint16_t kProductKeyboardReceiver = 0x6E02;
inline constexpr uint16_t kProductMouse = 0x4B5A;
inline constexpr uint16_t kProductMouseReceiver = 0x4B5B;
inline constexpr uint16_t kProductMousePad = 0x2C17;
inline constexpr uint16_t kProductHeadset = 0x1630;

// USB interface numbers ("&mi_" in a path) of the products' HID interfaces.
inline constexpr uint16_t kInterfaceMaker = 1;
inline constexpr uint16_t kInterfaceHeadset = 3;

// Top-level collection numbers ("&col" in a path) on the maker's interface;
// an interface with a single collection has no collection number.
inline constexpr uint16_t kCollectionConsumer = 3;
inline constexpr uint16_t kCollectionCommand = 4;
inline constexpr uint16_t kCollectionSingle = 0;

inline constexpr uint16_t kUsagePageVendor = 0xFF1C;
inline constexpr uint16_t kUsageVendorCommand = 0x92;
inline constexpr uint16_t kUsagePageConsumer = 0x0C;
inline constexpr uint16_t kUsageConsumerControl = 0x01;

// Kinds of device, as every branch on the model code sees them.
bool IsKeyboardModel(ModelId model);
bool IsMouseModel(ModelId model);
bool IsReceiverModel(ModelId model);  // 6 and 9: the receiver path of the command channel
// The cable model code of a model (2 for 6, 1 for 9, others unchanged).
ModelId CableModel(ModelId model);

struct SupportedInterface {
  uint16_t vid = 0;
  uint16_t pid = 0;
  uint16_t mi = 0;
  uint16_t col = 0;
  ModelId model = 0;
  InterfaceRole role = 0;
  uint16_t connected = 0;  // run-time: 1 while an interface matching this row is attached
  uint16_t usagePage = 0;
  uint16_t usage = 0;
  uint16_t hasPartner = 0;
  uint16_t partnerIndex = 0;
  std::string path{};  // run-time: path of the attached interface
};

struct DeviceKindEntry {
  std::string_view optionXml;
  std::string_view optionGroup;
  std::string_view powerSwitchName;
  std::string_view kindName;
  int32_t kindIndex = 0;
  int32_t vid = 0;
  int32_t pid = 0;
  int32_t model = 0;
  int32_t role = 0;
};

struct DeviceSkinEntry {
  int32_t ledCount = 0;
  int32_t keyCount = 0;
  int32_t hasPowerStatus = 0;
  int32_t extra = 0;
  std::string_view deviceXml;
  std::string_view lightName;
};

struct UpdateModelEntry {
  int32_t first = 0;
  int32_t second = 0;
  int32_t version = 0;  // filled in at run time; 0 in the constant table
  std::string vendor;
  std::string model;
  std::string kind;
  std::string kind2;
  std::string versionText;
};

inline constexpr size_t kSupportedInterfaceCount = 11;
inline constexpr size_t kDeviceKindCount = 4;

// The constant tables, in their fixed row order (partner links are row indexes).
const std::array<SupportedInterface, kSupportedInterfaceCount>& SupportedInterfaces();
const std::array<DeviceKindEntry, kDeviceKindCount>& DeviceKinds();
const std::array<DeviceSkinEntry, kDeviceKindCount>& DeviceSkins();
const std::array<UpdateModelEntry, kDeviceKindCount>& UpdateModels();

// Index of the first supported-interface row with these four values, or -1.
int FindInterfaceRow(uint16_t vid, uint16_t pid, ModelId model, InterfaceRole role);
// Index of the first device-kind row with these four values, or -1; the same
// index selects the device skin row.
int FindKindRow(uint16_t vid, uint16_t pid, ModelId model, InterfaceRole role);
// For a receiver row (model 6 or 9) with a partner, the partner's index;
// otherwise the row itself. Returns -1 for an index outside the table.
int ResolveCableRow(int row);
// Device-kind row of a supported-interface row, looking receiver rows up by
// their cable partner's identity; -1 when none.
int KindRowOfInterfaceRow(int row);

struct DevicePathIds {
  uint16_t vid = 0;
  uint16_t pid = 0;
  uint16_t mi = 0;
  uint16_t col = 0;
};

// Reads the hexadecimal numbers after "vid_", "pid_", "&mi_" and "&col"
// (markers found without regard to case); a missing marker gives 0.
DevicePathIds ParseDevicePath(std::string_view path);

using SupportedInterfaceTable = std::array<SupportedInterface, kSupportedInterfaceCount>;

// First stage of matching, from the path alone: true when some row has the
// path's vid, pid, mi and col and a row with those values in the run-time
// copy is free (not connected, empty path).
bool IsCandidatePath(const SupportedInterfaceTable& runtime, std::string_view path);

// Second stage, after the read-only probe: the first row matching vid, pid,
// col, mi, usage page and usage supplies model and role; the first free
// run-time element with the same six values is claimed (connected = 1,
// path recorded). Returns the claimed index, or -1 when no row matches or
// every matching row is taken.
int ClaimInterfaceRow(SupportedInterfaceTable& runtime, std::string_view path, uint16_t vid,
                      uint16_t pid, uint16_t usagePage, uint16_t usage);

// Why a path/probe did not match any row, for diagnostics ("" when it matches).
std::string DescribeMismatch(uint16_t vid, uint16_t pid, uint16_t mi, uint16_t col,
                             uint16_t usagePage, uint16_t usage);

}  // namespace ririr
