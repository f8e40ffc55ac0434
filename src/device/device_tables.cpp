/*
 * Builds the four constant device tables as function-local statics on first use and answers
 * lookups over them. Supported-interface rows pair each cable product with its receiver through
 * partnerIndex. ResolveCableRow follows that link to the cable row, and KindRowOfInterfaceRow then
 * maps it to a device-kind row. Matching an attached HID interface takes two steps on a
 * caller-owned run-time copy of the interface table. IsCandidatePath screens a path by the ids
 * ParseDevicePath reads from it. Once usage page and usage are known, ClaimInterfaceRow marks the
 * first free matching element connected and stores its path.
 */
#include "device/device_tables.h"

#include <cctype>

namespace ririr {
namespace {

// Positions of the supported-interface rows; partner links name them.
enum InterfaceRow : uint16_t {
  // The enumerators must follow the row order of SupportedInterfaces, because partnerIndex stores
  // them as plain indexes. For example, kRowKeyboardReceiverCommand is 2, the third row.
  kRowKeyboardCommand,
  kRowKeyboardInput,
  kRowKeyboardReceiverCommand,
  kRowKeyboardReceiverInput,
  kRowMouseCommand,
  kRowMouseInput,
  kRowMouseReceiverCommand,
  kRowMouseReceiverInput,
  kRowMousePadCommand,
  kRowMousePadInput,
  kRowHeadset,
  kRowCount,
};
// Fails the build if the enum and the table size drift apart.
static_assert(kRowCount == kSupportedInterfaceCount);

// hasPartner of a row linked to the same interface of the product's other
// identity (cable <-> receiver).
constexpr uint16_t kPartnered = 1;

constexpr std::string_view kOptionXml = "XML\\CustomControlXML\\DeviceOption.xml";
constexpr std::string_view kOptionGroup = "tab_header_device";
constexpr std::string_view kPowerSwitch = "device_power_switch";
constexpr std::string_view kLightName = "brimo_light";
constexpr const char* kUpdateVendor = "BRIMO";

// Compares only the six identity fields; model, role, connected and path play no part.
bool SameIdentity(const SupportedInterface& row, uint16_t vid, uint16_t pid, uint16_t mi,
                  uint16_t col, uint16_t usagePage, uint16_t usage) {
  return row.vid == vid && row.pid == pid && row.mi == mi && row.col == col &&
         row.usagePage == usagePage && row.usage == usage;
}

// Both conditions are needed: an element whose connected flag was cleared but whose path is still
// set stays taken.
bool IsFree(const SupportedInterface& row) { return row.connected == 0 && row.path.empty(); }

}  // namespace

bool IsKeyboardModel(ModelId model) { return model == kModelKeyboard || model == kModelKeyboardReceiver; }
bool IsMouseModel(ModelId model) { return model == kModelMouse || model == kModelMouseReceiver; }
// Only the two receiver codes, 6 and 9, count; the headset and mouse pad are not receivers.
bool IsReceiverModel(ModelId model) {
  return model == kModelMouseReceiver || model == kModelKeyboardReceiver;
}
ModelId CableModel(ModelId model) {
  if (model == kModelMouseReceiver) return kModelMouse;
  if (model == kModelKeyboardReceiver) return kModelKeyboard;
  return model;
}

// Built once on the first call and shared by every later call. The partner links are symmetric:
// row 0 names row 2 and row 2 names row 0, and likewise rows 1/3, 4/6 and 5/7. The mouse pad and
// headset rows, 8 to 10, have no partner.
const std::array<SupportedInterface, kSupportedInterfaceCount>& SupportedInterfaces() {
  // Rows without a partner leave hasPartner and partnerIndex at 0.
  static const std::array<SupportedInterface, kSupportedInterfaceCount> table = {{
      {.vid = kVendorMaker,
       .pid = kProductKeyboard,
       .mi = kInterfaceMaker,
       .col = kCollectionCommand,
       .model = kModelKeyboard,
       .role = kRoleCommand,
       .usagePage = kUsagePageVendor,
       .usage = kUsageVendorCommand,
       .hasPartner = kPartnered,
       .partnerIndex = kRowKeyboardReceiverCommand},
      {.vid = kVendorMaker,
       .pid = kProductKeyboard,
       .mi = kInterfaceMaker,
       .col = kCollectionConsumer,
       .model = kModelKeyboard,
       .role = kRoleInput,
       .usagePage = kUsagePageConsumer,
       .usage = kUsageConsumerControl,
       .hasPartner = kPartnered,
       .partnerIndex = kRowKeyboardReceiverInput},
      {.vid = kVendorMaker,
       .pid = kProductKeyboardReceiver,
       .mi = kInterfaceMaker,
       .col = kCollectionCommand,
       .model = kModelKeyboardReceiver,
       .role = kRoleCommand,
       .usagePage = kUsagePageVendor,
       .usage = kUsageVendorCommand,
       .hasPartner = kPartnered,
       .partnerIndex = kRowKeyboardCommand},
      {.vid = kVendorMaker,
       .pid = kProductKeyboardReceiver,
       .mi = kInterfaceMaker,
       .col = kCollectionConsumer,
       .model = kModelKeyboardReceiver,
       .role = kRoleInput,
       .usagePage = kUsagePageConsumer,
       .usage = kUsageConsumerControl,
       .hasPartner = kPartnered,
       .partnerIndex = kRowKeyboardInput},
      {.vid = kVendorMaker,
       .pid = kProductMouse,
       .mi = kInterfaceMaker,
       .col = kCollectionCommand,
       .model = kModelMouse,
       .role = kRoleCommand,
       .usagePage = kUsagePageVendor,
       .usage = kUsageVendorCommand,
       .hasPartner = kPartnered,
       .partnerIndex = kRowMouseReceiverCommand},
      {.vid = kVendorMaker,
       .pid = kProductMouse,
       .mi = kInterfaceMaker,
       .col = kCollectionConsumer,
       .model = kModelMouse,
       .role = kRoleInput,
       .usagePage = kUsagePageConsumer,
       .usage = kUsageConsumerControl,
       .hasPartner = kPartnered,
       .partnerIndex = kRowMouseReceiverInput},
      {.vid = kVendorMaker,
       .pid = kProductMouseReceiver,
       .mi = kInterfaceMaker,
       .col = kCollectionCommand,
       .model = kModelMouseReceiver,
       .role = kRoleCommand,
       .usagePage = kUsagePageVendor,
       .usage = kUsageVendorCommand,
       .hasPartner = kPartnered,
       .partnerIndex = kRowMouseCommand},
      {.vid = kVendorMaker,
       .pid = kProductMouseReceiver,
       .mi = kInterfaceMaker,
       .col = kCollectionConsumer,
       .model = kModelMouseReceiver,
       .role = kRoleInput,
       .usagePage = kUsagePageConsumer,
       .usage = kUsageConsumerControl,
       .hasPartner = kPartnered,
       .partnerIndex = kRowMouseInput},
      {.vid = kVendorMaker,
       .pid = kProductMousePad,
       .mi = kInterfaceMaker,
       .col = kCollectionCommand,
       .model = kModelMousePad,
       .role = kRoleCommand,
       .usagePage = kUsagePageVendor,
       .usage = kUsageVendorCommand},
      {.vid = kVendorMaker,
       .pid = kProductMousePad,
       .mi = kInterfaceMaker,
       .col = kCollectionConsumer,
       .model = kModelMousePad,
       .role = kRoleInput,
       .usagePage = kUsagePageConsumer,
       .usage = kUsageConsumerControl},
      {.vid = kVendorHeadset,
       .pid = kProductHeadset,
       .mi = kInterfaceHeadset,
       .col = kCollectionSingle,
       .model = kModelHeadset,
       .role = kRoleCommand,
       .usagePage = kUsagePageConsumer,
       .usage = kUsageConsumerControl},
  }};
  // connected and path are never set in this constant table. The run-time state lives in the
  // SupportedInterfaceTable passed to IsCandidatePath and ClaimInterfaceRow.
  return table;
}

// The rows appear in the order mouse, keyboard, MousePad, HD, and kindIndex does not equal the row
// position (the mouse is row 0 with kindIndex 1). Only cable models with the command role appear,
// so lookups by a receiver model or by the input role find nothing here.
const std::array<DeviceKindEntry, kDeviceKindCount>& DeviceKinds() {
  static const std::array<DeviceKindEntry, kDeviceKindCount> table = {{
      {.optionXml = kOptionXml,
       .optionGroup = kOptionGroup,
       .powerSwitchName = kPowerSwitch,
       .kindName = "mouse",
       .kindIndex = 1,
       .vid = kVendorMaker,
       .pid = kProductMouse,
       .model = kModelMouse,
       .role = kRoleCommand},
      {.optionXml = kOptionXml,
       .optionGroup = kOptionGroup,
       .powerSwitchName = kPowerSwitch,
       .kindName = "keyboard",
       .kindIndex = 0,
       .vid = kVendorMaker,
       .pid = kProductKeyboard,
       .model = kModelKeyboard,
       .role = kRoleCommand},
      {.optionXml = kOptionXml,
       .optionGroup = kOptionGroup,
       .powerSwitchName = kPowerSwitch,
       .kindName = "MousePad",
       .kindIndex = 2,
       .vid = kVendorMaker,
       .pid = kProductMousePad,
       .model = kModelMousePad,
       .role = kRoleCommand},
      {.optionXml = kOptionXml,
       .optionGroup = kOptionGroup,
       .powerSwitchName = kPowerSwitch,
       .kindName = "HD",
       .kindIndex = 3,
       .vid = kVendorHeadset,
       .pid = kProductHeadset,
       .model = kModelHeadset,
       .role = kRoleCommand},
  }};
  return table;
}

// Row i belongs to DeviceKinds row i, so this table must keep the same order. Row 0 is the mouse
// skin and row 1 the keyboard skin.
const std::array<DeviceSkinEntry, kDeviceKindCount>& DeviceSkins() {
  static const std::array<DeviceSkinEntry, kDeviceKindCount> table = {{
      {.ledCount = 15,
       .keyCount = 11,
       .hasPowerStatus = 1,
       .extra = -1,
       .deviceXml = "XML\\DeviceXml\\mousedevice.xml",
       .lightName = kLightName},
      {.ledCount = 170,
       .keyCount = 170,
       .hasPowerStatus = 0,
       .extra = -1,
       .deviceXml = "XML\\DeviceXml\\keyboarddevice.xml",
       .lightName = kLightName},
      {.ledCount = 15,
       .keyCount = 0,
       .hasPowerStatus = 0,
       .extra = -1,
       .deviceXml = "XML\\DeviceXml\\mousepaddevice.xml",
       .lightName = kLightName},
      {.ledCount = 13,
       .keyCount = 0,
       .hasPowerStatus = 0,
       .extra = -1,
       .deviceXml = "XML\\DeviceXml\\hs6533device.xml",
       .lightName = kLightName},
  }};
  return table;
}

// version is not listed, so every row keeps its default of 0. The string fields are copied into
// std::string when the table is first built.
const std::array<UpdateModelEntry, kDeviceKindCount>& UpdateModels() {
  static const std::array<UpdateModelEntry, kDeviceKindCount> table = {{
      {.first = 1,
       .second = 1,
       .vendor = kUpdateVendor,
       .model = "RQ7M21ZB",
       .kind = "MS",
       .kind2 = "MS",
       .versionText = ""},
      {.first = 1,
       .second = 1,
       .vendor = kUpdateVendor,
       .model = "RQ7M24ZB",
       .kind = "KB",
       .kind2 = "KB",
       .versionText = ""},
      {.first = 2,
       .second = 1,
       .vendor = kUpdateVendor,
       .model = "RQ7M30ZB_1",
       .kind = "T48",
       .kind2 = "T48",
       .versionText = ""},
      {.first = 0,
       .second = 1,
       .vendor = kUpdateVendor,
       .model = "ALL",
       .kind = "T48_HX2_HX7",
       .kind2 = "AP",
       .versionText = "1.0"},
  }};
  return table;
}

// Linear scan that returns the first match. Input rows are found by passing kRoleInput as the
// role.
int FindInterfaceRow(uint16_t vid, uint16_t pid, ModelId model, InterfaceRole role) {
  const auto& table = SupportedInterfaces();
  for (size_t i = 0; i < table.size(); ++i) {
    const auto& row = table[i];
    if (row.vid == vid && row.pid == pid && row.model == model && row.role == role) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Because DeviceKinds holds only command rows of cable models, this returns -1 for kRoleInput and
// for model 6 or 9.
int FindKindRow(uint16_t vid, uint16_t pid, ModelId model, InterfaceRole role) {
  const auto& table = DeviceKinds();
  for (size_t i = 0; i < table.size(); ++i) {
    const auto& row = table[i];
    if (row.vid == vid && row.pid == pid && row.model == model && row.role == role) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Example: row 6 (mouse receiver, command) has partnerIndex 4 and resolves to 4. Row 0 is not a
// receiver and stays 0. Row 11 or -1 gives -1.
int ResolveCableRow(int row) {
  const auto& table = SupportedInterfaces();
  if (row < 0 || static_cast<size_t>(row) >= table.size()) return -1;
  const auto& entry = table[static_cast<size_t>(row)];
  if (IsReceiverModel(entry.model) && entry.hasPartner == 1) return entry.partnerIndex;
  return row;
}

// Example: row 7 (mouse receiver, input) resolves to row 5 (mouse input). The lookup then uses the
// mouse vid and pid, model 2 and the command role, which gives kind row 0. The headset row, 10,
// gives kind row 3.
int KindRowOfInterfaceRow(int row) {
  const int cable = ResolveCableRow(row);
  if (cable < 0) return -1;
  const auto& entry = SupportedInterfaces()[static_cast<size_t>(cable)];
  // Kind rows are keyed by the command role; an input row belongs to the same kind.
  return FindKindRow(entry.vid, entry.pid, CableModel(entry.model), kRoleCommand);
}

// Each id is found independently, so the order of the markers in the path does not matter.
DevicePathIds ParseDevicePath(std::string_view path) {
  auto find = [path](std::string_view marker) -> uint16_t {
    // Only the path is lowered before comparing, so the markers must be written in lowercase; all
    // four passed below are.
    if (path.size() < marker.size()) return 0;
    // The first occurrence of a marker wins. A marker followed by no hex digit gives 0, the same
    // as a missing marker.
    for (size_t i = 0; i + marker.size() <= path.size(); ++i) {
      bool same = true;
      for (size_t k = 0; k < marker.size(); ++k) {
        if (std::tolower(static_cast<unsigned char>(path[i + k])) != marker[k]) {
          same = false;
          break;
        }
      }
      if (!same) continue;
      uint32_t value = 0;
      // Reads hex digits until the first non-hex character or the end. Example:
      // "HID\VID_3A7E&PID_4B5A&MI_01&Col04#..." yields vid 0x3A7E, pid 0x4B5A, mi 1 and col 4.
      for (size_t k = i + marker.size(); k < path.size(); ++k) {
        const int c = std::tolower(static_cast<unsigned char>(path[k]));
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else break;
        value = (value << 4) | static_cast<uint32_t>(digit);
      }
      // Only the low 16 bits survive. For example, "vid_12345" gives 0x2345, and digits beyond
      // eight are shifted out of the 32-bit value.
      return static_cast<uint16_t>(value);
    }
    return 0;
  };
  return {find("vid_"), find("pid_"), find("&mi_"), find("&col")};
}

// Identity and free state are checked on the same run-time element. A path without "&col" parses
// as col 0, which matches the headset's single collection.
bool IsCandidatePath(const SupportedInterfaceTable& runtime, std::string_view path) {
  const DevicePathIds ids = ParseDevicePath(path);
  for (const auto& row : runtime) {
    if (row.vid == ids.vid && row.pid == ids.pid && row.mi == ids.mi && row.col == ids.col &&
        IsFree(row)) {
      return true;
    }
  }
  return false;
}

// vid and pid come from the caller's probe, not from the path; only mi and col are taken from the
// path. The constant table fixes the model and role that the run-time element must also carry.
// Claiming the same identity again after its only element is taken returns -1.
int ClaimInterfaceRow(SupportedInterfaceTable& runtime, std::string_view path, uint16_t vid,
                      uint16_t pid, uint16_t usagePage, uint16_t usage) {
  const DevicePathIds ids = ParseDevicePath(path);
  const auto& table = SupportedInterfaces();
  const SupportedInterface* match = nullptr;
  for (const auto& row : table) {
    if (SameIdentity(row, vid, pid, ids.mi, ids.col, usagePage, usage)) {
      match = &row;
      break;
    }
  }
  if (match == nullptr) return -1;
  for (size_t i = 0; i < runtime.size(); ++i) {
    auto& element = runtime[i];
    if (SameIdentity(element, vid, pid, ids.mi, ids.col, usagePage, usage) &&
        element.model == match->model && element.role == match->role && IsFree(element)) {
      // Once this is set, IsCandidatePath rejects the same path until both connected and path are
      // cleared.
      element.connected = 1;
      element.path = std::string(path);
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Walks the rows narrowing from product to interface to usage and returns an empty string as soon
// as one row matches all six values. Example: keyboard vid and pid with mi 1, col 3 and the vendor
// usage page gives the third message, because col 3 carries the consumer page.
std::string DescribeMismatch(uint16_t vid, uint16_t pid, uint16_t mi, uint16_t col,
                             uint16_t usagePage, uint16_t usage) {
  const auto& table = SupportedInterfaces();
  bool knownProduct = false;
  bool knownInterface = false;
  for (const auto& row : table) {
    if (row.vid != vid || row.pid != pid) continue;
    knownProduct = true;
    if (row.mi != mi || row.col != col) continue;
    knownInterface = true;
    if (row.usagePage == usagePage && row.usage == usage) return {};
  }
  if (!knownProduct) return "not a supported product";
  if (!knownInterface) return "interface/collection not used";
  return "usage page/usage differ from the table";
}

}  // namespace ririr
