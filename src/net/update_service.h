// The update service: asks the vendor's web service, one request per
// update-model row (one per connected product, one for the program),
// whether a newer firmware or program version exists.
//
// The service's address is configuration: nothing is contacted unless the
// user (or a test, through RIRIR_UPDATE_URL) named a host. A reply is outside
// data; it is parsed without exceptions, and one that is not JSON or holds
// members of the wrong type gives the row "no information". A row is shown
// as up to date only when the service said so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_tables.h"

namespace ririr {

class CHttpClient;

// The environment variable that overrides the stored service address.
inline constexpr const char* kUpdateUrlVariable = "RIRIR_UPDATE_URL";
// The path of the service below its address.
inline constexpr std::string_view kUpdateServicePath = "/api/updates";
// The most reply bytes read.
inline constexpr size_t kUpdateReplyCapacity = 102400;
// The check-date file in the user data folder.
inline constexpr std::string_view kUpdateDateFileName = "updatetime.config";
// How long closing the update page waits for the check thread.
inline constexpr int kUpdateStopBoundMs = 500;

// A row's status as the update list shows it.
enum class UpdateStatus : int32_t {
  kNoInformation = 0,
  kNeedUpdate = 1,
  kNeedUpdate2 = 2,
  kDownloadWait = 3,
  kDownloading = 4,
  kDownloaded = 5,
  kUpdating = 6,
  kUpToDate = 7,
  kUpdateFailed = 8,
};

// How a row's status shows: its text id in "update_status_text", whether
// its check box "check_name_select" is enabled, the check box's text colours
// (ARGB; normal and selected, then disabled), and whether the progress
// ("update_status_ing", "update_progress_value") and the done mark
// ("update_status_ok") are shown.
struct UpdateStatusLook {
  const char* textId;
  bool checkBoxEnabled;
  uint32_t textColor;
  uint32_t disabledTextColor;
  bool progressShown;
  bool doneShown;
};
// The look of a status; a value outside the table looks like kNoInformation.
UpdateStatusLook LookOfUpdateStatus(UpdateStatus status);

// Why a row has its status after a check.
enum class UpdateRowResult {
  kPending,        // not checked (yet)
  kNewer,          // the service offers a newer version
  kSame,           // the service offers nothing newer
  kNoServer,       // the service could not be reached or did not answer
  kNoInformation,  // the reply was not a usable answer
  kCancelled,      // the check was stopped
};

const char* Describe(UpdateRowResult result);

// The update page's overall state, shown in "Update_Status_text".
enum class UpdateOverallState : int32_t {
  kChecking = 0,         // "GetUpdateInfoText"
  kUpdateAvailable = 1,  // "HaveUpdateInfoText"
  kNoUpdateInfo = 2,     // "NoUpdateInfoText"
  kUpdating = 3,         // "ISUpdateINGText"
  kUpToDate = 4,         // "UpdateIsLastText" and the date of the last check
  kNotConfigured = 5,    // no service address: nothing was asked
};

// The text id of a state ("UpdateNotConfiguredText" for kNotConfigured).
const char* OverallStateTextId(UpdateOverallState state);

// What the service said about one row.
struct UpdateInfo {
  UpdateStatus status = UpdateStatus::kNoInformation;
  UpdateRowResult result = UpdateRowResult::kPending;
  int32_t deviceId = 0;        // "device_id"
  std::string name;            // the row's label after a check
  std::string installedText;   // "V%04x" (hexadecimal rows) or "V%d"
  std::string versionName;     // "version_name"
  std::string offeredText;     // "V" + "version" (hexadecimal rows) or "version_name"
  std::string downloadUrl;     // "path", as the service sent it
  std::string localFile;       // where an updater would keep the download

  // The download address when it may be handed to a browser: an http or
  // https URL without spaces or control characters. "" otherwise.
  std::string OpenableDownloadUrl() const;
};

// The service address: RIRIR_UPDATE_URL when set and not empty, otherwise
// `stored` (the settings store's value).
std::string ConfiguredUpdateService(std::string_view stored);

// The request URL for a configured address: a host ("updates.example.com",
// "127.0.0.1:8080") gets "http://"; an http or https URL is kept; a trailing
// "/" is dropped; then kUpdateServicePath follows. "" (not configured) for an
// empty address, another scheme, or one holding spaces or control characters.
std::string UpdateServiceUrl(std::string_view configured);

// The installed program version from its version text: every "." removed and
// the leading decimal number read ("2.3.0.2" gives 2302); 0 when there is
// none.
int32_t ParseInstalledVersion(std::string_view text);

// The rows to ask about: a copy of the update-model table with
// deviceVersions[k] as the version of device row k (0 when missing, for
// absent devices) and `applicationVersion` for the program's row, keeping
// only the rows whose version is not 0.
std::vector<UpdateModelEntry> UpdateRowsToCheck(std::span<const int32_t> deviceVersions, int32_t applicationVersion);

// Device rows (first != 0) show and send their versions in hexadecimal.
inline bool IsHexadecimalRow(const UpdateModelEntry& row) { return row.first != 0; }

// The row's label: "AP" for the program's row (model "ALL"), else kind2.
std::string UpdateRowLabel(const UpdateModelEntry& row);

// The key naming a row to the service: vendor, first, model, kind and second
// joined by "_" ("BRIMO_1_RQ7M21ZB_MS_1"); "NULL" when the version is 0.
std::string UpdateAppKey(const UpdateModelEntry& row);

// The installed version as shown: "V%04x" of it for hexadecimal rows, "V%d"
// otherwise.
std::string InstalledVersionText(int32_t version, bool hexadecimal);

// The request body: "app_key=<key>&version=<version>" (version in
// hexadecimal or decimal), followed by one zero byte that is part of the
// body and of its length.
std::vector<uint8_t> UpdateRequestBody(const UpdateModelEntry& row);

// A row before (or without) an answer: its label, its installed version text
// (the row's versionText for the program's row), no offered text, status
// kNoInformation.
UpdateInfo PlaceholderUpdateInfo(const UpdateModelEntry& row);

// Reads the service's reply for `row`. A JSON object whose "version" is a
// text starting with a number (hexadecimal for device rows) gives kNewer
// (status kNeedUpdate) when that number is above the row's version, else
// kSame (kUpToDate); "path", "name" and "version_name" must be texts and
// "device_id" an integer when present. Anything else gives the placeholder
// with kNoInformation. Never throws.
UpdateInfo ParseUpdateReply(std::string_view reply, const UpdateModelEntry& row);

// Asks the service at `serviceUrl` (from UpdateServiceUrl) about one row with
// a POST through `client` (its settings as they are). The record's name is
// the row's label. An empty URL asks nobody and gives the placeholder.
UpdateInfo CheckUpdateRow(CHttpClient& client, const std::string& serviceUrl, const UpdateModelEntry& row);

// The file an updater would download a row's update to: the temporary
// folder, "UpdateData/" (created when missing), then name + ".exe".
std::string UpdateLocalFile(const std::string& name);

// The overall state after a check: kUpdateAvailable when a row is newer,
// else kUpToDate when a row is the same, else kNoUpdateInfo.
UpdateOverallState OverallStateAfterCheck(std::span<const UpdateInfo> rows);

// The check date as written to the date file: "%d-%d-%d" (year, month, day).
std::string FormatCheckDate(int year, int month, int day);
// Today's date (local time) in that form.
std::string TodayCheckDate();
// The date kept in the check-date file at `path`; "" when the file is
// missing, malformed or holds no date string.
std::string ReadCheckDateFile(const std::string& path);
// Writes {"updatelasttime": {"value": date}} to the file at `path`
// (atomically); false when it could not be written.
bool WriteCheckDateFile(const std::string& path, std::string_view date);
// Writes {"updatelasttime": {"value": date}} to updatetime.config in
// `folder`; false when it could not be written.
bool WriteLastCheckDate(const std::string& folder, const std::string& date);
// The date kept in `folder`'s updatetime.config; "" when missing or unusable.
std::string ReadLastCheckDate(const std::string& folder);

}  // namespace ririr
