// The profile list of a device's data folder and the profile files it names.
//
//   ProfileList.ini   {"profilelist": [{"profilename": "...", "profileUUID": "...",
//                                       "profileislink": 0, "profilelinkmame": ""}, ...],
//                      "profileselect": <index of the stored active profile>}
//   <profileUUID>.Json  one profile: {"Device": [<device node>], "profilename", "profileUUID"}
//
// CProfileList does on these files everything the profile panel offers: it
// creates the list on first use, selects, adds, copies, renames, resets,
// deletes, imports and exports profiles. The panel only shows the entries
// and asks. Every operation reads the list file afresh, changes it and
// writes it back at once; every write is atomic. Each operation returns a
// ProfileListResult and changes nothing (on disk or in the object) unless it
// returns kOk. Nothing here throws.
//
// The object remembers the active profile by its identifier, so that a list
// changed in between still acts on the same profile.
#pragma once

#include <json/json.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ririr {

inline constexpr const char* kProfileListFileName = "ProfileList.ini";
inline constexpr const char* kProfileFileExtension = ".Json";
// Adding stops at this many profiles (copies and imports may go beyond).
inline constexpr size_t kProfileAddLimit = 50;
// A file larger than this is not one of our profiles (ours are some 15 KB).
inline constexpr size_t kProfileImportLimit = 1024 * 1024;
// The list file holds at most a few hundred short entries.
inline constexpr size_t kProfileListFileLimit = 4 * 1024 * 1024;

// Device kinds the list distinguishes (the device's model id).
inline constexpr int kProfileKindKeyboard = 1;
inline constexpr int kProfileKindMouse = 2;
inline constexpr int kProfileKindMousePad = 3;
inline constexpr int kProfileKindMouseWireless = 6;
inline constexpr int kProfileKindHeadset = 7;
inline constexpr int kProfileKindKeyboardWireless = 9;

enum class ProfileListResult {
  kOk,
  kNoActiveProfile,   // no profile is active, or the active one left the list
  kIndexOutOfRange,   // Select: no entry with that index
  kNameTaken,         // Rename: another profile has that name (compared without regard to case)
  kBlankName,         // Rename: the name is empty or only white space
  kLimitReached,      // Add: the list holds kProfileAddLimit profiles already
  kLastProfile,       // Delete: the only profile cannot be deleted
  kMissing,           // Import: no such file; Export: the profile file does not exist
  kUnreadable,        // Import: not a regular file, or cannot be read
  kTooLarge,          // Import: larger than kProfileImportLimit
  kNotAProfile,       // Import: not JSON, or not a profile; Export: the profile file is unusable
  kWrongKind,         // Import: a profile of another kind of device
  kDefaultUnusable,   // Reset: the default profile file holds no device node
  kListUnusable,      // the list file exists but cannot be used (and was left alone)
  kNoFreeId,          // no unused identifier could be made
  kWriteFailed,       // a file could not be written; everything was left as it was
};

// A short lower-case description for log lines.
const char* Describe(ProfileListResult result);

struct ProfileEntry {
  std::string name;  // "profilename"
  std::string id;    // "profileUUID"; the profile file is data folder + id + ".Json"

  bool operator==(const ProfileEntry&) const = default;
};

// True when the two names are equal without regard to case (ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic letters are folded; other characters
// compare as they are).
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// True when the name is empty after removing white space at both ends.
bool IsBlankName(std::string_view name);

// True when `id` can name a file in the data folder: not empty, not "." or
// "..", no "/", "\\" and no control character.
bool IsPlainProfileId(std::string_view id);

// What makes an imported file a profile for a kind of device: a JSON object
// with "profilename", "profileUUID" and a "Device" array whose element 0 is
// an object (the device node), and no device-node member that only another
// kind of device uses (a keyboard's "CustomLightMode" in a mouse profile,
// say). Members nobody knows are allowed.
ProfileListResult CheckProfileShape(const Json::Value& profile, int deviceKind);

class CProfileList {
 public:
  // `dataFolder` gets a trailing "/" when it has none. `defaultProfilePath`
  // is the template of new and reset profiles.
  CProfileList(int deviceKind, std::string dataFolder, std::string defaultProfilePath);

  int DeviceKind() const { return deviceKind_; }
  const std::string& DataFolder() const { return dataFolder_; }
  std::string ListPath() const;
  // data folder + id + ".Json"; empty when id is not a plain identifier.
  std::string ProfilePath(const std::string& id) const;

  // Reads the list. When it is missing, or holds no usable entry, the first
  // profile "profile1" is made from the default profile file. A list file
  // that exists but cannot be used is first kept aside (KeepFileAside);
  // when that fails, nothing is written and kListUnusable returned. Then the
  // stored active profile ("profileselect"; 0 when it is not a valid index)
  // becomes the active one.
  ProfileListResult InitProfileList();

  // The entries as the last operation read or wrote them, in display order.
  const std::vector<ProfileEntry>& Entries() const { return entries_; }
  // The stored "profileselect" as the last operation read or wrote it.
  int StoredSelection() const { return storedSelection_; }
  // The active profile's identifier; empty when none.
  const std::string& ActiveId() const { return activeId_; }
  // The active profile's position in Entries(); -1 when none.
  int ActiveIndex() const;

  // Makes entry `index` the active profile and stores it as "profileselect".
  ProfileListResult Select(int index);

  // Appends "profileN" (the smallest N whose name is free) made from the
  // default profile file, and stores it as "profileselect"; the active
  // profile stays. Refused at kProfileAddLimit profiles. The new profile
  // file is written before the list; when the list cannot be written, the
  // new file is removed again.
  ProfileListResult Add();

  // Appends a copy of the active profile's file named "<name> copy" (again
  // " copy" while that is taken) under a new identifier.
  ProfileListResult Copy();

  // Renames the active profile in the list and in its profile file.
  ProfileListResult Rename(const std::string& name);

  // Replaces the active profile's file with the default profile, keeping its
  // name and identifier. A headset keeps its own equaliser slots
  // ("CustomEQNameInfo", "CustomEQHzValueInfo").
  ProfileListResult Reset();

  // Removes the active profile, unless it is the only one. The profile before
  // it (or the first one, when it was the first) becomes the active and the
  // stored one; the caller loads it. The profile file is removed only after
  // the list was written; a file that cannot be removed stays behind unused.
  ProfileListResult Delete();

  // Adds the profile file at `path` under a new identifier, named after the
  // file's title ("game.json" gives "game", then "game(1)", then
  // "game(1)(2)" …). Nothing changes for a file that is missing, not a
  // regular file, larger than kProfileImportLimit, not JSON, not a profile
  // or a profile of another kind of device.
  ProfileListResult Import(const std::string& path);

  // Writes the active profile's file, as it is, to `path` (atomically).
  ProfileListResult Export(const std::string& path) const;

 private:
  struct ListFile {
    std::vector<ProfileEntry> entries;
    int selection = 0;
    bool selectionValid = false;  // the file held a valid "profileselect"
  };

  // Reads the list file. kOk with an empty list when the file is missing;
  // kListUnusable when it exists but cannot be used.
  ProfileListResult ReadList(ListFile& list) const;
  bool WriteList(const ListFile& list) const;
  // Reads the list and finds the active entry in it.
  ProfileListResult ReadListWithActive(ListFile& list, size_t& active) const;
  // A fresh identifier that names no file and no entry of `list`.
  std::string NewId(const ListFile& list) const;
  // The default profile file as an object; empty object when it is unusable.
  Json::Value DefaultProfileOrEmpty() const;
  // Writes `profile` (names set) as the file of a new entry, then the list
  // with the entry appended; removes the file again when the list fails.
  ProfileListResult AppendProfile(ListFile& list, const std::string& name, Json::Value profile,
                                  bool storeAsSelection);
  void Adopt(const ListFile& list);

  int deviceKind_;
  std::string dataFolder_;
  std::string defaultProfilePath_;
  std::vector<ProfileEntry> entries_;
  int storedSelection_ = 0;
  std::string activeId_;
};

}  // namespace ririr
