// The fonts of the user interface, by font id (the "font" attribute of the
// layouts). One face for every id, sizes and styles per id:
//
//   id       pixels at 96 dpi   style
//   default  14                 regular   (id -1 and every id not listed)
//   0        15                 regular
//   1        14                 underlined
//   2        18                 regular
//   3        30                 regular
//   4        16                 regular
//   5        20                 regular
//   6        22                 regular
//   7        14                 regular
//   8        12                 regular
//   9        11                 regular
//   10       10                 regular
//   11       28                 regular
//   50       18                 bold
//
// Pixel sizes grow with the window's scale: size × dpi / 96, rounded to the
// nearest pixel (halves up). The face the layouts name, "Verdana Unicode MS",
// rarely exists on Linux; it is mapped to the first installed family of
// kFallbackFamilies, else to the application's default family. Glyphs the
// face lacks (Thai, Chinese) come from Qt's font fallback, which includes
// the program's private fonts once LoadPrivateFonts has registered them.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ririr {

class CFontTable {
 public:
  static constexpr const char* kFaceName = "Verdana Unicode MS";
  static const QStringList kFallbackFamilies;

  CFontTable();
  ~CFontTable();
  CFontTable(const CFontTable&) = delete;
  CFontTable& operator=(const CFontTable&) = delete;

  struct FontSpec {
    int pixelSize = 14;
    bool bold = false;
    bool underline = false;
    bool operator==(const FontSpec&) const = default;
  };
  // The table above at 96 dpi.
  static FontSpec SpecOf(int fontId);
  // The font of an id at a scale.
  QFont Font(int fontId, int dpi) const;
  // The family the face is mapped to.
  const QString& Family() const { return family_; }

  // The first family of `candidates` that is installed (without regard to
  // case), else the application's default family.
  static QString ResolveFamily(const QStringList& candidates);

  // Maps the face anew (after fonts were added) and applies the table again
  // to every control of every window.
  void Rebuild();

  // Makes this table the font provider of CResourceManager (until it is destroyed).
  void Install();

  // The program's private font files, relative to its "Font" folder.
  static std::vector<std::string> PrivateFontFiles();
  // Registers the private fonts found in `folder` (with or without a
  // trailing "/"; normally the program folder's "Font/"). A missing or
  // unreadable file is skipped with a debug line; a file registered before
  // is not registered again. Returns the number registered by this call.
  int LoadPrivateFonts(const std::string& folder);
  // The same from the program folder's "Font/".
  int LoadPrivateFonts();
  // The program's start-up step: the private fonts of the program folder's
  // "Font/" when that folder exists (a missing one changes nothing), then
  // the table built and installed.
  void SetUpForProgram();

  // Whether switching the language from `oldIndex` to `newIndex` rebuilds
  // the fonts: the new index is 0, 1, 2 or 15, or the old one was 15, -1, 2
  // or 0.
  static bool LanguageChangeRebuildsFonts(int oldIndex, int newIndex);

 private:
  QString family_;
  std::set<std::string> loaded_;
  bool installed_ = false;
};

}  // namespace ririr
