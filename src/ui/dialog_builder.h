// Builds a control tree from a layout file. Element names are class names,
// attributes are the controls' attributes; <Style name value/> elements add
// named styles, <Include source="file.xml"/> builds another file in place.
// Classes the window knows (its CreateControl callback) come first, then the
// factory; unknown classes are skipped with a debug line.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace ririr {

class CControlUI;
class CContainerUI;
class CPaintManagerUI;

class IDialogBuilderCallback {
 public:
  virtual ~IDialogBuilderCallback() = default;
  // A control for a class the factory does not know, or nullptr.
  virtual CControlUI* CreateControl(std::string_view className) = 0;
};

class CDialogBuilder {
 public:
  // How deep elements nest in one build, the top element at level 1, a
  // <Window> frame counting as a level and the elements of an included
  // file continuing from the level of the <Include>. An element deeper than
  // this is skipped with everything in it (a debug line names the file);
  // the rest of the layout builds. Our skins nest fewer than ten levels.
  static constexpr int kMaxNesting = 64;

  // Builds from a resource id of "res.xml" or a file under the skin folder.
  // With `parent` the top element's control is added to it. Returns the top
  // control, or nullptr when the file cannot be read or parsed.
  static CControlUI* Create(std::string_view resourceOrPath, IDialogBuilderCallback* callback,
                            CPaintManagerUI* manager, CContainerUI* parent = nullptr);
  // The same from XML text.
  static CControlUI* CreateFromText(std::string_view xml, IDialogBuilderCallback* callback,
                                    CPaintManagerUI* manager, CContainerUI* parent = nullptr);
  // The last error of this thread's last build ("" when it succeeded).
  static std::string LastError();
  // The attributes of the <Window> element of this thread's last build
  // (size, caption, mininfo ...), names in lower case.
  static std::map<std::string, std::string> WindowAttributes();
};

}  // namespace ririr
