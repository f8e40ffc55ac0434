// What the update page of the settings window asks about and shows: the
// rows handed to the update source (one per connected product whose
// firmware version is known, and one for the program), the status of each
// row as a language key, the state of the whole page, the download address a
// row may offer.
// Plain data and functions; the window (set_wnd.h) puts them on the screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_tables.h"
#include "net/update_service.h"

namespace ririr {

// The status of one row of the update list.
enum class UpdateRowStatus {
  kChecking,       // no answer yet
  kNewer,          // the service offers a newer version
  kSame,           // the installed version is the newest one
  kNoServer,       // the service could not be reached
  kNoInformation,  // the service answered, but with nothing usable
  kNotConfigured,  // no update service is configured
};

// The language key a row shows for its status.
const char* UpdateStatusKey(UpdateRowStatus status);
// Whether the service answered for the row (newer or same).
bool IsAnswered(UpdateRowStatus status);

// One row as the update source reports it.
struct UpdateRowInfo {
  std::string name;            // the row's label: the model row's kind2 ("MS", "KB", "T48", "AP")
  std::string currentVersion;  // the installed version as shown ("V0105", "1.0")
  std::string newestVersion;   // the offered version as shown; empty when none
  UpdateRowStatus status = UpdateRowStatus::kChecking;
  std::string downloadUrl;     // where the offered version is; empty when none
  bool operator==(const UpdateRowInfo&) const = default;
};

// The state of the update page, shown in "Update_Status_text".
enum class UpdatePageState {
  kChecking,         // "GetUpdateInfoText": the check runs
  kUpdateAvailable,  // "HaveUpdateInfoText": a row offers a newer version
  kNoInformation,    // "NoUpdateInfoText": no row got an answer
  kUpToDate,         // "UpdateIsLastText" and the date of the check
};
const char* UpdatePageStateKey(UpdatePageState state);
// The page's state once every row has its status: an update when a row
// offers one; otherwise up to date when at least one row got an answer;
// otherwise (also for no rows at all) no information. A row that could not
// be checked never counts as up to date.
UpdatePageState DecidePageState(const std::vector<UpdateRowInfo>& rows);

// A firmware version as shown: "V" and four hexadecimal digits ("V0105").
std::string FormatFirmwareVersion(uint16_t version);
// The installed version of a model row as shown: the firmware version for a
// product's row (first != 0), the row's own versionText for the program's.
std::string InstalledVersionText(const UpdateModelEntry& row);
// The program's version number from its version text: the dots are dropped
// and the digits read as a decimal number ("2.3.0.2" gives 2302, "1.0" 10).
// 0 for a text that is empty, holds anything but digits and dots, or whose
// number does not fit in 31 bits.
int32_t ApplicationVersionNumber(std::string_view text);
// The language key naming the product of a row by its kind2 ("MS" the
// mouse, "KB" the keyboard, "T48" the mouse pad, "AP" this program); empty
// for any other label, which is then shown as it is.
std::string UpdateRowNameKey(std::string_view kind2);

// The firmware version of a connected product, by its row of the device-kind
// table (which is also its row of the update-model table).
struct KindFirmware {
  int kindRow = -1;
  uint16_t version = 0;
};
// The rows to ask about: a copy of the update-model table in which each
// product row takes the version of the first connected product of its kind
// and the last row (the program's) takes `applicationVersion`; only the rows
// whose version is then non-zero are kept, in table order. Products whose
// kind row is the program's row or outside the table are left out.
std::vector<UpdateModelEntry> BuildUpdateRows(const std::array<UpdateModelEntry, kDeviceKindCount>& table,
                                              const std::vector<KindFirmware>& connected,
                                              int32_t applicationVersion);

// Whether a download address may be handed to the desktop's URL opener: an
// "http://" or "https://" address (scheme in any case) with a host, without
// blanks, control characters or backslashes, at most 2048 characters long.
bool IsWebAddress(std::string_view url);


}  // namespace ririr
