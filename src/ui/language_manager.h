// The language of the user interface.
//
// "Language.config" (JSON, in the defaults folder) lists the languages; the
// array index is the language index the program keeps:
//
//   { "Language": [
//       { "Language_ID": 1, "Language_name": "English",
//         "Language_file": "lan_en.xml", "Language_text": "English" },
//       ... ] }
//
// "Language_ID" is the number stored in the settings ("LANGUAGE"),
// "Language_name" the name of the language, "Language_file" its text file
// and "Language_text" what the language list shows. An element without a
// valid "Language_ID" gets 0; missing strings are empty.
//
// A language text file is XML (UTF-8):
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <Language name="English">
//     <Text key="confirm_btn_text">OK</Text>
//     <Text key="message_text_22">Delete this profile?</Text>
//   </Language>
//
// The root element is <Language> (its "name" is informative); every <Text>
// child maps its "key" to its content, taken exactly as written (entities
// resolved, blanks kept; write "&#10;" or a line break for a new line). Keys
// compare without regard to ASCII case; a later duplicate replaces an
// earlier one; other elements are ignored. A relative "Language_file" is
// looked for in the skin folder, then beside "Language.config".
//
// The manager installs itself as the text provider of CResourceManager, so
// every control marked as a resource text shows the text of its key: first
// the text-query hook's answer when it gives one, then the current language
// file's text, else the key itself.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ririr {

struct LanguageEntry {
  uint32_t id = 0;
  std::string name;
  std::string file;
  std::string text;
  bool operator==(const LanguageEntry&) const = default;
};

// The language list of a "Language.config" text; nothing when it is not JSON
// (see ParseJson: comments allowed, nesting limited) or has no "Language"
// array. `error` (optional) says why.
std::optional<std::vector<LanguageEntry>> ParseLanguageConfig(std::string_view json, std::string* error = nullptr);
// The same from a file read with ReadRegularFile (a regular file of at most
// kLanguageFileLimit bytes); a debug line names a file that cannot be used.
// The file is never changed: it lives in the read-only defaults folder.
std::optional<std::vector<LanguageEntry>> ReadLanguageConfig(const std::string& path);

// The texts of a language file, keys in lower case; nothing when it is not
// well-formed XML with a <Language> root. `error` (optional) says why.
std::optional<std::map<std::string, std::string>> ParseLanguageFile(std::string_view xml,
                                                                    std::string* error = nullptr);

class CLanguageManager {
 public:
  // `configPath` is the "Language.config" to read (normally the defaults
  // folder's); it is read afresh whenever it is needed.
  explicit CLanguageManager(std::string configPath);
  ~CLanguageManager();
  CLanguageManager(const CLanguageManager&) = delete;
  CLanguageManager& operator=(const CLanguageManager&) = delete;

  // "Language.config" in the defaults folder.
  static std::string DefaultConfigPath();

  // Makes this manager the text provider of CResourceManager (until it is
  // destroyed).
  void Install();

  // Loads a language text file as the current texts and installs the
  // provider; texts already shown change with the next ReloadAllTexts.
  // False (the old texts stay) when the file cannot be read or parsed.
  bool LoadLanguageFile(std::string_view file);

  // Applies the language at `index` of "Language.config": loads its file,
  // makes its name current and reloads the texts of every window. False, and
  // nothing happens, when `index` is the current index already. Otherwise
  // the index becomes current and the result is true, even when the list or
  // the file cannot be read (then the texts stay as they were; the debug log
  // says why).
  bool SetLanguage(int index);
  int CurrentIndex() const { return currentIndex_; }
  // The current language's element, when the list had one at the index.
  const std::optional<LanguageEntry>& CurrentLanguage() const { return current_; }

  // The elements of "Language.config" (empty when it cannot be read).
  std::vector<LanguageEntry> Languages() const;
  // The index of the first element whose "Language_ID" is `id`; 0 when none
  // has it or the list cannot be read.
  int GetLanguageIndexById(uint32_t id) const;

  // Asked before the language file; an answer (even "") wins.
  using TextQueryHook = std::function<std::optional<std::string>(std::string_view key)>;
  void SetTextQueryHook(TextQueryHook hook) { hook_ = std::move(hook); }

  // The text of a key as controls show it.
  std::string GetText(std::string_view key) const;
  // The text of a key, when the hook or the language file has one.
  std::optional<std::string> FindText(std::string_view key) const;
  size_t TextCount() const { return texts_.size(); }

 private:
  std::string ResolveFile(std::string_view file) const;

  std::string configPath_;
  std::map<std::string, std::string> texts_;
  TextQueryHook hook_;
  int currentIndex_ = -1;
  std::optional<LanguageEntry> current_;
  bool installed_ = false;
};

}  // namespace ririr
