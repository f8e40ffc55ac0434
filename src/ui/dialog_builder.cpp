/*
 * Turns a layout's XML into a control tree: one control per element, with the element's attributes
 * applied. Each control is placed under the enclosing element's control or, at top level, under
 * the caller's parent. Each Builder reads one document. An <Include> runs a new Builder one depth
 * deeper on another file, sharing the callback, the paint manager, and the thread-local error text
 * and window attributes that the public entry points clear first.
 */
#include "ui/dialog_builder.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <algorithm>
#include <vector>

#include "platform/debug_log.h"
#include "platform/qt/file_paths.h"
#include "ui/container.h"
#include "ui/control_factory.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace ririr {
namespace {

// These are kept per thread, so builds on different threads do not mix. An included file's
// <Window> attributes go into the same map and overwrite equal keys.
thread_local std::string t_lastError;
thread_local std::map<std::string, std::string> t_windowAttributes;

// Create builds its file at depth 1 and each include adds one, so <Include> elements inside a file
// built at depth 8 are skipped.
constexpr int kMaxIncludeDepth = 8;

// The unsigned char cast keeps bytes above 127 from reaching std::tolower as negative values.
std::string LowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

class Builder {
 public:
  Builder(IDialogBuilderCallback* callback, CPaintManagerUI* manager, int depth)
      : callback_(callback), manager_(manager), depth_(depth) {}

  CControlUI* Build(QXmlStreamReader& xml, CContainerUI* parent, const std::string& source) {
    CControlUI* top = nullptr;
    // Controls whose elements are open; null entries are skipped elements.
    std::vector<CControlUI*> open;
    while (!xml.atEnd()) {
      const QXmlStreamReader::TokenType token = xml.readNext();
      // Skipped elements never push, and skipCurrentElement consumes their end tags, so each end
      // tag seen here matches a push.
      if (token == QXmlStreamReader::EndElement) {
        if (!open.empty()) open.pop_back();
        continue;
      }
      if (token != QXmlStreamReader::StartElement) continue;
      const std::string element = xml.name().toString().toStdString();
      // This is null at top level or directly inside a <Window>; such elements go to parent
      // instead.
      CControlUI* holder = open.empty() ? nullptr : open.back();

      if (NameEquals(element, "Window")) {
        for (const auto& attribute : xml.attributes()) {
          t_windowAttributes[LowerAscii(attribute.name().toString().toStdString())] =
              attribute.value().toString().toStdString();
        }
        open.push_back(nullptr);  // a frame, not a control: its children belong to the caller's parent
        continue;
      }
      if (NameEquals(element, "Style")) {
        const auto attributes = xml.attributes();
        CResourceManager::Instance().AddStyle(attributes.value("name").toString().toStdString(),
                                              attributes.value("value").toString().toStdString());
        xml.skipCurrentElement();
        continue;
      }
      if (NameEquals(element, "Include")) {
        const std::string file = xml.attributes().value("source").toString().toStdString();
        // The element is skipped before the depth check so the reader is past it either way.
        xml.skipCurrentElement();
        // A holder that is not a container casts to null. The included tree is then built
        // unattached, handed to AddLayoutChild, and deleted if refused.
        CContainerUI* target = holder != nullptr ? qobject_cast<CContainerUI*>(holder) : parent;
        if (depth_ >= kMaxIncludeDepth) {
          DebugLogF("layout %s: includes nested too deeply", source.c_str());
          continue;
        }
        CControlUI* included = BuildFile(file, target);
        if (included != nullptr && target == nullptr && holder != nullptr && !holder->AddLayoutChild(included)) {
          delete included;
          included = nullptr;
        }
        if (top == nullptr) top = included;
        continue;
      }

      CControlUI* control = nullptr;
      // The window's callback is asked before the factory, so it can override the factory's
      // classes.
      if (callback_ != nullptr) control = callback_->CreateControl(element);
      if (control == nullptr) control = CControlFactory::Instance().Create(element);
      if (control == nullptr) {
        DebugLogF("layout %s: unknown control class \"%s\" (line %lld) skipped", source.c_str(),
                  element.c_str(), static_cast<long long>(xml.lineNumber()));
        xml.skipCurrentElement();
        continue;
      }
      control->SetManager(manager_);
      for (const auto& attribute : xml.attributes()) {
        control->SetAttribute(attribute.name().toString().toStdString(),
                              attribute.value().toString().toStdString());
      }
      // With neither holder nor parent, the control stays unattached and becomes the returned
      // root.
      bool placed = true;
      if (holder != nullptr) {
        placed = holder->AddLayoutChild(control);
      } else if (top == nullptr && parent != nullptr) {
        placed = parent->Add(control);
      } else if (top != nullptr && parent != nullptr) {
        placed = parent->Add(control);  // several top elements under a <Window>
      }
      if (!placed) {
        DebugLogF("layout %s: \"%s\" cannot hold \"%s\" (line %lld)", source.c_str(),
                  holder != nullptr ? holder->GetClass().c_str() : "?", element.c_str(),
                  static_cast<long long>(xml.lineNumber()));
        delete control;
        xml.skipCurrentElement();
        continue;
      }
      if (top == nullptr) top = control;
      open.push_back(control);
    }
    // Malformed or truncated XML ends the loop with an error. The message gets the source and
    // line, and the partial tree is deleted when it has no parent or removed from the parent
    // otherwise.
    if (xml.hasError()) {
      t_lastError = source + ": " + xml.errorString().toStdString() + " (line " +
                    std::to_string(xml.lineNumber()) + ")";
      DebugLogF("layout %s", t_lastError.c_str());
      if (parent == nullptr) delete top;
      else if (top != nullptr) parent->Remove(top);
      return nullptr;
    }
    return top;
  }

  CControlUI* BuildFile(const std::string& resourceOrPath, CContainerUI* parent) {
    // Reading is capped at kSkinFileLimit bytes; a failed read sets the error and nothing is
    // parsed.
    const std::string path = CResourceManager::Instance().ResolveLayout(resourceOrPath);
    QByteArray file;
    if (!ReadFileBytes(path, CResourceManager::kSkinFileLimit, file)) {
      t_lastError = "cannot read layout " + path;
      DebugLog(t_lastError);
      return nullptr;
    }
    QXmlStreamReader xml(file);
    Builder nested(callback_, manager_, depth_ + 1);
    return nested.Build(xml, parent, path);
  }

 private:
  IDialogBuilderCallback* callback_;
  CPaintManagerUI* manager_;
  int depth_;
};

}  // namespace

CControlUI* CDialogBuilder::Create(std::string_view resourceOrPath, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* manager, CContainerUI* parent) {
  // Both are cleared first so the accessors report only this build.
  t_lastError.clear();
  t_windowAttributes.clear();
  Builder builder(callback, manager, 0);
  return builder.BuildFile(std::string(resourceOrPath), parent);
}

CControlUI* CDialogBuilder::CreateFromText(std::string_view xml, IDialogBuilderCallback* callback,
                                           CPaintManagerUI* manager, CContainerUI* parent) {
  t_lastError.clear();
  t_windowAttributes.clear();
  QXmlStreamReader reader(QByteArray(xml.data(), static_cast<qsizetype>(xml.size())));
  Builder builder(callback, manager, 0);
  return builder.Build(reader, parent, "<text>");
}

std::string CDialogBuilder::LastError() { return t_lastError; }

std::map<std::string, std::string> CDialogBuilder::WindowAttributes() { return t_windowAttributes; }

}  // namespace ririr
