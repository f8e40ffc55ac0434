// The panel's layout file and texts: every language has a text for every key
// the panel's layout and the panel itself show, the panel fits the function
// card of a device page, and pictures of its states are drawn (written to
// RIRIR_LIGHT_PANEL_PREVIEW_DIR, default /tmp/ririr_light_panel_previews, for
// looking at them).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QXmlStreamReader>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "light_panel_fixture.h"
#include "ui/language_manager.h"

namespace ririr {
namespace {

using testing::LightPanelTest;
using testing::SkinFolder;

// Parses a language file from the skin folder into key-to-text pairs. If the file cannot be opened
// or parsed, the test fails and an empty map is returned, so later lookups report each key as
// missing instead of crashing.
std::map<std::string, std::string> LanguageTexts(const std::string& file) {
  QFile in(QString::fromStdString(SkinFolder() + file));
  EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file;
  const QByteArray bytes = in.readAll();
  std::string error;
  auto texts = ParseLanguageFile(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &error);
  EXPECT_TRUE(texts.has_value()) << file << ": " << error;
  return texts.value_or(std::map<std::string, std::string>{});
}

// The keys of the resource texts of the panel's layout.
std::set<std::string> LayoutKeys() {
  // Every element whose resourcetext attribute is "true" gives one key: its text attribute in
  // lower case. This matches the lower-case lookup done by the text provider further down.
  std::set<std::string> keys;
  QFile file(QString::fromStdString(SkinFolder() + "XML/CustomControlXML/LightControl.xml"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader reader(&file);
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes attributes = reader.attributes();
    if (attributes.value("resourcetext") != u"true") continue;
    keys.insert(attributes.value("text").toString().toLower().toStdString());
  }
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  return keys;
}

TEST(LightPanelTexts, BothLanguagesHaveEveryKeyOfThePanel) {
  std::set<std::string> keys = LayoutKeys();
  // Guards against passing vacuously: a scan that found ten keys or fewer means the layout was not
  // really read.
  ASSERT_GT(keys.size(), 10u);
  // Direction keys come from AllDirectionKeys rather than from the layout scan, because the panel
  // swaps the direction texts for each effect.
  for (std::string_view key : AllDirectionKeys()) keys.insert(std::string(key));
  for (const char* file : {"lan_en.xml", "lan_cn.xml"}) {
    const auto texts = LanguageTexts(file);
    for (const std::string& key : keys) {
      const auto found = texts.find(key);
      EXPECT_TRUE(found != texts.end() && !found->second.empty()) << file << " lacks \"" << key << "\"";
    }
  }
}

// Every row of the panel ends within the card (290 x 480) whatever the
// effect shows, so nothing is cut off on a device page.
TEST_F(LightPanelTest, EveryLayoutFitsTheFunctionCard) {
  // Covers the four kinds with tables and items 0 to 31, including items no table lists. Same mode
  // is allowed on each pass so the layouts that show deng_same_mode are measured too.
  for (int kind : {1, 2, 3, 7}) {
    for (int item = 0; item <= 31; ++item) {
      panel->SetSameModeAllowed(true);
      panel->ApplyLayout(kind, item);
      // Layout runs before the geometry is read, so the rows have the positions of the layout just
      // applied.
      panel->DoLayout();
      int bottom = 0;
      for (int i = 0; i < panel->GetCount(); ++i) {
        CControlUI* row = panel->GetItemAt(i);
        // Only visible rows can be cut off, so hidden ones are left out of the lowest bottom edge.
        if (row->IsVisible()) bottom = std::max(bottom, row->geometry().bottom());
      }
      EXPECT_LE(bottom, 480) << "kind " << kind << " effect " << item;
      CControlUI* sameMode = Find("deng_same_mode");
      // When same mode shows, its top must not rise above the bottom of the colour section.
      if (sameMode->IsVisible()) {
        EXPECT_GE(sameMode->geometry().top(), Find("light_color_layout")->geometry().bottom())
            << "kind " << kind << " effect " << item;
      }
    }
  }
}

// Counts distinct pixel values on every second row and column, a quarter of the pixels. A 290 x
// 480 picture gives 145 x 240 = 34800 samples. A blank or flat picture yields only a handful of
// colours.
int ColourCount(const QImage& image) {
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
  }
  return static_cast<int>(colours.size());
}

TEST_F(LightPanelTest, PicturesOfThePanelsStatesAreDrawn) {
  const char* dirEnv = std::getenv("RIRIR_LIGHT_PANEL_PREVIEW_DIR");
  // Falls back to the default folder when the environment variable is not set; mkpath creates it
  // if needed.
  const QString dir = dirEnv != nullptr ? QString::fromUtf8(dirEnv) : QStringLiteral("/tmp/ririr_light_panel_previews");
  QDir().mkpath(dir);
  QFile sheet(QString::fromStdString(SkinFolder() + "style.qss"));
  ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
  // The program's style sheet is applied to the whole application so the pictures look like the
  // running panel. It is reset at the end of the test.
  qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
  const auto english = LanguageTexts("lan_en.xml");
  // The lambda keeps a reference to english, so the provider has to be cleared before english goes
  // out of scope, as is done at the end of the test. The key is lowered byte by byte, and an
  // unknown key gives nullopt.
  CResourceManager::Instance().SetTextProvider([&english](std::string_view key) -> std::optional<std::string> {
    std::string lower(key);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto found = english.find(lower);
    if (found == english.end()) return std::nullopt;
    return found->second;
  });
  // Texts are reloaded after the provider is installed, so the already built controls take the
  // English texts.
  panel->ReloadText();
  panel->setStyleSheet("ririr--CLightControlUI { background-color: #171C23; }");

  struct State {
    const char* file;
    int kind;
    LightInfoRecord record;
    bool sameMode;
  };
  // Every state shares brightness 3, speed 2 and direction 1; only the effect, the seven-colour
  // flag and the colour differ.
  auto record = [](uint8_t item, uint8_t multi, uint8_t r, uint8_t g, uint8_t b) {
    LightInfoRecord out;
    out.selectItem = item;
    out.light = 3;
    out.speed = 2;
    out.fx = 1;
    out.multiColor = multi;
    out.red = r;
    out.green = g;
    out.blue = b;
    return out;
  };
  const State states[] = {
      {"mouse_wave.png", 2, record(0, 0, 255, 64, 160), false},
      {"mouse_spectrum_same_mode.png", 2, record(1, 1, 0, 0, 0), true},
      {"keyboard_rotation.png", 1, record(3, 1, 0, 212, 255), false},
      {"keyboard_zzcc.png", 1, record(17, 0, 0, 0, 0), false},
      {"keyboard_custom_group.png", 1, record(20, 0, 255, 255, 255), false},
      {"keyboard_music.png", 1, record(29, 0, 40, 255, 90), false},
  };
  std::vector<std::string> names;
  for (int i = 0; i < 31; ++i) names.push_back("Effect " + std::to_string(i));
  for (const State& state : states) {
    panel->SetKind(state.kind);
    // The 31 names make effects 0 to 30 exist in the list. ShowSelection then applies the layout
    // of the record's effect for the kind just set.
    panel->FillEffects(names, {}, 4, 4);
    panel->SetSameModeAllowed(state.sameMode);
    panel->ShowSelection(state.record);
    panel->DoLayout();
    const QImage image = panel->grab().toImage();
    EXPECT_TRUE(image.save(dir + "/" + state.file));
    // More than 64 sampled colours is a rough check that something was drawn.
    EXPECT_GT(ColourCount(image), 64) << state.file;
  }
  // Both global settings are undone so later tests run without the English provider or the style
  // sheet.
  CResourceManager::Instance().SetTextProvider({});
  qApp->setStyleSheet(QString());
}

}  // namespace
}  // namespace ririr
