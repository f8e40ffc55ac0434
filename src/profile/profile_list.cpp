/*
 * Keeps the list of one device kind's profiles: a list file in the data folder holding each
 * profile's name and identifier plus the stored selection, and one JSON file per profile named
 * after its identifier. Every public operation re-reads the list file, checks it, writes what it
 * changes and only on success copies the result into the cached entries through Adopt, so the
 * files lead and the cache follows. activeId_ is set only by InitProfileList, Select and Delete;
 * until one of them has set it, the operations that need the active profile return
 * kNoActiveProfile. Names compare by decoded and case-folded UTF-8, and imports are checked
 * against a table of which device kinds use which node members.
 */
#include "profile/profile_list.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <set>
#include <utility>

#include "platform/debug_log.h"
#include "platform/file_reader.h"
#include "profile/json_access.h"
#include "profile/json_file.h"

namespace ririr {
namespace {

namespace ja = json_access;

// ---- names -------------------------------------------------------------

// Decodes one UTF-8 sequence at `pos`. A byte that does not start a valid
// sequence comes back as a value above the Unicode range, so that it only
// ever equals the same byte.
uint32_t NextCodePoint(std::string_view text, size_t& pos) {
  // Callers keep pos < text.size() on entry, so the lead byte is always in range; the length check
  // below guards the continuation bytes.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  size_t length = 0;
  uint32_t value = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  // Example: "é" is C3 A9; C3 gives length 2 and value 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  }
  // A stray continuation byte, an unknown lead or a sequence cut off by the end of the text
  // consumes just one byte, so the callers' loops always advance.
  if (length == 0 || pos + length > text.size()) {
    ++pos;
    return 0x110000u + lead;
  }
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    // A missing continuation byte also consumes only the lead, so the next byte is decoded on its
    // own in the following call.
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return 0x110000u + lead;
    }
    value = (value << 6) | (next & 0x3F);
  }
  pos += length;
  return value;
}

// Simple case folding of the scripts profile names are written in.
uint32_t FoldCase(uint32_t c) {
  // Only upper case is changed, so folding both sides maps each pair of letters to the same value;
  // example: 'Q' becomes 'q', and 0x391 becomes 0x3B1 below.
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0x80) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  // Example: 0x100 | 1 = 0x101, while 0x101 stays 0x101, so both cases meet at the odd code point.
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
    return c | 1u;  // upper case at the even code points
  }
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
    // Example: 0x139 becomes 0x13A, and 0x13A stays as it is.
    return (c & 1u) != 0 ? c + 1 : c;  // upper case at the odd code points
  }
  if (c == 0x178) return 0xFF;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  if (c == 0x3C2) return 0x3C3;  // final sigma
  // 0x410 to 0x42F fold 32 up, to 0x430 to 0x44F; 0x400 to 0x40F fold 80 up, to 0x450 to 0x45F.
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

bool IsWhiteSpace(uint32_t c) {
  // Tests one decoded code point; IsBlankName uses it to reject names made only of spacing.
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// `except` skips one index so an entry does not clash with its own current name when renamed.
bool NameTaken(const std::vector<ProfileEntry>& entries, const std::string& name,
               std::optional<size_t> except = std::nullopt) {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (except && *except == i) continue;
    if (SameNameIgnoringCase(entries[i].name, name)) return true;
  }
  return false;
}

// ---- device-node members by kind ---------------------------------------

enum class NodeKind { kMouse, kKeyboard, kMousePad, kHeadset, kOther };

// Both the wired and wireless kinds of a device share one node layout; kinds not listed here map
// to kOther, which the shape check does not restrict.
NodeKind NodeKindOf(int deviceKind) {
  switch (deviceKind) {
    case kProfileKindMouse:
    case kProfileKindMouseWireless:
      return NodeKind::kMouse;
    case kProfileKindKeyboard:
    case kProfileKindKeyboardWireless:
      return NodeKind::kKeyboard;
    case kProfileKindMousePad:
      return NodeKind::kMousePad;
    case kProfileKindHeadset:
      return NodeKind::kHeadset;
    default:
      return NodeKind::kOther;
  }
}

struct NodeMember {
  const char* name;
  std::initializer_list<NodeKind> kinds;  // the kinds whose device node holds it
};

// Every device-node member some kind of device uses.
const NodeMember kNodeMembers[] = {
    {"LightInfo", {NodeKind::kMouse, NodeKind::kKeyboard, NodeKind::kMousePad, NodeKind::kHeadset}},
    {"LightList", {NodeKind::kMouse, NodeKind::kKeyboard, NodeKind::kMousePad, NodeKind::kHeadset}},
    {"AudioLightInfo", {NodeKind::kMouse, NodeKind::kKeyboard, NodeKind::kMousePad, NodeKind::kHeadset}},
    {"KeyList", {NodeKind::kMouse, NodeKind::kKeyboard}},
    {"SystemStages", {NodeKind::kMouse, NodeKind::kKeyboard}},
    {"DPIStages", {NodeKind::kMouse}},
    {"ReportStages", {NodeKind::kMouse}},
    {"CorrectInfo", {NodeKind::kMouse}},
    {"CustomLightMode", {NodeKind::kKeyboard}},
    {"SystemSetStages", {NodeKind::kHeadset}},
    {"EQHzValueInfo", {NodeKind::kHeadset}},
    {"CustomEQNameInfo", {NodeKind::kHeadset}},
    {"CustomEQHzValueInfo", {NodeKind::kHeadset}},
};

// True when `member` is used by some kind of device but not by `kind`.
bool IsForeignMember(const std::string& member, NodeKind kind) {
  // Example: "DPIStages" checked for kKeyboard finds only kMouse among its users and returns true,
  // which makes CheckProfileShape report kWrongKind.
  for (const NodeMember& known : kNodeMembers) {
    if (member != known.name) continue;
    for (NodeKind user : known.kinds) {
      if (user == kind) return false;
    }
    return true;
  }
  return false;  // nobody's member: kept as it is
}

// Only element 0 of "Device" counts; a missing member, a missing element or a non-object element
// all give null.
const Json::Value* DeviceNode(const Json::Value& profile) {
  const Json::Value* device = ja::Member(profile, "Device");
  const Json::Value* node = device == nullptr ? nullptr : ja::Element(*device, 0);
  return node != nullptr && node->isObject() ? node : nullptr;
}

// Keeps the name and identifier inside a profile file equal to its list entry.
void SetNames(Json::Value& profile, const std::string& name, const std::string& id) {
  ja::AsObject(profile);
  profile["profilename"] = name;
  profile["profileUUID"] = id;
}

void RemoveFile(const std::string& path) {
  // A failed removal is only logged; callers go on as if it succeeded.
  if (std::remove(path.c_str()) != 0) DebugLogF("profile list: could not remove %s", path.c_str());
}

}  // namespace

const char* Describe(ProfileListResult result) {
  switch (result) {
    case ProfileListResult::kOk: return "ok";
    case ProfileListResult::kNoActiveProfile: return "no active profile";
    case ProfileListResult::kIndexOutOfRange: return "index out of range";
    case ProfileListResult::kNameTaken: return "name taken";
    case ProfileListResult::kBlankName: return "blank name";
    case ProfileListResult::kLimitReached: return "limit reached";
    case ProfileListResult::kLastProfile: return "last profile";
    case ProfileListResult::kMissing: return "missing";
    case ProfileListResult::kUnreadable: return "unreadable";
    case ProfileListResult::kTooLarge: return "too large";
    case ProfileListResult::kNotAProfile: return "not a profile";
    case ProfileListResult::kWrongKind: return "profile of another device kind";
    case ProfileListResult::kDefaultUnusable: return "default profile unusable";
    case ProfileListResult::kListUnusable: return "list file unusable";
    case ProfileListResult::kNoFreeId: return "no free identifier";
    case ProfileListResult::kWriteFailed: return "write failed";
  }
  // Reached only for a value outside the listed enumerators.
  return "unknown";
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  // Walks both strings one code point at a time; the strings are equal only when both end
  // together, so a prefix never matches the longer name.
  while (i < a.size() && j < b.size()) {
    if (FoldCase(NextCodePoint(a, i)) != FoldCase(NextCodePoint(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

// An empty name counts as blank, since the loop never runs and true is returned.
bool IsBlankName(std::string_view name) {
  size_t pos = 0;
  while (pos < name.size()) {
    if (!IsWhiteSpace(NextCodePoint(name, pos))) return false;
  }
  return true;
}

bool IsPlainProfileId(std::string_view id) {
  // Rejecting path separators, control bytes and the dot names keeps ProfilePath inside the data
  // folder.
  if (id.empty() || id == "." || id == "..") return false;
  for (char c : id) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

// Needs both name members and an object at "Device"[0]; members no device kind uses are accepted.
ProfileListResult CheckProfileShape(const Json::Value& profile, int deviceKind) {
  if (!profile.isObject() || !profile.isMember("profilename") || !profile.isMember("profileUUID")) {
    return ProfileListResult::kNotAProfile;
  }
  const Json::Value* node = DeviceNode(profile);
  if (node == nullptr) return ProfileListResult::kNotAProfile;
  const NodeKind kind = NodeKindOf(deviceKind);
  // Kinds without a node layout accept any member.
  if (kind == NodeKind::kOther) return ProfileListResult::kOk;
  for (const std::string& member : node->getMemberNames()) {
    if (IsForeignMember(member, kind)) return ProfileListResult::kWrongKind;
  }
  return ProfileListResult::kOk;
}

CProfileList::CProfileList(int deviceKind, std::string dataFolder, std::string defaultProfilePath)
    : deviceKind_(deviceKind), dataFolder_(std::move(dataFolder)), defaultProfilePath_(std::move(defaultProfilePath)) {
  // An empty folder stays empty, so ListPath and ProfilePath become relative to the working
  // folder.
  if (!dataFolder_.empty() && dataFolder_.back() != '/') dataFolder_ += '/';
}

std::string CProfileList::ListPath() const { return dataFolder_ + kProfileListFileName; }

// An identifier that is not plain gives an empty path, which callers pass on to the file reading
// and writing helpers.
std::string CProfileList::ProfilePath(const std::string& id) const {
  if (!IsPlainProfileId(id)) return std::string();
  return dataFolder_ + id + kProfileFileExtension;
}

// Returns -1 when no cached entry has activeId_, including before activeId_ is set.
int CProfileList::ActiveIndex() const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].id == activeId_) return static_cast<int>(i);
  }
  return -1;
}

ProfileListResult CProfileList::ReadList(ListFile& list) const {
  // Resetting first means every early return leaves an empty list with no valid selection.
  list = ListFile{};
  JsonFileState state = JsonFileState::kMissing;
  const Json::Value root = ReadJsonFile(ListPath(), &state);
  // A missing list file is not an error: it reads as an empty list, which InitProfileList fills
  // with a first profile.
  if (state == JsonFileState::kMissing) return ProfileListResult::kOk;
  if (state != JsonFileState::kParsed || !root.isObject()) return ProfileListResult::kListUnusable;

  const Json::Value* array = ja::Member(root, "profilelist");
  if (array == nullptr || array->isNull()) return ProfileListResult::kOk;
  if (!array->isArray()) return ProfileListResult::kListUnusable;

  // Entries that cannot be used are left out: an identifier that could reach
  // outside the folder, or one that a previous entry uses already (deleting
  // either would remove the other's file).
  std::set<std::string> ids;
  for (const Json::Value& element : *array) {
    const std::string id = ja::StringOf(element, "profileUUID");
    if (!IsPlainProfileId(id) || !ids.insert(id).second) {
      DebugLogF("profile list: entry with identifier \"%s\" left out", id.c_str());
      continue;
    }
    const Json::Value* name = ja::Member(element, "profilename");
    list.entries.push_back({name != nullptr && name->isString() ? name->asString() : id, id});
  }
  // Some elements existed yet none was usable; the file is then treated as unusable so
  // InitProfileList keeps it aside rather than writing over it.
  if (list.entries.empty() && array->size() != 0) return ProfileListResult::kListUnusable;

  const std::optional<int> selection = ja::OptionalIntOf(root, "profileselect");
  // Example: a stored 3 with two entries is out of range, so selection keeps its reset value and
  // selectionValid stays false.
  if (selection && *selection >= 0 && static_cast<size_t>(*selection) < list.entries.size()) {
    list.selection = *selection;
    list.selectionValid = true;
  }
  return ProfileListResult::kOk;
}

bool CProfileList::WriteList(const ListFile& list) const {
  // The whole file is rebuilt from `list`, so members of the old file not written here are
  // dropped.
  Json::Value root(Json::objectValue);
  Json::Value& array = root["profilelist"] = Json::Value(Json::arrayValue);
  for (const ProfileEntry& entry : list.entries) {
    Json::Value element(Json::objectValue);
    element["profilename"] = entry.name;
    element["profileUUID"] = entry.id;
    element["profileislink"] = 0;
    element["profilelinkmame"] = "";
    array.append(std::move(element));
  }
  root["profileselect"] = list.selection;
  return TryWriteJsonFile(ListPath(), root);
}

ProfileListResult CProfileList::ReadListWithActive(ListFile& list, size_t& active) const {
  const ProfileListResult read = ReadList(list);
  if (read != ProfileListResult::kOk) return read;
  for (size_t i = 0; i < list.entries.size(); ++i) {
    // An empty activeId_ never matches, so an uninitialised list reports kNoActiveProfile even
    // when an entry has an empty identifier.
    if (!activeId_.empty() && list.entries[i].id == activeId_) {
      active = i;
      return ProfileListResult::kOk;
    }
  }
  return ProfileListResult::kNoActiveProfile;
}

std::string CProfileList::NewId(const ListFile& list) const {
  // MakeTimestampId never repeats within the process and skips identifiers
  // whose file exists; an entry whose file was never written is skipped here.
  constexpr int kAttempts = 1000;
  // Up to 1000 candidates are tried; an empty result from MakeTimestampId or 1000 used identifiers
  // give an empty string, which AppendProfile turns into kNoFreeId.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string id = MakeTimestampId(dataFolder_, kProfileFileExtension);
    if (id.empty()) return id;
    bool used = false;
    for (const ProfileEntry& entry : list.entries) used = used || entry.id == id;
    if (!used) return id;
  }
  return std::string();
}

Json::Value CProfileList::DefaultProfileOrEmpty() const {
  Json::Value profile = ReadJsonFile(defaultProfilePath_);
  // Falls back to an empty object, so a new profile still gets a file; its device node is then
  // filled in when it is first loaded.
  if (!profile.isObject()) {
    DebugLogF("profile list: default profile %s unusable", defaultProfilePath_.c_str());
    return Json::Value(Json::objectValue);
  }
  return profile;
}

ProfileListResult CProfileList::AppendProfile(ListFile& list, const std::string& name, Json::Value profile,
                                              bool storeAsSelection) {
  // The profile file is written before the list, so the list never names a file that was not
  // written; a failed list write removes that file again.
  const std::string id = NewId(list);
  if (id.empty()) return ProfileListResult::kNoFreeId;
  const std::string path = ProfilePath(id);
  SetNames(profile, name, id);
  if (!TryWriteJsonFile(path, profile)) return ProfileListResult::kWriteFailed;

  // `list` changes only on success, so a failure leaves the caller's copy as it was.
  ListFile updated = list;
  updated.entries.push_back({name, id});
  if (storeAsSelection) updated.selection = static_cast<int>(updated.entries.size() - 1);
  if (!WriteList(updated)) {
    RemoveFile(path);
    return ProfileListResult::kWriteFailed;
  }
  list = std::move(updated);
  return ProfileListResult::kOk;
}

// Copies only entries and selection; activeId_ is left to the caller, so Add, Copy and Import keep
// the current profile active even though Add stores the new one as the selection.
void CProfileList::Adopt(const ListFile& list) {
  entries_ = list.entries;
  storedSelection_ = list.selection;
}

ProfileListResult CProfileList::InitProfileList() {
  ListFile list;
  if (ReadList(list) != ProfileListResult::kOk) {
    // Never write over a list that could not be read: it may hold the only
    // record of the user's profile names.
    if (KeepFileAside(ListPath()).empty()) return ProfileListResult::kListUnusable;
    list = ListFile{};
  }
  // A missing, emptied or kept-aside list starts over with a single "profile1" built from the
  // default profile and made active.
  if (list.entries.empty()) {
    ListFile fresh;
    const ProfileListResult made = AppendProfile(fresh, "profile1", DefaultProfileOrEmpty(), true);
    if (made != ProfileListResult::kOk) return made;
    activeId_ = fresh.entries.front().id;
    Adopt(fresh);
    return ProfileListResult::kOk;
  }

  // A stored selection that is not a valid index was read as 0; store that.
  // The list stays usable when this write fails (a read-only folder, say).
  if (!list.selectionValid && !WriteList(list)) DebugLog("profile list: could not store the repaired selection");
  activeId_ = list.entries[static_cast<size_t>(list.selection)].id;
  Adopt(list);
  return ProfileListResult::kOk;
}

// Checks the index against the list file just read, not the cache, so entries changed on disk
// since the last Adopt are honoured.
ProfileListResult CProfileList::Select(int index) {
  ListFile list;
  const ProfileListResult read = ReadList(list);
  if (read != ProfileListResult::kOk) return read;
  if (index < 0 || static_cast<size_t>(index) >= list.entries.size()) return ProfileListResult::kIndexOutOfRange;
  list.selection = index;
  if (!WriteList(list)) return ProfileListResult::kWriteFailed;
  activeId_ = list.entries[static_cast<size_t>(index)].id;
  Adopt(list);
  return ProfileListResult::kOk;
}

ProfileListResult CProfileList::Add() {
  ListFile list;
  const ProfileListResult read = ReadList(list);
  if (read != ProfileListResult::kOk) return read;
  // A list at or beyond kProfileAddLimit gets no new entry.
  if (list.entries.size() >= kProfileAddLimit) return ProfileListResult::kLimitReached;
  std::string name;
  // Ends within entries.size() + 1 tries, since at most that many names can be taken; example:
  // with "profile1" and "profile3" taken, "profile2" is chosen.
  for (int n = 1;; ++n) {
    name = "profile" + std::to_string(n);
    if (!NameTaken(list.entries, name)) break;
  }
  const ProfileListResult added = AppendProfile(list, name, DefaultProfileOrEmpty(), true);
  if (added != ProfileListResult::kOk) return added;
  Adopt(list);
  return ProfileListResult::kOk;
}

ProfileListResult CProfileList::Copy() {
  ListFile list;
  size_t active = 0;
  const ProfileListResult read = ReadListWithActive(list, active);
  if (read != ProfileListResult::kOk) return read;
  const ProfileEntry source = list.entries[active];
  // Appends " copy" until the name is free; example: with "A copy" taken, the copy of "A" is named
  // "A copy copy".
  std::string name = source.name + " copy";
  while (NameTaken(list.entries, name)) name += " copy";

  // A profile file that was never written (or cannot be used) holds nothing
  // of its own yet: the copy, like the source, gets the default node when it
  // is first loaded.
  Json::Value profile = ReadJsonFile(ProfilePath(source.id));
  if (!profile.isObject()) profile = Json::Value(Json::objectValue);
  const ProfileListResult copied = AppendProfile(list, name, std::move(profile), false);
  if (copied != ProfileListResult::kOk) return copied;
  Adopt(list);
  return ProfileListResult::kOk;
}

ProfileListResult CProfileList::Rename(const std::string& name) {
  ListFile list;
  size_t active = 0;
  const ProfileListResult read = ReadListWithActive(list, active);
  if (read != ProfileListResult::kOk) return read;
  // The blank test comes before the clash test, so an empty name reports kBlankName.
  if (IsBlankName(name)) return ProfileListResult::kBlankName;
  if (NameTaken(list.entries, name, active)) return ProfileListResult::kNameTaken;

  // The earlier list is kept so it can be written back when the profile file cannot be updated.
  const ListFile before = list;
  list.entries[active].name = name;
  if (!WriteList(list)) return ProfileListResult::kWriteFailed;

  // The profile file carries the name too. A file that is missing or cannot
  // be used is left to the profile loader, which keeps such a file aside.
  const std::string path = ProfilePath(list.entries[active].id);
  JsonFileState state = JsonFileState::kMissing;
  Json::Value profile = ReadJsonFile(path, &state);
  // The profile file is rewritten only when it is a parsed object; otherwise only the list changes
  // and the rename still succeeds.
  if (state == JsonFileState::kParsed && profile.isObject()) {
    profile["profilename"] = name;
    if (!TryWriteJsonFile(path, profile)) {
      if (!WriteList(before)) DebugLog("profile list: could not restore the list after a failed rename");
      return ProfileListResult::kWriteFailed;
    }
  }
  Adopt(list);
  return ProfileListResult::kOk;
}

ProfileListResult CProfileList::Reset() {
  ListFile list;
  size_t active = 0;
  const ProfileListResult read = ReadListWithActive(list, active);
  if (read != ProfileListResult::kOk) return read;
  // `entry` points into `list`, which is not changed below, so the reference stays valid.
  const ProfileEntry& entry = list.entries[active];

  // Without a usable default the reset would wipe the profile's settings.
  Json::Value profile = ReadJsonFile(defaultProfilePath_);
  // A default without an object at "Device"[0] refuses the reset and the profile file is left
  // untouched.
  if (DeviceNode(profile) == nullptr) return ProfileListResult::kDefaultUnusable;
  SetNames(profile, entry.name, entry.id);

  const std::string path = ProfilePath(entry.id);
  if (NodeKindOf(deviceKind_) == NodeKind::kHeadset) {
    // The user's own equaliser slots survive a reset.
    const Json::Value current = ReadJsonFile(path);
    if (const Json::Value* node = DeviceNode(current)) {
      // DeviceNode succeeded on the default, so "Device"[0] already exists as an object here.
      Json::Value& target = profile["Device"][0];
      for (const char* member : {"CustomEQNameInfo", "CustomEQHzValueInfo"}) {
        if (const Json::Value* kept = ja::Member(*node, member)) target[member] = *kept;
      }
    }
  }
  if (!TryWriteJsonFile(path, profile)) return ProfileListResult::kWriteFailed;
  Adopt(list);
  return ProfileListResult::kOk;
}

ProfileListResult CProfileList::Delete() {
  ListFile list;
  size_t active = 0;
  const ProfileListResult read = ReadListWithActive(list, active);
  if (read != ProfileListResult::kOk) return read;
  // At least one profile always remains.
  if (list.entries.size() < 2) return ProfileListResult::kLastProfile;

  const ProfileEntry removed = list.entries[active];
  list.entries.erase(list.entries.begin() + static_cast<std::ptrdiff_t>(active));
  // The selection moves to the entry before the removed one, or stays at 0; example: entries A, B,
  // C with B active leave A, C selected at 0, so A becomes active.
  list.selection = active == 0 ? 0 : static_cast<int>(active - 1);
  if (!WriteList(list)) return ProfileListResult::kWriteFailed;
  // Only now that no entry names it may the file go.
  RemoveFile(ProfilePath(removed.id));
  activeId_ = list.entries[static_cast<size_t>(list.selection)].id;
  Adopt(list);
  return ProfileListResult::kOk;
}

ProfileListResult CProfileList::Import(const std::string& path) {
  std::string content;
  // The read is capped at kProfileImportLimit bytes; non-regular files and read failures both
  // report kUnreadable.
  switch (ReadRegularFile(path, kProfileImportLimit, content)) {
    case FileReadResult::kOk: break;
    case FileReadResult::kMissing: return ProfileListResult::kMissing;
    case FileReadResult::kNotRegular:
    case FileReadResult::kUnreadable: return ProfileListResult::kUnreadable;
    case FileReadResult::kTooLarge: return ProfileListResult::kTooLarge;
  }
  Json::Value profile;
  if (!ParseJsonText(content, profile)) return ProfileListResult::kNotAProfile;
  // The shape is checked before the list is read, so a rejected file never touches the list.
  const ProfileListResult shape = CheckProfileShape(profile, deviceKind_);
  if (shape != ProfileListResult::kOk) return shape;

  ListFile list;
  const ProfileListResult read = ReadList(list);
  if (read != ProfileListResult::kOk) return read;
  std::string name = FileTitle(path);
  if (IsBlankName(name)) name = "profile";
  // Each attempt appends the next number to the name so far; example: with "x" and "x(1)" taken,
  // the name becomes "x(1)(2)".
  for (int k = 1; NameTaken(list.entries, name); ++k) name += "(" + std::to_string(k) + ")";

  const ProfileListResult imported = AppendProfile(list, name, std::move(profile), false);
  if (imported != ProfileListResult::kOk) return imported;
  Adopt(list);
  return ProfileListResult::kOk;
}

ProfileListResult CProfileList::Export(const std::string& path) const {
  ListFile list;
  size_t active = 0;
  const ProfileListResult read = ReadListWithActive(list, active);
  if (read != ProfileListResult::kOk) return read;
  JsonFileState state = JsonFileState::kMissing;
  const Json::Value profile = ReadJsonFile(ProfilePath(list.entries[active].id), &state);
  // A profile file that was never written is not exported; unlike loading, no default node stands
  // in for it.
  if (state == JsonFileState::kMissing) return ProfileListResult::kMissing;
  if (state != JsonFileState::kParsed || !profile.isObject()) return ProfileListResult::kNotAProfile;
  if (!TryWriteJsonFile(path, profile)) return ProfileListResult::kWriteFailed;
  return ProfileListResult::kOk;
}

}  // namespace ririr
