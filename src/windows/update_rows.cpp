/*
 * Turns what the update check reports into what the settings window's update page shows, and
 * decides which rows to ask about. Row statuses and page states map to language keys through
 * switches. DecidePageState folds all row statuses into one page state. BuildUpdateRows copies the
 * model table, fills in versions from the connected products and the program, and keeps only rows
 * with a version. The version helpers format firmware as "V" plus hexadecimal, and read the
 * program's dotted text as one decimal number. IsWebAddress screens a row's download address
 * before it is opened. All functions are free and keep no state.
 */
#include "windows/update_rows.h"

#include <cctype>
#include <cstdio>
#include <limits>

namespace ririr {

// A value outside the listed enumerators falls through to the checking key, just as kChecking
// does.
const char* UpdateStatusKey(UpdateRowStatus status) {
  switch (status) {
    case UpdateRowStatus::kNewer: return "NeedUpdateText";
    case UpdateRowStatus::kSame: return "UpdateOkText";
    case UpdateRowStatus::kNoServer: return "update_status_no_server";
    case UpdateRowStatus::kNoInformation: return "update_status_no_information";
    case UpdateRowStatus::kNotConfigured: return "update_status_not_configured";
    case UpdateRowStatus::kChecking:
    default: return "update_status_checking";
  }
}

bool IsAnswered(UpdateRowStatus status) {
  return status == UpdateRowStatus::kNewer || status == UpdateRowStatus::kSame;
}

const char* UpdatePageStateKey(UpdatePageState state) {
  switch (state) {
    case UpdatePageState::kUpdateAvailable: return "HaveUpdateInfoText";
    case UpdatePageState::kNoInformation: return "NoUpdateInfoText";
    case UpdatePageState::kUpToDate: return "UpdateIsLastText";
    case UpdatePageState::kChecking:
    default: return "GetUpdateInfoText";
  }
}

// The first kNewer row returns at once, even when unreachable rows came before it. kNoServer,
// kNoInformation, kNotConfigured and kChecking never set answered. So [kNoServer, kSame] gives
// kUpToDate, while [kNoServer] alone gives kNoInformation.
UpdatePageState DecidePageState(const std::vector<UpdateRowInfo>& rows) {
  bool answered = false;
  for (const UpdateRowInfo& row : rows) {
    if (row.status == UpdateRowStatus::kNewer) return UpdatePageState::kUpdateAvailable;
    answered = answered || IsAnswered(row.status);
  }
  return answered ? UpdatePageState::kUpToDate : UpdatePageState::kNoInformation;
}

std::string FormatFirmwareVersion(uint16_t version) {
  // Eight bytes hold "V", at most four hex digits and the terminator, because a 16-bit value never
  // needs more than four digits: 0x0105 gives "V0105" and 0xFFFF gives "VFFFF" in lower case.
  char text[8];
  std::snprintf(text, sizeof text, "V%04x", static_cast<unsigned>(version));
  return text;
}

std::string InstalledVersionText(const UpdateModelEntry& row) {
  // A zero first marks the program's row, which shows its own text rather than a formatted number.
  if (row.first == 0) return row.versionText;
  return FormatFirmwareVersion(static_cast<uint16_t>(row.version));
}

int32_t ApplicationVersionNumber(std::string_view text) {
  int64_t number = 0;
  bool digits = false;
  for (const char c : text) {
    // Dots are skipped wherever they stand, so "..1" reads as 1, and "." alone gives 0 because
    // digits stays false.
    if (c == '.') continue;
    if (c < '0' || c > '9') return 0;
    digits = true;
    number = number * 10 + (c - '0');
    if (number > std::numeric_limits<int32_t>::max()) return 0;
  }
  return digits ? static_cast<int32_t>(number) : 0;
}

std::string UpdateRowNameKey(std::string_view kind2) {
  if (kind2 == "MS") return "ms_device_name_text";
  if (kind2 == "KB") return "kb_device_name_text";
  if (kind2 == "T48") return "hard_mp_device_name_text";
  if (kind2 == "AP") return "update_app_name_text";
  return {};
}

std::vector<UpdateModelEntry> BuildUpdateRows(const std::array<UpdateModelEntry, kDeviceKindCount>& table,
                                              const std::vector<KindFirmware>& connected,
                                              int32_t applicationVersion) {
  std::array<UpdateModelEntry, kDeviceKindCount> rows = table;
  std::array<bool, kDeviceKindCount> taken{};
  // The last table row belongs to the program, so a product may only land in rows 0 to size-2.
  const int programRow = static_cast<int>(rows.size()) - 1;
  // Clearing every version first means a row with no connected product stays 0 and is dropped
  // below, whatever version the table held.
  for (UpdateModelEntry& row : rows) row.version = 0;
  for (const KindFirmware& product : connected) {
    if (product.kindRow < 0 || product.kindRow >= programRow) continue;
    const auto index = static_cast<size_t>(product.kindRow);
    // The first product of a kind stands for the kind; a second one of the
    // same kind has no row of its own in the table.
    if (taken[index]) continue;
    taken[index] = true;
    rows[index].version = product.version;
  }
  // The program row is always overwritten, so an applicationVersion of 0 (for example from
  // unreadable version text) drops it.
  rows.back().version = applicationVersion;
  std::vector<UpdateModelEntry> kept;
  for (const UpdateModelEntry& row : rows) {
    if (row.version != 0) kept.push_back(row);
  }
  return kept;
}

bool IsWebAddress(std::string_view url) {
  constexpr size_t kLongest = 2048;
  if (url.size() > kLongest) return false;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    // Space, control bytes, DEL and backslash are refused anywhere in the address; bytes of 0x80
    // and above pass.
    if (byte <= 0x20 || byte == 0x7F || c == '\\') return false;
  }
  const auto startsWith = [url](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    return true;
  };
  size_t hostStart = 0;
  if (startsWith("https://")) {
    hostStart = 8;
  } else if (startsWith("http://")) {
    hostStart = 7;
  } else {
    return false;
  }
  const size_t hostEnd = url.find_first_of("/?#", hostStart);
  const std::string_view authority = url.substr(hostStart, hostEnd == std::string_view::npos ? url.npos : hostEnd - hostStart);
  // The host is what follows any user part and precedes any port.
  const size_t at = authority.rfind('@');
  const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  return !host.empty() && host.front() != ':';
}

}  // namespace ririr
