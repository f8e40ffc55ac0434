// What the layouts refer to: the skin folder and its "res.xml" (resource ids
// to layout files), images (cached), named styles, the text of language keys
// and the fonts of the font table. The language manager and the font table
// install their providers here, so every control resolves keys and fonts the
// same way.
#pragma once

#include <QFont>
#include <QPixmap>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ririr {

class CResourceManager {
 public:
  static CResourceManager& Instance();

  // The skin folder (with a trailing "/"); "res.xml" in it is read at once.
  void SetSkinFolder(const std::string& folder);
  // SetSkinFolder, and the folder's "style.qss" as the application's style
  // sheet. False when the style sheet cannot be read (the folder is used
  // all the same).
  bool UseSkin(const std::string& folder);
  const std::string& GetSkinFolder() const { return skinFolder_; }

  // The file of a resource id from "res.xml" ("XML_MAIN" -> ".../main.xml"),
  // or the path itself (backslashes turned into "/") under the skin folder.
  std::string ResolveLayout(std::string_view resourceOrPath) const;
  // A path under the skin folder (backslashes turned into "/"); absolute
  // paths stay as they are, backslashes included.
  std::string SkinPath(std::string_view relative) const;

  // Image of a file under the skin folder, or of an absolute path anywhere
  // (cached); a null pixmap when it fails.
  QPixmap LoadImage(std::string_view file);
  void ClearImageCache();
  // Drops one file's cached image, so that the next LoadImage reads it again.
  void ForgetImage(std::string_view file);

  // Named attribute lists from <Style name="..." value="..."/> elements.
  void AddStyle(std::string_view name, std::string_view attributes);
  std::optional<std::string> GetStyle(std::string_view name) const;

  // The text of a language key in the current language; the key itself when
  // no provider is installed or the key is unknown.
  using TextProvider = std::function<std::optional<std::string>(std::string_view key)>;
  void SetTextProvider(TextProvider provider) { textProvider_ = std::move(provider); }
  std::string Text(std::string_view key) const;

  // The font of a font-table id (-1 = the default font) at a window scale.
  using FontProvider = std::function<QFont(int fontId, int dpi)>;
  void SetFontProvider(FontProvider provider) { fontProvider_ = std::move(provider); }
  QFont Font(int fontId, int dpi) const;

 private:
  CResourceManager() = default;
  void ReadResourceIndex();
  // The cache key of an image: skin-relative paths in native form, absolute
  // ones as they are.
  static std::string ImageKey(std::string_view file);

  std::string skinFolder_;
  std::map<std::string, std::string> resources_;  // lower-case id -> relative file
  std::map<std::string, QPixmap> images_;
  std::map<std::string, std::string> styles_;     // lower-case name -> attribute list
  TextProvider textProvider_;
  FontProvider fontProvider_;
};

}  // namespace ririr
