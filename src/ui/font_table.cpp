/*
 * Supplies the program's fonts. A fixed table maps font ids to 96-dpi pixel sizes and styles, and
 * Font scales them to a given dpi in one family chosen from a fallback list. Install hands Font to
 * the resource manager as its font provider. Private font files from the program's Font folder are
 * loaded from memory once per path, after which Rebuild chooses the family again.
 */
#include "ui/font_table.h"

#include <QApplication>
#include <QByteArray>
#include <QFontDatabase>
#include <cmath>

#include "platform/debug_log.h"
#include "platform/folders.h"
#include "platform/qt/file_paths.h"
#include "ui/resource_manager.h"
#include "ui/ui_types.h"
#include "ui/window_registry.h"

namespace ririr {
namespace {

// The largest private font read; the CJK faces are the big ones, about 16 MiB.
constexpr size_t kFontFileLimit = 64 * 1024 * 1024;

}  // namespace

const QStringList CFontTable::kFallbackFamilies = {QString::fromLatin1(CFontTable::kFaceName), "Verdana",
                                                   "DejaVu Sans",  "Noto Sans", "Liberation Sans"};

// The family is chosen from what is installed now; fonts loaded later need Rebuild.
CFontTable::CFontTable() : family_(ResolveFamily(kFallbackFamilies)) {}

CFontTable::~CFontTable() {
  // The provider lambda captures this, so it is removed before the table goes away.
  if (installed_) CResourceManager::Instance().SetFontProvider({});
}

CFontTable::FontSpec CFontTable::SpecOf(int fontId) {
  // Any id not listed gets the same spec as id 7.
  switch (fontId) {
    case 0: return {15, false, false};
    case 1: return {14, false, true};
    case 2: return {18, false, false};
    case 3: return {30, false, false};
    case 4: return {16, false, false};
    case 5: return {20, false, false};
    case 6: return {22, false, false};
    case 7: return {14, false, false};
    case 8: return {12, false, false};
    case 9: return {11, false, false};
    case 10: return {10, false, false};
    case 11: return {28, false, false};
    case 50: return {18, true, false};
    default: return {14, false, false};
  }
}

QFont CFontTable::Font(int fontId, int dpi) const {
  const FontSpec spec = SpecOf(fontId);
  QFont font(family_);
  // Rounds to nearest with halves up: 15 px at 144 dpi gives (2160 + 48) / 96 = 23, and at 96 dpi
  // it stays 15. The floor of 1 covers a dpi of 0 or below.
  font.setPixelSize(std::max(1, (spec.pixelSize * dpi + 48) / 96));
  font.setBold(spec.bold);
  font.setUnderline(spec.underline);
  return font;
}

QString CFontTable::ResolveFamily(const QStringList& candidates) {
  const QStringList installed = QFontDatabase::families();
  // Candidates are tried in list order, so an earlier one wins; the installed spelling of the name
  // is returned.
  for (const QString& candidate : candidates) {
    for (const QString& family : installed) {
      if (family.compare(candidate, Qt::CaseInsensitive) == 0) return family;
    }
  }
  return QApplication::font().family();
}

void CFontTable::Rebuild() {
  family_ = ResolveFamily(kFallbackFamilies);
  ReloadAllFonts();
}

void CFontTable::Install() {
  CResourceManager::Instance().SetFontProvider([this](int fontId, int dpi) { return Font(fontId, dpi); });
  installed_ = true;
}

std::vector<std::string> CFontTable::PrivateFontFiles() {
  return {"Simplified_Chinese.ttf", "Galdor-Regular.otf", "NotoSansThai-Regular.ttf", "NotoSansCJKtc-Regular.otf"};
}

int CFontTable::LoadPrivateFonts(const std::string& folder) {
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  int count = 0;
  for (const std::string& name : PrivateFontFiles()) {
    const std::string path = base + name;
    // Paths already loaded are skipped, so repeated calls add no duplicates and count only new
    // fonts.
    if (loaded_.count(path) != 0) continue;
    QByteArray bytes;
    if (!ReadFileBytes(path, kFontFileLimit, bytes)) {
      DebugLogF("font %s is missing; skipped", path.c_str());
      continue;
    }
    // From memory, so the file is not held open for the life of the program.
    if (QFontDatabase::addApplicationFontFromData(bytes) < 0) {
      DebugLogF("font %s cannot be read as a font; skipped", path.c_str());
      continue;
    }
    loaded_.insert(path);
    ++count;
  }
  return count;
}

int CFontTable::LoadPrivateFonts() { return LoadPrivateFonts(ProgramFolder() + "Font/"); }

void CFontTable::SetUpForProgram() {
  const std::string folder = ProgramFolder() + "Font/";
  // Without a Font folder nothing is loaded and the family stays as it is, but the provider is
  // installed either way.
  if (PathExists(folder)) {
    LoadPrivateFonts(folder);
    Rebuild();
  }
  Install();
}

bool CFontTable::LanguageChangeRebuildsFonts(int oldIndex, int newIndex) {
  // The two sets differ: -1 counts only as an old index and 1 only as a new one, so 3 to 1 gives
  // true and 1 to 3 gives false.
  const bool newOne = newIndex == 0 || newIndex == 1 || newIndex == 2 || newIndex == 15;
  const bool oldOne = oldIndex == 15 || oldIndex == -1 || oldIndex == 2 || oldIndex == 0;
  return newOne || oldOne;
}

}  // namespace ririr
