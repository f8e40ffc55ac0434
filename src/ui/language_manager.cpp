/*
 * Reads the language list and the language text files and serves their texts to the controls.
 * SetLanguage reads the list afresh and takes the entry at the index. LoadLanguageFile then
 * resolves and parses that entry's XML file into texts_ and installs the manager as
 * CResourceManager's text provider, before every window's texts are reloaded. Lookups go through
 * FindText: the hook first, then texts_ by lower-cased key. The destructor removes the provider
 * only when Install has run, because the provider lambda captures this.
 */
#include "ui/language_manager.h"

#include <QFileInfo>
#include <QXmlStreamReader>
#include <algorithm>
#include <cctype>

#include "platform/debug_log.h"
#include "platform/file_reader.h"
#include "platform/folders.h"
#include "platform/json_text.h"
#include "platform/qt/file_paths.h"
#include "ui/resource_manager.h"
#include "ui/ui_types.h"
#include "ui/window_registry.h"

namespace ririr {
namespace {

// Used on both stored keys and looked-up keys, so lookups ignore case. The cast to unsigned char
// keeps std::tolower's argument non-negative for UTF-8 bytes.
std::string LowerAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The whole of a language list or text file; nothing (and a debug line
// naming the file) when it is missing, not a regular file, unreadable or too
// large. A FIFO or device at the path is refused at once, never waited on.
std::optional<std::string> ReadFile(const std::string& path) {
  std::string text;
  const FileReadResult read = ReadRegularFile(path, kLanguageFileLimit, text);
  if (read != FileReadResult::kOk) {
    DebugLogF("language: %s is %s", path.c_str(), Describe(read));
    return std::nullopt;
  }
  return text;
}

}  // namespace

std::optional<std::vector<LanguageEntry>> ParseLanguageConfig(std::string_view json, std::string* error) {
  Json::Value document;
  std::string parseError;
  if (ParseJson(json, document, &parseError) != JsonParseResult::kOk) {
    if (error != nullptr) *error = parseError;
    return std::nullopt;
  }
  // A top level that is not an object is treated like one without a "Language" member, so it
  // reports the same error.
  const Json::Value& list = document.isObject() ? document["Language"] : Json::Value::nullSingleton();
  if (!list.isArray()) {
    if (error != nullptr) *error = "no \"Language\" array";
    return std::nullopt;
  }
  auto text = [](const Json::Value& object, const char* name) {
    const Json::Value& value = object[name];
    return value.isString() ? value.asString() : std::string();
  };
  std::vector<LanguageEntry> entries;
  // Every array element yields an entry, even one that is not an object, so array positions stay
  // the language indices. Such an element becomes an entry with id 0 and empty strings.
  for (const Json::Value& object : list) {
    LanguageEntry entry;
    if (object.isObject()) {
      const Json::Value& id = object["Language_ID"];
      // A negative or fractional id fails isUInt and leaves the id at 0.
      if (id.isUInt()) entry.id = id.asUInt();
      entry.name = text(object, "Language_name");
      entry.file = text(object, "Language_file");
      entry.text = text(object, "Language_text");
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<std::vector<LanguageEntry>> ReadLanguageConfig(const std::string& path) {
  const auto text = ReadFile(path);
  if (!text) return std::nullopt;
  std::string error;
  auto entries = ParseLanguageConfig(*text, &error);
  // The list belongs to the read-only defaults: it is left as it is and the
  // program goes on without a language list.
  if (!entries) DebugLogF("language: %s cannot be used (%s); no language list", path.c_str(), error.c_str());
  return entries;
}

std::optional<std::map<std::string, std::string>> ParseLanguageFile(std::string_view xml, std::string* error) {
  QXmlStreamReader reader(QByteArray(xml.data(), static_cast<qsizetype>(xml.size())));
  std::map<std::string, std::string> texts;
  bool rootSeen = false;
  while (!reader.atEnd()) {
    // Only start elements matter; text, comments and end tags between elements are passed over.
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    if (!rootSeen) {
      if (reader.name() != QLatin1String("Language")) {
        if (error != nullptr) *error = "the root element is not <Language>";
        return std::nullopt;
      }
      rootSeen = true;
      continue;
    }
    if (reader.name() == QLatin1String("Text")) {
      const std::string key = ToStdString(reader.attributes().value("key").toString());
      // readElementText consumes everything up to the element's end tag. IncludeChildElements
      // keeps the text of nested elements instead of failing on them.
      const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
      // A <Text> without a key, or with an empty one, is dropped; a repeated key overwrites the
      // earlier text.
      if (!key.empty()) texts[LowerAscii(key)] = ToStdString(text);
    } else {
      // Skipping the whole subtree means a <Text> nested inside another element is never read.
      reader.skipCurrentElement();
    }
  }
  // A file that fails part way, or has no elements at all, is refused as a whole, so a broken file
  // never partly replaces the current texts.
  if (reader.hasError() || !rootSeen) {
    if (error != nullptr) *error = reader.hasError() ? ToStdString(reader.errorString()) : "no <Language> element";
    return std::nullopt;
  }
  return texts;
}

CLanguageManager::CLanguageManager(std::string configPath) : configPath_(std::move(configPath)) {}

CLanguageManager::~CLanguageManager() {
  if (installed_) CResourceManager::Instance().SetTextProvider({});
}

std::string CLanguageManager::DefaultConfigPath() { return DefaultsFolder() + "Language.config"; }

void CLanguageManager::Install() {
  CResourceManager::Instance().SetTextProvider([this](std::string_view key) { return FindText(key); });
  installed_ = true;
}

std::string CLanguageManager::ResolveFile(std::string_view file) const {
  const std::string native = NativePath(file);
  // An absolute path is used as written. A relative one is tried in the skin folder first, and
  // otherwise built beside the config file whether it exists or not, so the later read reports the
  // missing file.
  if (!native.empty() && native.front() == '/') return native;
  const std::string inSkin = CResourceManager::Instance().SkinPath(native);
  if (PathExists(inSkin)) return inSkin;
  const QString configFolder = QFileInfo(ToQString(configPath_)).absolutePath();
  return ToStdString(configFolder) + "/" + native;
}

bool CLanguageManager::LoadLanguageFile(std::string_view file) {
  const std::string path = ResolveFile(file);
  const auto text = ReadFile(path);
  if (!text) {
    DebugLogF("language file %s cannot be read", path.c_str());
    return false;
  }
  std::string error;
  auto texts = ParseLanguageFile(*text, &error);
  if (!texts) {
    DebugLogF("language file %s: %s", path.c_str(), error.c_str());
    return false;
  }
  texts_ = std::move(*texts);
  Install();
  return true;
}

bool CLanguageManager::SetLanguage(int index) {
  // The index is taken even when the list or the file fails. A retry with the same index therefore
  // returns false and does nothing until another index has been set.
  if (index == currentIndex_) return false;
  currentIndex_ = index;
  // The old entry is cleared first, so CurrentLanguage is empty whenever the new index has no
  // readable entry.
  current_.reset();
  const auto languages = ReadLanguageConfig(configPath_);
  if (!languages) {
    DebugLogF("%s cannot be read; the texts stay", configPath_.c_str());
    return true;
  }
  if (index < 0 || static_cast<size_t>(index) >= languages->size()) {
    DebugLogF("language %d is not in %s; the texts stay", index, configPath_.c_str());
    return true;
  }
  current_ = (*languages)[static_cast<size_t>(index)];
  // Only a file that loaded successfully triggers the reload of every window's texts.
  if (LoadLanguageFile(current_->file)) ReloadAllTexts();
  return true;
}

std::vector<LanguageEntry> CLanguageManager::Languages() const {
  auto languages = ReadLanguageConfig(configPath_);
  return languages ? std::move(*languages) : std::vector<LanguageEntry>{};
}

int CLanguageManager::GetLanguageIndexById(uint32_t id) const {
  const std::vector<LanguageEntry> languages = Languages();
  for (size_t i = 0; i < languages.size(); ++i) {
    if (languages[i].id == id) return static_cast<int>(i);
  }
  // 0 doubles as the fallback, so an unknown id picks the first language, which looks the same as
  // a match at index 0.
  return 0;
}

std::optional<std::string> CLanguageManager::FindText(std::string_view key) const {
  if (hook_) {
    // An answer, even an empty string, is returned without consulting texts_; a hook that returns
    // nullopt falls through to the file's texts.
    if (auto answer = hook_(key)) return answer;
  }
  const auto it = texts_.find(LowerAscii(key));
  if (it == texts_.end()) return std::nullopt;
  return it->second;
}

std::string CLanguageManager::GetText(std::string_view key) const {
  auto text = FindText(key);
  // A missing key is shown as the key itself, for example "confirm_btn_text" when no file has it.
  return text ? std::move(*text) : std::string(key);
}

}  // namespace ririr
