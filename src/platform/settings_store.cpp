/*
 * Keeps typed settings values in a JSON file that is two levels deep: one object per key, holding
 * one {"type", "value"} object per name. The types are strings, unsigned 32-bit numbers, and bytes
 * stored as lowercase hex. No document is cached: each call reloads the file under mutex_, and
 * each change writes the whole document back through WriteFileAtomically. Keys and names match
 * without regard to ASCII case, and a write keeps the spelling already stored. Load decides
 * whether the file may be replaced; only Set records in lastError_ why it could not.
 */
#include "platform/settings_store.h"

#include <json/json.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/atomic_file.h"
#include "platform/file_reader.h"
#include "platform/debug_log.h"
#include "platform/folders.h"
#include "platform/json_text.h"

namespace ririr {
namespace {

constexpr const char* kTypeMember = "type";
constexpr const char* kValueMember = "value";
constexpr const char* kStringType = "REG_SZ";
constexpr const char* kDwordType = "REG_DWORD";
constexpr const char* kBinaryType = "REG_BINARY";

// Only A-Z are folded. "Key" matches "kEY", but any other byte, including non-ASCII letters, must
// match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The member of `object` whose name matches without regard to case, or the
// name itself when there is none.
std::string MemberName(const Json::Value& object, std::string_view name) {
  // When several members differ only in case, the first in getMemberNames order wins.
  if (object.isObject()) {
    for (const auto& member : object.getMemberNames()) {
      if (EqualsIgnoringCase(member, name)) return member;
    }
  }
  // Returning the caller's spelling lets Set create a new member under that name.
  return std::string(name);
}

const Json::Value* FindMember(const Json::Value& object, std::string_view name) {
  if (!object.isObject()) return nullptr;
  const std::string actual = MemberName(object, name);
  // find returns null for a missing member and never inserts one.
  return object.find(actual.data(), actual.data() + actual.size());
}

// Writes two lowercase digits per byte, high nibble first: {0x1F, 0xA0} gives "1fa0", and an empty
// span gives "".
std::string ToHex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An odd length or any non-hex character fails with `out` unchanged, because the bytes are moved
// into it only at the end. "" succeeds with `out` empty.
bool FromHex(std::string_view text, std::vector<uint8_t>& out) {
  if (text.size() % 2 != 0) return false;
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexDigit(text[i]);
    const int lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    // For example, 'A' then '0' gives 10 << 4 | 0 = 0xA0.
    bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  out = std::move(bytes);
  return true;
}

// lstat does not follow links, so a link to nothing still counts as existing.
bool FileExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

enum class LoadState { kLoaded, kMissing, kUnusable };

// Moves an unparsable settings file aside under a name not yet taken.
bool KeepAside(const std::string& path) {
  // Tries path.bad, then path.bad.1 up to path.bad.999, skipping names that exist. The first free
  // name gets one rename attempt, and a failed rename ends the search.
  for (int n = 0; n < 1000; ++n) {
    const std::string target = path + ".bad" + (n == 0 ? std::string() : "." + std::to_string(n));
    if (FileExists(target)) continue;
    if (std::rename(path.c_str(), target.c_str()) == 0) {
      DebugLogF("settings: %s could not be read as JSON and was kept as %s", path.c_str(), target.c_str());
      return true;
    }
    return false;
  }
  return false;
}

// Reads the settings document. A missing file is an empty document; an
// unparsable one is moved aside and then reads as empty; a file that exists
// but cannot be read (or moved aside) is unusable, so nothing overwrites it.
LoadState Load(const std::string& path, Json::Value& root, std::string* why = nullptr) {
  // Reset first, so a missing or moved-aside file leaves the caller with an empty object to fill.
  root = Json::Value(Json::objectValue);
  std::string text;
  const FileReadResult read = ReadRegularFile(path, kSettingsFileLimit, text);
  // A link whose target is gone reads as missing but is still something
  // that a write would replace.
  if (read == FileReadResult::kMissing) {
    if (!FileExists(path)) return LoadState::kMissing;
    if (why != nullptr) *why = path + " is a link to nothing";
    return LoadState::kUnusable;
  }
  // Any other read result leaves the file untouched and blocks writes.
  if (read != FileReadResult::kOk) {
    DebugLogF("settings: %s is %s and is left as it is", path.c_str(), Describe(read));
    if (why != nullptr) *why = path + " is " + Describe(read);
    return LoadState::kUnusable;
  }
  Json::Value parsed;
  std::string error;
  const JsonParseResult parse = ParseJson(text, parsed, &error);
  // Valid JSON that is not an object, such as an array or a number, is moved aside like unparsable
  // text.
  if (parse == JsonParseResult::kOk && parsed.isObject()) {
    root = std::move(parsed);
    return LoadState::kLoaded;
  }
  DebugLogF("settings: %s is %s: %s", path.c_str(), Describe(parse),
            parse == JsonParseResult::kOk ? "not a JSON object" : error.c_str());
  // Once moved aside, the path is free: Set writes a fresh document there, while readers find
  // nothing.
  if (KeepAside(path)) return LoadState::kMissing;
  if (why != nullptr) *why = path + " cannot be read as settings and cannot be moved aside";
  return LoadState::kUnusable;
}

bool Save(const std::string& path, const Json::Value& root) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = true;
  std::string text = Json::writeString(builder, root);
  text.push_back('\n');
  const size_t slash = path.rfind('/');
  // The check slash > 0 skips a path whose only slash is the leading one. The CreateFolders result
  // is ignored; WriteFileAtomically's result decides.
  if (slash != std::string::npos && slash > 0) CreateFolders(path.substr(0, slash));
  return WriteFileAtomically(path, text);
}

}  // namespace

struct CSettingsStore::Typed {
  std::string type;
  Json::Value value;
};

CSettingsStore::CSettingsStore(std::string filePath) : filePath_(std::move(filePath)) {}

std::string CSettingsStore::DefaultFilePath() { return ConfigFolder() + "settings.json"; }

// Any state other than kLoaded, including a missing file, reads as no value. The entry must be an
// object with a string type. The value may be any JSON, and each typed getter checks it.
bool CSettingsStore::Get(std::string_view key, std::string_view name, Typed& out) {
  std::lock_guard lock(mutex_);
  Json::Value root;
  if (Load(filePath_, root) != LoadState::kLoaded) return false;
  const Json::Value* keyObject = FindMember(root, key);
  if (keyObject == nullptr) return false;
  const Json::Value* entry = FindMember(*keyObject, name);
  if (entry == nullptr || !entry->isObject()) return false;
  const Json::Value& type = (*entry)[kTypeMember];
  if (!type.isString()) return false;
  out.type = type.asString();
  out.value = (*entry)[kValueMember];
  return true;
}

bool CSettingsStore::Set(std::string_view key, std::string_view name, const Typed& value) {
  std::lock_guard lock(mutex_);
  lastError_.clear();
  Json::Value root;
  // A missing file goes ahead with the empty document; only an unusable file stops the write.
  if (Load(filePath_, root, &lastError_) == LoadState::kUnusable) return false;
  const std::string keyName = MemberName(root, key);
  Json::Value& keyObject = root[keyName];
  // A key member that is not an object is replaced, and whatever it held is lost.
  if (!keyObject.isObject()) keyObject = Json::Value(Json::objectValue);
  Json::Value entry(Json::objectValue);
  entry[kTypeMember] = value.type;
  entry[kValueMember] = value.value;
  // The entry is replaced whole, under the name spelling already stored.
  keyObject[MemberName(keyObject, name)] = std::move(entry);
  if (Save(filePath_, root)) return true;
  lastError_ = filePath_ + " cannot be written";
  return false;
}

std::string CSettingsStore::ValueType(std::string_view key, std::string_view name) {
  Typed typed;
  // Empty when the value is absent or the file is not loaded.
  return Get(key, name, typed) ? typed.type : std::string();
}

std::string CSettingsStore::LastError() {
  std::lock_guard lock(mutex_);
  return lastError_;
}

bool CSettingsStore::GetString(std::string_view key, std::string_view name, std::string& out) {
  Typed typed;
  // The type must match exactly, unlike key and name, which ignore case.
  if (!Get(key, name, typed) || typed.type != kStringType || !typed.value.isString()) return false;
  out = typed.value.asString();
  return true;
}

bool CSettingsStore::GetDword(std::string_view key, std::string_view name, uint32_t& out) {
  Typed typed;
  // isUInt rejects negatives and values above 0xFFFFFFFF, so 4294967296 reads as no value.
  if (!Get(key, name, typed) || typed.type != kDwordType || !typed.value.isUInt()) return false;
  out = typed.value.asUInt();
  return true;
}

bool CSettingsStore::GetBinary(std::string_view key, std::string_view name, std::vector<uint8_t>& out) {
  Typed typed;
  if (!Get(key, name, typed) || typed.type != kBinaryType || !typed.value.isString()) return false;
  // Malformed hex fails and leaves `out` as it was.
  return FromHex(typed.value.asString(), out);
}

bool CSettingsStore::SetString(std::string_view key, std::string_view name, std::string_view value) {
  return Set(key, name, Typed{kStringType, Json::Value(std::string(value))});
}

bool CSettingsStore::SetDword(std::string_view key, std::string_view name, uint32_t value) {
  return Set(key, name, Typed{kDwordType, Json::Value(Json::UInt(value))});
}

bool CSettingsStore::SetBinary(std::string_view key, std::string_view name, std::span<const uint8_t> value) {
  return Set(key, name, Typed{kBinaryType, Json::Value(ToHex(value))});
}

bool CSettingsStore::DeleteValue(std::string_view key, std::string_view name) {
  std::lock_guard lock(mutex_);
  Json::Value root;
  if (Load(filePath_, root) != LoadState::kLoaded) return false;
  const std::string keyName = MemberName(root, key);
  // The isMember check keeps operator[] from inserting the key.
  Json::Value* keyObject = root.isMember(keyName) ? &root[keyName] : nullptr;
  if (keyObject == nullptr || !keyObject->isObject()) return false;
  const std::string valueName = MemberName(*keyObject, name);
  if (!keyObject->isMember(valueName)) return false;
  keyObject->removeMember(valueName);
  // The key is removed with its last value, so KeyExists then reports false.
  if (keyObject->empty()) root.removeMember(keyName);
  return Save(filePath_, root);
}

bool CSettingsStore::KeyExists(std::string_view key) {
  std::lock_guard lock(mutex_);
  Json::Value root;
  if (Load(filePath_, root) != LoadState::kLoaded) return false;
  const Json::Value* keyObject = FindMember(root, key);
  // A key whose object is empty counts as absent.
  return keyObject != nullptr && keyObject->isObject() && !keyObject->empty();
}

}  // namespace ririr
