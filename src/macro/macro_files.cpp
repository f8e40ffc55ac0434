/*
 * Reads and writes a data folder's macro list and its per-macro event files as JSON. Every read
 * goes through ReadDocument, which enforces a size limit and turns any failure into a null value,
 * so the accessors after it find no members and return empty results. Paths to macro files are
 * formed only through MacroFilePath, which refuses identifiers that are not plain file names
 * before joining them to the folder. Each write builds a fresh JSON tree and hands it to
 * TryWriteJsonFile.
 */
#include "macro/macro_files.h"

#include "platform/debug_log.h"
#include "platform/file_reader.h"
#include "profile/json_access.h"
#include "profile/json_file.h"

namespace ririr::macro {
namespace {

// "data" and "macro.config" give "data/macro.config", and "data/" gets no second slash. An empty
// folder gives the bare name.
std::string InFolder(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + name;
}

// The file parsed as JSON; null when it is missing, not a regular file,
// larger than `limit` or not JSON.
Json::Value ReadDocument(const std::string& path, size_t limit) {
  std::string text;
  const FileReadResult read = ReadRegularFile(path, limit, text);
  if (read != FileReadResult::kOk) {
    // A missing file is the ordinary empty case, so it is not logged; other failures are.
    if (read != FileReadResult::kMissing) DebugLogF("macro file %s: %s", path.c_str(), Describe(read));
    return Json::Value();
  }
  Json::Value value;
  if (!ParseJsonText(text, value)) {
    DebugLogF("macro file %s: not JSON", path.c_str());
    return Json::Value();
  }
  return value;
}

const Json::Value* MacroInfo(const Json::Value& root) {
  const Json::Value* info = json_access::Member(root, "MacroInfo");
  // A "MacroInfo" that is not an array counts as absent, so the list reads as empty.
  return info != nullptr && info->isArray() ? info : nullptr;
}

}  // namespace

std::string MacroListPath(const std::string& dataFolder) { return InFolder(dataFolder, kMacroListFileName); }

std::vector<MacroListEntry> ReadMacroList(const std::string& dataFolder) {
  std::vector<MacroListEntry> entries;
  const Json::Value root = ReadDocument(MacroListPath(dataFolder), kMacroListFileLimit);
  const Json::Value* info = MacroInfo(root);
  if (info == nullptr) return entries;
  for (Json::ArrayIndex i = 0; i < info->size(); ++i) {
    const Json::Value& element = (*info)[i];
    const Json::Value* name = json_access::Member(element, "MacroName");
    const Json::Value* guid = json_access::Member(element, "Guid");
    // Skipped elements still advance i, so position keeps the index in "MacroInfo". If element 1
    // has no "Guid", element 2 comes back second with position 2.
    if (name == nullptr || !name->isString() || guid == nullptr || !guid->isString()) continue;
    entries.push_back({name->asString(), guid->asString(), i});
  }
  return entries;
}

std::vector<std::string> ReadMacroGuids(const std::string& dataFolder) {
  std::vector<std::string> guids;
  const Json::Value root = ReadDocument(MacroListPath(dataFolder), kMacroListFileLimit);
  const Json::Value* info = MacroInfo(root);
  if (info == nullptr) return guids;
  guids.reserve(info->size());
  // Nothing is skipped here, so result index i is macro index i. An unusable element gives an
  // empty string.
  for (Json::ArrayIndex i = 0; i < info->size(); ++i) guids.push_back(json_access::StringOf((*info)[i], "Guid"));
  return guids;
}

bool WriteMacroList(const std::string& dataFolder, const std::vector<MacroListEntry>& entries) {
  Json::Value root(Json::objectValue);
  Json::Value& info = root["MacroInfo"];
  // The explicit empty array keeps "MacroInfo" present as [] even when there are no entries.
  info = Json::Value(Json::arrayValue);
  for (const MacroListEntry& entry : entries) {
    Json::Value element(Json::objectValue);
    element["MacroName"] = entry.name;
    element["Guid"] = entry.guid;
    info.append(std::move(element));
  }
  return TryWriteJsonFile(MacroListPath(dataFolder), root);
}

bool IsPlainFileName(const std::string& guid) {
  if (guid.empty() || guid == "." || guid == "..") return false;
  // Refusing "/" and the names "." and ".." keeps guid + ".mac" a single name inside the data
  // folder. A NUL would end the path early for C file calls.
  return guid.find('/') == std::string::npos && guid.find('\0') == std::string::npos;
}

std::optional<std::string> MacroFilePath(const std::string& dataFolder, const std::string& guid) {
  if (!IsPlainFileName(guid)) return std::nullopt;
  return InFolder(dataFolder, guid + kMacroFileExtension);
}

std::vector<MacroEvent> ReadMacroFileEvents(const std::string& path) {
  std::vector<MacroEvent> events;
  const Json::Value root = ReadDocument(path, kMacroFileLimit);
  const Json::Value* list = json_access::Member(root, "Events");
  // root is null after any failed read, so Member finds nothing and no events come back.
  if (list == nullptr || !list->isArray()) return events;
  events.reserve(list->size());
  for (Json::ArrayIndex i = 0; i < list->size(); ++i) {
    // Non-object elements are dropped, not read as zero events, so indexes in the result can
    // differ from those in the file.
    if ((*list)[i].isObject()) events.push_back(EventFromJson((*list)[i]));
  }
  return events;
}

std::vector<MacroEvent> ReadMacroEvents(const std::string& dataFolder, const std::string& guid) {
  const std::optional<std::string> path = MacroFilePath(dataFolder, guid);
  if (!path) {
    // A refused identifier is logged and reads as a macro without events.
    DebugLogF("macro identifier refused as a file name: \"%s\"", guid.c_str());
    return {};
  }
  return ReadMacroFileEvents(*path);
}

bool WriteMacroFile(const std::string& dataFolder, const std::string& name, const std::string& guid,
                    const std::vector<MacroEvent>& events) {
  const std::optional<std::string> path = MacroFilePath(dataFolder, guid);
  // A refused identifier writes nothing.
  if (!path) return false;
  Json::Value root(Json::objectValue);
  root["MacroName"] = name;
  root["Guid"] = guid;
  Json::Value& list = root["Events"];
  list = Json::Value(Json::arrayValue);
  for (const MacroEvent& event : events) list.append(EventToJson(event));
  // Every save writes version 64, whatever the file held before.
  root["Version"] = kMacroFileVersion;
  return TryWriteJsonFile(*path, root);
}

}  // namespace ririr::macro
