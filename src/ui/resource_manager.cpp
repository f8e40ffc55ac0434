/*
 * Keeps one shared store of what skin layouts refer to: the skin folder, the resource ids read
 * from its "res.xml", a cache of decoded images, named style attribute lists, and text and font
 * lookups answered by installed providers. SetSkinFolder (or UseSkin, which also installs
 * "style.qss" as the application style sheet) comes first: it drops the ids and images of the old
 * folder and rereads the index. ResolveLayout, SkinPath and LoadImage all build their paths on the
 * folder it stores. Styles and providers outlive a change of folder, and ids and style names are
 * matched regardless of case.
 */
#include "ui/resource_manager.h"

#include <QApplication>
#include <QXmlStreamReader>
#include <algorithm>
#include <cctype>

#include "platform/debug_log.h"
#include "platform/file_reader.h"
#include "platform/folders.h"
#include "platform/qt/file_paths.h"
#include "ui/ui_types.h"

namespace ririr {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative values,
  // for which its behaviour is undefined.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}


}  // namespace

CResourceManager& CResourceManager::Instance() {
  static CResourceManager manager;
  return manager;
}

void CResourceManager::SetSkinFolder(const std::string& folder) {
  skinFolder_ = NativePath(folder);
  // The trailing "/" lets SkinPath join relative paths by plain concatenation; an empty folder
  // stays empty, so relative paths are then used as they are.
  if (!skinFolder_.empty() && skinFolder_.back() != '/') skinFolder_ += '/';
  // Ids and cached images belong to the previous folder and would otherwise resolve into it;
  // styles are kept.
  resources_.clear();
  images_.clear();
  ReadResourceIndex();
}

bool CResourceManager::UseSkin(const std::string& folder) {
  SetSkinFolder(folder);
  const std::string path = skinFolder_ + "style.qss";
  std::string sheet;
  const FileReadResult read = ReadRegularFile(path, kSkinFileLimit, sheet);
  // On failure the folder is already set and its index read; only the style sheet stays as it was.
  if (read != FileReadResult::kOk) {
    DebugLogF("style sheet %s is %s", path.c_str(), Describe(read));
    return false;
  }
  qApp->setStyleSheet(QString::fromUtf8(sheet.data(), static_cast<qsizetype>(sheet.size())));
  return true;
}

// res.xml: <Res><Layout id="XML_MAIN" file="main.xml"/> ... </Res>
void CResourceManager::ReadResourceIndex() {
  const std::string indexPath = skinFolder_ + "res.xml";
  std::string text;
  const FileReadResult read = ReadRegularFile(indexPath, kSkinFileLimit, text);
  if (read != FileReadResult::kOk) {
    // A skin without an index names its layouts by file.
    if (read != FileReadResult::kMissing) DebugLogF("resource index %s is %s", indexPath.c_str(), Describe(read));
    return;
  }
  QXmlStreamReader xml(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  while (!xml.atEnd()) {
    // Every start element at any depth is scanned; only those with both "id" and "file" count, so
    // the root <Res> is skipped, and a repeated id (in any case) keeps the last file.
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const auto attributes = xml.attributes();
    const QString id = attributes.value("id").toString();
    const QString path = attributes.value("file").toString();
    if (!id.isEmpty() && !path.isEmpty()) resources_[Lower(id.toStdString())] = NativePath(path.toStdString());
  }
  // Entries read before a parse error stay in the map.
  if (xml.hasError()) DebugLogF("%s: %s", indexPath.c_str(), xml.errorString().toStdString().c_str());
}

std::string CResourceManager::SkinPath(std::string_view relative) const {
  // An absolute path is a file of the user's own: every character is its name's.
  if (!relative.empty() && relative.front() == '/') return std::string(relative);
  std::string path = NativePath(relative);
  if (!path.empty() && path.front() == '/') return path;
  return skinFolder_ + path;
}

std::string CResourceManager::ResolveLayout(std::string_view resourceOrPath) const {
  // For example, with the index entry XML_MAIN -> main.xml, "xml_main" gives the skin folder plus
  // "main.xml", while "menu.xml", not an id, gives the skin folder plus "menu.xml".
  const auto it = resources_.find(Lower(resourceOrPath));
  return SkinPath(it != resources_.end() ? std::string_view(it->second) : resourceOrPath);
}

QPixmap CResourceManager::LoadImage(std::string_view file) {
  // ForgetImage builds the same key, so both address one cache entry.
  const std::string key = ImageKey(file);
  const auto it = images_.find(key);
  if (it != images_.end()) return it->second;
  // Read like every other skin file, so a FIFO or device at the path is
  // refused instead of waited on.
  QPixmap pixmap;
  std::string bytes;
  const FileReadResult read = ReadRegularFile(SkinPath(key), kImageFileLimit, bytes);
  if (read == FileReadResult::kOk) {
    pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()));
  }
  if (pixmap.isNull()) {
    DebugLogF("image not found: %s (%s)", key.c_str(), read == FileReadResult::kOk ? "not an image" : Describe(read));
  }
  // Failures are cached as null pixmaps too, so a missing image is logged once and not read again
  // until ForgetImage, ClearImageCache or a new skin folder.
  images_[key] = pixmap;
  return pixmap;
}

void CResourceManager::ClearImageCache() { images_.clear(); }

void CResourceManager::ForgetImage(std::string_view file) { images_.erase(ImageKey(file)); }

std::string CResourceManager::ImageKey(std::string_view file) {
  if (!file.empty() && file.front() == '/') return std::string(file);
  return NativePath(file);
}

void CResourceManager::AddStyle(std::string_view name, std::string_view attributes) {
  styles_[Lower(name)] = std::string(attributes);
}

std::optional<std::string> CResourceManager::GetStyle(std::string_view name) const {
  const auto it = styles_.find(Lower(name));
  if (it == styles_.end()) return std::nullopt;
  return it->second;
}

std::string CResourceManager::Text(std::string_view key) const {
  if (textProvider_) {
    // A provider that returns nothing for a key falls back to the key itself.
    if (auto text = textProvider_(key)) return *text;
  }
  return std::string(key);
}

QFont CResourceManager::Font(int fontId, int dpi) const {
  if (fontProvider_) return fontProvider_(fontId, dpi);
  QFont font;
  // 14 px at 96 dpi, scaled with integer division: dpi 144 gives 21 px, dpi 120 gives 17.
  font.setPixelSize(14 * dpi / 96);
  return font;
}

}  // namespace ririr
