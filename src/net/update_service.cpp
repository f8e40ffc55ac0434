/*
 * Builds the service's requests for each model row, parses the JSON replies into UpdateInfo
 * records, and maps statuses and states to their display ids. UpdateServiceUrl normalises the
 * configured address. For each row, CheckUpdateRow builds the body with UpdateRequestBody, posts
 * it through CHttpClient, and passes the reply to ParseUpdateReply. The reply falls back to
 * PlaceholderUpdateInfo whenever it is unusable. OverallStateAfterCheck reduces the answers to the
 * page state. The check date is kept as JSON in a file in the given folder through the Read and
 * Write functions at the end.
 */
#include "net/update_service.h"

#include <time.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

#include "net/http_client.h"
#include "platform/debug_log.h"
#include "platform/folders.h"
#include "platform/json_text.h"
#include "profile/json_access.h"
#include "profile/json_file.h"

namespace ririr {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kGrey = 0xFF666666;
constexpr uint32_t kBlue = 0xFF0099FF;
constexpr uint32_t kDarkBlue = 0xFF0078C8;

// Entry k is the look of the UpdateStatus with value k. The order must follow the enum, because
// LookOfUpdateStatus indexes by the value directly. Statuses 1, 2 and 8 are the only ones with an
// enabled box.
constexpr std::array<UpdateStatusLook, 9> kStatusLooks = {{
    {"LessUpdateText", false, kWhite, kGrey, false, false},
    {"NeedUpdateText", true, kBlue, kDarkBlue, false, false},
    {"NeedUpdateText", true, kBlue, kDarkBlue, false, false},
    {"DownloadWaitText", false, kBlue, kDarkBlue, false, false},
    {"DownloadIngText", false, kBlue, kDarkBlue, true, false},
    {"DownloadOkText", false, kBlue, kDarkBlue, false, true},
    {"UpdateIngText", false, kBlue, kDarkBlue, true, false},
    {"UpdateOkText", false, kWhite, kGrey, false, false},
    {"UpdateFailText", true, kBlue, kDarkBlue, false, false},
}};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Bytes up to and including 0x20 (space) and 0x7F count, so a tab or newline anywhere rejects the
// text.
bool HasSpaceOrControl(std::string_view text) {
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return true;
  }
  return false;
}

// 99 lies above any base, so it makes the digit loop in LeadingNumber stop at a non-digit.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// The number a version text starts with, read as the C library's strtol
// reads it (leading white space, a sign, "0x" before hexadecimal digits);
// nothing without digits or beyond 64 bits.
std::optional<int64_t> LeadingNumber(std::string_view text, int base) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // "0x" is skipped only when a hexadecimal digit follows. For "0xg", the leading "0" is then read
  // as the number 0.
  if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      DigitValue(text[i + 2]) < 16) {
    i += 2;
  }
  const size_t first = i;
  uint64_t value = 0;
  constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  while (i < text.size() && DigitValue(text[i]) < base) {
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(DigitValue(text[i]));
    // The check runs after each digit, so a value that grows past INT64_MAX fails at once. The
    // multiplication cannot wrap first, because a value still within INT64_MAX times 16 plus 15
    // fits in uint64.
    if (value > kLimit) return std::nullopt;
    ++i;
  }
  // No digits were consumed (for example "V12" or ""), so the text has no number.
  if (i == first) return std::nullopt;
  const int64_t signedValue = static_cast<int64_t>(value);
  return negative ? -signedValue : signedValue;
}

// A member that must be a text when present: true and `out` set (or left
// empty when missing); false when it holds something else.
bool OptionalText(const Json::Value& object, const char* name, std::string& out) {
  const Json::Value* member = json_access::Member(object, name);
  if (member == nullptr || member->isNull()) return true;
  if (!member->isString()) return false;
  out = member->asString();
  return true;
}

}  // namespace

UpdateStatusLook LookOfUpdateStatus(UpdateStatus status) {
  const auto index = static_cast<int32_t>(status);
  // Values outside 0 to 8 reach here only through a cast, and they take entry 0 rather than
  // reading past the table.
  if (index < 0 || index >= static_cast<int32_t>(kStatusLooks.size())) return kStatusLooks[0];
  return kStatusLooks[static_cast<size_t>(index)];
}

const char* Describe(UpdateRowResult result) {
  switch (result) {
    case UpdateRowResult::kPending:
      return "pending";
    case UpdateRowResult::kNewer:
      return "newer";
    case UpdateRowResult::kSame:
      return "same";
    case UpdateRowResult::kNoServer:
      return "no server";
    case UpdateRowResult::kNoInformation:
      return "no information";
    case UpdateRowResult::kCancelled:
      return "cancelled";
  }
  return "?";
}

const char* OverallStateTextId(UpdateOverallState state) {
  switch (state) {
    case UpdateOverallState::kChecking:
      return "GetUpdateInfoText";
    case UpdateOverallState::kUpdateAvailable:
      return "HaveUpdateInfoText";
    case UpdateOverallState::kNoUpdateInfo:
      return "NoUpdateInfoText";
    case UpdateOverallState::kUpdating:
      return "ISUpdateINGText";
    case UpdateOverallState::kUpToDate:
      return "UpdateIsLastText";
    case UpdateOverallState::kNotConfigured:
      return "UpdateNotConfiguredText";
  }
  return "NoUpdateInfoText";
}

std::string UpdateInfo::OpenableDownloadUrl() const {
  const std::string lower = Lower(downloadUrl);
  const bool web = (lower.starts_with("http://") && lower.size() > 7) ||
                   (lower.starts_with("https://") && lower.size() > 8);
  if (!web || HasSpaceOrControl(downloadUrl)) return {};
  return downloadUrl;
}

std::string ConfiguredUpdateService(std::string_view stored) {
  const char* value = std::getenv(kUpdateUrlVariable);
  // An empty variable counts as unset, so the stored value applies.
  if (value != nullptr && *value != '\0') return value;
  return std::string(stored);
}

std::string UpdateServiceUrl(std::string_view configured) {
  if (configured.empty() || HasSpaceOrControl(configured)) return {};
  std::string scheme = "http";
  std::string rest(configured);
  if (const size_t mark = rest.find("://"); mark != std::string::npos) {
    scheme = Lower(rest.substr(0, mark));
    if (scheme != "http" && scheme != "https") return {};
    rest = rest.substr(mark + 3);
  }
  while (rest.ends_with('/')) rest.pop_back();
  if (rest.empty() || rest.front() == '/') return {};
  return scheme + "://" + rest + std::string(kUpdateServicePath);
}

int32_t ParseInstalledVersion(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c != '.') digits.push_back(c);
  }
  const std::optional<int64_t> value = LeadingNumber(digits, 10);
  // Negative or int32-overflowing numbers give 0, as text without digits does. For example, "1.10"
  // gives 110.
  if (!value || *value < 0 || *value > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(*value);
}

std::vector<UpdateModelEntry> UpdateRowsToCheck(std::span<const int32_t> deviceVersions, int32_t applicationVersion) {
  std::vector<UpdateModelEntry> rows;
  const auto& table = UpdateModels();
  for (size_t k = 0; k < table.size(); ++k) {
    UpdateModelEntry row = table[k];
    // The last table entry is the program's row, and entry k before it takes deviceVersions[k].
    // For example, with three entries and deviceVersions {5}, row 1 gets 0 and is dropped, and row
    // 2 gets applicationVersion.
    if (k + 1 == table.size()) {
      row.version = applicationVersion;
    } else {
      row.version = k < deviceVersions.size() ? deviceVersions[k] : 0;
    }
    if (row.version != 0) rows.push_back(std::move(row));
  }
  return rows;
}

std::string UpdateRowLabel(const UpdateModelEntry& row) { return row.model == "ALL" ? "AP" : row.kind2; }

std::string UpdateAppKey(const UpdateModelEntry& row) {
  if (row.version == 0) return "NULL";
  return row.vendor + "_" + std::to_string(row.first) + "_" + row.model + "_" + row.kind + "_" +
         std::to_string(row.second);
}

std::string InstalledVersionText(int32_t version, bool hexadecimal) {
  char text[32];
  if (hexadecimal) {
    // The value is cast to uint32 so that %x receives an unsigned argument, and a version of 0x12
    // shows as "V0012".
    std::snprintf(text, sizeof text, "V%04x", static_cast<uint32_t>(version));
  } else {
    std::snprintf(text, sizeof text, "V%d", version);
  }
  return text;
}

std::vector<uint8_t> UpdateRequestBody(const UpdateModelEntry& row) {
  char version[32];
  if (IsHexadecimalRow(row)) {
    std::snprintf(version, sizeof version, "%x", static_cast<uint32_t>(row.version));
  } else {
    std::snprintf(version, sizeof version, "%d", row.version);
  }
  const std::string text = "app_key=" + UpdateAppKey(row) + "&version=" + version;
  std::vector<uint8_t> body(text.begin(), text.end());
  // The zero byte goes into the vector, so the body sent includes it in its length.
  body.push_back(0);
  return body;
}

UpdateInfo PlaceholderUpdateInfo(const UpdateModelEntry& row) {
  UpdateInfo info;
  info.name = UpdateRowLabel(row);
  info.installedText = IsHexadecimalRow(row) ? InstalledVersionText(row.version, true) : row.versionText;
  return info;
}

UpdateInfo ParseUpdateReply(std::string_view reply, const UpdateModelEntry& row) {
  UpdateInfo unusable = PlaceholderUpdateInfo(row);
  unusable.result = UpdateRowResult::kNoInformation;

  // A reply padded with zero bytes ends at the first one.
  const size_t end = reply.find('\0');
  if (end != std::string_view::npos) reply = reply.substr(0, end);
  Json::Value root;
  if (ParseJson(reply, root) != JsonParseResult::kOk || !root.isObject()) return unusable;

  const Json::Value* version = json_access::Member(root, "version");
  if (version == nullptr || !version->isString()) return unusable;
  const std::string versionText = version->asString();
  const bool hexadecimal = IsHexadecimalRow(row);
  // The number is read in the row's base. For a hexadecimal row with version 0x19, a reply version
  // "1a" reads 26, which is above 25, so the row is newer.
  const std::optional<int64_t> offered = LeadingNumber(versionText, hexadecimal ? 16 : 10);
  if (!offered) return unusable;

  UpdateInfo info;
  if (!OptionalText(root, "path", info.downloadUrl) || !OptionalText(root, "name", info.name) ||
      !OptionalText(root, "version_name", info.versionName)) {
    // info may already hold some texts here, but the placeholder with kNoInformation is returned
    // in its place.
    return unusable;
  }
  if (const Json::Value* id = json_access::Member(root, "device_id"); id != nullptr && !id->isNull()) {
    const std::optional<int64_t> number = json_access::Integer(id);
    // An id that is not an integer, or is outside int32, makes the whole reply unusable.
    if (!number || *number < std::numeric_limits<int32_t>::min() || *number > std::numeric_limits<int32_t>::max()) {
      return unusable;
    }
    info.deviceId = static_cast<int32_t>(*number);
  }
  info.installedText = InstalledVersionText(row.version, hexadecimal);
  // A decimal row shows version_name as offered, and that text is empty when the reply left it
  // out.
  info.offeredText = hexadecimal ? "V" + versionText : info.versionName;
  const bool newer = static_cast<int64_t>(row.version) < *offered;
  info.status = newer ? UpdateStatus::kNeedUpdate : UpdateStatus::kUpToDate;
  info.result = newer ? UpdateRowResult::kNewer : UpdateRowResult::kSame;
  return info;
}

UpdateInfo CheckUpdateRow(CHttpClient& client, const std::string& serviceUrl, const UpdateModelEntry& row) {
  UpdateInfo info = PlaceholderUpdateInfo(row);
  if (serviceUrl.empty()) return info;
  const std::vector<uint8_t> body = UpdateRequestBody(row);
  // The buffer starts zeroed, and result.bytes is clamped at 0 before it sizes the view.
  std::vector<char> buffer(kUpdateReplyCapacity, '\0');
  const HttpResult result = client.Request("POST", serviceUrl, body, buffer, false);
  switch (result.outcome) {
    case HttpOutcome::kOk:
      info = ParseUpdateReply(std::string_view(buffer.data(), static_cast<size_t>(std::max(result.bytes, 0))), row);
      break;
    case HttpOutcome::kNotSent:
    case HttpOutcome::kNoResponse:
    case HttpOutcome::kTimedOut:
      info.result = UpdateRowResult::kNoServer;
      break;
    case HttpOutcome::kTooLarge:
    case HttpOutcome::kInvalidArgument:
      info.result = UpdateRowResult::kNoInformation;
      break;
    case HttpOutcome::kCancelled:
      info.result = UpdateRowResult::kCancelled;
      break;
  }
  // This overwrites any "name" taken from the reply, so the record always carries the row's label.
  info.name = UpdateRowLabel(row);
  DebugLogF("update: %s %s: %s (%s)", UpdateAppKey(row).c_str(), info.installedText.c_str(), Describe(info.result),
            Describe(result.outcome));
  return info;
}

std::string UpdateLocalFile(const std::string& name) {
  std::error_code error;
  std::string folder = std::filesystem::temp_directory_path(error).string();
  // /tmp is used when the temporary folder cannot be found.
  if (error || folder.empty()) folder = "/tmp";
  if (!folder.ends_with('/')) folder += '/';
  folder += "UpdateData/";
  CreateFolders(folder);
  return folder + name + ".exe";
}

UpdateOverallState OverallStateAfterCheck(std::span<const UpdateInfo> rows) {
  bool same = false;
  for (const UpdateInfo& row : rows) {
    // The first newer row decides the result at once. kSame matters only when no row is newer, and
    // kNoServer, kNoInformation or kPending rows alone give kNoUpdateInfo.
    if (row.result == UpdateRowResult::kNewer) return UpdateOverallState::kUpdateAvailable;
    same = same || row.result == UpdateRowResult::kSame;
  }
  return same ? UpdateOverallState::kUpToDate : UpdateOverallState::kNoUpdateInfo;
}

std::string FormatCheckDate(int year, int month, int day) {
  char text[48];
  // Month and day are not zero-padded, so a single-digit month or day is written with one digit.
  std::snprintf(text, sizeof text, "%d-%d-%d", year, month, day);
  return text;
}

std::string TodayCheckDate() {
  const time_t now = ::time(nullptr);
  struct tm local {};
  // If localtime_r fails, the date is empty, and it is still shown and written as the check date.
  if (::localtime_r(&now, &local) == nullptr) return {};
  return FormatCheckDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

namespace {
std::string DateFilePath(const std::string& folder) {
  // An empty folder gives the bare file name, which is relative to the current directory.
  return folder.empty() || folder.ends_with('/') ? folder + std::string(kUpdateDateFileName)
                                                 : folder + "/" + std::string(kUpdateDateFileName);
}
}  // namespace

std::string ReadCheckDateFile(const std::string& path) {
  const Json::Value root = ReadJsonFile(path);
  const Json::Value* last = json_access::Member(root, "updatelasttime");
  // A file without "updatelasttime" gives "", as an unreadable file does when ReadJsonFile returns
  // a value without that member.
  if (last == nullptr) return {};
  return json_access::StringOf(*last, "value");
}

bool WriteCheckDateFile(const std::string& path, std::string_view date) {
  Json::Value root(Json::objectValue);
  root["updatelasttime"]["value"] = std::string(date);
  // TryWriteJsonFile's result is passed on, so the checker can log a failed write.
  return TryWriteJsonFile(path, root);
}

bool WriteLastCheckDate(const std::string& folder, const std::string& date) {
  return WriteCheckDateFile(DateFilePath(folder), date);
}

// This uses the same path rule as WriteLastCheckDate, so a written date is read back from the same
// file.
std::string ReadLastCheckDate(const std::string& folder) { return ReadCheckDateFile(DateFilePath(folder)); }

}  // namespace ririr
