// Open and save dialogs with filters written the way the program's data and
// code write them: description and pattern pairs separated by "|", patterns
// separated by ";", the list ended by "||":
//
//   "Profile Files(*.json)|*.json;||"      -> "Profile Files (*.json)"
//   "(*.png) | *.png |(*.*)|*.*||"          -> "*.png (*.png)", "*.* (*)"
//
// Each pair becomes one Qt name filter "description (patterns)": the
// description loses its own trailing "(...)" and surrounding blanks (when
// nothing is left, the pattern text stands in), patterns are trimmed, empty
// ones dropped, and "*.*" (all files) becomes "*". The first empty field
// ends the list (so does the text's end); a pair whose pattern field holds
// no pattern (";") is skipped. The dialogs are Qt's own (not the desktop's), so they behave alike
// everywhere, offscreen included.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace ririr {

std::vector<std::string> ConvertFileFilter(std::string_view filter);

// The extension a name without one gets: "png", ".png" and "*.png" give
// "png"; empty text or text with wildcards ("*.*") gives "" (none).
std::string NormalizeDefaultExtension(std::string_view extension);

struct FileDialogRequest {
  enum class Kind { kOpen, kSave };
  Kind kind = Kind::kOpen;
  std::string title;
  std::string filter;            // in the "|" form above
  std::string defaultExtension;  // see NormalizeDefaultExtension
  std::string initialFolder;     // empty: the dialog's own choice
  std::string initialName;       // a name with wildcards is not proposed
};

// Shows the dialog and returns the chosen path, "" when cancelled. A save
// dialog asks before replacing a file; an open dialog accepts only existing
// files. A name chosen for saving without an extension gets the default
// extension.
std::string OpenFileDialog(QWidget* parent, const FileDialogRequest& request);
std::string SaveFileDialog(QWidget* parent, const FileDialogRequest& request);

// Answers instead of the dialog while set: it gets the request with its
// converted name filters and returns what the user would have chosen ("" =
// cancel). Pass an empty function to show real dialogs again.
using FileDialogHook =
    std::function<std::string(const FileDialogRequest& request, const std::vector<std::string>& nameFilters)>;
void SetFileDialogHook(FileDialogHook hook);

}  // namespace ririr
