#include "device/device_tables.h"

#include <cctype>

namespace ririr {
namespace {

SupportedInterface Row(uint16_t vid, uint16_t pid, uint16_t mi, uint16_t col, ModelId model,
                       InterfaceRole role, uint16_t usagePage, uint16_t usage,
                       uint16_t hasPartner, uint16_t partnerIndex) {
  SupportedInterface row;
  row.vid = vid;
  row.pid = pid;
  row.mi = mi;
  row.col = col;
  row.model = model;
  row.role = role;
  row.usagePage = usagePage;
  row.usage = usage;
  row.hasPartner = hasPartner;
  row.partnerIndex = partnerIndex;
  return row;
}

constexpr std::string_view kOptionXml = "XML\\CustomControlXML\\DeviceOption.xml";
constexpr std::string_view kOptionGroup = "tab_header_device";
constexpr std::string_view kPowerSwitch = "device_power_switch";
constexpr std::string_view kLightName = "brimo_light";

bool SameIdentity(const SupportedInterface& row, uint16_t vid, uint16_t pid, uint16_t mi,
                  uint16_t col, uint16_t usagePage, uint16_t usage) {
  return row.vid == vid && row.pid == pid && row.mi == mi && row.col == col &&
         row.usagePage == usagePage && row.usage == usage;
}

bool IsFree(const SupportedInterface& row) { return row.connected == 0 && row.path.empty(); }

}  // namespace

bool IsKeyboardModel(ModelId model) { return model == kModelKeyboard || model == kModelKeyboardReceiver; }
bool IsMouseModel(ModelId model) { return model == kModelMouse || model == kModelMouseReceiver; }
bool IsReceiverModel(ModelId model) {
  return model == kModelMouseReceiver || model == kModelKeyboardReceiver;
}
ModelId CableModel(ModelId model) {
  if (model == kModelMouseReceiver) return kModelMouse;
  if (model == kModelKeyboardReceiver) return kModelKeyboard;
  return model;
}

const std::array<SupportedInterface, kSupportedInterfaceCount>& SupportedInterfaces() {
  static const std::array<SupportedInterface, kSupportedInterfaceCount> table = {
      Row(0x3A7E, 0x6E31, 1, 4, 1, 0x00, 0xFF1C, 0x92, 1, 2),
      Row(0x3A7E, 0x6E31, 1, 3, 1, 0xFF, 0x0C, 0x01, 1, 3),
      Row(0x3A7E, 0x6E02, 1, 4, 9, 0x00, 0xFF1C, 0x92, 1, 0),
      Row(0x3A7E, 0x6E02, 1, 3, 9, 0xFF, 0x0C, 0x01, 1, 1),
      Row(0x3A7E, 0x4B5A, 1, 4, 2, 0x00, 0xFF1C, 0x92, 1, 6),
      Row(0x3A7E, 0x4B5A, 1, 3, 2, 0xFF, 0x0C, 0x01, 1, 7),
      Row(0x3A7E, 0x4B5B, 1, 4, 6, 0x00, 0xFF1C, 0x92, 1, 4),
      Row(0x3A7E, 0x4B5B, 1, 3, 6, 0xFF, 0x0C, 0x01, 1, 5),
      Row(0x3A7E, 0x2C17, 1, 4, 3, 0x00, 0xFF1C, 0x92, 0, 0),
      Row(0x3A7E, 0x2C17, 1, 3, 3, 0xFF, 0x0C, 0x01, 0, 0),
      Row(0x0C76, 0x1630, 3, 0, 7, 0x00, 0x0C, 0x01, 0, 0),
  };
  return table;
}

const std::array<DeviceKindEntry, kDeviceKindCount>& DeviceKinds() {
  static const std::array<DeviceKindEntry, kDeviceKindCount> table = {{
      {kOptionXml, kOptionGroup, kPowerSwitch, "mouse", 1, 0x3A7E, 0x4B5A, 2, 0},
      {kOptionXml, kOptionGroup, kPowerSwitch, "keyboard", 0, 0x3A7E, 0x6E31, 1, 0},
      {kOptionXml, kOptionGroup, kPowerSwitch, "MousePad", 2, 0x3A7E, 0x2C17, 3, 0},
      {kOptionXml, kOptionGroup, kPowerSwitch, "HD", 3, 0x0C76, 0x1630, 7, 0},
  }};
  return table;
}

const std::array<DeviceSkinEntry, kDeviceKindCount>& DeviceSkins() {
  static const std::array<DeviceSkinEntry, kDeviceKindCount> table = {{
      {15, 11, 1, -1, "XML\\DeviceXml\\mousedevice.xml", kLightName},
      {170, 170, 0, -1, "XML\\DeviceXml\\keyboarddevice.xml", kLightName},
      {15, 0, 0, -1, "XML\\DeviceXml\\mousepaddevice.xml", kLightName},
      {13, 0, 0, -1, "XML\\DeviceXml\\hs6533device.xml", kLightName},
  }};
  return table;
}

const std::array<UpdateModelEntry, kDeviceKindCount>& UpdateModels() {
  static const std::array<UpdateModelEntry, kDeviceKindCount> table = {{
      {1, 1, 0, "BRIMO", "RQ7M21ZB", "MS", "MS", ""},
      {1, 1, 0, "BRIMO", "RQ7M24ZB", "KB", "KB", ""},
      {2, 1, 0, "BRIMO", "RQ7M30ZB_1", "T48", "T48", ""},
      {0, 1, 0, "BRIMO", "ALL", "T48_HX2_HX7", "AP", "1.0"},
  }};
  return table;
}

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

int ResolveCableRow(int row) {
  const auto& table = SupportedInterfaces();
  if (row < 0 || static_cast<size_t>(row) >= table.size()) return -1;
  const auto& entry = table[static_cast<size_t>(row)];
  if (IsReceiverModel(entry.model) && entry.hasPartner == 1) return entry.partnerIndex;
  return row;
}

int KindRowOfInterfaceRow(int row) {
  const int cable = ResolveCableRow(row);
  if (cable < 0) return -1;
  const auto& entry = SupportedInterfaces()[static_cast<size_t>(cable)];
  // Kind rows are keyed by the command role; an input row belongs to the same kind.
  return FindKindRow(entry.vid, entry.pid, CableModel(entry.model), kRoleCommand);
}

DevicePathIds ParseDevicePath(std::string_view path) {
  auto find = [path](std::string_view marker) -> uint16_t {
    if (path.size() < marker.size()) return 0;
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
      for (size_t k = i + marker.size(); k < path.size(); ++k) {
        const int c = std::tolower(static_cast<unsigned char>(path[k]));
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else break;
        value = (value << 4) | static_cast<uint32_t>(digit);
      }
      return static_cast<uint16_t>(value);
    }
    return 0;
  };
  return {find("vid_"), find("pid_"), find("&mi_"), find("&col")};
}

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
      element.connected = 1;
      element.path = std::string(path);
      return static_cast<int>(i);
    }
  }
  return -1;
}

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
