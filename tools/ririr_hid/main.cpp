// ririr-hid: diagnostics of the HID side of the program.
//
//   ririr-hid list                       every HID collection and the row it matches
//   ririr-hid info KIND                  the product's information block
//   ririr-hid read KIND OFFSET LENGTH    device memory (settings area)
//   ririr-hid watch KIND                 input notifications until interrupted
//   ririr-hid present                    exit 0 when a supported product is connected
//
// KIND is mouse, keyboard, pad or headset. The cable identity is used when
// present, else the receiver's. RIRIR_EMULATE selects emulated products and
// RIRIR_TRACE logs every report.
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_channel.h"
#include "device/device_tables.h"
#include "device/hid_device.h"
#include "backends/hid_backend_select.h"

namespace ririr {
namespace {

// Set by the SIGINT/SIGTERM handler that Watch installs; Watch's read loop polls it and returns 0
// once it is true.
std::atomic<bool> g_interrupted{false};

void OnSignal(int) { g_interrupted.store(true); }

// Prints the reason to stderr and hands back the exit code, so callers can write return Fail(n,
// ...). Codes used here: 1 enumeration, 2 arguments or backend, 3 product not found, 4 cannot
// open, 5 no answer behind the receiver, 6 command failed, 7 unplugged.
int Fail(int code, const std::string& reason) {
  std::fprintf(stderr, "ririr-hid: %s\n", reason.c_str());
  return code;
}

// Only the low 16 bits are printed, so the text never exceeds four digits plus the terminator;
// 0x12345 prints as "2345".
std::string Hex16(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value & 0xFFFFU);
  return text;
}

const char* ModelName(ModelId model) {
  switch (model) {
    case kModelKeyboard: return "keyboard, cable";
    case kModelKeyboardReceiver: return "keyboard, receiver";
    case kModelMouse: return "mouse, cable";
    case kModelMouseReceiver: return "mouse, receiver";
    case kModelMousePad: return "mouse pad";
    case kModelHeadset: return "headset";
    default: return "unknown";
  }
}

// One enumerated collection after the two-stage match.
struct ScannedPath {
  std::string path;
  DevicePathIds ids;
  // True only when the read-only open succeeded; attributes, usagePage and usage are meaningful
  // only then, and List prints dashes otherwise.
  bool probed = false;
  HidAttributes attributes;
  uint16_t usagePage = 0;
  uint16_t usage = 0;
  // Index into SupportedInterfaces() that this path claimed, or -1.
  int row = -1;
  std::string why;  // why no row, when row < 0
};

// Lists every collection and matches it against the supported-interface
// table the way discovery does: path first, then a read-only probe.
bool Scan(std::vector<ScannedPath>& out, SupportedInterfaceTable& runtime) {
  CHidDevice enumerator;
  if (!enumerator.Enumerate()) return false;
  while (const std::string* path = enumerator.NextPath()) {
    ScannedPath entry;
    entry.path = *path;
    entry.ids = ParseDevicePath(*path);
    // A first, open-free filter: only vendor and product are compared with any row, so collections
    // of other products are never opened.
    bool knownProduct = false;
    for (const auto& row : SupportedInterfaces()) {
      if (row.vid == entry.ids.vid && row.pid == entry.ids.pid) knownProduct = true;
    }
    if (!knownProduct) {
      entry.why = "not a supported product (not opened)";
    } else if (!IsCandidatePath(runtime, *path)) {
      // No usage is known yet, so zeros are passed and only the path's identifiers can be judged.
      entry.why = DescribeMismatch(entry.ids.vid, entry.ids.pid, entry.ids.mi, entry.ids.col, 0, 0);
      // With zeros passed above, a usage mismatch here cannot be a real one: the path already
      // agreed with a row, so the text is replaced by the claimed-row explanation.
      if (entry.why == "usage page/usage differ from the table") {
        entry.why = "row already claimed by another interface (a second identical product?)";
      }
    } else {
      CHidDevice probe;
      if (!probe.Open(*path, true, false, true, false)) {
        entry.why = "cannot open for the probe (permissions? see the udev rule)";
      } else {
        entry.probed = true;
        entry.attributes = probe.Attributes();
        entry.usagePage = probe.Caps().UsagePage;
        entry.usage = probe.Caps().Usage;
        // Claims the row in `runtime`, which lives across the whole loop, so a second identical
        // product finds its row taken. FindPath later reads the claimed rows' connected flag and
        // path from this same table.
        entry.row = ClaimInterfaceRow(runtime, *path, entry.attributes.VendorID,
                                      entry.attributes.ProductID, entry.usagePage, entry.usage);
        if (entry.row < 0) {
          entry.why = DescribeMismatch(entry.attributes.VendorID, entry.attributes.ProductID,
                                       entry.ids.mi, entry.ids.col, entry.usagePage, entry.usage);
        }
        // The probe handle is only for reading attributes and caps; the channel opens the path
        // again when a command needs it.
        probe.Close();
      }
    }
    out.push_back(std::move(entry));
  }
  return true;
}

int List() {
  std::vector<ScannedPath> scanned;
  // The table Scan claims rows in; the indexes it stores point into SupportedInterfaces(), which
  // is read below for model and role.
  SupportedInterfaceTable runtime = SupportedInterfaces();
  if (!Scan(scanned, runtime)) return Fail(1, "enumeration of HID interfaces failed");
  int matched = 0;
  for (const ScannedPath& entry : scanned) {
    std::string usage = entry.probed ? Hex16(entry.usagePage) + ":" + Hex16(entry.usage) : "----:----";
    std::string match;
    if (entry.row >= 0) {
      const auto& row = SupportedInterfaces()[static_cast<size_t>(entry.row)];
      match = "row " + std::to_string(entry.row) + " (" + ModelName(row.model) + ", " +
              (row.role == kRoleCommand ? "command" : "input") + ")";
      ++matched;
    } else {
      match = "no row: " + entry.why;
    }
    std::printf("%s:%s  mi %02x  col %02x  %s  %s  %s\n", Hex16(entry.ids.vid).c_str(),
                Hex16(entry.ids.pid).c_str(), entry.ids.mi, entry.ids.col, usage.c_str(),
                entry.path.c_str(), match.c_str());
  }
  // The exit code stays 0 even with no match; the hint below goes to stderr, so stdout keeps only
  // the listing.
  std::printf("%zu collections, %d matched supported-interface rows\n", scanned.size(), matched);
  if (matched == 0) {
    // Without the udev rule the nodes exist but this user cannot open them
    // (or, in a container, cannot see them at all).
    std::fprintf(stderr,
                 "ririr-hid: no supported product found. If one is plugged in, this user may not be allowed to "
                 "open its /dev/hidraw nodes: install the udev rule 70-ririr-ezudoror.rules (see the README, "
                 "\"Access to the devices\") and plug the product in again.\n");
  }
  return 0;
}

// Indexes into the supported-interface table for one product kind; -1 marks a kind that has no
// receiver.
struct KindRows {
  int cableCommand, cableInput, receiverCommand, receiverInput;
};

std::optional<KindRows> RowsOfKind(std::string_view kind) {
  if (kind == "mouse") return KindRows{4, 5, 6, 7};
  if (kind == "keyboard") return KindRows{0, 1, 2, 3};
  if (kind == "pad") return KindRows{8, 9, -1, -1};
  // The headset uses row 10 for both the command and the input path.
  if (kind == "headset") return KindRows{10, 10, -1, -1};
  return std::nullopt;
}

// The path of a product's command or input collection: the cable identity
// when it is present, else the receiver's. `viaReceiver` tells which.
std::optional<std::string> FindPath(const KindRows& rows, bool input, bool& viaReceiver) {
  std::vector<ScannedPath> scanned;
  SupportedInterfaceTable runtime = SupportedInterfaces();
  if (!Scan(scanned, runtime)) return std::nullopt;
  // For example mouse with input true gives cable row 5 and receiver row 7. The cable row is
  // indexed without a check because every kind RowsOfKind accepts has one that is not negative.
  const int cable = input ? rows.cableInput : rows.cableCommand;
  const int receiver = input ? rows.receiverInput : rows.receiverCommand;
  if (runtime[static_cast<size_t>(cable)].connected) {
    viaReceiver = false;
    return runtime[static_cast<size_t>(cable)].path;
  }
  // The receiver row is tested for -1 first, since pad and headset have none.
  if (receiver >= 0 && runtime[static_cast<size_t>(receiver)].connected) {
    viaReceiver = true;
    return runtime[static_cast<size_t>(receiver)].path;
  }
  return std::nullopt;
}

// Prints 16 bytes per line, each line prefixed by its offset. Example: 20 bytes from base 0x100
// give line "0100" with 16 bytes and line "0110" with 4.
void HexDump(const uint8_t* bytes, size_t length, unsigned baseOffset) {
  for (size_t line = 0; line < length; line += 16) {
    std::printf("%04zx ", baseOffset + line);
    for (size_t i = line; i < line + 16 && i < length; ++i) std::printf(" %02x", bytes[i]);
    std::printf("\n");
  }
}

// Opens the product's command channel (begin is the caller's). In receiver
// mode the device behind the receiver must pass the online check first.
int OpenCommandChannel(std::string_view kind, CDeviceChannel& channel) {
  // Returns 0 on success or a Fail code, which callers pass straight through as the exit code.
  // After success the caller must call CmdBegin before commands and CmdEnd after them, as Info and
  // Read do.
  const auto rows = RowsOfKind(kind);
  if (!rows) return Fail(2, "unknown product kind \"" + std::string(kind) + "\" (mouse, keyboard, pad, headset)");
  bool viaReceiver = false;
  const auto path = FindPath(*rows, false, viaReceiver);
  if (!path) return Fail(3, "no " + std::string(kind) + " found");
  // The side and the mode follow the same viaReceiver flag, so a path found through the receiver
  // is always driven in receiver mode.
  if (!channel.OpenInterface(viaReceiver ? ChannelSide::Receiver : ChannelSide::Wired, *path)) {
    return Fail(4, "cannot open " + *path);
  }
  channel.SetMode(viaReceiver ? kModeReceiver : kModeCable);
  std::fprintf(stderr, "ririr-hid: %s %s\n", viaReceiver ? "through the receiver:" : "by cable:", path->c_str());
  if (!channel.IsOnline()) return Fail(5, "the " + std::string(kind) + " behind the receiver does not answer");
  return 0;
}

// Every failing channel command exits with 6 and prints the numeric result together with its
// ResultName.
int CommandFailure(const char* command, int result) {
  return Fail(6, std::string(command) + " failed: result " + std::to_string(result) + " (" +
                     ResultName(result) + ")");
}

// The headset has no information block: what enumeration tells of it.
int HeadsetInfo() {
  std::vector<ScannedPath> scanned;
  SupportedInterfaceTable runtime = SupportedInterfaces();
  if (!Scan(scanned, runtime)) return Fail(1, "enumeration of HID interfaces failed");
  bool found = false;
  for (const ScannedPath& entry : scanned) {
    // Only collections of the headset's vendor and product are shown; the header is printed once,
    // at the first one, and includes the version only if that collection was probed.
    if (entry.ids.vid != kVendorHeadset || entry.ids.pid != kProductHeadset) continue;
    if (!found) {
      std::printf("headset: vendor %04x  product %04x", kVendorHeadset, kProductHeadset);
      if (entry.probed) std::printf("  version %04x", entry.attributes.VersionNumber);
      std::printf("\ncollections:\n");
      found = true;
    }
    const std::string usage = entry.probed ? Hex16(entry.usagePage) + ":" + Hex16(entry.usage) : "----:----";
    std::printf("  mi %02x  col %02x  %s  %s%s\n", entry.ids.mi, entry.ids.col, usage.c_str(), entry.path.c_str(),
                entry.row >= 0 ? "  (the program's)" : "");
  }
  if (!found) return Fail(3, "no headset found");
  std::printf("no information block: the headset is configured through its audio controls and light reports\n");
  return 0;
}

int Info(std::string_view kind) {
  if (kind == "headset") return HeadsetInfo();
  CDeviceChannel channel;
  if (const int rc = OpenCommandChannel(kind, channel)) return rc;
  const HidAttributes& attributes = channel.InUse().Attributes();
  std::printf("vendor %04x  product %04x  version %04x\n", attributes.VendorID, attributes.ProductID,
              attributes.VersionNumber);
  // The commands run in the order begin, read information, end; any failure returns at once with
  // code 6.
  int result = channel.CmdBegin();
  if (result != kResultSuccess) return CommandFailure("begin", result);
  uint8_t info[kDeviceInfoSize] = {};
  result = channel.CmdReadInfo(info);
  if (result != kResultSuccess) return CommandFailure("read information", result);
  result = channel.CmdEnd();
  if (result != kResultSuccess) return CommandFailure("end", result);

  std::printf("information block (%zu bytes):\n", sizeof info);
  HexDump(info, sizeof info, 0);
  // Little-endian: the byte at `at` is the low half. Bytes 0x34, 0x12 give 0x1234.
  auto le16 = [&info](size_t at) { return unsigned{info[at]} | (unsigned{info[at + 1]} << 8); };
  // The capacity is stored in 128-byte units, so 4 units print as 512 bytes.
  std::printf("key slots %u, macro capacity %u bytes\n", info[kInfoKeySlots], info[kInfoMacroUnits] * 128U);
  if (kind == "mouse") {
    std::printf("sensor %04x, DPI step %u, largest slider unit %u, smallest DPI %u\n",
                le16(kInfoSensorCode), info[kInfoDpiStep], le16(kInfoMaxUnit), le16(kInfoMinDpi));
  }
  return 0;
}

// strtoul with base 0 accepts decimal, 0x-prefixed hex and 0-prefixed octal: "0x10" gives 16,
// "010" gives 8. Empty text, or any character left over after the number, yields nullopt.
std::optional<unsigned long> ParseNumber(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 0);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return value;
}

int Read(std::string_view kind, const char* offsetText, const char* lengthText) {
  const auto offset = ParseNumber(offsetText);
  const auto length = ParseNumber(lengthText);
  // Each value is bounded before the sum is formed, so the addition cannot wrap. OFFSET 0xFFF0
  // with LENGTH 0x10 ends exactly at 0x10000 and passes; LENGTH 0x11 fails, as does LENGTH 0.
  if (!offset || !length || *offset > 0xFFFF || *length == 0 || *length > 0x10000 ||
      *offset + *length > 0x10000) {
    return Fail(2, "OFFSET and LENGTH must be numbers with OFFSET + LENGTH <= 0x10000");
  }
  CDeviceChannel channel;
  if (const int rc = OpenCommandChannel(kind, channel)) return rc;
  std::vector<uint8_t> memory(*length);
  int result = channel.CmdBegin();
  if (result != kResultSuccess) return CommandFailure("begin", result);
  // The check above keeps OFFSET within 16 bits, so the cast keeps its value.
  result = channel.CmdReadMemory(static_cast<uint16_t>(*offset), memory.data(), memory.size());
  if (result != kResultSuccess) return CommandFailure("read memory", result);
  result = channel.CmdEnd();
  if (result != kResultSuccess) return CommandFailure("end", result);
  HexDump(memory.data(), memory.size(), static_cast<unsigned>(*offset));
  return 0;
}

const char* Meaning(uint16_t code) {
  // 0x0401 to 0x0403 must match exactly. The two prefix tests below accept any low byte, so 0x1003
  // means "profile changed" and 0x1105 means "profile and DPI stage changed".
  if (code == 0x0401) return "re-read the device";
  if (code == 0x0402) return "re-read the device (keyboard lighting)";
  if (code == 0x0403) return "reactive lighting burst";
  if ((code & 0xFF00) == 0x1000) return "profile changed";
  if ((code & 0xFF00) == 0x1100) return "profile and DPI stage changed";
  return "ignored";
}

int Watch(std::string_view kind) {
  const auto rows = RowsOfKind(kind);
  if (!rows) return Fail(2, "unknown product kind \"" + std::string(kind) + "\" (mouse, keyboard, pad, headset)");
  bool viaReceiver = false;
  // Watch uses the input collection, not the command one, and opens it directly without a channel
  // or the online check.
  const auto path = FindPath(*rows, true, viaReceiver);
  if (!path) return Fail(3, "no " + std::string(kind) + " found");
  CHidDevice input;
  if (!input.Open(*path, true, true, true, false)) return Fail(4, "cannot open " + *path);
  std::fprintf(stderr, "ririr-hid: watching %s (Ctrl+C ends)\n", path->c_str());
  // The handlers are installed only after the device is open, so an interrupt during the scan
  // still ends the process in the default way.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // The buffer takes the device's input report length, or 64 bytes when the caps report 0.
  std::vector<uint8_t> report(input.Caps().InputReportByteLength > 0 ? input.Caps().InputReportByteLength : 64);
  while (!g_interrupted.load()) {
    size_t n = 0;
    // Any result other than 1 leads to a check that the path still exists. The read's timeout
    // argument of 200 keeps the loop coming back to test g_interrupted.
    if (input.Read(report.data(), report.size(), &n, 200) != 1) {
      if (!input.PathExists(*path)) return Fail(7, "the " + std::string(kind) + " was unplugged");
      continue;
    }
    // Reports that cannot be unpacked are skipped without output; of the ones that can, only the
    // first usage is shown.
    if (!input.UnpackInputReport(report.data(), n)) continue;
    const uint16_t code = input.FirstInputUsage();
    std::printf("0x%04x  %s\n", code, Meaning(code));
    // Flushed on each line so that a pipe or script sees each notification as it arrives.
    std::fflush(stdout);
  }
  return 0;
}

// Silent check for scripts: 0 when any collection claimed a row, 1 otherwise, and also 1 when
// enumeration fails.
int Present() {
  std::vector<ScannedPath> scanned;
  SupportedInterfaceTable runtime = SupportedInterfaces();
  if (!Scan(scanned, runtime)) return 1;
  for (const auto& entry : scanned) {
    if (entry.row >= 0) return 0;
  }
  return 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: ririr-hid list\n"
               "       ririr-hid info KIND\n"
               "       ririr-hid read KIND OFFSET LENGTH\n"
               "       ririr-hid watch KIND\n"
               "       ririr-hid present\n"
               "KIND: mouse, keyboard, pad, headset. RIRIR_EMULATE=mouse,keyboard,pad,headset emulates products.\n");
  return 2;
}

int Main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string error;
  // The backend, real or emulated per the environment, must be installed before any command scans
  // or opens a device.
  if (!InstallHidBackendFromEnvironment(&error)) return Fail(2, error);
  const std::string_view command = argv[1];
  // The argument count must match each command exactly; anything else prints the usage text and
  // exits with 2.
  if (command == "list" && argc == 2) return List();
  if (command == "present" && argc == 2) return Present();
  if (command == "info" && argc == 3) return Info(argv[2]);
  if (command == "read" && argc == 5) return Read(argv[2], argv[3], argv[4]);
  if (command == "watch" && argc == 3) return Watch(argv[2]);
  return Usage();
}

}  // namespace
}  // namespace ririr

int main(int argc, char** argv) { return ririr::Main(argc, argv); }
