/*
 * Converts filter strings of the "description|patterns|...||" form into Qt name filters and runs a
 * non-native QFileDialog for opening or saving. Both public entry points copy the request, force
 * its kind and go through Run. Run passes the converted filters to a process-wide hook when one is
 * set, or else to the dialog. It then appends the default extension to a save name that lacks a
 * suffix.
 */
#include "ui/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "ui/ui_types.h"

namespace ririr {
namespace {

FileDialogHook& Hook() {
  // Constructed on first use and shared by every thread; an empty function means no hook.
  static FileDialogHook hook;
  return hook;
}

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Always yields at least one part, empty ones included: "a|b||" gives "a", "b", "" and "".
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

std::string Run(QWidget* parent, const FileDialogRequest& request) {
  const std::vector<std::string> filters = ConvertFileFilter(request.filter);
  std::string chosen;
  if (Hook()) {
    // Filters are converted even when hooked, so the hook sees what the dialog would show.
    chosen = Hook()(request, filters);
  } else {
    QFileDialog dialog(parent, ToQString(request.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    const bool save = request.kind == FileDialogRequest::Kind::kSave;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList nameFilters;
    for (const std::string& filter : filters) nameFilters << ToQString(filter);
    if (!nameFilters.isEmpty()) dialog.setNameFilters(nameFilters);
    const std::string extension = NormalizeDefaultExtension(request.defaultExtension);
    if (save && !extension.empty()) dialog.setDefaultSuffix(ToQString(extension));
    if (!request.initialFolder.empty()) dialog.setDirectory(ToQString(request.initialFolder));
    if (!request.initialName.empty() && !HasWildcard(request.initialName)) dialog.selectFile(ToQString(request.initialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    chosen = ToStdString(dialog.selectedFiles().front());
  }
  // An empty hook answer counts as a cancel, like a rejected dialog.
  if (chosen.empty()) return {};
  const std::string extension = NormalizeDefaultExtension(request.defaultExtension);
  // A name typed without an extension is saved with the default one; an
  // opened file is taken as it is (it exists under its own name).
  if (request.kind == FileDialogRequest::Kind::kSave && !extension.empty() &&
      QFileInfo(ToQString(chosen)).suffix().isEmpty()) {
    // This applies to hook answers too: "report" with extension "png" becomes "report.png". A name
    // that already has a suffix, including one added by the dialog's default suffix, is left
    // alone.
    chosen += "." + extension;
  }
  return chosen;
}

}  // namespace

std::vector<std::string> ConvertFileFilter(std::string_view filter) {
  std::vector<std::string> out;
  const std::vector<std::string_view> parts = Split(filter, '|');
  // Fields are taken in pairs, so a trailing description without a pattern field is dropped.
  // "Profile Files(*.json)|*.json;||" splits into "Profile Files(*.json)", "*.json;", "" and "",
  // and the empty third part stops the loop.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string_view description = Trim(parts[i]);
    const std::string_view patternText = Trim(parts[i + 1]);
    // An empty field ends the list, as the closing "||" does.
    if (description.empty() || patternText.empty()) break;
    std::string patterns;
    for (std::string_view pattern : Split(patternText, ';')) {
      pattern = Trim(pattern);
      if (pattern.empty()) continue;
      if (!patterns.empty()) patterns += ' ';
      patterns += pattern == "*.*" ? std::string("*") : std::string(pattern);
    }
    if (patterns.empty()) continue;
    // Only a trailing parenthesised part is cut, from the last "(". "(*.png)" leaves nothing, so
    // the label falls back to the pattern text and gives "*.png (*.png)".
    if (!description.empty() && description.back() == ')') {
      const size_t open = description.rfind('(');
      if (open != std::string_view::npos) description = Trim(description.substr(0, open));
    }
    std::string label(description);
    if (label.empty()) {
      for (std::string_view pattern : Split(patternText, ';')) {
        pattern = Trim(pattern);
        if (pattern.empty()) continue;
        if (!label.empty()) label += ' ';
        label += pattern;
      }
    }
    out.push_back(label + " (" + patterns + ")");
  }
  return out;
}

std::string NormalizeDefaultExtension(std::string_view extension) {
  extension = Trim(extension);
  // "*.png" and ".png" give "png". "*.*" leaves "*" and is rejected as a wildcard; text containing
  // "/", "|" or ";" is rejected too.
  if (extension.substr(0, 2) == "*.") extension.remove_prefix(2);
  else if (extension.substr(0, 1) == ".") extension.remove_prefix(1);
  if (extension.empty() || HasWildcard(extension) || extension.find_first_of("/|;") != std::string_view::npos) return {};
  return std::string(extension);
}

std::string OpenFileDialog(QWidget* parent, const FileDialogRequest& request) {
  FileDialogRequest open = request;
  open.kind = FileDialogRequest::Kind::kOpen;
  return Run(parent, open);
}

std::string SaveFileDialog(QWidget* parent, const FileDialogRequest& request) {
  FileDialogRequest save = request;
  save.kind = FileDialogRequest::Kind::kSave;
  return Run(parent, save);
}

// Passing an empty function brings back the real dialog.
void SetFileDialogHook(FileDialogHook hook) { Hook() = std::move(hook); }

}  // namespace ririr
