// Every language of "Language.config" has a text for every key the skin's
// layouts mark as a resource text and for every key the program sets itself,
// so that no control shows a bare key in any language.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QXmlStreamReader>
#include <map>
#include <set>
#include <string>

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
    "hd_device_name_text", "status_ready", "status_demo", "status_write_failed", "status_macros_too_large",
    "status_key_capture_unavailable", "message_text_5", "message_text_25", "status_profile_limit",
    "status_profile_not_imported", "status_profile_write_failed", "panel_later_text"};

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
