// Every language of "Language.config" has a text for every key the skin's
// layouts mark as a resource text and for every key the program sets itself,
// so that no control shows a bare key in any language; and the languages
// have the same keys.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "ui/language_manager.h"

namespace ririr {
namespace {

using testing::SourceData;

bool IsTrue(QStringView value) { return value.compare(u"true", Qt::CaseInsensitive) == 0 || value == u"1"; }

// Keys of the controls marked resourcetext="true" in every layout, with the
// file each was first seen in.
std::map<std::string, std::string> LayoutKeys() {
  std::map<std::string, std::string> keys;
  QDirIterator files(QString::fromStdString(SourceData() + "skin/XML"), {"*.xml"}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
      if (reader.readNext() != QXmlStreamReader::StartElement) continue;
      const QXmlStreamAttributes attributes = reader.attributes();
      if (!IsTrue(attributes.value("resourcetext"))) continue;
      const std::string key = attributes.value("text").toString().toLower().toStdString();
      if (!key.empty()) keys.emplace(key, QFileInfo(path).fileName().toStdString());
    }
    EXPECT_FALSE(reader.hasError()) << path.toStdString() << ": " << reader.errorString().toStdString();
  }
  return keys;
}

// Keys the program puts into resource-text controls itself: the light-control
// status, the device kinds' names under the selector icons and their tool
// tips, and the status line's reports.
const std::set<std::string> kProgramKeys = {
    "light_control_on", "light_control_off", "mouse", "keyboard", "mousepad", "hd",
    "ms_device_name_text", "kb_device_name_text", "hard_mp_device_name_text", "soft_mp_device_name_text",
    "hd_device_name_text", "status_ready", "status_demo", "status_write_failed", "message_text_7",
    "message_text_16", "message_key_capture_unavailable", "message_text_5", "message_text_25",
    "message_profile_limit", "message_profile_not_imported", "message_profile_write_failed", "panel_later_text"};

// The texts of every language of "Language.config", by file name.
std::map<std::string, std::map<std::string, std::string>> LanguageTexts() {
  std::map<std::string, std::map<std::string, std::string>> all;
  const auto languages = ReadLanguageConfig(SourceData() + "DefaultData/Language.config");
  EXPECT_TRUE(languages.has_value());
  if (!languages) return all;
  for (const LanguageEntry& language : *languages) {
    QFile file(QString::fromStdString(SourceData() + "skin/" + language.file));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << language.file;
    const QByteArray bytes = file.readAll();
    auto texts = ParseLanguageFile(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    EXPECT_TRUE(texts.has_value()) << language.file;
    if (texts) all[language.file] = std::move(*texts);
  }
  return all;
}

// The names of the controls of every layout (in lower case): names are no
// language keys even where they look like one ("status_text").
std::set<std::string> LayoutNames() {
  std::set<std::string> names;
  QDirIterator files(QString::fromStdString(SourceData() + "skin"), {"*.xml"}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
      if (reader.readNext() != QXmlStreamReader::StartElement) continue;
      const QString name = reader.attributes().value("name").toString();
      if (!name.isEmpty()) names.insert(name.toLower().toStdString());
    }
  }
  return names;
}

struct SourceKey {
  std::string key;
  std::string file;  // where it was first seen
};

// The language keys the program's code uses, with the file each was first
// seen in. A string literal of the code counts as a key when
//  - some language file has it as a key (then all must),
//  - it is the key given to ShowStatusReport, Confirm, Tell or SetText and looks
//    like a key (a word of letters and digits joined by "_"),
//  - or it belongs to a family of keys the code builds its reports and
//    statuses from ("status_…", "message_…", "update_status_…", and
//    the update page's "…Text" keys) and is no control name.
std::vector<SourceKey> SourceKeys(const std::set<std::string>& anyLanguageKeys) {
  static const QRegularExpression literal(R"re("((?:[^"\\\n]|\\.)*)")re");
  static const QRegularExpression call(R"re(\b(?:ShowStatusReport|Confirm|Tell|SetText)\s*\(\s*"([A-Za-z][A-Za-z0-9]*(?:_[A-Za-z0-9]+)+)")re");
  static const QRegularExpression family(
      R"re(^(?:(?:status|message|update_status)_[A-Za-z0-9_]*[A-Za-z0-9]|[A-Z][A-Za-z]+Text)$)re");
  const std::set<std::string> names = LayoutNames();
  std::vector<SourceKey> keys;
  std::set<std::string> seen;
  const auto add = [&](const QString& key, const QString& file) {
    const std::string lower = key.toLower().toStdString();
    if (seen.insert(lower).second) keys.push_back({key.toStdString(), file.toStdString()});
  };
  const std::string source = std::string(RIRIR_FIXTURES_DIR) + "/../../src";
  QDirIterator files(QString::fromStdString(source), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
  int count = 0;
  while (files.hasNext()) {
    const QString path = files.next();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    ++count;
    // Character literals ('"') would start or end a string.
    static const QRegularExpression character(R"re('(?:[^'\\\n]|\\.)')re");
    const QString text = QString::fromUtf8(file.readAll()).remove(character);
    const QString where = QFileInfo(path).fileName();
    for (auto it = call.globalMatch(text); it.hasNext();) add(it.next().captured(1), where);
    for (auto it = literal.globalMatch(text); it.hasNext();) {
      const QString value = it.next().captured(1);
      const std::string lower = value.toLower().toStdString();
      if (anyLanguageKeys.contains(lower)) {
        add(value, where);
      } else if (family.match(value).hasMatch() && !names.contains(lower)) {
        add(value, where);
      }
    }
  }
  EXPECT_GT(count, 50) << "the program's sources were found in " << source;
  return keys;
}

TEST(LanguageCoverage, EveryKeyTheCodeUsesIsInEveryLanguage) {
  const auto all = LanguageTexts();
  ASSERT_GE(all.size(), 2u);
  std::set<std::string> anyLanguageKeys;
  for (const auto& [file, texts] : all) {
    for (const auto& [key, text] : texts) anyLanguageKeys.insert(key);
  }
  const std::vector<SourceKey> keys = SourceKeys(anyLanguageKeys);
  // Keys of the reports, the settings window and the about window are among
  // them, so the search works.
  std::set<std::string> found;
  for (const SourceKey& k : keys) found.insert(k.key);
  for (const char* expected : {"status_write_failed", "message_text_22", "message_macro_limit", "NeedUpdateText", "update_status_no_server",
                               "software_rev_text", "about_version_unknown"}) {
    EXPECT_TRUE(found.contains(expected)) << expected;
  }
  for (const auto& [file, texts] : all) {
    for (const SourceKey& k : keys) {
      const auto text = texts.find(QString::fromStdString(k.key).toLower().toStdString());
      EXPECT_TRUE(text != texts.end() && !text->second.empty())
          << file << " lacks \"" << k.key << "\" (used in " << k.file << ")";
    }
  }
}

TEST(LanguageCoverage, EveryLanguageHasTheSameKeys) {
  const auto all = LanguageTexts();
  ASSERT_GE(all.size(), 2u);
  for (const auto& [file, texts] : all) {
    for (const auto& [otherFile, otherTexts] : all) {
      if (otherFile == file) continue;
      for (const auto& [key, text] : texts) {
        EXPECT_TRUE(otherTexts.contains(key)) << otherFile << " lacks \"" << key << "\", which " << file << " has";
      }
    }
  }
}

TEST(LanguageCoverage, EveryLanguageHasEveryKeyTheSkinAndTheProgramUse) {
  const std::map<std::string, std::string> layoutKeys = LayoutKeys();
  ASSERT_GT(layoutKeys.size(), 10u);  // the layouts were found
  const auto languages = ReadLanguageConfig(SourceData() + "DefaultData/Language.config");
  ASSERT_TRUE(languages.has_value());
  ASSERT_GE(languages->size(), 2u);
  for (const LanguageEntry& language : *languages) {
    QFile file(QString::fromStdString(SourceData() + "skin/" + language.file));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language.file;
    const QByteArray bytes = file.readAll();
    std::string error;
    const auto texts = ParseLanguageFile(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &error);
    ASSERT_TRUE(texts.has_value()) << language.file << ": " << error;
    for (const auto& [key, layout] : layoutKeys) {
      const auto found = texts->find(key);
      EXPECT_TRUE(found != texts->end() && !found->second.empty())
          << language.file << " lacks \"" << key << "\" (used in " << layout << ")";
    }
    for (const std::string& key : kProgramKeys) {
      EXPECT_TRUE(texts->contains(key)) << language.file << " lacks \"" << key << "\" (set by the program)";
    }
  }
}

}  // namespace
}  // namespace ririr
